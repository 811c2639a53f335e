// Waits without a time-out, run through the engine host on the simulated platform: a wait that
// nothing scheduled can ever end (no input, no time-out, no timer, no simulated participant) is
// reported and stops the run instead of moving virtual time on for ever, and a wait that something
// does end is left alone.

#include "engine/host/OpenEndedWait.h"
#include "engine/native/window/RunWindow.h"
#include "tests/support/HostScriptRun.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWindow>

namespace arvella {
namespace {

const QString Columns = QStringLiteral("<data> /columns = [trialcode, response, latency] </data>\n");

class OpenEndedWaitRunTest : public testsupport::HostScriptRun
{
protected:
    // The space bar pressed and released at ms of the run, as the window system delivers it.
    void spaceAt(qint64 ms)
    {
        clock.schedule(clock.counts() + countsOfMs(ms), [] {
            RunWindow* window = RunWindow::current();
            ASSERT_NE(window, nullptr);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(window->windowHandle(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(window->windowHandle(), &release);
        });
    }
};

TEST_F(OpenEndedWaitRunTest, AWaitNothingCanEndIsReportedAndStopsTheRun)
{
    const struct
    {
        const char* what;
        const char* trials;
    } cases[] = {
        {"a response without a time-out", "<trial answer>\n/validresponse = (\" \")\n</trial>\n"},
        {"a pretrial signal nobody sends",
         "<trial answer>\n/validresponse = (\" \")\n/timeout = 500\n/pretrialsignal = (keyboard, 57)\n</trial>\n"},
        {"a second trial after one that ended by its time-out",
         "<trial a1>\n/validresponse = (\" \")\n/timeout = 500\n</trial>\n"
         "<trial a2>\n/validresponse = (\" \")\n</trial>\n"},
    };
    const auto reports = [] {
        return received(RuntimeMessageKind::ExecutionError).count(QString::fromLatin1(OpenEndedWait::StalledText));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = reports();
        EXPECT_FALSE(run(Columns + QString::fromLatin1(c.trials), QStringLiteral("human")))
            << "the run has an error: " << receivedText();
        EXPECT_EQ(reports() - before, 1) << "one report of the run" << receivedText();
    }
}

TEST_F(OpenEndedWaitRunTest, AWaitThatSomethingEndsIsLeftAlone)
{
    // The key is the last thing the clock has scheduled: once it is delivered nothing is left,
    // and the response must still be taken.
    spaceAt(2000);
    EXPECT_TRUE(run(Columns + QStringLiteral("<trial answer>\n/validresponse = (\" \")\n</trial>\n"
                                             "<trial timed>\n/validresponse = (\" \")\n/timeout = 700\n</trial>\n")))
        << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
    const QStringList found = rows({QStringLiteral("trialcode"), QStringLiteral("response"), QStringLiteral("latency")});
    ASSERT_EQ(found.size(), 2) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.at(0).startsWith(QStringLiteral("trialcode=answer response=57 latency="))) << found.at(0).toStdString();
    EXPECT_EQ(found.at(1), QStringLiteral("trialcode=timed response=0 latency=700"));
}

} // namespace
} // namespace arvella
