#include "engine/host/Logger.h"

#include "engine/files/Path.h"
#include "engine/host/EngineReports.h"
#include "platform/files/FileErrorCode.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace arvella {

namespace {

// Reports name this file and the line that met the failure.
const QString LoggerSource = reports::sourceName(__FILE__);
const QString VersionText = QStringLiteral("4.0.10.0");
const QString RevisionText = QStringLiteral("2663");
const QString LogFolder = QStringLiteral("Arvella/Logs");
const QString LogFileName = QStringLiteral("Arvella.log");
const char* const DebugVariable = "DEBUGARVELLALOG";
constexpr qint32 DesktopHost = 0;
// The edition word of a host kind that has no edition name of its own.
const QString OtherHostEdition = QStringLiteral("Arvella");

constexpr QFile::Permissions PrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions SharedBits = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// One lock for the process-wide logger, its file and its script prefix. Recursive, because Qt's
// message handler may run on a thread that already writes (a warning raised inside a write).
std::recursive_mutex& loggerMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Logger* g_logger = nullptr; // guarded by loggerMutex()
std::atomic<QtMessageHandler> g_previousHandler{nullptr};
std::atomic<bool> g_handlerInstalled{false};
std::atomic<Logger::DebugOutput> g_debugOutput{nullptr};

// Set while this thread writes a line: a line that arrives meanwhile (the log reporting its own
// failure) goes to the debug output only, instead of recursing or waiting on the lock it holds.
thread_local bool t_writing = false;

void writeToStandardError(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void debugOutput(QString text)
{
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    const Logger::DebugOutput output = g_debugOutput.load();
    if (output != nullptr)
        output(text);
    else
        writeToStandardError(text);
}

const char* messageTypeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "QDebug";
    case QtWarningMsg:
        return "QWarning";
    case QtCriticalMsg:
        return "QCritical";
    case QtFatalMsg:
        return "QFatal";
    default:
        return "QWTF?";
    }
}

// Creates every missing level of path as a private folder.
bool makePrivatePath(const QString& path)
{
    QStringList missing;
    QString current = QDir::cleanPath(path);
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    QDir dir;
    for (const QString& level : missing) {
        if (!dir.mkdir(level, PrivateFolder) && !QFileInfo(level).isDir())
            return false;
    }
    return QFileInfo(path).isDir();
}

enum class LogPathProblem
{
    None,
    NoDataFolder,
    CreateFolder,
    EnterFolder,
};

// The log file's path, or the problem and the folder it concerns.
LogPathProblem locateLogFile(QString& path, QString& folder)
{
    path.clear();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty() || !makePrivatePath(dataFolder))
        return LogPathProblem::NoDataFolder;

    folder = QDir(dataFolder).filePath(LogFolder);
    if (!makePrivatePath(folder))
        return LogPathProblem::CreateFolder;
    // The log tells which scripts ran for whom: the folder stays private even when an older
    // version or the user left it readable.
    QFile folderFile(folder);
    if ((folderFile.permissions() & SharedBits) != 0)
        folderFile.setPermissions(PrivateFolder);

    const QFileInfo info(folder);
    if (!info.isDir() || !info.isExecutable() || !info.isWritable())
        return LogPathProblem::EnterFolder;
    path = QDir(folder).filePath(LogFileName);
    return LogPathProblem::None;
}

QString buildConfiguration()
{
#ifdef NDEBUG
    return QStringLiteral("Release");
#else
    return QStringLiteral("Debug");
#endif
}

} // namespace

bool logFilePath(QString& path)
{
    QString folder;
    switch (locateLogFile(path, folder)) {
    case LogPathProblem::None:
        return true;
    case LogPathProblem::NoDataFolder:
        notifyScriptWarning(QStringLiteral("Failed to find local application data directory to store log file in?!"));
        return false;
    case LogPathProblem::CreateFolder:
        notifyScriptWarning(QStringLiteral("Failed to create log directory: '%1'").arg(folder));
        return false;
    case LogPathProblem::EnterFolder:
        notifyExecutionError(QStringLiteral("Failed to cd into log directory: '%1'"), folder);
        return false;
    }
    return false;
}

void loggerMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        std::lock_guard lock(loggerMutex());
        if (g_logger != nullptr && g_logger->m_enabled) {
            // Failures are not reported from here: this may be any thread. The next line written
            // by the engine reports them.
            g_logger->writeLine(QStringLiteral("%1: %2").arg(QLatin1String(messageTypeName(type)), text), false);
        }
    }
    const QtMessageHandler previous = g_previousHandler.load();
    if (previous != nullptr && previous != &loggerMessageHandler) {
        previous(type, context, text);
        return;
    }
    // Nothing to chain to: print like Qt would, but never end the process from a message handler.
    std::fprintf(stderr, "%s: %s\n", messageTypeName(type), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

Logger::Logger()
{
    std::lock_guard lock(loggerMutex());

    // Only the desktop host, which this engine runs as, keeps a log.
    const qint32 hostKind = webIdentity().applicationMode;
    m_editionText = editionName(hostKind);
    if (m_editionText.isEmpty())
        m_editionText = OtherHostEdition;
    m_enabled = hostKind == DesktopHost;

    if (qEnvironmentVariableIsSet(DebugVariable)) {
        const QString value = qEnvironmentVariable(DebugVariable);
        qDebug() << "Logger found DEBUGARVELLALOG=" << value;
        m_debugLogging = true;
        bool isNumber = false;
        const int level = value.toInt(&isNumber, 10);
        if (isNumber && level > 1) {
            qDebug("Setting message hook");
            const QtMessageHandler previous = qInstallMessageHandler(&loggerMessageHandler);
            // A second logger keeps the handler that the first one replaced.
            if (previous != &loggerMessageHandler)
                g_previousHandler.store(previous);
            g_handlerInstalled.store(true);
        }
    }

    m_editionText += QLatin1Char('\t') + VersionText + QLatin1Char('\t') + RevisionText;
    g_logger = this;
}

Logger::~Logger()
{
    std::lock_guard lock(loggerMutex());
    if (g_logger == this) {
        if (g_handlerInstalled.load() || g_previousHandler.load() != nullptr) {
            // Null puts Qt's default handler back.
            qInstallMessageHandler(g_previousHandler.load());
            g_previousHandler.store(nullptr);
            g_handlerInstalled.store(false);
        }
        g_logger = nullptr;
    }
    m_file.close();
}

Logger* Logger::instance()
{
    std::lock_guard lock(loggerMutex());
    return g_logger;
}

void Logger::logSessionHeader(const SessionFacts& facts)
{
    log(QStringLiteral("%1bit\t%2\tCompileDate='%3'\tCompileTime='%4'\tInitializing...")
            .arg(QString::number(sizeof(void*) * 8), buildConfiguration(), QStringLiteral(__DATE__),
                 QStringLiteral(__TIME__)));
    log(QStringLiteral("System Platform='%1'\tMemAvail=%2\tMemTotal=%3\tCPUSpeed=%4\tTimerResolution=%5\t"
                       "IPAddress=%6\tMacAddress=%7")
            .arg(facts.osVersionName, QString::number(facts.availableMemoryKb), QString::number(facts.totalMemoryKb),
                 QString::number(facts.cpuSpeedMhz), QString::number(facts.timerResolutionMs, 'f', 19),
                 facts.firstIpAddress, facts.firstMacAddress));
}

void Logger::logScriptStart(const QString& scriptPath, const QString& groupId, const QString& subjectId)
{
    std::lock_guard lock(loggerMutex());
    m_scriptPath = scriptPath;
    m_groupId = groupId;
    m_subjectId = subjectId;

    QStringList items;
    if (!scriptPath.isEmpty())
        items << QStringLiteral("Script='%1'").arg(scriptPath);
    if (!groupId.isEmpty())
        items << QStringLiteral("GroupID=") + groupId;
    if (!subjectId.isEmpty())
        items << QStringLiteral("SubjectID=") + subjectId;
    m_scriptInfo = items.join(QLatin1Char('\t'));
}

void Logger::resetScriptInfo()
{
    std::lock_guard lock(loggerMutex());
    m_scriptPath.clear();
    m_groupId.clear();
    m_subjectId.clear();
    m_scriptInfo.clear();
}

QString Logger::scriptInfo() const
{
    std::lock_guard lock(loggerMutex());
    return m_scriptInfo;
}

void Logger::log(const QString& text)
{
    const QString info = scriptInfo();
    if (m_enabled)
        writeLine(info.isEmpty() ? text : info + QLatin1Char('\t') + text);
}

void Logger::logMessage(const RuntimeMessage& message)
{
    QString entry = message.kindName();
    if (message.elementType() != -1)
        entry += QLatin1Char('\t') + message.element();
    if (!message.attribute().isEmpty())
        entry += QLatin1Char('\t') + message.attribute();
    entry += QLatin1Char('\t') + message.text();
    log(entry);
}

void Logger::writeLine(const QString& text)
{
    writeLine(text, true);
}

void Logger::setDebugOutputForTesting(DebugOutput output)
{
    g_debugOutput.store(output);
}

void Logger::writeLine(const QString& text, bool reportFailures)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz"));
    const QString line = QStringLiteral("%1\t%2\t%3\n").arg(time, m_editionText, text);

    bool copyToDebugOutput = m_debugLogging;
    if (t_writing) {
        copyToDebugOutput = true;
    } else {
        t_writing = true;
        std::optional<Failure> failure;
        {
            std::lock_guard lock(loggerMutex());
            QByteArray bytes = line.toUtf8();
            bytes.replace("\n", "\r\n");
            if (!writeToFile(bytes))
                copyToDebugOutput = true;
            if (reportFailures)
                failure.swap(m_pendingFailure);
        }
        // Reported outside the lock: the report reaches the host, which may log from elsewhere.
        // Its own execution error comes back here while t_writing is set and goes to the debug
        // output only.
        if (failure)
            reportFailure(*failure);
        t_writing = false;
    }
    if (copyToDebugOutput)
        debugOutput(line);
}

bool Logger::writeToFile(const QByteArray& bytes)
{
    if (!m_file.isOpen() && (m_fileFailed || !openFile()))
        return false;
    if (m_file.write(bytes) != bytes.size()) {
        takeFailure(Failure::Kind::Write);
        return false;
    }
    if (!m_file.flush()) {
        takeFailure(Failure::Kind::Flush);
        return false;
    }
    return true;
}

bool Logger::openFile()
{
    QString path;
    QString folder;
    const LogPathProblem problem = locateLogFile(path, folder);
    if (problem != LogPathProblem::None) {
        Failure::Kind kind = Failure::Kind::NoDataFolder;
        if (problem == LogPathProblem::CreateFolder)
            kind = Failure::Kind::CreateFolder;
        else if (problem == LogPathProblem::EnterFolder)
            kind = Failure::Kind::EnterFolder;
        m_pendingFailure = Failure{kind, folder, 0, QString()};
        m_fileFailed = true;
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        takeFailure(Failure::Kind::Open);
        m_fileFailed = true;
        return false;
    }
    return true;
}

void Logger::takeFailure(Failure::Kind kind, std::source_location where)
{
    m_pendingFailure =
        Failure{kind, m_file.fileName(), platform::reportedErrorCode(m_file), m_file.errorString(), qint32(where.line())};
}

void Logger::reportFailure(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::NoDataFolder:
        notifyScriptWarning(QStringLiteral("Failed to find local application data directory to store log file in?!"));
        return;
    case Failure::Kind::CreateFolder:
        notifyScriptWarning(QStringLiteral("Failed to create log directory: '%1'").arg(failure.path));
        return;
    case Failure::Kind::EnterFolder:
        notifyExecutionError(QStringLiteral("Failed to cd into log directory: '%1'"), failure.path);
        return;
    case Failure::Kind::Open:
    case Failure::Kind::Write:
    case Failure::Kind::Flush:
        break;
    }

    // The file's state may have moved on since the failure, so the report is built from what was
    // recorded then, in the words of the engine's file error reports.
    const QString lineText = QString::number(failure.line);
    const QString report =
        failure.errorCode != 0
            ? QStringLiteral("File error %1 (%2) '%3'\nLine %4, File %5")
                  .arg(failure.errorText, QString::number(failure.errorCode), failure.path, lineText, LoggerSource)
            : QStringLiteral("File error '%1'\nLine %2, File %3").arg(failure.path, lineText, LoggerSource);
    reports::setLastErrorDetail(
        QStringLiteral("%1 (Error code: %2)").arg(failure.errorText, QString::number(failure.errorCode)));
    if (reports::scriptIsBuilding())
        notifyDebug(report);
    else
        notifyExecutionError(report);
}

} // namespace arvella
