#pragma once

#include "engine/host/RuntimeMessage.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <optional>
#include <source_location>

namespace arvella {

// Facts about the machine for the log's session header; the caller takes them from the computer
// object, which lives beside the operating-system services.
struct SessionFacts
{
    QString osVersionName;
    quint64 availableMemoryKb = 0;
    quint64 totalMemoryKb = 0;
    quint32 cpuSpeedMhz = 0;
    double timerResolutionMs = 0.0;
    QString firstIpAddress;
    QString firstMacAddress;
};

// Sets path to the log file "Arvella.log" in "Arvella/Logs" below the user's data folder
// (XDG_DATA_HOME, ~/.local/share by default), creating missing folders as private (0700) ones and
// making the log folder private when it is not. Reports and returns false when the data folder is
// unknown (script warning), the log folder cannot be created (script warning) or cannot be entered
// (execution error); path is then empty.
bool logFilePath(QString& path);

// Qt's message handler while DEBUGARVELLALOG is above 1: writes "QDebug: text" (QWarning,
// QCritical, QFatal, QWTF? for others) to the log, then hands the message to the handler it
// replaced. Safe on any thread; it never ends the process itself.
void loggerMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

// The engine's log: one file per user, appended, UTF-8 with CR LF line ends. Every line reads
// local time "yyyy-MM-ddThh:mm:ss.zzz", edition, version, revision and the entry, tab-separated.
// The file opens on the first line and stays open; when it cannot be opened, file logging ends
// for the life of the process and lines go to the debug output (stderr) only.
//
// One logger exists at a time: the constructor makes it the process-wide logger, the destructor
// clears it. It is the engine's message log of every run whose host installs it in the run
// context (RunContext::setMessageLog; execution errors then reach logMessage), and it outlives
// those runs. Lines may be
// written from any thread; writes are serialised, and a line written while the same thread is
// already writing (a failure report of the log itself) goes to the debug output only.
class Logger : public MessageLog
{
public:
    // Receives every line copied to the debug output, with CR LF line ends.
    using DebugOutput = void (*)(const QString& text);

    // Reads DEBUGARVELLALOG: when it exists every line is also copied to the debug output; when its
    // value as a decimal integer is above 1, loggerMessageHandler becomes Qt's message handler.
    Logger();
    ~Logger() override;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The process-wide logger, or null. Observing only.
    static Logger* instance();

    // The two start-up lines: build (bits, configuration, compile date and time) and machine.
    void logSessionHeader(const SessionFacts& facts);

    // Every following line starts with "Script='path'", "GroupID=id" and "SubjectID=id" (each
    // left out when empty), tab-separated. Writes nothing.
    void logScriptStart(const QString& scriptPath, const QString& groupId, const QString& subjectId);
    void resetScriptInfo();

    // A line with the script prefix.
    void log(const QString& text);
    // Kind name, element ("type.name") when there is one, attribute when not empty and the text,
    // tab-separated, with the script prefix.
    void logMessage(const RuntimeMessage& message) override;
    // A line without the script prefix.
    void writeLine(const QString& text);

    // Lines are written only while enabled; the desktop host enables the log.
    bool isEnabled() const { return m_enabled.load(); }
    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    bool debugLogging() const { return m_debugLogging; }
    // Edition, version and revision, tab-separated.
    QString editionText() const { return m_editionText; }
    QString scriptInfo() const;

    // Replaces where debug-output copies go (stderr by default); null restores stderr.
    static void setDebugOutputForTesting(DebugOutput output);

private:
    // A failure of the log itself, kept until a writer that may send messages reports it: lines
    // from Qt's message handler arrive on any thread and under the logger's lock.
    struct Failure
    {
        enum class Kind
        {
            NoDataFolder,
            CreateFolder,
            EnterFolder,
            Open,
            Write,
            Flush,
        };
        Kind kind;
        QString path;
        int errorCode = 0;
        QString errorText;
        qint32 line = 0; // the line of this file that met the failure
    };

    friend void loggerMessageHandler(QtMsgType, const QMessageLogContext&, const QString&);

    void writeLine(const QString& text, bool reportFailures);
    bool writeToFile(const QByteArray& bytes);
    bool openFile();
    void takeFailure(Failure::Kind kind, std::source_location where = std::source_location::current());
    static void reportFailure(const Failure& failure);

    QString m_editionText;
    QString m_scriptInfo;
    QString m_scriptPath;
    QString m_groupId;
    QString m_subjectId;
    std::atomic<bool> m_enabled{false};
    bool m_debugLogging = false;
    bool m_fileFailed = false; // an open failed: no further attempts for the life of the process
    QFile m_file;
    std::optional<Failure> m_pendingFailure;
};

} // namespace arvella
