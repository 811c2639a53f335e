/*
 * Lists a folder's WAV files as records, runs each through a speech recogniser and writes the
 * texts to a results file. onAnalyzeClicked() fills m_responses through loadResponseFiles();
 * recognizeFiles() then hands each text to onFileRecognized(), which stores it in the record and
 * adds a table row. Row n of the table is therefore record n, which playback relies on, while
 * saving reads the records and not the table. The work blocks the GUI thread apart from one
 * processEvents() per listed file, so m_busy and disabled buttons hold off a second run, playback
 * and closing meanwhile.
 */
#include "editor/tools/AnalyzeRecordedResponsesDialog.h"
#include "editor/tools/ToolLayout.h"

#include "editor/documents/ARFile.h"
#include "editor/documents/DocumentOpening.h"
#include "editor/shell/SavePasswordDialog.h"
#include "engine/devices/Wave.h"
#include "engine/files/Path.h"
#include "engine/native/devices/SoundPlayer.h"
#include "engine/native/devices/SpeechEngine.h"
#include "engine/native/host/EngineHost.h"
#include "platform/prompts/Prompts.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>

using namespace arvella;

// %1 is filled with nothing for the first proposal and with a number for the later ones.
const char* const AnalyzeRecordedResponsesDialog::ResultsFileNamePattern = "voicerecordresponses%1.ardat";
const char* const AnalyzeRecordedResponsesDialog::GrammarRuleName = "VoiceRecordGrammar";

namespace {

// The suffixes whose files hold UTF-8 text; other files are written in the locale's encoding.
bool isCurrentFormatFile(const QString& path)
{
    static const QStringList suffixes{QStringLiteral("arx"), QStringLiteral("arxc"), QStringLiteral("ardat"),
                                      QStringLiteral("ardatc")};
    // suffix() is the part after the last dot: "run.1.ardat" gives "ardat".
    return suffixes.contains(QFileInfo(path).suffix());
}

// Created when the first row is added, by which time the application object exists, and shared by
// the later rows.
const QIcon& playIcon()
{
    static const QIcon icon(QStringLiteral(":/images/play.png"));
    return icon;
}

} // namespace

AnalyzeRecordedResponsesDialog::AnalyzeRecordedResponsesDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi();
    connect(m_browseButton, &QPushButton::clicked, this, &AnalyzeRecordedResponsesDialog::onBrowseClicked);
    connect(m_analyzeButton, &QPushButton::clicked, this, &AnalyzeRecordedResponsesDialog::onAnalyzeClicked);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            &AnalyzeRecordedResponsesDialog::onResponsesCellDoubleClicked);
    // "Save..." has the action role, which raises neither accepted() nor rejected(), so its click
    // is caught through clicked().
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &AnalyzeRecordedResponsesDialog::onButtonClicked);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Close has the reject role and arrives here; reject() ends in done(), which refuses while the
    // dialog is busy.
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

AnalyzeRecordedResponsesDialog::~AnalyzeRecordedResponsesDialog() = default;

void AnalyzeRecordedResponsesDialog::setupUi()
{
    setObjectName(QStringLiteral("AnalyzeRecordedResponsesDialog"));
    setWindowTitle(tr("Analyze Recorded Responses"));
    resize(566, 584);
    auto* grid = new QGridLayout(this);
    ToolLayout::setVerticalMargins(*grid, 19);

    auto* label = new QLabel(tr("Specify the folder  containing the recorded responses"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0, 1, 3);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    grid->addWidget(m_folderEdit, 1, 0, 1, 2);
    m_browseButton = new QPushButton(tr("Browse..."), this);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    grid->addWidget(m_browseButton, 1, 2);
    auto* label2 = new QLabel(tr("Enter the complete list of possible responses, with each response on a separate "
                                 "line. Specifying a list of valid responses will greatly increase speech "
                                 "recognition accuracy."),
                              this);
    label2->setObjectName(QStringLiteral("label_2"));
    label2->setWordWrap(true);
    grid->addWidget(label2, 2, 0, 1, 3);
    m_responsesEdit = new QPlainTextEdit(this);
    m_responsesEdit->setObjectName(QStringLiteral("possibleResponsesTextEdit"));
    grid->addWidget(m_responsesEdit, 3, 0, 1, 3);
    m_analyzeButton = new QPushButton(tr("Analyze"), this);
    m_analyzeButton->setObjectName(QStringLiteral("analyzeButton"));
    grid->addWidget(m_analyzeButton, 4, 0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("analyzeProgress"));
    m_progress->setValue(0);
    grid->addWidget(m_progress, 4, 1, 1, 2);
    auto* label3 = new QLabel(tr("Double-click to play any of the response files"), this);
    label3->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(label3, 5, 0, 1, 2);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("responsesTableWidget"));
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({tr("File Name"), tr("Result")});
    m_table->setMinimumWidth(550);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(m_table, 6, 0, 1, 3);
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Close);
    m_buttonBox->setCenterButtons(true);
    grid->addWidget(m_buttonBox, 7, 1);

    // "Save..." goes into the button box, off until results come back.
    m_saveButton = m_buttonBox->addButton(tr("Save..."), QDialogButtonBox::ActionRole);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setEnabled(false);
}

void AnalyzeRecordedResponsesDialog::setFolder(const QString& folder)
{
    m_folderEdit->setText(folder);
}

QString AnalyzeRecordedResponsesDialog::folder() const
{
    return m_folderEdit->text();
}

// The old records go first, so an empty, missing or unreadable folder leaves the list empty and
// returns false instead of keeping the earlier files.
bool AnalyzeRecordedResponsesDialog::loadResponseFiles()
{
    m_responses.clear();
    const QDir folder(m_folderEdit->text());
    const QFileInfo info(folder.path());
    // QDir takes an empty path as the working directory, so the text itself is tested too;
    // otherwise a blank field would list whatever lies there.
    if (!m_folderEdit->text().isEmpty() && info.isDir() && info.isReadable()) {
        // The pattern matches in any letter case, since QDir::CaseSensitive is not given; hidden
        // files count as well.
        const QStringList names =
            folder.entryList({QStringLiteral("*.wav")}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            RecordedResponse response;
            response.filePath = folder.filePath(name);
            // parseFileName() takes no argument, so filePath has to be set before it.
            response.parseFileName();
            m_responses.append(response);
        }
        // Stable, so records that recordLessThan() ranks as equal keep the name order of the
        // listing.
        std::stable_sort(m_responses.begin(), m_responses.end(), recordLessThan);
    }
    return !m_responses.isEmpty();
}

void AnalyzeRecordedResponsesDialog::onBrowseClicked()
{
    const platform::FolderAnswer answer = platform::prompts().askFolder(
        {tr("Select Folder Containing Voice Responses"), m_folderEdit->text()});
    // A cancelled dialog or an empty path leaves the field as it was.
    if (answer.outcome == platform::FolderAnswer::Outcome::Chosen && !answer.path.isEmpty())
        m_folderEdit->setText(QDir::toNativeSeparators(answer.path));
}

void AnalyzeRecordedResponsesDialog::onAnalyzeClicked()
{
    // A fresh listing: the results of an earlier analysis go, whatever this one finds.
    const bool found = loadResponseFiles();
    m_table->clearContents();
    m_table->setRowCount(0);
    m_saveButton->setEnabled(false);
    if (!found)
        return;

    // onFileRecognized() steps the bar by one per file, so 12 files run it from 0 to 12. At least
    // one record exists here; a range of 0 to 0 would show Qt's busy indicator instead.
    m_progress->setRange(0, int(m_responses.size()));
    m_progress->setValue(0);
    // onFileRecognized() lets events through between files, so a click could start a second
    // analysis and replace m_responses under the running loop. The controls go off before the
    // first file and come back after the last.
    m_browseButton->setEnabled(false);
    m_analyzeButton->setEnabled(false);
    m_buttonBox->setEnabled(false);
    m_busy = true;

    QStringList paths;
    // The paths keep the order of m_responses, since onFileRecognized() takes a result's position
    // as the record's index.
    for (const RecordedResponse& response : std::as_const(m_responses))
        paths << response.filePath;
    const QStringList results = recognizeFiles(paths, m_responsesEdit->toPlainText());

    m_busy = false;
    m_browseButton->setEnabled(true);
    m_analyzeButton->setEnabled(true);
    m_buttonBox->setEnabled(true);
    // No results come back when the recogniser or the rule could not be loaded, and "Save..." then
    // stays off.
    m_saveButton->setEnabled(!results.isEmpty());
}

QStringList AnalyzeRecordedResponsesDialog::recognizeFiles(const QStringList& paths, const QString& responsesText)
{
    QStringList results;
    // The engine becomes the process's speech engine while it lives.
    SpeechEngine engine(hostRunContext(), platform::createSpeechRecognizer());
    engine.setResponseText(QStringLiteral("0"));
    const QString rule = QString::fromLatin1(GrammarRuleName);
    // Only the recogniser and this dialog's rule: files are decoded here, nothing is heard live.
    if (!engine.loadRecognizer() || !engine.addRule(rule, responsesText))
        return results;
    // A text of blanks and line breaks counts as no list, and the files are then recognised with
    // an empty rule name.
    const QString usedRule = responsesText.trimmed().isEmpty() ? QString() : rule;
    for (const QString& path : paths) {
        // The starting text of each file: one for which recognition supplies nothing is listed as
        // "?" and not dropped, which keeps the positions in step with the records.
        QString text = QStringLiteral("?");
        engine.recognizeWaveFile(path, usedRule, text);
        results << text;
        // The position of the text just added: the third file reports index 2.
        onFileRecognized(int(results.size()) - 1, text);
    }
    return results;
}

void AnalyzeRecordedResponsesDialog::onFileRecognized(int index, const QString& text)
{
    // recognizeFiles() is public and takes any paths, so a position may have no record; its text
    // is still returned to the caller but not listed.
    if (index < 0 || index >= m_responses.size())
        return;
    m_responses[index].result = text;
    m_progress->setValue(m_progress->value() + 1);

    // The texts come in order into an emptied table, so each row goes in at the end and gets its
    // record's index.
    m_table->insertRow(index);
    auto* fileItem = new QTableWidgetItem(playIcon(), QFileInfo(m_responses[index].filePath).fileName());
    // Without the editable flag a double click plays the file and opens no cell editor.
    fileItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    m_table->setItem(index, 0, fileItem);
    auto* resultItem = new QTableWidgetItem(text);
    resultItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    m_table->setItem(index, 1, resultItem);
    // The row shows while the next file is decoded.
    QCoreApplication::processEvents();
}

void AnalyzeRecordedResponsesDialog::onResponsesCellDoubleClicked(int row, int column)
{
    Q_UNUSED(column);
    // The row serves directly as the record's index; a row beyond the list does nothing.
    if (m_busy || row < 0 || row >= m_responses.size())
        return;
    m_busy = true;
    playWaveFile(m_responses[row].filePath, window());
    m_busy = false;
}

// The player is local and goes away on return, so the playback has to be over by then. A player
// that does not initialise gives false before the file is used.
bool AnalyzeRecordedResponsesDialog::playWaveFile(const QString& path, QWidget* owner)
{
    Q_UNUSED(owner);
    SoundPlayer player;
    if (!player.initialize())
        return false;
    Wave wave(nullptr, path);
    return wave.play(player);
}

void AnalyzeRecordedResponsesDialog::onButtonClicked(QAbstractButton* button)
{
    if (button == m_saveButton)
        saveResults();
}

QString AnalyzeRecordedResponsesDialog::proposedResultsFileName(const QString& folder)
{
    const QDir dir(folder);
    const QString pattern = QString::fromLatin1(ResultsFileNamePattern);
    QString name = pattern.arg(QString());
    // With the plain name and "voicerecordresponses0.ardat" both present, the loop tries 0, finds
    // it taken, tries 1 and returns "voicerecordresponses1.ardat".
    for (int number = 0; QFileInfo::exists(dir.filePath(name)); ++number)
        name = pattern.arg(number);
    return name;
}

QString AnalyzeRecordedResponsesDialog::resultsText() const
{
    QString text;
    for (const RecordedResponse& response : m_responses)
        text += QFileInfo(response.filePath).fileName() + QLatin1Char('\t') + response.result + QStringLiteral("\r\n");
    return text;
}

// The order matters: the bytes go into the ARFile, are encrypted there if the file calls for it,
// and are then read back for writing. A cancelled file dialog, a cancelled password or a failed
// encryption returns before writeLocalFile() is reached.
void AnalyzeRecordedResponsesDialog::saveResults()
{
    const QString folder = m_folderEdit->text();
    platform::FileDialogQuestion question;
    question.caption = tr("Save Recognition Results");
    question.start = QDir(folder).filePath(proposedResultsFileName(folder));
    question.filters = dataFileDialogFilter();
    question.parent = this;
    const QString path = platform::prompts().askSaveFileNameFromList(question);
    if (path.isEmpty())
        return;

    const QString text = resultsText();
    const QSharedPointer<ARFile> file = ARFile::create(path);
    QByteArray bytes;
    if (isCurrentFormatFile(path)) {
        bytes = text.toUtf8();
    } else {
        QStringEncoder encoder(QStringConverter::System);
        bytes = encoder.encode(text);
    }
    file->setBytes(bytes);
    if (file->isEncrypted()) {
        SavePasswordDialog passwordDialog(this);
        if (platform::prompts().execDialog(passwordDialog) != QDialog::Accepted)
            return;
        if (!file->encrypt(passwordDialog.password()))
            return;
    }
    Path::writeLocalFile(path, file->bytes());
}

// accept(), reject(), the Esc key and the window's close button all pass through done(), so this
// one test covers them.
void AnalyzeRecordedResponsesDialog::done(int result)
{
    if (m_busy)
        return;
    QDialog::done(result);
}
