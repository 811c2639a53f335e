// Whole scripts whose trials show up to three frames, run through the engine host on the simulated
// platform at 60 and 100 Hz in the presenter loop and in the fallback loop: the onsets the data
// file records for the frames' stimuli, set against the frames the run's frame log shows.
//
// Times are ms of frame time: the first frame of the trial is presented at the frame origin, so
// the frame log is read from there ("present>onset" per frame, to the µs).
// A frame presented at its target becomes visible at the next vertical blank, one refresh later
// (at 60 Hz a target of a frame n that is not a multiple of 3 falls just before its blank, so
// such a frame shows one refresh behind the frame before it). The onsets are the loops' own:
// - presenter loop, frames before the response window opens: stamped at the next frame's target,
//   one interval back (the frame's own target);
// - presenter loop, frames while the window is open: stamped at the next frame's target, as it
//   is; the last frame has no next one to wait for and takes the next frame's target all the
//   same (it is on the screen then); a frame
//   whose wait a response (immediate interrupt) or the time-out ends keeps the next frame's
//   target as its onset;
// - fallback loop: stamped as each frame is presented, at its own target.
// A stimulus whose frame was never presented records -1.

#include "tests/support/ScriptRunLogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace arvella {
namespace {

constexpr qint64 Ms = 10'000;

const QString Stimuli = QStringLiteral("<text a> /items = (\"A\") /position = (20%, 50%) </text>\n"
                                       "<text b> /items = (\"B\") /position = (50%, 50%) </text>\n"
                                       "<text c> /items = (\"C\") /position = (80%, 50%) </text>\n");

const QString Columns = QStringLiteral("latency\tresponse\tstimulusonset1\tstimulusonset2\tstimulusonset3");

class TrialFramesScriptTest : public testsupport::ScriptRunLogs
{
protected:
    void SetUp() override
    {
        ScriptRunLogs::SetUp();
        keep("ARVELLA_SIM_REFRESH_RATE", QStringLiteral("60"));
        keep("ARVELLA_FRAME_LOOP", QStringLiteral("presenter"));
    }

    // Runs trial t of the attributes at rate Hz in the loop and mode; the data rows, each with its
    // cells joined by spaces (the header must be the columns).
    QStringList runTrial(double rate, const char* loop, const char* mode, const QString& attributes,
                         const QString& extra = QString())
    {
        qputenv("ARVELLA_SIM_REFRESH_RATE", QByteArray::number(rate));
        qputenv("ARVELLA_FRAME_LOOP", loop);
        const QString data = folder() + QStringLiteral("/exp.ardat");
        QFile::remove(data);
        const QString script =
            Stimuli + extra +
            QStringLiteral("<trial t> /validresponse = (\" \") /correctresponse = (\" \") %1 </trial>\n"
                           "<data> /columns = [latency, response, stimulusonset, stimulusonset, stimulusonset] "
                           "</data>\n")
                .arg(attributes);
        EXPECT_TRUE(run(script, QLatin1String(mode))) << receivedText();
        QFile file(data);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString content = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(content.endsWith(QStringLiteral("\r\n")));
        content.chop(2);
        QStringList lines = content.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeFirst(), Columns);
        for (QString& line : lines)
            line.replace(u'\t', u' ');
        return lines;
    }

    // The frames the trial showed from its first one, "present>onset" in ms of frame time: the
    // lone trial's blank screen before them is left out.
    QString trialFrames() const
    {
        const QList<platform::FrameRecord> shown = frames();
        if (shown.size() < 2)
            return QStringLiteral("(no frame of the trial)");
        const qint64 origin = shown.at(1).presentTime;
        // To the µs: the blanks of 60 Hz fall on no whole count, so the run's phase moves them by
        // a count either way.
        const auto ms = [origin](qint64 counts) {
            QString text = QString::number(double(counts - origin) / double(Ms), 'f', 3);
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
            return text;
        };
        QStringList texts;
        for (qsizetype i = 1; i < shown.size(); ++i)
            texts << ms(shown.at(i).presentTime) + u'>' + ms(shown.at(i).onsetTime);
        return texts.join(u' ');
    }
};

constexpr const char* Presenter = "presenter";
constexpr const char* Fallback = "fallback";

TEST_F(TrialFramesScriptTest, TheDataFileRecordsTheOnsetsOfEachLoop)
{
    struct Case
    {
        const char* what;
        double rate;
        const char* loop;
        const char* mode;
        const char* attributes;
        // The monkey's latency in ms; 0 for no monkey element.
        int monkeyLatency;
        // The data row: latency, response, the onsets of a, b and c.
        const char* row;
        // The trial's frames, from the first one to the erase of the last.
        const char* frames;
    };
    const char* const OneFrame = "/stimulusframes = [1 = a] /timeout = 200";
    const char* const TwoFrames = "/stimulusframes = [1 = a; 2 = b] /timeout = 200";
    const char* const Immediate =
        "/stimulusframes = [1 = a; 2 = b; 3 = c] /beginresponseframe = 1 /responseinterrupt = immediate";
    const char* const FramesInterrupt =
        "/stimulusframes = [1 = a; 2 = b; 3 = c] /beginresponseframe = 1 /responseinterrupt = frames";
    const char* const TrialInterrupt =
        "/stimulusframes = [1 = a; 2 = b; 3 = c] /beginresponseframe = 1 /responseinterrupt = trial";
    const char* const TimeOut = "/stimulusframes = [1 = a; 2 = b; 3 = c] /beginresponseframe = 1 /timeout = 5";
    const Case cases[] = {
        // One frame, no begin-response setting: the window opens with it; the presenter loop stamps
        // it, as its last frame, with the next frame's target (when it is on the screen), the
        // fallback loop as it is presented. The time-out ends the trial. (A trial of
        // fewer stimuli than columns has 0 in the others.)
        {"one frame", 60, Presenter, "human", OneFrame, 0, "200 0 16 0 0", "0>16.667 200>216.667"},
        {"one frame", 60, Fallback, "human", OneFrame, 0, "200 0 0 0 0", "0>16.667 200>216.667"},
        {"one frame", 100, Presenter, "human", OneFrame, 0, "200 0 10 0 0", "0>10 200>210"},
        {"one frame", 100, Fallback, "human", OneFrame, 0, "200 0 0 0 0", "0>10 200>210"},
        // Two frames: the presenter loop shows both before the window opens, each stamped at the
        // next target, one interval back, and opens the window at the target after the last; the
        // fallback loop stamps a as it is presented and opens the window with b, which it stamps
        // as it is presented. The time-out (200 less the window's start, one frame) runs from
        // there.
        {"two frames", 60, Presenter, "human", TwoFrames, 0, "184 0 0 16 0", "0>16.667 16.666>33.333 234>250"},
        {"two frames", 60, Fallback, "human", TwoFrames, 0, "184 0 0 16 0",
         "0>16.667 16.666>33.333 200.666>216.667"},
        {"two frames", 100, Presenter, "human", TwoFrames, 0, "190 0 0 10 0", "0>10 10>20 220>230"},
        {"two frames", 100, Fallback, "human", TwoFrames, 0, "190 0 0 10 0", "0>10 10>20 200>210"},
        // The monkey answers 25 ms (60 Hz) or 15 ms (100 Hz) after the window opened, while b
        // waits for c's target: presentation ends at once. b was presented and keeps c's target
        // as its onset in the presenter loop (its present in the fallback loop); c never shows.
        {"immediate", 60, Presenter, "monkey", Immediate, 25, "25 57 16 33 -1", "0>16.667 16.666>33.333 25>50"},
        {"immediate", 60, Fallback, "monkey", Immediate, 25, "25 57 0 16 -1", "0>16.667 16.666>33.333 25>50"},
        {"immediate", 100, Presenter, "monkey", Immediate, 15, "15 57 10 20 -1", "0>10 10>20 15>30"},
        {"immediate", 100, Fallback, "monkey", Immediate, 15, "15 57 0 10 -1", "0>10 10>20 15>30"},
        // With the frames or trial interrupt the remaining frames are still shown and stamped; the
        // erase follows the last frame, which the presenter loop stamps with the next frame's
        // target, when the frame log shows it.
        {"frames", 60, Presenter, "monkey", FramesInterrupt, 25, "25 57 16 33 50",
         "0>16.667 16.666>33.333 33.333>50 33.333>66.667"},
        {"frames", 60, Fallback, "monkey", FramesInterrupt, 25, "25 57 0 16 33",
         "0>16.667 16.666>33.333 33.333>50 33.333>66.667"},
        {"frames", 100, Presenter, "monkey", FramesInterrupt, 15, "15 57 10 20 30", "0>10 10>20 20>30 20>40"},
        {"frames", 100, Fallback, "monkey", FramesInterrupt, 15, "15 57 0 10 20", "0>10 10>20 20>30 20>40"},
        {"trial", 60, Presenter, "monkey", TrialInterrupt, 25, "25 57 16 33 50",
         "0>16.667 16.666>33.333 33.333>50 33.333>66.667"},
        {"trial", 60, Fallback, "monkey", TrialInterrupt, 25, "25 57 0 16 33",
         "0>16.667 16.666>33.333 33.333>50 33.333>66.667"},
        {"trial", 100, Presenter, "monkey", TrialInterrupt, 15, "15 57 10 20 30", "0>10 10>20 20>30 20>40"},
        {"trial", 100, Fallback, "monkey", TrialInterrupt, 15, "15 57 0 10 20", "0>10 10>20 20>30 20>40"},
        // A time-out of 5 ms ends the frames in a's wait like a response (the default interrupt
        // is immediate): a keeps b's target in the presenter loop, and neither b nor c shows.
        {"time-out", 60, Presenter, "human", TimeOut, 0, "5 0 16 -1 -1", "0>16.667 5>33.333"},
        {"time-out", 60, Fallback, "human", TimeOut, 0, "5 0 0 -1 -1", "0>16.667 5>33.333"},
        {"time-out", 100, Presenter, "human", TimeOut, 0, "5 0 10 -1 -1", "0>10 5>20"},
        {"time-out", 100, Fallback, "human", TimeOut, 0, "5 0 0 -1 -1", "0>10 5>20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " at " << c.rate << " Hz, " << c.loop << " loop, " << c.mode);
        const QString monkey =
            c.monkeyLatency == 0
                ? QString()
                : QStringLiteral("<monkey> /latencydistribution = constant(%1) /percentcorrect = 100 </monkey>\n")
                      .arg(c.monkeyLatency);
        const QStringList rows = runTrial(c.rate, c.loop, c.mode, QLatin1String(c.attributes), monkey);
        EXPECT_EQ(rows.join(QStringLiteral(" | ")).toStdString(), std::string(c.row));
        EXPECT_EQ(trialFrames().toStdString(), std::string(c.frames));
    }
}

} // namespace
} // namespace arvella
