// Whole scripts with the system beep run on the simulated platform: a beep of 1000 ms sounds for
// its whole duration while the trial's frames go on exactly as they do without it.

#include "tests/support/ScriptRunLogs.h"

#include <gtest/gtest.h>

namespace arvella {
namespace {

constexpr qint64 Ms = 10'000;

// At 100 Hz every frame time falls on a vertical blank, so that runs that begin at different
// instants of the clock show their frames at the same intervals.
class SystemBeepRunTest : public testsupport::ScriptRunLogs
{
protected:
    void SetUp() override
    {
        qputenv("ARVELLA_SIM_REFRESH_RATE", "100");
        ScriptRunLogs::SetUp();
    }
    void TearDown() override
    {
        ScriptRunLogs::TearDown();
        qunsetenv("ARVELLA_SIM_REFRESH_RATE");
    }
};

TEST_F(SystemBeepRunTest, ALongBeepDoesNotDelayTheNextFrame)
{
    const QString script = QStringLiteral(R"(
<text a> /items = ("A") /position = (20%, 50%) </text>
<text b> /items = ("B") /position = (50%, 50%) </text>
<text c> /items = ("C") /position = (80%, 50%) </text>
<trial t>
/ontrialbegin = [systembeep.duration = 1000; systembeep.frequency = 440]
/stimulusframes = [1 = a; 2 = %1b; 3 = c]
/validresponse = (" ")
/timeout = 1500
</trial>
)");
    // The frames' onsets from the first frame's.
    const auto intervals = [this] {
        QList<qint64> onsets;
        const QList<platform::FrameRecord> shown = frames();
        for (const platform::FrameRecord& frame : shown)
            onsets << frame.onsetTime - shown.first().onsetTime;
        return onsets;
    };
    ASSERT_TRUE(run(script.arg(QString()))) << receivedText();
    const QList<qint64> without = intervals();
    EXPECT_TRUE(sounds().isEmpty());

    ASSERT_TRUE(run(script.arg(QStringLiteral("systembeep, ")))) << receivedText();
    EXPECT_EQ(intervals(), without);
    const QList<testsupport::SoundLogLine> beeps = sounds();
    ASSERT_EQ(beeps.size(), 2) << receivedText();
    EXPECT_EQ(beeps[0].kind, QStringLiteral("play"));
    EXPECT_EQ(beeps[0].label, QStringLiteral("systembeep 440 Hz"));
    EXPECT_EQ(beeps[1].kind, QStringLiteral("end"));
    EXPECT_EQ(beeps[1].instant - beeps[0].instant, 1000 * Ms);
    // Heard from the onset of its frame, the second after the empty screen.
    ASSERT_GE(frames().size(), 3);
    EXPECT_EQ(beeps[0].instant, frames()[2].onsetTime);
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
}

} // namespace
} // namespace arvella
