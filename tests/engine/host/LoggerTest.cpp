/*
 * Tests the logger by writing through it into a temporary data folder, then reading the log file
 * back and comparing it with the expected lines. The fixture points XDG_DATA_HOME at that folder
 * before a test body runs, and puts the environment and the Qt message handler back afterwards.
 * Three recorders stand in for the places text can go besides the file: the debug output, the Qt
 * handler the logger chains to, and the run's notify callback. Their lists are globals because the
 * hooks take plain functions, so they must be cleared between tests and between the cases of a
 * loop. Most tests make their logger inside the body or a nested block, because its lifetime
 * decides what Logger::instance() returns and when the replaced Qt handler comes back.
 */
#include "engine/files/Path.h"
#include "engine/host/Logger.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/script/Script.h"
#include "tests/support/ReportSite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace arvella;

namespace {

// Guards the two string lists, which several threads append to in ManyThreadsWriteWholeLines. Test
// bodies read the lists without the lock, so they may do so only once the writing threads have
// been joined.
QMutex g_mutex;
QStringList g_debugOutput; // what the logger copied to the debug output
QStringList g_qtMessages;  // what reached the handler the logger chains to
// Filled without the mutex, so the messages a test expects here have to be raised on the test's
// own thread.
std::vector<RuntimeMessage> g_messages;

void recordDebugOutput(const QString& text)
{
    QMutexLocker lock(&g_mutex);
    g_debugOutput << text;
}

void recordQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&g_mutex);
    g_qtMessages << text;
}

void recordMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// Returns the mode without the file type bits, so a folder with st_mode 040700 gives 0700. When
// stat fails the result is -1 cast to mode_t, which equals no masked mode, so a missing folder
// fails the comparison instead of passing by chance.
mode_t permissionBits(const QString& path)
{
    struct stat info{};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

// Each test gets its own data folder (so its own log) and a clean environment.
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedDebug = qgetenv("DEBUGARVELLALOG");
        // Kept apart from the value because a variable that is set but empty still turns debug
        // logging on, as DebugVariable checks. Restoring from the value alone would blur unset and
        // empty.
        m_hadDebug = qEnvironmentVariableIsSet("DEBUGARVELLALOG");
        // Has to come before anything asks for the log path, or the test would write into the
        // user's real data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder()));
        qunsetenv("DEBUGARVELLALOG");
        g_debugOutput.clear();
        g_qtMessages.clear();
        g_messages.clear();
        Logger::setDebugOutputForTesting(&recordDebugOutput);
        context.setNotifyCallback(&recordMessage);
        script = Script::create(&context);
    }

    void TearDown() override
    {
        // The script was created with a pointer to the context, so it is released while the
        // context still exists.
        script.reset();
        Logger::setDebugOutputForTesting(nullptr);
        // A null handler brings back Qt's default one. ManyThreadsWriteWholeLines leaves its
        // recorder installed and relies on this line to remove it.
        qInstallMessageHandler(nullptr);
        // qgetenv returns a null array for an unset variable and a non-null empty one for a
        // variable set to nothing, so both states are restored as they were.
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        if (m_hadDebug)
            qputenv("DEBUGARVELLALOG", m_savedDebug);
        else
            qunsetenv("DEBUGARVELLALOG");
    }

    // SetUp does not make this subfolder itself, so the tests also cover the creation of the
    // missing parent folders.
    QString dataFolder() const { return m_home.filePath(QStringLiteral("data")); }
    QString logPath() const { return dataFolder() + QStringLiteral("/Arvella/Logs/Arvella.log"); }

    // Opened without text translation, so the CR LF pairs reach the tests as they are on disk. A
    // file that cannot be opened gives an empty array, and entries() then gives an empty list.
    QByteArray logBytes() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The entries (text after time stamp, edition, version and revision) of every line.
    QStringList entries() const
    {
        QStringList result;
        // Splitting on the full CR LF pair leaves a stray single line feed inside its entry, where
        // a comparison will show it. Skipping empty parts drops the piece after the last line end.
        const QStringList lines = QString::fromUtf8(logBytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Section 4 counts from zero and runs to the end of the line, so tabs within the entry are
        // kept: for "time, edition, version, revision, GroupID=2, text" the result is "GroupID=2,
        // text", still joined by a tab.
        for (const QString& line : lines)
            result << line.section(QLatin1Char('\t'), 4);
        return result;
    }

    // The current script; its run context records every message, and the tests whose logger is
    // the run's message log install it there as the host does.
    RunContext context;
    std::unique_ptr<Script> script;
    QTemporaryDir m_home;
    QByteArray m_savedDataHome;
    QByteArray m_savedDebug;
    bool m_hadDebug = false;
};

} // namespace

TEST_F(LoggerTest, LineFormat)
{
    {
        Logger logger;
        EXPECT_EQ(Logger::instance(), &logger);
        EXPECT_EQ(context.messageLog(), nullptr) << "the host, not the logger, makes it a run's log";
        EXPECT_FALSE(QFile::exists(logPath()));
        logger.writeLine(QStringLiteral("first caf\u00e9"));
        // Created on first use, and written in the same call.
        EXPECT_TRUE(QFile::exists(logPath()));
        // The single line feed is written as CR LF, and the part after it starts a physical line
        // without time stamp or other leading fields. That is why lines[2] below is just "lines".
        logger.writeLine(QStringLiteral("two\nlines"));
    }
    EXPECT_EQ(Logger::instance(), nullptr);

    const QByteArray bytes = logBytes();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The counts can only agree when each line feed has a carriage return before it.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // the second entry holds a line break of its own, and a last empty
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));
    const QStringList fields = lines[0].split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 5);
    EXPECT_TRUE(stamp.match(fields[0]).hasMatch()) << fields[0].toStdString();
    EXPECT_EQ(fields[1], editionName());
    // Without this check, an edition name that is empty on both sides would satisfy the comparison
    // above.
    EXPECT_FALSE(fields[1].isEmpty());
    EXPECT_EQ(fields[2], QStringLiteral("4.0.10.0"));
    EXPECT_EQ(fields[3], QStringLiteral("2663"));
    EXPECT_EQ(fields[4], QStringLiteral("first caf\u00e9"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\ttwo")));
    EXPECT_EQ(lines[2], QStringLiteral("lines"));

    // The log is private, and a second logger appends.
    EXPECT_EQ(permissionBits(dataFolder() + QStringLiteral("/Arvella/Logs")), mode_t(0700));
    EXPECT_EQ(permissionBits(dataFolder() + QStringLiteral("/Arvella")), mode_t(0700));
    {
        Logger logger;
        logger.writeLine(QStringLiteral("appended"));
    }
    EXPECT_EQ(entries().last(), QStringLiteral("appended"));
    // One line end from "first", two from the entry with the break in it, and one from "appended"
    // make four. A second logger that truncated the file would leave one.
    EXPECT_EQ(logBytes().count("\r\n"), 4);
    EXPECT_TRUE(g_debugOutput.isEmpty());
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(LoggerTest, LooseLogFolderIsMadePrivate)
{
    const QString folder = dataFolder() + QStringLiteral("/Arvella/Logs");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set explicitly because the mode mkpath gives depends on the process umask. The folder must
    // be open to others before the call for the final 0700 to prove anything.
    chmod(QFile::encodeName(folder).constData(), 0755);
    QString path;
    // No logger exists here: looking up the path is enough to tighten a folder that was already
    // there.
    ASSERT_TRUE(logFilePath(path));
    EXPECT_EQ(path, logPath());
    EXPECT_EQ(permissionBits(folder), mode_t(0700));
}

TEST_F(LoggerTest, ScriptPrefix)
{
    struct Case
    {
        QString path;
        QString group;
        QString subject;
        QString prefix;
    };
    // An empty value drops its whole field, name and tab included, so the case with only group "2"
    // gives "GroupID=2" and one tab. One logger serves all the cases, so the last one also shows
    // that a new start replaces the earlier values instead of adding to them.
    const Case cases[] = {
        {"/exp/stroop.arx", "1", "7", "Script='/exp/stroop.arx'\tGroupID=1\tSubjectID=7\t"},
        {"/exp/stroop.arx", "", "7", "Script='/exp/stroop.arx'\tSubjectID=7\t"},
        {"", "2", "", "GroupID=2\t"},
        {"", "", "", ""},
    };
    Logger logger;
    QStringList expected;
    for (const Case& c : cases) {
        logger.logScriptStart(c.path, c.group, c.subject);
        logger.log(QStringLiteral("Display ready"));
        expected << c.prefix + QStringLiteral("Display ready");
    }
    logger.logScriptStart("/exp/a.arx", "1", "7");
    logger.resetScriptInfo();
    EXPECT_TRUE(logger.scriptInfo().isEmpty());
    logger.log(QStringLiteral("after reset"));
    expected << QStringLiteral("after reset");
    // writeLine never carries the prefix.
    logger.logScriptStart("/exp/a.arx", "1", "7");
    logger.writeLine(QStringLiteral("plain"));
    expected << QStringLiteral("plain");
    EXPECT_EQ(entries(), expected);
}

TEST_F(LoggerTest, ExecutionErrorsAreLogged)
{
    Logger logger;
    context.setMessageLog(&logger);
    logger.logScriptStart("/exp/a.arx", "1", "7");
    // The call names neither logger nor context; the message reaches the log through the current
    // script's context, so setMessageLog has to come first. The line feed in the text becomes a
    // space, which keeps the error on one log line, and element type and name are joined as
    // "text.t1".
    notify(RuntimeMessageKind::ExecutionError, QStringLiteral("Could not load\nthe file."), element::text,
           QStringLiteral("t1"), QStringLiteral("items"));
    // Element code -1 means no element, so the text directly follows the message kind. The next
    // call has an element but no name and gives "trial" without a dot.
    notify(RuntimeMessageKind::ExecutionError, QStringLiteral("No element."), -1, QString(), QString());
    notify(RuntimeMessageKind::ExecutionError, QStringLiteral("Unnamed."), element::trial, QString(), QString());
    notifyScriptWarning(QStringLiteral("Warnings are not logged."));
    EXPECT_EQ(entries(), QStringList({
                             "Script='/exp/a.arx'\tGroupID=1\tSubjectID=7\tExecutionError\ttext.t1\titems\t"
                             "Could not load the file.",
                             "Script='/exp/a.arx'\tGroupID=1\tSubjectID=7\tExecutionError\tNo element.",
                             "Script='/exp/a.arx'\tGroupID=1\tSubjectID=7\tExecutionError\ttrial\tUnnamed.",
                         }));
    // The host still receives every message, after the log.
    EXPECT_EQ(g_messages.size(), 4u);
    // The logger is local to the test and dies before the fixture's context, so the context must
    // not keep a pointer to it.
    context.setMessageLog(nullptr);
}

TEST_F(LoggerTest, SessionHeader)
{
    Logger logger;
    SessionFacts facts;
    facts.osVersionName = QStringLiteral("Linux 6.1.0; x86_64");
    facts.availableMemoryKb = 6291456;
    facts.totalMemoryKb = 16777216;
    facts.cpuSpeedMhz = 2400;
    facts.timerResolutionMs = 0.0001;
    facts.firstIpAddress = QStringLiteral("192.0.2.7");
    facts.firstMacAddress = QStringLiteral("02-00-00-00-00-01");
    logger.logSessionHeader(facts);
    const QStringList lines = entries();
    ASSERT_EQ(lines.size(), 2);
    // The build type depends on how the tests were compiled, so either name is accepted. In the
    // date, a day below ten is padded with a space, as the __DATE__ macro does, hence the space in
    // the character class.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^64bit\t(Release|Debug)\tCompileDate='[A-Z][a-z]{2} [ 123]\\d \\d{4}'\t"
                                                  "CompileTime='\\d{2}:\\d{2}:\\d{2}'\tInitializing\\.\\.\\.$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // The timer resolution is written in fixed notation with its trailing zeros, not shortened or
    // given as an exponent.
    EXPECT_EQ(lines[1], QStringLiteral("System Platform='Linux 6.1.0; x86_64'\tMemAvail=6291456\tMemTotal=16777216\t"
                                       "CPUSpeed=2400\tTimerResolution=0.0001000000000000000\tIPAddress=192.0.2.7\t"
                                       "MacAddress=02-00-00-00-00-01"));
}

TEST_F(LoggerTest, DebugVariable)
{
    struct Case
    {
        const char* value; // null: unset
        bool debugLogging;
        bool handler;
    };
    // Any of the set values, even the empty one, turns on copying to the debug output. Only "2"
    // and "10" also make the logger take over Qt messages; "1" and the non-numeric "abc" do not.
    const Case cases[] = {
        {nullptr, false, false}, {"", true, false}, {"1", true, false},
        {"abc", true, false},    {"2", true, true}, {"10", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value != nullptr)
            qputenv("DEBUGARVELLALOG", c.value);
        else
            qunsetenv("DEBUGARVELLALOG");
        // All cases share the fixture's folder and a logger appends, so lines from the previous
        // case would otherwise show up in entries().
        QFile::remove(logPath());
        g_debugOutput.clear();
        g_qtMessages.clear();
        // Installed before the logger is made, so that the logger finds this handler to chain to
        // and to put back when it is destroyed.
        qInstallMessageHandler(&recordQtMessage);
        {
            Logger logger;
            EXPECT_EQ(logger.debugLogging(), c.debugLogging);
            // Drops any Qt message raised while the logger was being made, leaving the two below
            // as the only ones counted.
            g_qtMessages.clear();
            logger.writeLine(QStringLiteral("line"));
            qWarning("watch out");
            qCritical("critical, but the process goes on");
            // Every line is copied to the debug output with CR LF when the variable exists.
            EXPECT_EQ(g_debugOutput.size(), c.debugLogging ? (c.handler ? 3 : 1) : 0);
            // The written line comes first because the Qt messages are raised after it, so first()
            // is the right one to check in the case with three copies too.
            if (!g_debugOutput.isEmpty()) {
                EXPECT_TRUE(g_debugOutput.first().endsWith(QStringLiteral("\tline\r\n")));
            }
        }
        QStringList expected{QStringLiteral("line")};
        if (c.handler)
            expected << QStringLiteral("QWarning: watch out") << QStringLiteral("QCritical: critical, but the process goes on");
        EXPECT_EQ(entries(), expected);
        // The handler the logger replaced still receives every message, and is back afterwards.
        EXPECT_EQ(g_qtMessages, QStringList({"watch out", "critical, but the process goes on"}));
        g_qtMessages.clear();
        qWarning("after");
        EXPECT_EQ(g_qtMessages, QStringList({"after"}));
        qInstallMessageHandler(nullptr);
    }
}

TEST_F(LoggerTest, ManyThreadsWriteWholeLines)
{
    // The value 2 makes the logger handle Qt messages; without it the qDebug half of the lines
    // would never reach the log file.
    qputenv("DEBUGARVELLALOG", "2");
    qInstallMessageHandler(&recordQtMessage);
    constexpr int Threads = 8;
    constexpr int LinesPerThread = 200;
    {
        Logger logger;
        g_qtMessages.clear();
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            // The thread number is captured by value because the loop goes on changing t. The
            // logger is captured by reference, which holds because the threads are joined before
            // the block ends.
            threads.emplace_back([&logger, t] {
                for (int n = 0; n < LinesPerThread; ++n) {
                    if (n % 2 == 0)
                        logger.log(QStringLiteral("thread %1 line %2").arg(t).arg(n));
                    else
                        qDebug("thread %d line %d", t, n);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    const QStringList lines = entries();
    ASSERT_EQ(lines.size(), Threads * LinesPerThread);
    // The anchors make two lines run together, or one cut short at its start, fail the match. A
    // single digit is enough for thread numbers 0 to 7; more than ten threads would need a wider
    // pattern.
    const QRegularExpression whole(QStringLiteral("^(QDebug: )?thread \\d line \\d+$"));
    for (const QString& line : lines)
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
    // Odd line numbers go through qDebug, so each thread sends 100 of its 200 lines that way: 800
    // of the 1600 in total.
    EXPECT_EQ(g_qtMessages.size(), Threads * LinesPerThread / 2);
}

TEST_F(LoggerTest, UnreachableLogGoesToDebugOutput)
{
    // A file where the log folder should be: the folder cannot be created.
    ASSERT_TRUE(QDir().mkpath(dataFolder() + QStringLiteral("/Arvella")));
    QFile blocker(dataFolder() + QStringLiteral("/Arvella/Logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Starts with text in it to show that a failed lookup clears the path and leaves no old value
    // behind.
    QString path = QStringLiteral("stale");
    EXPECT_FALSE(logFilePath(path));
    EXPECT_TRUE(path.isEmpty());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ScriptWarning);
    EXPECT_EQ(g_messages[0].text(),
              QStringLiteral("Failed to create log directory: '%1'").arg(dataFolder() + QStringLiteral("/Arvella/Logs")));

    // The lookup above has already reported the failure once by itself; clearing leaves just what
    // the logger reports.
    g_messages.clear();
    Logger logger;
    logger.writeLine(QStringLiteral("one"));
    logger.writeLine(QStringLiteral("two"));
    // Reported once; file logging then stays off and every line reaches the debug output.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ScriptWarning);
    // DEBUGARVELLALOG is unset here, so these two lines are not the usual debug copies but the
    // fallback for a log that cannot be written.
    ASSERT_EQ(g_debugOutput.size(), 2);
    EXPECT_TRUE(g_debugOutput[0].endsWith(QStringLiteral("\tone\r\n")));
    EXPECT_TRUE(g_debugOutput[1].endsWith(QStringLiteral("\ttwo\r\n")));
}

TEST_F(LoggerTest, FileFailuresAreReportedWithoutRecursion)
{
    struct Case
    {
        const char* name;
        std::function<bool(const QString& path)> prepare;
        const char* site; // what the reported line of the logger's source holds
        int reports;      // of two lines written
    };
    const Case cases[] = {
        // A folder where the log file should be: opening fails, and file logging stays off.
        {"open", [](const QString& path) { return QDir().mkpath(path); }, "takeFailure(Failure::Kind::Open)", 1},
        // A full device: every write fails and is reported.
        {"write",
         [](const QString& path) {
             // The path becomes a symbolic link to /dev/full, a Linux device that opens normally
             // but fails each write with "no space left". This separates write failures from open
             // failures.
             return QDir().mkpath(QFileInfo(path).path()) && QFile::link(QStringLiteral("/dev/full"), path);
         },
         "takeFailure(Failure::Kind::Write)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the folder or link the previous case put at the log path, so that prepare starts
        // from nothing.
        QDir(dataFolder()).removeRecursively();
        ASSERT_TRUE(c.prepare(logPath()));
        g_messages.clear();
        g_debugOutput.clear();
        {
            Logger logger;
            // Making the logger the run's own message log is what could cause recursion: the
            // execution error it raises about its file comes straight back to it to be logged.
            context.setMessageLog(&logger);
            logger.writeLine(QStringLiteral("lost"));
            logger.writeLine(QStringLiteral("lost again"));
            context.setMessageLog(nullptr);
        }
        // Must stop the case on a mismatch, since the checks below rely on this count.
        ASSERT_EQ(int(g_messages.size()), c.reports);
        for (const RuntimeMessage& message : g_messages) {
            EXPECT_EQ(message.kind(), RuntimeMessageKind::ExecutionError);
            EXPECT_TRUE(message.text().startsWith(QStringLiteral("File error ")));
            EXPECT_TRUE(message.text().contains(QStringLiteral("'%1' Line ").arg(logPath()))) << message.text().toStdString();
            EXPECT_TRUE(testsupport::namesRealReportSite(message.text(), QStringLiteral("host\\Logger"),
                                                         QString::fromLatin1(c.site)))
                << message.text().toStdString();
        }
        // Each report's own log line goes to the debug output only, before the line that failed.
        ASSERT_EQ(g_debugOutput.size(), 2 + c.reports);
        EXPECT_TRUE(g_debugOutput[0].contains(QStringLiteral("\tExecutionError\tFile error ")));
        EXPECT_TRUE(g_debugOutput[1].endsWith(QStringLiteral("\tlost\r\n")));
        EXPECT_TRUE(g_debugOutput.last().endsWith(QStringLiteral("\tlost again\r\n")));
    }
}
