/*
 * Shows the log file's text in a read-only view and appends what is added to the file later.
 * openLog reads the whole file and then watches its path; a change notice leads to another read
 * from where the last one stopped, and the bytes pass through one decoder kept between reads
 * before they reach the view. Copy and save work from the view's text, not from the file. The open
 * file pointer doubles as the state: null means that no log is open.
 */
#include "editor/tools/LogViewDialog.h"

#include "engine/host/Logger.h"
#include "platform/prompts/Prompts.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// How long messages about success stay, in ms. Failure messages are shown without a timeout and
// stay until another message replaces them.
constexpr int StatusMs = 2000;

} // namespace

LogViewDialog::LogViewDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_decoder(QStringConverter::Utf8)
{
    setObjectName(QStringLiteral("LogViewDialog"));
    setWindowTitle(tr("Arvella - Log Viewer"));
    resize(800, 480);
    setSizeGripEnabled(true);

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &LogViewDialog::fileChanged);

    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_copyButton = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_saveAsButton = buttons->addButton(tr("Save As..."), QDialogButtonBox::ActionRole);
    m_saveAsButton->setObjectName(QStringLiteral("saveAsButton"));
    for (QPushButton* button : {m_copyButton, m_saveAsButton}) {
        // Disabled until openLog has a file. Without auto-default, a focused Copy or Save As
        // button does not take Enter from the default Close button.
        button->setEnabled(false);
        button->setAutoDefault(false);
    }
    connect(m_copyButton, &QPushButton::clicked, this, &LogViewDialog::copyLogText);
    connect(m_saveAsButton, &QPushButton::clicked, this, &LogViewDialog::saveLogTextAs);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    layout->addWidget(buttons);
    layout->addWidget(m_statusBar);

    // Must come last: openLog and the closeLog it calls use the view, the buttons, the status bar
    // and the watcher.
    openLog();
}

LogViewDialog::~LogViewDialog()
{
    delete m_logFile;
}

QString LogViewDialog::logText() const
{
    return m_view->toPlainText();
}

QString LogViewDialog::statusText() const
{
    return m_statusBar->currentMessage();
}

void LogViewDialog::openLog()
{
    closeLog();
    QString path;
    // A log the engine has not written yet is not found either.
    if (!arvella::logFilePath(path) || path.isEmpty() || !QFileInfo(path).isFile()) {
        m_statusBar->showMessage(tr("Unable to find log file!"));
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    m_logFile = new QFile(path);
    if (!m_logFile->open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Failed to open log " << fileName << m_logFile->errorString();
        m_statusBar->showMessage(tr("Failed to open log %1: %2").arg(fileName, m_logFile->errorString()));
        delete m_logFile;
        m_logFile = nullptr;
        return;
    }
    setWindowTitle(tr("Arvella - Log Viewer - %1").arg(fileName));
    m_saveAsButton->setEnabled(true);
    m_copyButton->setEnabled(true);
    connect(m_logFile, &QIODevice::readyRead, this, &LogViewDialog::logFileReadyRead);
    // A character left half read from an earlier file must not be joined to the first bytes of
    // this one.
    m_decoder.resetState();
    m_lineBreakHeld = false;
    appendText(decodeRead(m_logFile->readAll()));
    m_watcher->addPath(path);
    m_statusBar->showMessage(tr("Opened %1").arg(fileName), StatusMs);
}

void LogViewDialog::closeLog()
{
    setWindowTitle(tr("Arvella - Log Viewer"));
    m_saveAsButton->setEnabled(false);
    m_copyButton->setEnabled(false);
    if (m_logFile != nullptr) {
        // The path comes from the file object, so it has to leave the watcher before that object
        // is deleted.
        m_watcher->removePath(m_logFile->fileName());
        m_logFile->close();
        delete m_logFile;
        m_logFile = nullptr;
    }
    m_view->clear();
    m_lineBreakHeld = false;
    m_statusBar->showMessage(tr("Closed log file."), StatusMs);
}

void LogViewDialog::reloadLog()
{
    closeLog();
    openLog();
}

void LogViewDialog::fileChanged(const QString& path)
{
    // A notice can arrive after the log was closed or for another path; both are dropped. The
    // comparison works because the file and the watcher were given the same string.
    if (m_logFile != nullptr && m_logFile->fileName() == path)
        logFileReadyRead();
}

void LogViewDialog::logFileReadyRead()
{
    if (m_logFile == nullptr)
        return;
    // The file keeps its read position, so readAll returns just the bytes added since the last
    // read, and an empty array when there are none.
    appendText(decodeRead(m_logFile->readAll()));
}

QString LogViewDialog::decodeRead(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    // The cut is made in the bytes, before decoding: a read of "ab", NUL, "cd" gives "ab", and the
    // next read starts after "cd".
    return m_decoder.decode(nul < 0 ? bytes : bytes.left(nul));
}

void LogViewDialog::appendText(QString text)
{
    if (text.isEmpty())
        return;
    // For the reads "a\n" and "b\n" the view shows "a" and then "a\nb": the break held from the
    // first read goes in front of the second, whose own break is held in turn.
    if (m_lineBreakHeld)
        text.prepend(QLatin1Char('\n'));
    m_lineBreakHeld = text.endsWith(QLatin1Char('\n'));
    if (m_lineBreakHeld)
        text.chop(1);
    // A separate cursor appends at the end without replacing what the user has selected in the
    // view.
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void LogViewDialog::copyLogText()
{
    // copy() takes just the selection, so all text is selected first and stays selected
    // afterwards.
    m_view->selectAll();
    m_view->copy();
}

void LogViewDialog::saveLogTextAs()
{
    arvella::platform::FileDialogQuestion question;
    question.caption = tr("Save Arvella Log File As...");
    question.start = QStringLiteral("Arvella.log");
    question.filters = tr("Log files (*.log);;Text files (*.txt);;All files (*.*)");
    question.parent = this;
    const QString path = arvella::platform::prompts().askSaveFileNameFromList(question);
    if (!path.isEmpty())
        saveLogText(path);
}

bool LogViewDialog::saveLogText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "Failed to open " + path + " for write! Error: " + file.errorString();
        m_statusBar->showMessage(tr("Failed to open '%1' for write! Error: %2").arg(path, file.errorString()));
        return false;
    }
    QString text = m_view->toPlainText();
    // The view gives bare LF line ends and the file is opened without the Text flag, so this is
    // the one place where CR is added; with that flag Windows would write CR CR LF.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = text.toUtf8();
    // A full disk shows only when the buffer is flushed.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        qDebug().noquote() << "Failed to write to " + path + " for write! Error: " + file.errorString();
        m_statusBar->showMessage(tr("Failed to write to '%1' for write! Error: %2").arg(path, file.errorString()));
        return false;
    }
    file.close();
    // Closing can fail too, so the error is read again after it.
    return file.error() == QFileDevice::NoError;
}
