// The frame loops of whole trials on the simulated display at 60 and 100 Hz: for each frame list
// and scripted key, the frames the display showed (present time > the blank it became visible
// at, in ms of trial time), the onsets the stimuli recorded, the latency, the response and when
// the trial returned, in the presenter loop and in the fallback loop.
//
// The simulated display shows a frame at the first vertical blank strictly after its present, and
// like a flip queue never two frames at one blank: a frame presented before the blank at which an
// earlier one becomes visible waits for the blank after it. At 100 Hz every frame target falls on a
// blank; at 60 Hz the target of frame n, n x 16.666 ms truncated to whole microseconds, falls
// 0.7 us before its blank unless n is a multiple of 3, so a frame presented at such a target waits
// one refresh behind the frame before it (the frame log shows the lag; the onsets the stimuli
// record are frame times). A waiting present that follows a frame in the same refresh returns one
// refresh later.

#include "engine/responses/ResponseValues.h"
#include "tests/support/SimTrialRun.h"

#include "engine/devices/ResponseCollection.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/responses/ResponseEvent.h"

#include <gtest/gtest.h>

#include <QRect>

namespace arvella {
namespace {

using testsupport::SimTrialRun;

const char* const Stimuli = "<text a> /items = (\"A\") /position = (20%, 50%) </text>\n"
                            "<text b> /items = (\"B\") /position = (50%, 50%) </text>\n"
                            "<text c> /items = (\"C\") /position = (80%, 50%) </text>\n";

constexpr bool Presenter = true;
constexpr bool Fallback = false;

class TrialFramesTest : public SimTrialRun
{
};

TEST_F(TrialFramesTest, OnsetsLatenciesAndFramesFollowTheLoopsRules)
{
    struct Case
    {
        const char* what;
        double rate;
        bool presenterLoop;
        const char* attributes;
        double keyMs;
        const char* frames;
        const char* onsets;
        qint64 latency;
        qint32 timingCorrection;
        const char* end;
    };
    const char* const OneFrame = "/stimulusframes = [1 = a]";
    const char* const TwoFrames = "/stimulusframes = [1 = a; 2 = b]";
    const char* const Pause = "/stimulusframes = [1 = a] /pretrialpause = 500";
    const char* const Immediate =
        "/stimulusframes = [1 = a; 2 = b; 3 = c] /beginresponseframe = 1 /responseinterrupt = immediate";
    const char* const Frames =
        "/stimulusframes = [1 = a; 2 = b; 3 = c] /beginresponseframe = 1 /responseinterrupt = frames";
    const Case cases[] = {
        // One frame: the response window opens with it (the first frame is the last one); the
        // fallback loop stamps it as it is presented, the presenter loop with the next frame's
        // target, when the frame log shows it on the screen. The lone trial's blank screen comes first; the
        // response erases the frames (the immediate interrupt) in the last frame.
        {"one frame", 60, Presenter, OneFrame, 300, "0>16.6666 33.3333>50 300>316.6666", "a:16 b:- c:-", 266,
         17, "316.6666"},
        {"one frame", 60, Fallback, OneFrame, 300, "0>16.6666 33.3333>50 300>316.6666", "a:0 b:- c:-", 266,
         17, "316.6666"},
        {"one frame", 100, Presenter, OneFrame, 300, "0>10 20>30 300>310", "a:10 b:- c:-", 280, 10, "310"},
        {"one frame", 100, Fallback, OneFrame, 300, "0>10 20>30 300>310", "a:0 b:- c:-", 280, 10, "310"},
        // Two frames: the presenter loop shows both before the window opens, one interval before
        // their frame time; it opens two intervals after the last. The fallback loop shows the
        // first before and the second with the window open.
        {"two frames", 60, Presenter, TwoFrames, 300, "0>16.6666 33.3333>50 49.9993>66.6666 300>316.6666",
         "a:0 b:16 c:-", 216, 17, "316.6666"},
        {"two frames", 60, Fallback, TwoFrames, 300, "0>16.6666 33.3333>50 49.9993>66.6666 300>316.6666",
         "a:0 b:16 c:-", 250, 17, "316.6666"},
        {"two frames", 100, Presenter, TwoFrames, 300, "0>10 20>30 30>40 300>310", "a:0 b:10 c:-", 250, 10,
         "310"},
        {"two frames", 100, Fallback, TwoFrames, 300, "0>10 20>30 30>40 300>310", "a:0 b:10 c:-", 270, 10,
         "310"},
        // A pretrial pause ends early by two intervals (presenter loop) or one (fallback loop).
        {"pretrial pause", 60, Presenter, Pause, 800, "0>16.6666 483.3333>500 800>816.6666", "a:16 b:- c:-",
         316, -17, "816.6666"},
        {"pretrial pause", 60, Fallback, Pause, 800, "0>16.6666 500>516.6666 800>816.6666", "a:0 b:- c:-",
         300, 0, "816.6666"},
        {"pretrial pause", 100, Presenter, Pause, 800, "0>10 490>500 800>810", "a:10 b:- c:-", 310, -10,
         "810"},
        {"pretrial pause", 100, Fallback, Pause, 800, "0>10 500>510 800>810", "a:0 b:- c:-", 300, 0, "810"},
        // A response while frame b waits ends the frames at once: c is never presented, and the
        // erase is the last frame. b was presented: in the presenter loop it keeps the onset it
        // would have been stamped with at the end of its wait, c's target.
        {"immediate", 60, Presenter, Immediate, 60, "0>16.6666 33.3333>50 49.9993>66.6666 60>83.3333",
         "a:16 b:33 c:-", 26, 17, "83.3333"},
        {"immediate", 60, Fallback, Immediate, 60, "0>16.6666 33.3333>50 49.9993>66.6666 60>83.3333",
         "a:0 b:16 c:-", 26, 17, "83.3333"},
        {"immediate", 100, Presenter, Immediate, 35, "0>10 20>30 30>40 35>50", "a:10 b:20 c:-", 15, 10, "50"},
        {"immediate", 100, Fallback, Immediate, 35, "0>10 20>30 30>40 35>50", "a:0 b:10 c:-", 15, 10, "50"},
        // With the frames interrupt the frames go on; the erase follows the last one, which the
        // presenter loop stamps with the next frame's target.
        {"frames", 60, Presenter, Frames, 60,
         "0>16.6666 33.3333>50 49.9993>66.6666 66.6663>83.3333 66.6663>100", "a:16 b:33 c:50", 26, 17,
         "100"},
        {"frames", 60, Fallback, Frames, 60,
         "0>16.6666 33.3333>50 49.9993>66.6666 66.6663>83.3333 66.6663>100", "a:0 b:16 c:33", 26, 17,
         "100"},
        {"frames", 100, Presenter, Frames, 35, "0>10 20>30 30>40 40>50 40>60", "a:10 b:20 c:30", 15, 10,
         "60"},
        {"frames", 100, Fallback, Frames, 35, "0>10 20>30 30>40 40>50 40>60", "a:0 b:10 c:20", 15, 10, "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 Hz, %3 loop")
                         .arg(QLatin1String(c.what))
                         .arg(c.rate)
                         .arg(c.presenterLoop ? QStringLiteral("presenter") : QStringLiteral("fallback"))
                         .toStdString());
        open(c.rate, c.presenterLoop);
        ASSERT_TRUE(build(
            QLatin1String(Stimuli) +
            QStringLiteral("<trial t> /validresponse = (\" \") /correctresponse = (\" \") %1 </trial>\n")
                .arg(QLatin1String(c.attributes))))
            << sent();
        Trial* t = trial();
        startTrialTime();
        ASSERT_NE(t, nullptr);
        keyAt(c.keyMs);
        ASSERT_TRUE(runTrial(*t)) << sent();
        EXPECT_EQ(frameLog().toStdString(), std::string(c.frames));
        EXPECT_EQ(onsets({"a", "b", "c"}).toStdString(), std::string(c.onsets));
        EXPECT_EQ(t->latency(), c.latency);
        EXPECT_EQ(t->response().toStdString(), std::string("57"));
        EXPECT_TRUE(t->correct());
        EXPECT_EQ(t->timingCorrection(), c.timingCorrection);
        EXPECT_EQ(nowText().toStdString(), std::string(c.end));
        // The latency is the time from the opened window to the key, on the same counter.
        EXPECT_EQ(Input::countsToMs(input->startCount(), countsAt(c.keyMs), clock.frequency()), c.latency);
        // Nothing of the trial stays behind.
        EXPECT_FALSE(t->isBegun());
        EXPECT_FALSE(input->isListening());
        EXPECT_FALSE(stimulus("a")->isPrepared());
        close();
    }
}

// A response collection that counts the simulated responses asked for and answers the first with
// the space bar after a participant's 40 ms, as the monkey does through the device input (the run's
// collection, too, passes a request on only while no response is on its way).
class SimulatedParticipant final : public ResponseCollection
{
public:
    SimulatedParticipant(Input& input, DeviceInput& devices, platform::SimClock& clock)
        : m_input(input), m_devices(devices), m_clock(clock)
    {
    }

    bool attachTrial(Trial* trial) override { return m_input.attachTrial(trial); }
    bool startListening() override { return m_input.startListening(); }
    const ResponseEvent& waitForResponse() override { return m_input.waitForResponse(); }
    bool pollForResponse() override { return m_input.pollForResponse(); }
    bool handleTimeout() override { return m_input.handleTimeout(); }
    void stopListening() override { m_input.stopListening(); }
    void reset() override { m_input.reset(); }
    qint64 elapsedMs() const override { return m_input.elapsedMs(); }
    void scheduleSimulatedResponse() override
    {
        if (requests++ == 0)
            m_clock.schedule(m_clock.counts() + 400'000, [this] { m_devices.simulateKey(57); });
    }
    const ResponseEvent& event() const override { return m_input.event(); }
    const QString& responseText() const override { return m_input.responseText(); }
    bool isCorrect() const override { return m_input.isCorrect(); }
    qint64 latency() const override { return m_input.latency(); }
    qint64 altLatency() const override { return m_input.altLatency(); }
    bool inWindow() const override { return m_input.inWindow(); }
    void recordMousePosition(const InputEventRecord& event) override { m_input.recordMousePosition(event); }
    void applyGazeSample(const GazeSample& sample) override { m_input.applyGazeSample(sample); }
    bool offerMessage(const platform::RunMessage& message) override { return m_input.offerMessage(message); }

    int requests = 0;

private:
    Input& m_input;
    DeviceInput& m_devices;
    platform::SimClock& m_clock;
};

// In the simulated run modes the presenter loop asks for a simulated response in every frame wait
// until a response has come (here the waits from frame time 0 to the one at 40, in which the
// answer arrives); the fallback loop asks once per trial. Either way every frame is still shown,
// on time, with the frames interrupt.
TEST_F(TrialFramesTest, ASimulatedRunAsksOncePerFrameWaitOrOncePerTrial)
{
    struct Case
    {
        bool presenterLoop;
        int requests;
        const char* lastOnset;
    };
    for (const Case& c : {Case{Presenter, 5, "c:100"}, Case{Fallback, 1, "c:90"}}) {
        SCOPED_TRACE(c.presenterLoop ? "presenter loop" : "fallback loop");
        simulated = true;
        open(100, c.presenterLoop);
        SimulatedParticipant participant(*input, *devices, clock);
        context.setResponseCollection(&participant);
        ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<trial t> /validresponse = (\" \") /correctresponse = (\" \")\n"
                                         "/stimulusframes = [1 = a; 5 = b; 10 = c] /beginresponseframe = 1\n"
                                         "/responseinterrupt = frames </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(participant.requests, c.requests);
        EXPECT_EQ(t->response().toStdString(), std::string("57"));
        EXPECT_EQ(t->latency(), 40);
        // Frame 10, presented at frame time 90: the fallback loop stamps it then; the presenter
        // loop, with no next frame to wait for, stamps it with the next frame's target, 100.
        EXPECT_EQ(onsets({"c"}).toStdString(), std::string(c.lastOnset));
        context.setResponseCollection(input.get());
        close();
        simulated = false;
    }
}

// A trial that draws with the mouse: the brush follows the recorded mouse position once per
// frame, a point first and then lines from the last point, also along one axis; the response
// (a click) ends the frames.
TEST_F(TrialFramesTest, ADrawingTrialFollowsTheMouseFrameByFrame)
{
    constexpr quint32 MouseMove = 512;
    constexpr quint32 LeftButtonDown = 513;
    for (const bool presenterLoop : {Presenter, Fallback}) {
        SCOPED_TRACE(presenterLoop ? "presenter loop" : "fallback loop");
        open(100, presenterLoop);
        ASSERT_TRUE(build(QStringLiteral("<text brush> /items = (\"*\") </text>\n"
                                         "<trial t> /inputdevice = mouse /validresponse = (lbuttondown)\n"
                                         "/draw = brush /undodraw = [true] </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        mouseAt(25, MouseMove, 100, 100);
        mouseAt(45, MouseMove, 130, 100);
        mouseAt(65, MouseMove, 136, 140);
        mouseAt(85, LeftButtonDown, 136, 140);
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(t->response().toStdString(), std::string("lbuttondown"));
        EXPECT_EQ(t->latency(), 65);
        EXPECT_EQ(t->drawnPoints(), (QList<QPoint>{{100, 100}, {130, 100}, {136, 140}}));

        // The brush reached the screen at every point of the strokes; /undodraw took it away, and
        // the last frame is the blank screen of the start.
        const QList<platform::FrameRecord> records = presenter().frameLog().records();
        ASSERT_GE(records.size(), 3);
        QRect drawn;
        for (qsizetype i = 1; i + 1 < records.size(); ++i)
            drawn |= records.at(i).dirtyRect;
        for (const QPoint& point :
             {QPoint(100, 100), QPoint(115, 100), QPoint(130, 100), QPoint(133, 120), QPoint(136, 140)})
            EXPECT_TRUE(drawn.contains(point)) << point.x() << "," << point.y();
        EXPECT_EQ(records.last().imageHash, records.first().imageHash);
        close();
    }
}

// The image hash of each frame of a trial, which the display reads only where the frame drew: a
// new picture gets a new hash, a picture drawn again over the one that covered it gets its hash
// back, and the last hash is that of the picture the trial leaves on the screen.
TEST_F(TrialFramesTest, EachFrameHashesThePictureOnTheScreen)
{
    for (const bool presenterLoop : {Presenter, Fallback}) {
        SCOPED_TRACE(presenterLoop ? "presenter loop" : "fallback loop");
        open(100, presenterLoop);
        ASSERT_TRUE(build(QStringLiteral("<text a> /items = (\"A\") /size = (200, 100) </text>\n"
                                         "<text b> /items = (\"B\") /size = (200, 100) </text>\n"
                                         "<trial t> /stimulusframes = [1 = a; 3 = b; 5 = a]\n"
                                         "/validresponse = (\" \") </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        keyAt(100);
        ASSERT_TRUE(runTrial(*t));
        // The blank screen, a, b over a, a over b, and the blank screen the trial leaves.
        const QList<platform::FrameRecord> records = presenter().frameLog().records();
        ASSERT_EQ(records.size(), 5);
        EXPECT_NE(records.at(1).imageHash, records.at(0).imageHash) << "a";
        EXPECT_NE(records.at(2).imageHash, records.at(1).imageHash) << "b over a";
        EXPECT_EQ(records.at(3).imageHash, records.at(1).imageHash) << "a over b";
        EXPECT_EQ(records.at(4).imageHash, records.at(0).imageHash) << "a erased";
        EXPECT_EQ(records.at(4).imageHash, platform::frameImageHash(display->primaryImage()));
        close();
    }
}

// A frame that is on the screen when a response ends the frames has its onset (it is not left
// without one): the next frame's target, at which its wait would have ended, not the response's
// time.
TEST_F(TrialFramesTest, TheFrameShowingWhenTheResponseEndsTheFramesHasItsOnset)
{
    open(100, Presenter);
    ASSERT_TRUE(build(QLatin1String(Stimuli) +
                      QStringLiteral("<trial t> /validresponse = (\" \") /stimulusframes = [1 = a; 2 = b]\n"
                                     "/beginresponseframe = 1 </trial>\n")));
    Trial* t = trial();
    startTrialTime();
    keyAt(24);
    ASSERT_TRUE(runTrial(*t));
    EXPECT_EQ(onsets({"a", "b"}).toStdString(), std::string("a:10 b:-"));
    EXPECT_EQ(stimulus("a")->onsetAt(0), 10);
    EXPECT_EQ(stimulus("b")->onsetAt(0), -1);
}

} // namespace
} // namespace arvella
