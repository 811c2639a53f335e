#pragma once

#include <QDialog>
#include <QStringDecoder>

class QFile;
class QFileSystemWatcher;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

// The log viewer: shows the engine's log file and follows it while it grows (through the file
// watcher's change notices). The log is UTF-8 text; what follows a NUL byte of a read is not shown.
// "Save As..." writes the shown text as UTF-8 with CR LF line ends.
class LogViewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogViewDialog(QWidget* parent);
    ~LogViewDialog() override;

    QString logText() const;
    QString statusText() const;
    bool isLogOpen() const { return m_logFile != nullptr; }

    // Writes the text to path as UTF-8 with CR LF line ends; true when every byte reached the file.
    // Failures show in the status bar.
    bool saveLogText(const QString& path);

public slots:
    void openLog();
    void reloadLog();
    void closeLog();
    void copyLogText();
    void saveLogTextAs();

private slots:
    void logFileReadyRead();
    void fileChanged(const QString& path);

private:
    // The text of bytes read from the log: up to the first NUL, decoded by the decoder kept between
    // reads (a read may end inside a character).
    QString decodeRead(const QByteArray& bytes);
    // Appends a read's text; one trailing line break is held back until more text follows, so that
    // the view never ends in an empty line.
    void appendText(QString text);

    QPlainTextEdit* m_view = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_saveAsButton = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QFile* m_logFile = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QStringDecoder m_decoder;
    bool m_lineBreakHeld = false;
};
