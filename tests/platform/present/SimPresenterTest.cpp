#include "platform/core/SimClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

using namespace arvella::platform;

namespace {

QImage frame(QRgb colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The ideal instant of blank k at hz, in counts.
long double idealTime(qint64 index, double hz)
{
    return index * (10'000'000.0L / hz);
}

struct Started
{
    explicit Started(double hz) : presenter(clock, hz)
    {
        EXPECT_TRUE(presenter.start());
        EXPECT_TRUE(presenter.attach(nullptr, QSize(64, 48)));
    }
    SimClock clock;
    SimPresenter presenter;
};

} // namespace

// The oracle of onset tests: for each refresh rate, every frame is logged at the first blank
// the virtual clock reaches after the present (or, when the frame before shows there, at the blank
// after it), a waiting present returns exactly at that blank, and waiting presents one after
// another take one blank each.
TEST(SimPresenter, FrameLogShowsEachPresentAtTheBlankTheClockPredicts)
{
    struct Step
    {
        qint64 advance; // counts of virtual time before the present
        bool wait;
    };
    const Step steps[] = {
        {0, true},          {0, true},     {0, false},  {10'000, true}, {123'457, false},
        {0, true},          {500'005, true}, {1, true}, {166'666, false}, {2, true},
    };
    struct Rate
    {
        double hz;
        qint64 firstOnset; // the first blank after time 0
    };
    const Rate rates[] = {{60.0, 166'666}, {59.94, 166'833}, {75.0, 133'333}, {144.0, 69'444}};

    for (const Rate& rate : rates) {
        SCOPED_TRACE(testing::Message() << rate.hz << " Hz");
        Started display(rate.hz);
        const long double period = 10'000'000.0L / rate.hz;
        FrameRecord previous;
        for (const Step& step : steps) {
            display.clock.advance(step.advance);
            const qint64 before = display.clock.counts();
            ASSERT_EQ(display.presenter.present(frame(qRgb(1, 2, 3)), QRect(), step.wait), PresentStatus::Ok);
            const FrameRecord record = display.presenter.frameLog().last();

            EXPECT_EQ(record.presentTime, before);
            // The blank with that index: the first strictly after the present, unless the frame
            // before shows there (then the blank after it: one frame per blank, as a flip queue).
            qint64 firstAfter = qint64(std::floor(static_cast<long double>(before) / period));
            // Blank times are whole counts: the ideal instant with its fraction dropped.
            while (qint64(std::floor(idealTime(firstAfter, rate.hz))) <= before)
                ++firstAfter;
            const qint64 expected =
                previous.sequence != 0 ? std::max(firstAfter, previous.vblankIndex + 1) : firstAfter;
            EXPECT_EQ(record.vblankIndex, expected);
            EXPECT_LE(std::fabs(record.onsetTime - idealTime(record.vblankIndex, rate.hz)), 1.0L);
            EXPECT_GT(record.onsetTime, before);
            EXPECT_EQ(record.scanoutFrames, record.vblankIndex - firstAfter + 1);
            // A waiting present returns at that very instant; the other returns at once.
            EXPECT_EQ(display.clock.counts(), step.wait ? record.onsetTime : before);
            EXPECT_EQ(record.waited, step.wait);
            EXPECT_FALSE(record.missed);
            if (previous.sequence != 0 && previous.waited && step.advance == 0) {
                EXPECT_EQ(record.vblankIndex, previous.vblankIndex + 1) << "a waiting present takes one blank";
            }
            previous = record;
        }
        const QList<FrameRecord> records = display.presenter.frameLog().records();
        ASSERT_EQ(records.size(), qsizetype(std::size(steps)));
        EXPECT_EQ(records.first().vblankIndex, 1);
        EXPECT_EQ(records.first().onsetTime, rate.firstOnset);
        for (qsizetype i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].sequence, quint64(i + 1));
    }
}

// Two frames presented within one refresh do not share a blank: the second waits for the blank
// after the first, its present-to-scanout count says so, and a waiting present behind a queued
// frame returns at that later blank. Attaching again empties the queue.
TEST(SimPresenter, AFramePresentedBehindAnotherShowsOneBlankLater)
{
    Started display(100.0);
    display.clock.advance(10'000); // 1 ms
    ASSERT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), false), PresentStatus::Ok);
    display.clock.advance(50'000); // 6 ms: still before the first blank at 10 ms
    ASSERT_EQ(display.presenter.present(frame(qRgb(2, 2, 2)), QRect(), true), PresentStatus::Ok);
    const QList<FrameRecord> records = display.presenter.frameLog().records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].vblankIndex, 1);
    EXPECT_EQ(records[0].scanoutFrames, 1);
    EXPECT_EQ(records[1].vblankIndex, 2);
    EXPECT_EQ(records[1].scanoutFrames, 2);
    EXPECT_FALSE(records[1].missed);
    EXPECT_EQ(display.clock.counts(), 200'000) << "the waiting present returns at its own blank";

    ASSERT_TRUE(display.presenter.attach(nullptr, QSize(64, 48)));
    display.clock.advance(10'000);
    ASSERT_EQ(display.presenter.present(frame(qRgb(3, 3, 3)), QRect(), false), PresentStatus::Ok);
    EXPECT_EQ(display.presenter.frameLog().last().vblankIndex, 3);
}

TEST(SimPresenter, ZeroHertzShowsFramesAtOnceAndHasNoBlankToWaitFor)
{
    Started display(0.0);
    display.clock.advance(4242);
    EXPECT_EQ(display.presenter.present(frame(qRgb(9, 9, 9)), QRect(), true), PresentStatus::Ok);
    const FrameRecord record = display.presenter.frameLog().last();
    EXPECT_EQ(record.vblankIndex, -1);
    EXPECT_EQ(record.onsetTime, 4242);
    EXPECT_FALSE(record.waited);
    EXPECT_EQ(display.clock.counts(), 4242);
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Unsupported);
    EXPECT_EQ(display.clock.counts(), 4242);
    EXPECT_FALSE(display.presenter.hasBlockingVBlankWait());
    EXPECT_EQ(display.presenter.refreshRate(), 0.0);
}

TEST(SimPresenter, VBlankWaitGoesToTheFirstBlankStrictlyAfterNow)
{
    Started display(60.0);
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Ok);
    EXPECT_EQ(display.clock.counts(), 166'666);
    // Standing on a blank: the next one.
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Ok);
    EXPECT_EQ(display.clock.counts(), 333'333);
    display.clock.advance(1);
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Ok);
    EXPECT_EQ(display.clock.counts(), 500'000);
}

TEST(SimPresenter, FrameLogRecordsDirtyRectAndPixels)
{
    Started display(60.0);
    const QImage grey = frame(qRgb(128, 128, 128));
    QImage marked = grey;
    marked.setPixel(10, 10, qRgb(255, 0, 0));

    display.presenter.present(grey, QRect(), false);
    display.presenter.present(marked, QRect(10, 10, 1, 1), false);
    display.presenter.present(grey.copy(), QRect(10, 10, 1, 1), false);
    const QList<FrameRecord> records = display.presenter.frameLog().records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].dirtyRect, QRect(0, 0, 64, 48)) << "no dirty rect means the whole frame";
    EXPECT_EQ(records[1].dirtyRect, QRect(10, 10, 1, 1));
    EXPECT_NE(records[0].imageHash, records[1].imageHash) << "one pixel differs";
    EXPECT_EQ(records[0].imageHash, records[2].imageHash) << "equal pixels, equal hash";
    EXPECT_EQ(records[0].imageHash, frameImageHash(grey));
}

// The display keeps the last frame's image hash: a frame shown again is not read (the log has it
// as a present of the whole frame), and a present reads only its dirty rect's lines, unless it is
// the first frame after attach.
TEST(SimPresenter, OnlyWhatWasDrawnIsReadForTheImageHash)
{
    Started display(60.0);
    QImage image = frame(qRgb(128, 128, 128));
    const auto linesOf = [&](const auto& present) {
        const quint64 before = display.presenter.linesHashed();
        EXPECT_EQ(present(), PresentStatus::Ok);
        return display.presenter.linesHashed() - before;
    };
    EXPECT_EQ(linesOf([&] { return display.presenter.present(image, QRect(0, 0, 1, 1), false); }), 48u)
        << "the first frame is read whole";
    EXPECT_EQ(linesOf([&] { return display.presenter.presentAgain(image, false); }), 0u);
    image.setPixel(10, 10, qRgb(255, 0, 0));
    EXPECT_EQ(linesOf([&] { return display.presenter.present(image, QRect(8, 9, 4, 3), false); }), 3u);
    ASSERT_TRUE(display.presenter.attach(nullptr, QSize(64, 48)));
    EXPECT_EQ(linesOf([&] { return display.presenter.presentAgain(image, false); }), 48u)
        << "the first frame after attach is read whole";

    const QList<FrameRecord> records = display.presenter.frameLog().records();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[1].imageHash, records[0].imageHash) << "shown again, the same hash";
    EXPECT_EQ(records[1].dirtyRect, QRect(0, 0, 64, 48));
    EXPECT_NE(records[2].imageHash, records[1].imageHash) << "one pixel drawn, a new hash";
    EXPECT_EQ(records[2].imageHash, frameImageHash(image));
    EXPECT_EQ(records[3].imageHash, records[2].imageHash);
}

TEST(SimPresenter, ImageHashIgnoresLinePadding)
{
    // 3 pixels of 24 bits leave 3 bytes of padding per line; a copy with other padding bytes must
    // hash the same.
    QImage image(3, 2, QImage::Format_RGB888);
    image.fill(qRgb(10, 20, 30));
    QImage other = image.copy();
    other.bits()[9] = 0xAB; // padding of the first line
    EXPECT_EQ(frameImageHash(image), frameImageHash(other));
    EXPECT_EQ(frameImageHash(QImage()), 0u);
}

TEST(SimPresenter, DroppedFrameShowsOneBlankLate)
{
    Started display(60.0);
    display.presenter.dropFrames(1);
    ASSERT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), true), PresentStatus::Ok);
    FrameRecord record = display.presenter.frameLog().last();
    EXPECT_TRUE(record.missed);
    EXPECT_EQ(record.vblankIndex, 2);
    EXPECT_EQ(display.clock.counts(), 333'333);
    EXPECT_EQ(display.presenter.frameLog().missedFrames(), 1u);

    ASSERT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), true), PresentStatus::Ok);
    record = display.presenter.frameLog().last();
    EXPECT_FALSE(record.missed);
    EXPECT_EQ(record.vblankIndex, 3);
}

TEST(SimPresenter, LostDeviceStaysLostUntilAttachedAgain)
{
    Started display(60.0);
    display.presenter.loseDevice(2);
    EXPECT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), true), PresentStatus::DeviceLost);
    EXPECT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), true), PresentStatus::DeviceLost);
    EXPECT_EQ(display.clock.counts(), 0) << "a lost present does not wait";
    EXPECT_TRUE(display.presenter.isDeviceLost());
    EXPECT_EQ(display.presenter.frameLog().size(), 0) << "nothing reached the screen";

    EXPECT_TRUE(display.presenter.attach(nullptr, QSize(64, 48)));
    EXPECT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), false), PresentStatus::DeviceLost)
        << "the second injected loss";
    EXPECT_TRUE(display.presenter.attach(nullptr, QSize(64, 48)));
    EXPECT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), false), PresentStatus::Ok);
    EXPECT_FALSE(display.presenter.lastError().isEmpty());
}

TEST(SimPresenter, FailedVBlankWaitsLeaveTimeAlone)
{
    Started display(60.0);
    display.clock.advance(1000);
    display.presenter.failVBlankWaits(2);
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Failed);
    EXPECT_EQ(display.clock.counts(), 1000);
    // A present whose wait fails still shows the frame, unwaited.
    EXPECT_EQ(display.presenter.present(frame(qRgb(1, 1, 1)), QRect(), true), PresentStatus::Ok);
    EXPECT_FALSE(display.presenter.frameLog().last().waited);
    EXPECT_EQ(display.presenter.frameLog().last().vblankIndex, 1);
    EXPECT_EQ(display.clock.counts(), 1000);
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Ok);
    EXPECT_EQ(display.clock.counts(), 166'666);

    display.presenter.failVBlankWaits(-1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Failed);
    display.presenter.failVBlankWaits(0);
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Ok);
}

TEST(SimPresenter, ABackendThatCannotStartPresentsNothing)
{
    SimClock clock;
    SimPresenter presenter(clock);
    presenter.setStartFailure(QStringLiteral("no display device"));
    EXPECT_FALSE(presenter.start());
    EXPECT_EQ(presenter.lastError(), QStringLiteral("no display device"));
    EXPECT_FALSE(presenter.attach(nullptr, QSize(10, 10)));
    EXPECT_EQ(presenter.present(frame(qRgb(0, 0, 0)), QRect(), true), PresentStatus::Failed);
    EXPECT_EQ(presenter.waitForVBlank(), VBlankStatus::Failed);
    EXPECT_EQ(presenter.frameLog().size(), 0);

    presenter.setStartFailure(QString());
    EXPECT_TRUE(presenter.start());
    EXPECT_EQ(presenter.present(frame(qRgb(0, 0, 0)), QRect(), true), PresentStatus::Failed)
        << "started but not attached to a window";
}

TEST(SimPresenter, ReportedRateMayDifferFromTheGrid)
{
    // A display mode that says 0 Hz while the screen still refreshes at 60 Hz.
    Started display(60.0);
    display.presenter.setReportedRefreshRate(0.0);
    EXPECT_EQ(display.presenter.refreshRate(), 0.0);
    EXPECT_EQ(display.presenter.displayFacts().refreshRate, 0.0);
    EXPECT_TRUE(display.presenter.hasBlockingVBlankWait());
    EXPECT_EQ(display.presenter.waitForVBlank(), VBlankStatus::Ok);
    EXPECT_EQ(display.clock.counts(), 166'666);
}

TEST(FrameLog, KeepsTheLatestRecordsAndCountsOn)
{
    FrameLog log(3);
    for (int i = 0; i < 5; ++i) {
        FrameRecord record;
        record.vblankIndex = i;
        record.missed = i == 1;
        EXPECT_EQ(log.append(record), quint64(i + 1));
    }
    const QList<FrameRecord> records = log.records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.first().sequence, 3u);
    EXPECT_EQ(records.last().sequence, 5u);
    EXPECT_EQ(log.totalFrames(), 5u);
    EXPECT_EQ(log.missedFrames(), 1u);
    log.clear();
    EXPECT_EQ(log.size(), 0);
    EXPECT_EQ(log.append(FrameRecord()), 1u);
}
