// Whole-script runs through the engine's host interface, as the program makes them: on the
// simulated platform, offscreen, with every message recorded by the host's notify callback.

#include "engine/native/host/EngineHost.h"

#include "engine/files/Path.h"
#include "engine/host/RunContext.h"
#include "engine/native/host/Computer.h"
#include "engine/native/host/Manager.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/window/RunLock.h"
#include "tests/support/TestApplication.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace arvella {
namespace {

// What the host received, and what it saw while it received it.
struct Notified
{
    RuntimeMessage message;
    // Taken while the message arrives: once the run call has returned, the mode is idle again and
    // a test could no longer ask for it.
    int runMode;
    bool running;
};
// Shared by the callback and the tests. SetUp empties it, and a test that goes through several
// cases empties it again where it looks at the messages of one case alone.
std::vector<Notified> g_notified;
// Runs once inside the next notify call (then cleared): what a host might do while a run lasts.
std::function<void()> g_duringRun;

// The message is stored before the hook runs, so the one that triggered the hook comes first in
// the list and whatever the hook causes follows it.
void recordNotified(const RuntimeMessage& message)
{
    g_notified.push_back({message, currentRunMode(), isRunInProgress()});
    if (g_duringRun) {
        // The hook is taken out and cleared before it is called, because the action may bring on
        // further messages that enter this function again. Were it still set, a refused second run
        // would start itself over and over, and a hook that throws would throw again on the
        // message reporting its exception. The explicit null is needed since a moved-from
        // std::function may still hold a target.
        const std::function<void()> action = std::move(g_duringRun);
        g_duringRun = nullptr;
        action();
    }
}

// Builds a real PNG in memory, so the tests need no picture file. The alpha of 128 out of 255
// makes it about half transparent.
QByteArray pngPicture()
{
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 200, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Scripts that build today, while the event elements run nothing yet.
const char* const HelloScript = "<text greeting>\n/items = (\"Hello!\")\n</text>\n\n"
                                "<trial hello>\n/validresponse = (\" \")\n</trial>\n\n"
                                "<block main>\n</block>\n";
// A lone stimulus, with no trial or block, still counts as a script that builds and completes.
const char* const StimulusScript = "<text greeting>\n/items = (\"Hello!\")\n</text>\n";
// An element defined twice: an error of the build.
const char* const BrokenScript = "<text greeting>\n/items = (\"Hello!\")\n</text>\n"
                                 "<text greeting>\n/items = (\"Again!\")\n</text>\n";

// Gives each test its own directory, log, run lock, clock and prompts, then starts the engine on
// them. Tests write scripts with write(), run them with run(), and read the outcome from
// g_notified, logText() and the engine's global state.
class EngineHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs the application object before any widget is created, so this comes ahead of
        // everything that may open a window.
        testsupport::widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv returns a null array for a variable that is not set, which is how TearDown tells
        // "unset" from "set but empty".
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("runtime")));
        // The XDG rules ask for a runtime directory that only its owner can enter, mode 0700.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        // The run lock of these runs is their own: other test programs may run at the same time.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))));
        platform::setPromptsForTesting(&m_prompts);
        platform::setClockForTesting(&m_clock);
        g_notified.clear();
        g_duringRun = nullptr;
        // Comes last because it already writes to the log: the data directory, prompts and clock
        // must be in place by then. A failed assertion here skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(initializeEngine(pngPicture(), &recordNotified, nullptr));
    }

    void TearDown() override
    {
        // A hook that never fired may still refer to local variables of the finished test body.
        g_duringRun = nullptr;
        // The platform holds pointers to members of this fixture, so they are withdrawn before the
        // fixture is destroyed.
        platform::setPromptsForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        qputenv("XDG_DATA_HOME", m_savedDataHome);
        qputenv("XDG_RUNTIME_DIR", m_savedRuntimeDir);
        // Putting back a null value leaves the variable set but empty. One that did not exist
        // before is therefore removed again.
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        if (m_savedRuntimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        // The finish page outlasts the run that made it, so it is emptied for the next test.
        setFinishPage(QString());
    }

    // Truncates, so a name can be used again within a test. The file is closed when the function
    // returns, and the caller can open the path at once.
    QString write(const QString& name, const QString& text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    // The script goes to the engine both as a path and as text, with the same content in each. The
    // defaults are group 1, subject 1 and the word "monkey", which the tests expect to see as
    // RunModeMonkey.
    bool run(const QString& name, const QString& text, const QString& groupId = QStringLiteral("1"),
             const QString& subjectId = QStringLiteral("1"), const QString& mode = QStringLiteral("monkey"),
             const QString& finishPageText = QString())
    {
        const QString path = write(name, text);
        return runScript(path, text, QString(), groupId, subjectId, mode, QString(), finishPageText);
    }

    // Reads the whole log again at each call and gives an empty string when there is none yet. To
    // see one run's lines, a test keeps the text from before and skips that many characters.
    QString logText() const
    {
        QFile file(m_dir.filePath(QStringLiteral("data/Arvella/Logs/Arvella.log")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    // Looks through everything received since the list was last cleared; the kind must match
    // exactly, the text only in part.
    static bool notified(RuntimeMessageKind kind, const QString& part)
    {
        for (const Notified& entry : g_notified) {
            if (entry.message.kind() == kind && entry.message.text().contains(part))
                return true;
        }
        return false;
    }

    // What the host received, one message a line, for failure output.
    static QString messagesText()
    {
        QString text;
        for (const Notified& entry : g_notified)
            text += entry.message.kindName() + QStringLiteral(": ") + entry.message.text() + QLatin1Char('\n');
        return text;
    }

    // Nothing of a run is left once the call returned.
    static void expectNoRunLeft()
    {
        EXPECT_EQ(Manager::current(), nullptr);
        EXPECT_EQ(Script::current(), nullptr);
        EXPECT_EQ(RunWindow::current(), nullptr);
        EXPECT_EQ(currentRunMode(), RunModeIdle);
        EXPECT_FALSE(isRunInProgress());
        EXPECT_EQ(hostRunContext().runClock(), nullptr);
    }

    QTemporaryDir m_dir;
    platform::SimClock m_clock{1'000'000};
    platform::SimPrompts m_prompts;
    QByteArray m_savedDataHome;
    QByteArray m_savedRuntimeDir;
};

// Needs no fixture, as the words are translated without a running engine. The modes are written as
// plain numbers so that a renumbered constant fails here.
TEST(EngineHostModes, ModeWordsIgnoreCaseAndUnknownWordsAreIdle)
{
    const struct
    {
        const char* word;
        int mode;
    } cases[] = {{"human", 0}, {"Monkey", 1}, {"MONKEY", 1}, {"fast", 2}, {"robot", -1}, {"", -1}};
    for (const auto& entry : cases)
        EXPECT_EQ(runModeOfWord(QString::fromLatin1(entry.word)), entry.mode) << entry.word;
}

TEST_F(EngineHostTest, ScriptsBuildRunAndEndWithTheResultOfTheirErrors)
{
    const struct
    {
        const char* name;
        const char* text;
        bool result;
        const char* logged; // the run's outcome in the log; empty when the run never started
    } cases[] = {
        {"hello.arx", HelloScript, true, "Script completed successfully."},
        {"stimulus.arx", StimulusScript, true, "Script completed successfully."},
        {"broken.arx", BrokenScript, false, ""},
        {"empty.arx", "", false, ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        g_notified.clear();
        // If the log holds 500 characters now, mid(500) afterwards is just what this case added,
        // and an earlier case's success line cannot satisfy the check.
        const QString before = logText();
        EXPECT_EQ(run(QString::fromLatin1(entry.name), QString::fromLatin1(entry.text)), entry.result)
            << messagesText().toStdString();
        expectNoRunLeft();
        const QString added = logText().mid(before.size());
        // An empty expectation is a branch of its own, because contains() is true for an empty
        // string and would prove nothing.
        if (*entry.logged != 0) {
            EXPECT_TRUE(added.contains(QStringLiteral("Script starting...")));
            EXPECT_TRUE(added.contains(QString::fromLatin1(entry.logged)));
        } else {
            EXPECT_FALSE(added.contains(QStringLiteral("Script starting...")));
        }
    }
}

TEST_F(EngineHostTest, BuildErrorsReachTheHostBeforeTheCallReturns)
{
    EXPECT_FALSE(run(QStringLiteral("broken.arx"), QString::fromLatin1(BrokenScript)));
    EXPECT_TRUE(notified(RuntimeMessageKind::ScriptError, QStringLiteral("defined more than once")));
    // Every message came while the run was in progress, in the run's mode.
    ASSERT_FALSE(g_notified.empty());
    for (const Notified& entry : g_notified) {
        // These are the values noted inside the callback; asked for now, after the call, they
        // would show an idle engine.
        EXPECT_TRUE(entry.running);
        EXPECT_EQ(entry.runMode, RunModeMonkey);
    }
}

// A value whose expression fails is reported under the name it defines, even when the expression
// read another value before it failed; the script does not run.
TEST_F(EngineHostTest, AValueThatFailsNamesItselfInItsErrors)
{
    // b reads a, which is fine, and then lacks its right operand. The rest of the script is sound,
    // so the failure comes from b alone.
    EXPECT_FALSE(run(QStringLiteral("values.arx"),
                     QStringLiteral("<values>\n/a = 1\n/b = values.a +\n/c = values.a\n</values>\n") +
                         QString::fromLatin1(HelloScript)));
    QStringList errors;
    for (const Notified& entry : g_notified) {
        if (entry.message.kind() == RuntimeMessageKind::ScriptError)
            errors << entry.message.element() + u' ' + entry.message.attribute() + QStringLiteral(": ") +
                          entry.message.text();
    }
    // Comparing the joined text also fixes the count: a second script error, say one for a or c,
    // would add a line and fail.
    EXPECT_EQ(errors.join(u'\n').toStdString(), "values b: Error evaluating 'values.a +': Unknown error.")
        << messagesText().toStdString();
    expectNoRunLeft();
}

TEST_F(EngineHostTest, ASecondRunWhileOneRunsIsRefusedAndTheFirstGoesOn)
{
    // Starts as true so that the check below also fails if the hook never ran.
    bool secondResult = true;
    g_duringRun = [&] {
        // Called from inside the first run's notify call, so the refusal comes back through the
        // same callback while that run is still on the stack.
        secondResult = runScript(write(QStringLiteral("second.arx"), QString::fromLatin1(StimulusScript)),
                                 QString::fromLatin1(StimulusScript), QString(), QStringLiteral("1"),
                                 QStringLiteral("1"), QStringLiteral("human"), QString(), QString());
        EXPECT_TRUE(isRunInProgress());
        EXPECT_NE(Manager::current(), nullptr);
    };
    EXPECT_TRUE(run(QStringLiteral("first.arx"), QString::fromLatin1(HelloScript)));
    EXPECT_FALSE(secondResult);
    EXPECT_TRUE(notified(RuntimeMessageKind::ExecutionError, QStringLiteral("A script is already running")));
    expectNoRunLeft();
}

TEST_F(EngineHostTest, ARunLockHeldElsewhereFailsTheRun)
{
    // Takes the lock in this test's own runtime directory, since SetUp has already redirected it.
    // A second lock object is enough to play the other holder.
    platform::RunLock other;
    ASSERT_TRUE(other.acquire());
    EXPECT_FALSE(run(QStringLiteral("hello.arx"), QString::fromLatin1(HelloScript)));
    expectNoRunLeft();
    const QList<platform::AskedMessageBox> boxes = m_prompts.askedBoxes();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, QStringLiteral("An Arvella Experiment is already running"));
    EXPECT_TRUE(notified(RuntimeMessageKind::Debug, QStringLiteral("Arvella Error: Line")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Script failed!")));

    // Once the lock is free again, the next run takes it.
    other.release();
    EXPECT_TRUE(run(QStringLiteral("hello.arx"), QString::fromLatin1(HelloScript)));
}

TEST_F(EngineHostTest, AMissingOrUndecodableSplashPictureDoesNotStopTheRun)
{
    const struct
    {
        const char* name;
        QByteArray picture;
        bool logged;
    } cases[] = {
        {"picture", pngPicture(), false},
        {"none", QByteArray(), true},
        {"not an image", QByteArray("certainly not a PNG"), true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Initializes the engine again over SetUp's call, so each case runs with its own picture.
        ASSERT_TRUE(initializeEngine(entry.picture, &recordNotified, nullptr));
        const QString before = logText();
        EXPECT_TRUE(run(QStringLiteral("hello.arx"), QString::fromLatin1(HelloScript)));
        // Checks both ways: the log line must appear for a missing or undecodable picture and must
        // not appear for a good one.
        EXPECT_EQ(logText().mid(before.size()).contains(QStringLiteral("No splash window")), entry.logged);
    }
}

TEST_F(EngineHostTest, TheLogStartsWithTheMachinesFactsAndNamesEachRunsScriptAndIds)
{
    // Read before any run, so all of it comes from the initialization in SetUp.
    const QString header = logText();
    EXPECT_TRUE(header.contains(QStringLiteral("Initializing...")));
    EXPECT_TRUE(header.contains(QStringLiteral("System Platform='%1'").arg(Computer::instance().osVersionName())));
    // The tab closes the field, so only a total of exactly 0 would match.
    EXPECT_FALSE(header.contains(QStringLiteral("MemTotal=0\t")));
    EXPECT_EQ(webIdentity().applicationMode, 0);
    EXPECT_EQ(webIdentity().versionText, QStringLiteral("4.0.10.0"));

    EXPECT_TRUE(run(QStringLiteral("ids.arx"), QString::fromLatin1(HelloScript), QStringLiteral("3"),
                    QStringLiteral("17")));
    // Starts in the middle of the quoted path, as the temporary directory before it differs each
    // time.
    EXPECT_TRUE(logText().contains(QStringLiteral("ids.arx'\tGroupID=3\tSubjectID=17")));
}

TEST_F(EngineHostTest, TheParticipantsIdsAndTheRunManagerReachTheScript)
{
    // The finish page shows values of the run, expanded when the run has stored its results.
    EXPECT_TRUE(run(QStringLiteral("ids.arx"), QString::fromLatin1(HelloScript), QStringLiteral("3"),
                    QStringLiteral("17"), QStringLiteral("fast"),
                    QStringLiteral("<% script.groupid %>/<% script.subjectid %>/<% arvella.version %>/"
                                   "<% arvella.applicationmode %>")));
    // Each marked expression is replaced by its value and the slashes between them stay: group 3,
    // subject 17, the version, the application mode.
    EXPECT_EQ(finishPage(), QStringLiteral("3/17/4.0.10.0/desktop"));
}

TEST_F(EngineHostTest, AScriptFileThatCannotBeReadFailsWithItsMessage)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.arx"));
    // Unlike runScript, this call reads the file itself and takes the mode as a value, not a word.
    EXPECT_FALSE(runScriptFile(missing, QStringLiteral("user"), QStringLiteral("1"), QStringLiteral("1"),
                               RunModeHuman, QString(), QString()));
    EXPECT_TRUE(notified(RuntimeMessageKind::ExecutionError, QStringLiteral("Unable to open file")));
    // The user and the path are recorded even though the run fails.
    EXPECT_EQ(webIdentity().runUserId, QStringLiteral("user"));
    EXPECT_EQ(webIdentity().runScriptPath, missing);
    expectNoRunLeft();
}

TEST_F(EngineHostTest, BatchScriptsRunTheirEntriesInOrderUntilTheFirstFailure)
{
    const QString first = write(QStringLiteral("first.arx"), QString::fromLatin1(HelloScript));
    const QString second = write(QStringLiteral("second.arx"), QString::fromLatin1(StimulusScript));
    const QString broken = write(QStringLiteral("broken.arx"), QString::fromLatin1(BrokenScript));
    const struct
    {
        const char* name;
        QStringList files;
        bool result;
        QStringList ran; // the entries that were built, in order
    } cases[] = {
        {"all run", {first, second}, true, {first, second}},
        {"a failure ends it", {first, broken, second}, false, {first, broken}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        g_notified.clear();
        QString text = QStringLiteral("<batch>\n");
        // Entries are bare file names; the scripts lie in the same directory as batch.arx.
        for (const QString& file : entry.files)
            text += QStringLiteral("/file = \"%1\"\n").arg(QFileInfo(file).fileName());
        text += QStringLiteral("</batch>\n");
        EXPECT_EQ(run(QStringLiteral("batch.arx"), text), entry.result);

        QStringList built;
        // Works out from the messages which entries were built. Several messages about one file
        // count once, at its first place, and a message about batch.arx itself matches no entry.
        // For first, broken, second the result is first, broken: the failure stops the batch
        // before second is built.
        for (const Notified& notice : g_notified) {
            if (notice.message.text().startsWith(QStringLiteral("Extracting elements from "))) {
                for (const QString& file : entry.files) {
                    if (notice.message.text().contains(QFileInfo(file).fileName()) && !built.contains(file))
                        built << file;
                }
            }
            // Every entry runs in the mode of the batch.
            EXPECT_EQ(notice.runMode, RunModeMonkey);
        }
        EXPECT_EQ(built, entry.ran);
        // The batch's own state must be empty after a failure too, or its entries would still be
        // there for the next run.
        EXPECT_EQ(hostRunContext().batchRun().fileCount(), 0);
        EXPECT_TRUE(hostRunContext().batchRun().elements().empty());
        expectNoRunLeft();
    }
}

TEST_F(EngineHostTest, AnExceptionEndsTheRunAsAnExecutionError)
{
    // Thrown out of the notify callback, so it passes through the engine's own calls before it is
    // turned into a message carrying its text.
    g_duringRun = [] { throw std::runtime_error("the host gave up"); };
    EXPECT_FALSE(run(QStringLiteral("hello.arx"), QString::fromLatin1(HelloScript)));
    EXPECT_TRUE(notified(RuntimeMessageKind::ExecutionError, QStringLiteral("the host gave up")));
    expectNoRunLeft();
}

TEST_F(EngineHostTest, WithoutAHostCallbackTheEngineKeepsTheErrors)
{
    // Replaces the callback set in SetUp, so g_notified receives nothing here and the errors are
    // read from the engine's list.
    ASSERT_TRUE(initializeEngine(pngPicture(), nullptr, nullptr));
    // The list may already hold errors from earlier, so only those added after this count are
    // looked at.
    const int before = notifiedErrorTexts().size();
    EXPECT_FALSE(run(QStringLiteral("broken.arx"), QString::fromLatin1(BrokenScript)));
    const QStringList errors = notifiedErrorTexts().mid(before);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.join(QString()).contains(QStringLiteral("defined more than once")));
}

} // namespace
} // namespace arvella
