/*
 * Lets the user choose a file, a duration, a trigger and the bits to watch, records a parallel
 * port and writes a raw log and an event log. startRecording opens the port and both files, writes
 * the raw header and starts a thread. The samples are written only after the thread reports
 * completion: captureComplete then releases the port, fills the logs, shows their links and
 * proposes the next file name. The check boxes are read into the mask members when a recording
 * starts or the settings are saved. Leaving the dialog stops a running capture first.
 */
#include "editor/tools/ParallelPortLogDialog.h"

#include "editor/app/ARConfig.h"
#include "editor/documents/DocumentOpening.h"
#include "editor/shell/DragUrlLabel.h"
#include "editor/tools/CaptureLog.h"
#include "editor/tools/ParallelPortLogThread.h"
#include "editor/tools/PortToolSupport.h"
#include "engine/devices/ParallelPort.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/prompts/Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

using arvella::RuntimeMessageKind;
namespace platform = arvella::platform;

namespace {

const QString DataMaskKey = QStringLiteral("/parallelportlog/mask/data");
const QString StatusMaskKey = QStringLiteral("/parallelportlog/mask/status");
const QString TimeoutKey = QStringLiteral("/parallelportlog/timeout");
const QString TriggerKey = QStringLiteral("/parallelportlog/trigger");

constexpr quint8 AllDataBits = 0xFF;
// Status bits 0 to 2 are no pins of the connector.
constexpr quint8 AllStatusBits = 0xF8;
// Table rows; they must match the order of the vertical header labels, because a click on that
// header hands its row number to resetMaskRow.
constexpr int DataRow = 0;
constexpr int StatusRow = 1;
// Entries of the trigger list above this one are status bits.
constexpr int LastDataTrigger = 8;
// stopCapture can wait this long twice, once after asking the thread to stop and once after
// terminating it, and the dialog is blocked meanwhile.
constexpr int StopWaitMs = 15000;

// Indexed by bit number. The empty status names keep bits 3 to 7 at their own index.
const char* const DataPins[8] = {"p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"};
const char* const StatusPins[8] = {"", "", "", "p15", "p13", "p12", "p10", "p11"};

// The stamp goes down to the minute, so two recordings can share one; prepareNextLogFileName then
// adds a counter.
const QString DateFormat = QStringLiteral("yyyyMMddThhmm");

void notifyFile(RuntimeMessageKind kind, const QString& text)
{
    arvella::notify(kind, text, -1, QString(), QString());
}

} // namespace

ParallelPortLogDialog::ParallelPortLogDialog(QWidget* parent) : QDialog(parent)
{
    setupUi();

    // The list order carries meaning: "None" is 0, data bits 0 to 7 are 1 to 8 and status bits 3
    // to 7 are 9 to 13. The item data alone cannot tell the registers apart, since data bit 3 and
    // status bit 3 both hold 8. The index is also what the settings store, so reordering the
    // entries would change the meaning of a saved trigger.
    m_triggerComboBox->addItem(tr("None"), 0);
    for (int bit = 0; bit < 8; ++bit)
        m_triggerComboBox->addItem(CaptureLog::dataBitName(bit), 1 << bit);
    for (int bit = 3; bit < 8; ++bit)
        m_triggerComboBox->addItem(CaptureLog::statusBitName(bit), 1 << bit);

    m_tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_browsePushButton, &QPushButton::clicked, this, &ParallelPortLogDialog::browse);
    connect(m_recordPushButton, &QPushButton::clicked, this, &ParallelPortLogDialog::startRecording);
    connect(m_stopPushButton, &QPushButton::clicked, this, &ParallelPortLogDialog::stopRecording);
    connect(m_openLogPushButton, &QPushButton::clicked, this, &ParallelPortLogDialog::openLog);
    connect(m_closePushButton, &QPushButton::clicked, this, &ParallelPortLogDialog::close);
    // Connected after the list is filled, so that adding the first entry does not call the slot,
    // and before loadSettings, so that a restored trigger sets its masks through triggerChanged.
    connect(m_triggerComboBox, &QComboBox::currentIndexChanged, this, &ParallelPortLogDialog::triggerChanged);
    connect(m_tableWidget->verticalHeader(), &QHeaderView::sectionClicked, this,
            &ParallelPortLogDialog::resetMaskRow);
    connect(m_logFileLabel, &QLabel::linkActivated, this, &ParallelPortLogDialog::linkActivated);
    connect(m_eventLogFileLabel, &QLabel::linkActivated, this, &ParallelPortLogDialog::linkActivated);

    loadSettings();

    m_resultsGroupBox->hide();
    m_eventLogFileLabelLabel->hide();
    m_eventLogFileLabel->hide();
    showMasksInTable();
    adjustSize();
}

ParallelPortLogDialog::~ParallelPortLogDialog()
{
    // Covers a dialog deleted without being closed: the capture has to end and the port has to be
    // released before the members go.
    stopCapture();
}

void ParallelPortLogDialog::setupUi()
{
    setObjectName(QStringLiteral("ParallelPortLogDialog"));
    setWindowTitle(tr("Dialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    layout->addLayout(fields);

    m_logFileLineEdit = new QLineEdit(this);
    m_logFileLineEdit->setObjectName(QStringLiteral("logFileLineEdit"));
    auto* logFileLabel = new QLabel(tr("Log &File:"), this);
    logFileLabel->setBuddy(m_logFileLineEdit);
    m_browsePushButton = new QPushButton(tr("Browse..."), this);
    m_browsePushButton->setObjectName(QStringLiteral("browsePushButton"));
    m_browsePushButton->setAutoDefault(false);
    fields->addWidget(logFileLabel, 0, 0);
    fields->addWidget(m_logFileLineEdit, 0, 1);
    fields->addWidget(m_browsePushButton, 0, 2);

    m_timeoutSpinBox = new QSpinBox(this);
    m_timeoutSpinBox->setObjectName(QStringLiteral("timeoutSpinBox"));
    m_timeoutSpinBox->setRange(10, 60000);
    m_timeoutSpinBox->setSingleStep(1000);
    m_timeoutSpinBox->setValue(15000);
    m_timeoutSpinBox->setSuffix(tr(" ms"));
    auto* timeLabel = new QLabel(tr("Time:"), this);
    timeLabel->setBuddy(m_timeoutSpinBox);
    fields->addWidget(timeLabel, 1, 0);
    fields->addWidget(m_timeoutSpinBox, 1, 1);

    m_triggerComboBox = new QComboBox(this);
    m_triggerComboBox->setObjectName(QStringLiteral("triggerComboBox"));
    auto* triggerLabel = new QLabel(tr("T&rigger:"), this);
    triggerLabel->setBuddy(m_triggerComboBox);
    fields->addWidget(triggerLabel, 2, 0);
    fields->addWidget(m_triggerComboBox, 2, 1);

    m_tableWidget = new QTableWidget(2, 8, this);
    m_tableWidget->setObjectName(QStringLiteral("tableWidget"));
    m_tableWidget->setVerticalHeaderLabels({tr("Data"), tr("Status")});
    QStringList bits;
    for (int bit = 0; bit < 8; ++bit)
        bits << QString::number(bit);
    m_tableWidget->setHorizontalHeaderLabels(bits);
    m_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableWidget->horizontalHeader()->setDefaultSectionSize(40);
    for (int bit = 0; bit < 8; ++bit) {
        auto* data = new QTableWidgetItem(QString::fromLatin1(DataPins[bit]));
        data->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        data->setCheckState(Qt::Checked);
        m_tableWidget->setItem(DataRow, bit, data);
        auto* status = new QTableWidgetItem(QString::fromLatin1(StatusPins[bit]));
        if (bit < 3) {
            // No check box flag here, so the user cannot switch on a bit that has no pin.
            status->setFlags(Qt::ItemIsEnabled);
        } else {
            status->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            status->setCheckState(Qt::Checked);
        }
        m_tableWidget->setItem(StatusRow, bit, status);
    }
    m_tableWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableWidget->resizeColumnsToContents();
    // Both scroll bars are off and the size is fixed, so it has to fit exactly: header, columns or
    // rows, and the frame on both sides. The headers' size hints are used because they have no
    // final size before the dialog is shown.
    int width = m_tableWidget->verticalHeader()->sizeHint().width() + 2 * m_tableWidget->frameWidth();
    for (int column = 0; column < 8; ++column)
        width += m_tableWidget->columnWidth(column);
    const int height = m_tableWidget->horizontalHeader()->sizeHint().height() + m_tableWidget->rowHeight(0)
        + m_tableWidget->rowHeight(1) + 2 * m_tableWidget->frameWidth();
    m_tableWidget->setFixedSize(width, height);
    layout->addWidget(m_tableWidget);

    auto* buttons = new QHBoxLayout;
    m_recordPushButton = new QPushButton(tr("&Record"), this);
    m_recordPushButton->setObjectName(QStringLiteral("recordPushButton"));
    m_stopPushButton = new QPushButton(tr("&Stop"), this);
    m_stopPushButton->setObjectName(QStringLiteral("stopPushButton"));
    m_stopPushButton->setEnabled(false);
    m_openLogPushButton = new QPushButton(tr("&Open"), this);
    m_openLogPushButton->setObjectName(QStringLiteral("openLogPushButton"));
    m_openLogPushButton->setEnabled(false);
    m_closePushButton = new QPushButton(tr("&Close"), this);
    m_closePushButton->setObjectName(QStringLiteral("closePushButton"));
    for (QPushButton* button : {m_recordPushButton, m_stopPushButton, m_openLogPushButton, m_closePushButton}) {
        // Without auto-default buttons, Enter in the file name field does not press one of them
        // and start a recording by accident.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    m_resultsGroupBox = new QGroupBox(tr("Results:"), this);
    m_resultsGroupBox->setObjectName(QStringLiteral("resultsGroupBox"));
    auto* results = new QGridLayout(m_resultsGroupBox);
    m_logFileLabel = new DragUrlLabel(m_resultsGroupBox);
    m_logFileLabel->setObjectName(QStringLiteral("logFileLabel"));
    m_logFileLabel->setText(tr("Log Filename"));
    // With external opening off, a click emits linkActivated and the path comes back to this
    // dialog's own slot.
    m_logFileLabel->setOpenExternalLinks(false);
    m_eventLogFileLabelLabel = new QLabel(tr("Event Log:"), m_resultsGroupBox);
    m_eventLogFileLabelLabel->setObjectName(QStringLiteral("eventLogFileLabelLabel"));
    m_eventLogFileLabel = new DragUrlLabel(m_resultsGroupBox);
    m_eventLogFileLabel->setObjectName(QStringLiteral("eventLogFileLabel"));
    m_eventLogFileLabel->setText(tr("Events Filename"));
    m_eventLogFileLabel->setOpenExternalLinks(false);
    results->addWidget(new QLabel(tr("Raw Log:"), m_resultsGroupBox), 0, 0);
    results->addWidget(m_logFileLabel, 0, 1);
    results->addWidget(m_eventLogFileLabelLabel, 1, 0);
    results->addWidget(m_eventLogFileLabel, 1, 1);
    results->setColumnStretch(1, 1);
    layout->addWidget(m_resultsGroupBox);
    // The dialog keeps to its layout's size hint, so it grows and shrinks as the results group is
    // shown and hidden, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

ParallelPortLogThread* ParallelPortLogDialog::captureThread() const
{
    return m_captureThread;
}

QDateTime ParallelPortLogDialog::now() const
{
    // A function set in m_now replaces the system time, which makes the stamps in file names
    // predictable.
    return m_now ? m_now() : QDateTime::currentDateTime();
}

// ---- Settings and masks ----------------------------------------------------------------------

void ParallelPortLogDialog::loadSettings()
{
    // Each current value is passed as the default, so a missing key changes nothing. The masks are
    // loaded before the trigger, because selecting the trigger adds its bit to them.
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    m_dataMask = quint8(settings->value(DataMaskKey, uint(m_dataMask)).toUInt());
    // Status bits 0 to 2 have no pin and no event columns: a stored mask never brings them in.
    m_statusMask = quint8(settings->value(StatusMaskKey, uint(m_statusMask)).toUInt()) & AllStatusBits;
    // The spin box limits the value to its range: a stored 5 becomes 10 and a stored 70000 becomes
    // 60000.
    m_timeoutSpinBox->setValue(settings->value(TimeoutKey, m_timeoutSpinBox->value()).toInt());
    const int trigger = settings->value(TriggerKey, m_triggerComboBox->currentIndex()).toInt();
    // An index outside the list is ignored. With 14 entries, 0 to 13 are accepted, so the list
    // must be filled before this runs.
    if (trigger >= 0 && trigger < m_triggerComboBox->count())
        m_triggerComboBox->setCurrentIndex(trigger);
}

void ParallelPortLogDialog::saveSettings()
{
    // Clicks on the check boxes change just the table, so the masks are fetched from it before
    // they are stored.
    readMasksFromTable();
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    settings->setValue(DataMaskKey, uint(m_dataMask));
    settings->setValue(StatusMaskKey, uint(m_statusMask));
    settings->setValue(TimeoutKey, m_timeoutSpinBox->value());
    settings->setValue(TriggerKey, m_triggerComboBox->currentIndex());
}

void ParallelPortLogDialog::resetMaskRow(int row)
{
    // A full mask is cleared and any other is filled: 0x0F becomes 0xFF, and the next click makes
    // it 0. For the status row, full means 0xF8.
    if (row == DataRow)
        m_dataMask = m_dataMask == AllDataBits ? 0 : AllDataBits;
    else if (row == StatusRow)
        m_statusMask = m_statusMask == AllStatusBits ? 0 : AllStatusBits;
    showMasksInTable();
}

void ParallelPortLogDialog::triggerChanged(int index)
{
    // Also covers -1, which a combo box reports when it has no current entry.
    if (index <= 0) {
        m_dataTriggerMask = 0;
        m_statusTriggerMask = 0;
        return;
    }
    const quint8 mask = quint8(m_triggerComboBox->itemData(index).toUInt());
    // Index 4 is data bit 3 and index 9 is status bit 3, both with mask 8. The bit is also added
    // to the recorded mask, because runCapture tests the trigger in the masked values and a bit
    // that is not recorded would never fire. One trigger mask is cleared as the other is set, so
    // there is at most one trigger bit.
    if (index > LastDataTrigger) {
        m_statusMask |= mask;
        m_dataTriggerMask = 0;
        m_statusTriggerMask = mask;
    } else {
        m_dataMask |= mask;
        m_dataTriggerMask = mask;
        m_statusTriggerMask = 0;
    }
    showMasksInTable();
}

void ParallelPortLogDialog::readMasksFromTable()
{
    m_dataMask = 0;
    m_statusMask = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const QTableWidgetItem* data = m_tableWidget->item(DataRow, bit);
        // A cell counts when it has a check state and is not unchecked; with data bits 0 and 2
        // checked the mask becomes 0x05. Status bits 0 to 2 cannot be checked by the user and stay
        // 0.
        if (data != nullptr && data->data(Qt::CheckStateRole).isValid() && data->checkState() != Qt::Unchecked)
            m_dataMask |= quint8(1u << bit);
        const QTableWidgetItem* status = m_tableWidget->item(StatusRow, bit);
        if (status != nullptr && status->data(Qt::CheckStateRole).isValid()
            && status->checkState() != Qt::Unchecked)
            m_statusMask |= quint8(1u << bit);
    }
}

void ParallelPortLogDialog::showMasksInTable()
{
    for (int bit = 0; bit < 8; ++bit) {
        m_tableWidget->item(DataRow, bit)->setCheckState((m_dataMask >> bit) & 1 ? Qt::Checked : Qt::Unchecked);
        m_tableWidget->item(StatusRow, bit)->setCheckState((m_statusMask >> bit) & 1 ? Qt::Checked : Qt::Unchecked);
    }
}

// ---- File names ------------------------------------------------------------------------------

void ParallelPortLogDialog::browse()
{
    platform::FileDialogQuestion question;
    question.caption = tr("Log File Name");
    question.start = m_logFileLineEdit->text();
    question.filters = tr("Arvella 4 Data File (*.%1)").arg(QStringLiteral("ardat"));
    question.parent = this;
    const QString path = platform::prompts().askSaveFileNameFromList(question);
    // An empty answer leaves the file name as it was.
    if (!path.isEmpty())
        m_logFileLineEdit->setText(path);
}

// Called after a capture so that the next one gets a new file name. It either builds a whole path
// or renews the time stamp in the present one; m_lastLogDate must stay the date whose stamp stands
// in the field, since that stamp is searched for next time.
void ParallelPortLogDialog::prepareNextLogFileName()
{
    const QString field = m_logFileLineEdit->text();
    if (field.isEmpty() || !m_lastLogDate.isValid()) {
        m_lastLogDate = now();
        const QString name = QStringLiteral("Parallel_%1_%2.ardat")
                                 .arg(QString::number(m_portNumber), m_lastLogDate.toString(DateFormat));
        m_logFileLineEdit->setText(QDir::toNativeSeparators(lastDirectory().filePath(name)));
        return;
    }
    const QString old = m_lastLogDate.toString(DateFormat);
    qDebug().noquote() << QStringLiteral("lastLogFileName=\"%1\" lastLogDate=\"%2\"").arg(field, old);
    // Only the file's name carries the stamp: a folder named like one stays as it is.
    const qsizetype slash = field.lastIndexOf(QLatin1Char('/')) + 1;
    // Without a slash lastIndexOf gives -1, so the position is 0, the folder is empty and the
    // whole field counts as the name.
    const QString folder = field.left(slash);
    QString name = field.mid(slash);
    // A name without the last stamp was chosen by the user and is kept; the next recording to it
    // asks before overwriting.
    if (!name.contains(old))
        return;
    m_lastLogDate = now();
    QString stamp = m_lastLogDate.toString(DateFormat);
    // Within the same minute the new stamp would give the old name again, so the counter is
    // appended: at 3, the stamp gets "_3". The counter then goes up, so the next clash gets
    // another suffix.
    if (stamp == old) {
        stamp += QStringLiteral("_%1").arg(m_nameCounter);
        ++m_nameCounter;
    }
    qDebug().noquote() << QStringLiteral("\tupdating newLogDate=\"%1\"").arg(stamp);
    m_logFileLineEdit->setText(folder + name.replace(old, stamp));
}

// ---- The buttons -----------------------------------------------------------------------------

void ParallelPortLogDialog::updateUI()
{
    const bool running = m_captureThread != nullptr && m_captureThread->isRunning();
    const QString field = m_logFileLineEdit->text();
    // Recording needs the thread object to be gone, not just stopped. The log's folder must exist
    // and be writable, while the log itself need not exist; a relative name is resolved against
    // the current folder.
    bool recordable = m_captureThread == nullptr && !field.isEmpty();
    if (recordable) {
        const QFileInfo folder(QFileInfo(field).absolutePath());
        recordable = folder.exists() && folder.isDir() && folder.isWritable();
    }
    m_recordPushButton->setEnabled(recordable);
    m_browsePushButton->setEnabled(!running);
    m_logFileLineEdit->setEnabled(!running);
    m_timeoutSpinBox->setEnabled(!running);
    m_tableWidget->setEnabled(!running);
    m_stopPushButton->setEnabled(running);
    // Open is only switched off here. captureComplete switches it on, because only it knows
    // whether there is a good log to open.
    if (running)
        m_openLogPushButton->setEnabled(false);
}

bool ParallelPortLogDialog::confirmOverwrite(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    const int answer = platform::prompts().messageBox(
        tr("Are you sure you wish to overwrite '%1'?").arg(QFileInfo(path).fileName()), tr("Confirm overwrite"),
        platform::MessageButtons::YesNo, platform::MessageIcon::None);
    // Any answer other than Yes counts as a refusal.
    return answer == platform::MessageAnswer::Yes;
}

void ParallelPortLogDialog::reportStartFailure(const QString& text)
{
    arvella::notifyScriptWarning(text);
    platform::prompts().messageBox(text, tr("Failed to start logging"), platform::MessageButtons::Ok,
                                   platform::MessageIcon::Warning);
}

// Both overwrite questions come before the port or a file is opened, so a refusal leaves the
// existing logs untouched. A later failure returns with the port or the raw log possibly open;
// startRecording then releases them, relying on the two flags set here.
bool ParallelPortLogDialog::openPortAndFiles()
{
    const QFileInfo raw(m_logFileLineEdit->text());
    if (!confirmOverwrite(raw.filePath()))
        return false;
    // "run.ardat" gives "run_events.ardat" and "a.b.ardat" gives "a.b_events.ardat", since just
    // the last suffix is split off.
    QString eventName = raw.completeBaseName() + QStringLiteral("_events.") + raw.suffix();
    const QFileInfo events(raw.dir(), eventName);
    if (!confirmOverwrite(events.filePath()))
        return false;
    m_eventLog.setFileName(events.absoluteFilePath());

    if (!m_port)
        return false;
    m_port->setPortAddress(m_portNumber, quint16(m_baseAddress));
    if (!m_port->open()) {
        reportStartFailure(tr("Failed to initialize parallel port %1.").arg(m_portNumber));
        return false;
    }
    m_portOpened = true;
    // Set before the attempt, so that stopCapture also disables the input when enabling it fails.
    m_inputEnabled = true;
    if (!m_port->enableDataInput(m_portNumber)) {
        reportStartFailure(tr("Failed to activate data input on parallel port %1.").arg(m_portNumber));
        return false;
    }

    // Unbuffered: each line reaches the system in one write, so a full disk fails that write.
    for (QFile* file : {&m_rawLog, &m_eventLog}) {
        if (file == &m_rawLog)
            file->setFileName(raw.absoluteFilePath());
        // The event log is opened now, although it is written after the capture, so that an
        // unwritable file is noticed before anything is recorded.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            arvella::notifyScriptWarning(
                tr("Failed to open log file '%1' for write. Error: %2").arg(file->fileName(), file->errorString()));
            platform::prompts().messageBox(
                tr("Failed to open log file '%1' for write. Error:\n%2").arg(file->fileName(), file->errorString()),
                tr("Failed to start logging"), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
            return false;
        }
    }
    return true;
}

void ParallelPortLogDialog::startRecording()
{
    m_resultsGroupBox->hide();
    m_eventLogFileLabelLabel->hide();
    m_eventLogFileLabel->hide();
    adjustSize();
    // Cleared so that openLog does not open files of an earlier recording when this one fails.
    m_rawLogWritten = false;
    m_eventLogWritten = false;

    bool started = openPortAndFiles();
    if (started) {
        readMasksFromTable();
        // The trigger list stays enabled during a capture and can add bits to the mask members.
        // These copies keep the headers, the sample lines and the event rows on the same columns.
        m_captureDataMask = m_dataMask;
        m_captureStatusMask = m_statusMask;
        started = writeLine(m_rawLog, CaptureLog::rawHeader(m_captureDataMask, m_captureStatusMask));
    }
    if (started) {
        CaptureSettings settings;
        settings.portNumber = m_portNumber;
        settings.recordingTime = m_timeoutSpinBox->value();
        settings.dataMask = m_captureDataMask;
        settings.statusMask = m_captureStatusMask;
        settings.dataTriggerMask = m_dataTriggerMask;
        settings.statusTriggerMask = m_statusTriggerMask;
        // The thread gets a weak reference, so handing the port over does not pass on its
        // ownership. It has no parent and deletes itself once finished.
        auto* thread = new ParallelPortLogThread(m_port.toWeakRef(), settings, m_captureClock);
        m_captureThread = thread;
        // Queued, so that the slot runs in the dialog's own thread; it touches widgets and files,
        // which the capture thread must not do.
        connect(thread, &ParallelPortLogThread::captureComplete, this, &ParallelPortLogDialog::captureComplete,
                Qt::QueuedConnection);
        // Qt 6 has no terminated(): started, finished and destroyed cover every change.
        connect(thread, &QThread::started, this, &ParallelPortLogDialog::updateUI);
        connect(thread, &QThread::finished, this, &ParallelPortLogDialog::updateUI);
        connect(thread, &QObject::destroyed, this, &ParallelPortLogDialog::updateUI);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        updateUI();
        return;
    }
    updateUI();
    notifyFile(RuntimeMessageKind::ScriptWarning, tr("Failed to start recording from parallel port. Stopping!"));
    // No new thread exists on this path, but the port may be open and its input enabled; the flags
    // tell stopCapture what to undo. The files are closed afterwards, whichever of them were
    // opened.
    stopCapture();
    m_rawLog.close();
    m_eventLog.close();
    updateUI();
}

void ParallelPortLogDialog::stopRecording()
{
    stopCapture();
    updateUI();
}

// Ends the thread before touching the port, since the thread may be reading from it. It can be
// called repeatedly: with no thread and both flags false it does nothing, which matters because
// the ways out of the dialog call it more than once.
void ParallelPortLogDialog::stopCapture()
{
    if (ParallelPortLogThread* thread = m_captureThread) {
        thread->requestStop();
        if (!thread->wait(StopWaitMs)) {
            qWarning() << "Failed to stop the parallel recording thread.  Terminating";
            thread->terminate();
            if (!thread->wait(StopWaitMs)) {
                // Deleting a running thread would end the program: it is left alone.
                arvella::notifyScriptWarning(tr("Parallel capture thread refused to die."));
                // Cuts the thread's signals to this dialog but not its own deleteLater, so it can
                // still delete itself if it ends later. With the pointer cleared, the next call
                // does not wait for it again.
                thread->disconnect(this);
                m_captureThread = nullptr;
            }
        }
    }
    if (m_port && m_inputEnabled)
        m_port->disableDataInput(m_portNumber);
    if (m_port && m_portOpened)
        m_port->close();
    // Cleared so that a completion signal still in the queue does not disable and close the port a
    // second time.
    m_inputEnabled = false;
    m_portOpened = false;
}

void ParallelPortLogDialog::close()
{
    stopCapture();
    // Settings are saved here and in openLog. Escape and the close box go straight to done, which
    // saves nothing.
    saveSettings();
    reject();
}

void ParallelPortLogDialog::done(int result)
{
    // Escape and the close box end the dialog too: no capture outlives it.
    stopCapture();
    QDialog::done(result);
}

void ParallelPortLogDialog::openLog()
{
    stopCapture();
    // Only logs marked as written are opened. The events are queued, so the files open after this
    // slot has accepted the dialog; Qt takes ownership of a posted event.
    for (const auto& [written, file] : {std::pair{m_rawLogWritten, &m_rawLog}, std::pair{m_eventLogWritten, &m_eventLog}}) {
        if (written)
            QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(file->fileName()));
    }
    saveSettings();
    accept();
}

void ParallelPortLogDialog::linkActivated(const QString& link)
{
    QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(link));
}

// ---- The end of a capture --------------------------------------------------------------------

void ParallelPortLogDialog::showLink(DragUrlLabel* label, const QString& path, const QString& prefix)
{
    // Double quotes: Qt's rich text decodes character references only in double-quoted values.
    const QString escaped = htmlAttributeEscaped(path);
    // The path is both the link target and the visible text. Filling both places with one arg()
    // call keeps a "%2" inside the path from being replaced. The link target is the path itself,
    // so linkActivated can use it as a file name.
    label->setText(prefix + QStringLiteral("<a href=\"%1\">%2</a>").arg(escaped, escaped));
    label->setUrl(QUrl::fromLocalFile(path));
}

void ParallelPortLogDialog::captureComplete(bool success)
{
    // The port is released before the logs are written. After stopCapture both flags are already
    // false and this is skipped.
    if (m_inputEnabled && m_port)
        m_port->disableDataInput(m_portNumber);
    if (m_portOpened && m_port)
        m_port->close();
    m_inputEnabled = false;
    m_portOpened = false;

    // A copy, since the thread deletes itself once it has finished. If it is already gone the list
    // is empty and the raw log keeps just its header.
    const CaptureSamples samples = m_captureThread != nullptr ? m_captureThread->samples() : CaptureSamples();
    const QString rawPath = m_rawLog.fileName();
    if (m_rawLog.isOpen()) {
        // Done even when the capture failed, so that the samples taken before a failed read are
        // kept. The first line that cannot be written ends the loop and turns success into
        // failure.
        for (const CaptureSample& sample : samples) {
            if (!writeSample(sample)) {
                success = false;
                break;
            }
        }
        m_rawLog.close();
        if (m_rawLog.error() != QFileDevice::NoError)
            success = false;
    }

    if (success) {
        m_rawLogWritten = true;
        showLink(m_logFileLabel, rawPath, QString());
        notifyFile(RuntimeMessageKind::Text, tr("Capture completed successfully. Log file: %1\n").arg(rawPath));
        notifyFile(RuntimeMessageKind::Data, rawPath);
        // A failed event log is reported as a warning but leaves success as it is, because the raw
        // log is complete without it; its link and label then stay hidden.
        if (writeEventLog(samples)) {
            m_eventLogWritten = true;
            showLink(m_eventLogFileLabel, m_eventLog.fileName(), QString());
            m_eventLogFileLabelLabel->show();
            m_eventLogFileLabel->show();
            notifyFile(RuntimeMessageKind::Text, tr("Event log file: %1\n").arg(m_eventLog.fileName()));
            notifyFile(RuntimeMessageKind::Data, m_eventLog.fileName());
        } else {
            qWarning() << "Failed to analyze and write event log!";
        }
    } else {
        showLink(m_logFileLabel, rawPath, tr("Error: "));
        notifyFile(RuntimeMessageKind::Text, tr("Capture completed with error. Log file: %1\n").arg(rawPath));
        notifyFile(RuntimeMessageKind::Data, rawPath);
    }
    // Still open when the capture failed or a line of the event log could not be written; after a
    // completed event log this has no effect.
    m_eventLog.close();

    m_resultsGroupBox->show();
    updateUI();
    prepareNextLogFileName();
    // Has to follow updateUI, which switches Open off while the thread is still running, as it can
    // be when this slot is called.
    m_openLogPushButton->setEnabled(success);
    adjustSize();
}

bool ParallelPortLogDialog::writeLine(QFile& file, const QByteArray& line)
{
    // write() returns the number of bytes taken, or -1 on an error, so a partly written line
    // counts as a failure too.
    if (file.write(line) == line.size() && file.error() == QFileDevice::NoError)
        return true;
    arvella::notifyScriptWarning(tr("Failed to write line to log. Error: %1").arg(file.errorString()));
    return false;
}

bool ParallelPortLogDialog::writeSample(const CaptureSample& sample)
{
    return writeLine(m_rawLog, CaptureLog::rawLine(sample, m_captureDataMask, m_captureStatusMask));
}

bool ParallelPortLogDialog::writeEventLogHeader()
{
    return m_eventLog.isOpen() && writeLine(m_eventLog, CaptureLog::eventHeader(m_captureDataMask, m_captureStatusMask));
}

bool ParallelPortLogDialog::writeEventLog(const CaptureSamples& samples)
{
    // The header waits until the capture is over, unlike the raw log's, so a failed capture leaves
    // the event log empty.
    if (!writeEventLogHeader())
        return false;
    for (const QByteArray& row : CaptureLog::eventRows(samples, m_captureDataMask, m_captureStatusMask)) {
        if (!writeLine(m_eventLog, row))
            return false;
    }
    // Closed here rather than by the caller, so that an error on closing still counts in the
    // result.
    m_eventLog.close();
    return m_eventLog.error() == QFileDevice::NoError;
}
