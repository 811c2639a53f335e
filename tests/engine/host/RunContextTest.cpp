/*
 * Checks how a RunContext carries the pieces a host provides, names the absent ones, and routes
 * messages to the right host. The notify functions take no context; they find it through the
 * current script, so the tests open and close scopes to decide which script is alive. Messages
 * land in global lists that a test clears before it counts them. HostPieces fills a context with
 * everything except the run window display, so a context filled by it still counts as incomplete.
 */
#include "engine/host/RunContext.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunClock.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace arvella;

namespace {

// What reached each host and the log, in order.
std::vector<RuntimeMessage> g_firstHost;
std::vector<RuntimeMessage> g_secondHost;

// The callbacks are plain functions with no object behind them, so each host needs its own
// function and its own global list.
void recordFirst(const RuntimeMessage& message)
{
    g_firstHost.push_back(message);
}

void recordSecond(const RuntimeMessage& message)
{
    g_secondHost.push_back(message);
}

class RecordingLog : public MessageLog
{
public:
    void logMessage(const RuntimeMessage& message) override { logged.push_back(message); }
    std::vector<RuntimeMessage> logged;
};

// The tests tell clocks apart by address; the time returned plays no part in what they expect.
class FixedClock : public RunClock
{
public:
    qint64 elapsedMs() override { return 42; }
};

class PxConverter : public ExtentConverter
{
public:
    qint32 extentToPixels(const ExpressionValue& value, bool, qint32) override
    {
        return extentToPixelsByPxRule(value);
    }
};

// What a host gives a run, except the display, which lives beside the operating system.
struct HostPieces
{
    FixedClock clock;
    RecordingLog log;
    PxConverter converter;

    // The context receives the addresses of the clock, log and converter, not objects of its own,
    // so this struct has to live as long as the context uses them.
    void installIn(RunContext& context)
    {
        context.setNotifyCallback(&recordFirst);
        context.setMessageLog(&log);
        context.setRunClock(&clock);
        context.setMessagePump([] { return false; });
        context.setSimulatedRunQuery([] { return false; });
        context.setExtentConverter(&converter);
        context.setThreadMessageHandler([](platform::RunMessage&) { return false; });
        context.setHotKeyHandler([](quint64, qint64) { return false; });
    }
};

// The placeholder takes all missing names joined by a comma and a blank, so several gaps still
// make one sentence.
const QString CannotStart = QStringLiteral("The run cannot start: its host provided no %1.");

} // namespace

// First an empty context is checked, then one context per required piece with just that piece
// removed. The second part also follows the path of the error itself, because the removed piece
// may be the very log or callback that would have carried it.
TEST(RunContext, TheCheckNamesEveryMissingPieceInOneError)
{
    // Nothing installed: every required piece is named, in one error on stderr, since there is
    // no host to receive it.
    {
        const RunContext empty;
        // The capture has to begin before the check, because checkComplete writes the error while
        // it runs.
        testsupport::StderrCapture capture;
        EXPECT_FALSE(empty.checkComplete());
        const QString written = QString::fromLocal8Bit(capture.finish());
        const QStringList missing = empty.missingPieces();
        EXPECT_EQ(missing.size(), 9);
        for (const char* name :
             {"notify callback", "message log", "run clock", "message pump", "simulated-run query",
              "extent converter", "run window display", "thread message handler", "hot key handler"})
            EXPECT_TRUE(missing.contains(QLatin1String(name))) << name;
        // On stderr the error is a single line: the name of the message kind, a colon, the text
        // and a line break. The names appear in the order in which missingPieces returns them.
        EXPECT_EQ(written, QStringLiteral("ExecutionError: ") +
                               CannotStart.arg(missing.join(QStringLiteral(", "))) + QLatin1Char('\n'));
        EXPECT_FALSE(written.contains(QStringLiteral("debug"))) << "the debug window is optional";
    }

    // One piece taken away from what the host gives: the error names it beside the display.
    struct Case
    {
        // The name must be spelled exactly as missingPieces reports it, since it is looked up in
        // that list.
        const char* piece;
        std::function<void(RunContext&)> takeAway;
    };
    // These eight pieces and the display make up the nine that an empty context reports, so a new
    // required piece needs a case here as well as a line in installIn.
    const Case cases[] = {
        {"notify callback", [](RunContext& c) { c.setNotifyCallback(nullptr); }},
        {"message log", [](RunContext& c) { c.setMessageLog(nullptr); }},
        {"run clock", [](RunContext& c) { c.setRunClock(nullptr); }},
        {"message pump", [](RunContext& c) { c.setMessagePump(nullptr); }},
        {"simulated-run query", [](RunContext& c) { c.setSimulatedRunQuery(nullptr); }},
        {"extent converter", [](RunContext& c) { c.setExtentConverter(nullptr); }},
        {"thread message handler", [](RunContext& c) { c.setThreadMessageHandler(nullptr); }},
        {"hot key handler", [](RunContext& c) { c.setHotKeyHandler(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        // The list is global and would still hold the error of the previous case, which would
        // break the count of one below.
        g_firstHost.clear();
        // Declared before the context, so it is destroyed after it and the installed pointers stay
        // valid for the whole life of the context.
        HostPieces host;
        RunContext context;
        host.installIn(context);
        c.takeAway(context);
        const QStringList missing = context.missingPieces();
        // One is the piece just taken away, the other the display that installIn leaves out.
        ASSERT_EQ(missing.size(), 2);
        EXPECT_TRUE(missing.contains(QLatin1String(c.piece)));
        EXPECT_TRUE(missing.contains(QStringLiteral("run window display")));

        testsupport::StderrCapture capture;
        EXPECT_FALSE(context.checkComplete());
        const QString written = QString::fromLocal8Bit(capture.finish());
        const QString expected = CannotStart.arg(missing.join(QStringLiteral(", ")));
        // It goes through this context: the log first, then the host; without a host, to stderr.
        const bool hasHost = context.notifyCallback() != nullptr;
        // Stderr is just the substitute for an absent callback: with a host the error arrives
        // there once and nothing is written. The else branch runs for the "notify callback" case
        // alone.
        if (hasHost) {
            ASSERT_EQ(g_firstHost.size(), 1u);
            EXPECT_EQ(g_firstHost[0].kind(), RuntimeMessageKind::ExecutionError);
            EXPECT_EQ(g_firstHost[0].text(), expected);
            EXPECT_TRUE(written.isEmpty());
        } else {
            EXPECT_EQ(written, QStringLiteral("ExecutionError: ") + expected + QLatin1Char('\n'));
        }
        // The log gets the error whether or not there is a callback. In the "message log" case
        // there is no log to look at, and the host still receives the error.
        if (context.messageLog() != nullptr) {
            ASSERT_EQ(host.log.logged.size(), 1u);
            EXPECT_EQ(host.log.logged[0].text(), expected);
        }
    }
}

// Both contexts exist throughout, so what decides the receiver is the script alive at the moment
// of the call. Closing each scope destroys its script before the next one is created.
TEST(RunContext, EachScriptsMessagesGoToItsOwnHost)
{
    g_firstHost.clear();
    g_secondHost.clear();
    RunContext first;
    first.setNotifyCallback(&recordFirst);
    RunContext second;
    second.setNotifyCallback(&recordSecond);

    // One script at a time, each with its host's context.
    {
        const auto script = Script::create(&first);
        notifyMessage(QStringLiteral("to the first host"));
        notifyExecutionError(QStringLiteral("a failure of the first run"));
    }
    {
        const auto script = Script::create(&second);
        notifyMessage(QStringLiteral("to the second host"));
    }
    // A script without a host's context has an empty one: nobody receives anything.
    {
        const auto script = Script::create();
        notifyMessage(QStringLiteral("to nobody"));
    }
    // The exact counts also show that the message to nobody did not fall back to a host used
    // earlier.
    ASSERT_EQ(g_firstHost.size(), 2u);
    EXPECT_EQ(g_firstHost[0].text(), QStringLiteral("to the first host"));
    EXPECT_EQ(g_firstHost[1].kind(), RuntimeMessageKind::ExecutionError);
    ASSERT_EQ(g_secondHost.size(), 1u);
    EXPECT_EQ(g_secondHost[0].text(), QStringLiteral("to the second host"));
}

// With no script there is no context, hence neither log nor host. Errors and warnings go to stderr
// so that they are not lost, while information and debug lines are dropped.
TEST(RunContext, WithoutAScriptOnlyErrorsAndWarningsReachStderr)
{
    // A script left over from another test would supply a context and change where the messages
    // go, so the test stops here if there is one.
    ASSERT_EQ(Script::current(), nullptr);
    ASSERT_EQ(RunContext::current(), nullptr);
    testsupport::StderrCapture capture;
    notifyMessage(QStringLiteral("information"));
    notifyDebug(QStringLiteral("a debug line"));
    notifyScriptWarning(QStringLiteral("a warning"));
    notifyExecutionError(QStringLiteral("Unable to open '%1'."), QStringLiteral("a.txt"));
    // The line break in the text must turn into a blank, so that each message stays on one line of
    // stderr.
    notify(RuntimeMessageKind::ExecutionError, QStringLiteral("two\nlines"), 0, QStringLiteral("t1"),
           QStringLiteral("items"));
    const QString written = QString::fromLocal8Bit(capture.finish());
    // Gives the element name for type code 0 without spelling it out, so the expected text does
    // not depend on which type has that code.
    const RuntimeMessage withElement(RuntimeMessageKind::ExecutionError, QString(), 0, QStringLiteral("t1"));
    // When an element is given, its name and the attribute come between the kind and the text; the
    // first two messages have none and go straight to the text.
    EXPECT_EQ(written, QStringLiteral("ScriptWarning: a warning\n"
                                      "ExecutionError: Unable to open 'a.txt'.\n"
                                      "ExecutionError: %1 items: two lines\n")
                           .arg(withElement.element()));
}

TEST(RunContext, AScriptHoldsTheHostsContextOrAnEmptyOneOfItsOwn)
{
    RunContext host;
    {
        const auto script = Script::create(&host);
        // Comparing addresses shows that the script uses the host's object itself, so later
        // changes by the host reach the running script.
        EXPECT_EQ(&script->runContext(), &host);
        EXPECT_EQ(RunContext::current(), &host);
    }
    EXPECT_EQ(RunContext::current(), nullptr);
    const auto script = Script::create();
    EXPECT_NE(&script->runContext(), &host);
    EXPECT_EQ(RunContext::current(), &script->runContext());
    EXPECT_EQ(script->runContext().missingPieces().size(), 9);
}

// A context without pieces can still be asked: a missing pump or query answers false and a missing
// clock is null, so these calls need no check beforehand.
TEST(RunContext, MissingPiecesAnswerAsOutsideARun)
{
    RunContext context;
    EXPECT_FALSE(context.pumpMessage()) << "no pump: nothing handled";
    EXPECT_FALSE(context.isSimulatedRun());
    EXPECT_EQ(context.runClock(), nullptr);

    int steps = 0;
    // Returns true on the first call and false on the second. The final count of 2 shows that each
    // pumpMessage calls the pump exactly once and passes its answer on.
    context.setMessagePump([&steps] { return ++steps == 1; });
    EXPECT_TRUE(context.pumpMessage());
    EXPECT_FALSE(context.pumpMessage());
    EXPECT_EQ(steps, 2);
    context.setSimulatedRunQuery([] { return true; });
    EXPECT_TRUE(context.isSimulatedRun());

    FixedClock first;
    FixedClock second;
    // The setter hands back the clock it replaces, or null if there was none, which lets a caller
    // put the earlier one back.
    EXPECT_EQ(context.setRunClock(&first), nullptr);
    EXPECT_EQ(context.setRunClock(&second), &first) << "the one installed before";
    EXPECT_EQ(context.setRunClock(nullptr), &second);
}

TEST(RunContext, StopFlags)
{
    RunContext context;
    RunStopFlags& flags = context.stopFlags();
    EXPECT_FALSE(flags.anyRequested());
    // Atomics cannot be copied, so the loop goes over pointers. Each flag is raised alone, which
    // shows that any single one is enough for anyRequested and that clear lowers it again.
    for (std::atomic<bool>* flag :
         {&flags.quitCommandRequested, &flags.quitRequested, &flags.skipBlockRequested}) {
        *flag = true;
        EXPECT_TRUE(flags.anyRequested());
        flags.clear();
        EXPECT_FALSE(flags.anyRequested());
        // Reads the flags directly, so that the proof of clearing does not rest on anyRequested
        // alone.
        EXPECT_FALSE(flags.quitCommandRequested || flags.quitRequested || flags.skipBlockRequested);
    }
    // Each context has flags of its own.
    RunContext other;
    flags.quitRequested = true;
    EXPECT_FALSE(other.stopFlags().anyRequested());
}
