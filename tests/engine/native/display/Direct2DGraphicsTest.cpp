/*
 * Tests the renderer against a simulated display whose clock moves only in virtual time, so
 * refresh rates, waits and frame times can be checked to the count. A test builds a display
 * through the fixture, draws, presents, and then compares three views of the outcome: the
 * renderer's own state, the presenter's frame log and the messages the run recorded. Device
 * losses, failed waits and failed starts are injected through the simulated presenter. The tests
 * at the end need no simulated display: two check error texts and report formats, and one runs the
 * OpenGL path in a child process under Xvfb.
 */
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/host/Logger.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/native/host/ErrorReports.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/Script.h"
#include "platform/core/SimClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/FrameLogFile.h"
#include "platform/present/FrameLogReader.h"
#include "platform/present/GlPresenter.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ReportSite.h"
#include "tests/support/TestApplication.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/ColourSetting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::Colour;
using platform::FrameRecord;
using platform::SimClock;
using platform::SimPresenter;

namespace {

// Global because the capture takes a plain function as its callback. It outlives each test, so the
// fixture's SetUp, or a test without the fixture, has to empty it first.
std::vector<RuntimeMessage> g_messages;

void recordMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// Keeps the order of arrival, which the tests rely on when they expect the specific reason at
// index 0 and the general failure text after it.
QStringList messageTexts(RuntimeMessageKind kind)
{
    QStringList texts;
    for (const RuntimeMessage& message : g_messages) {
        if (message.kind() == kind)
            texts << message.text();
    }
    return texts;
}

// A renderer on a simulated display: grid is the rate of its vertical blanks, reported the rate
// its display mode claims.
class Direct2DGraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override { g_messages.clear(); }
    // Drops the display while the capture's run context and the clock it works with still exist.
    void TearDown() override { display.reset(); }

    void makeDisplay(double grid, double reported)
    {
        // One display at a time: the next registers the display properties afresh.
        display.reset();
        auto presenter = std::make_unique<SimPresenter>(clock, grid);
        // Has to be set before initialize(), which decides from this rate whether a measurement is
        // needed.
        presenter->setReportedRefreshRate(reported);
        // Taken before the presenter is moved into the display. The pointer is valid only until
        // the display is reset, by a test or by the next makeDisplay.
        sim = presenter.get();
        display = std::make_unique<Direct2DGraphics>(capture.context, std::move(presenter));
    }

    // Grid and reported rate agree here, so opening needs no measurement and costs a single wait:
    // at 60 Hz the clock stands at 166,666 counts afterwards. Messages from opening are dropped,
    // so a test sees only those it causes itself.
    void makeOpenDisplay(double hz)
    {
        makeDisplay(hz, hz);
        ASSERT_TRUE(display->open());
        g_messages.clear();
    }

    // Draws something so that the frame has to be presented.
    void draw(QRect rect = QRect(0, 0, 10, 10))
    {
        Colour grey(128, 128, 128);
        // With the default rectangle only the top left 10 by 10 pixels change. Tests that look at
        // pixel (500, 500) after a draw therefore see what was there before it.
        ASSERT_TRUE(display->fillScreenRect(rect, grey.setting));
    }

    // The current script, whose run records every message; the displays work in its context.
    arvella::testing::MessageCapture capture{&recordMessage};
    // Shared by every display a test makes and not set back between them, so in a loop over rates
    // the later displays start at a later time.
    SimClock clock;
    SimPresenter* sim = nullptr; // owned by the display
    // Declared last, so it is destroyed first even without TearDown; the clock and the run context
    // above it must outlive it.
    std::unique_ptr<Direct2DGraphics> display;
};

// The closing message of a failed start. The code that fails reports its own reason first, so a
// failure normally shows up as two errors.
const QString InitializationFailed =
    QStringLiteral("Direct2D initialization failed. Please visit the manufacturer's web site for your "
                   "graphics card and install the latest drivers.");

} // namespace

TEST_F(Direct2DGraphicsTest, InitializeFindsTheRefreshRateOfTheDisplay)
{
    struct Case
    {
        double grid;
        double reported;
        bool ok;
        // The rate the display holds afterwards, expected even when initialization fails: a grid
        // of 500 Hz is refused but still shown as 500.
        quint32 rate;
        bool measured;
    };
    // Reported rates from 60 to 144 are believed as they are; 0, 1 and 500 are not, and lead to a
    // measurement of the grid. A measured rate must pass as well, so 500 reported on a 100 Hz grid
    // succeeds with 100, while 500 on a 500 Hz grid fails.
    const Case cases[] = {
        {60.0, 60.0, true, 60, false},
        {59.94, 59.94, true, 60, false},  // a fractional rate rounds half up
        {75.0, 75.0, true, 75, false},
        {144.0, 144.0, true, 144, false},
        {60.0, 0.0, true, 60, true},       // the mode reports 0 Hz: measured
        {59.94, 1.0, true, 60, true},
        {100.0, 500.0, true, 100, true},
        {1.0, 1.0, false, 1, true},        // measured, and still not believable
        {500.0, 500.0, false, 500, true},
        {0.0, 0.0, false, 0, false},       // no vertical blank at all
    };
    // The fixture's script, in which each display registers its properties.
    Script* script = capture.script.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.grid << " Hz shown, " << c.reported << " Hz reported");
        // Without this the failure text of an earlier row would still be found when a later row is
        // checked.
        g_messages.clear();
        makeDisplay(c.grid, c.reported);
        // Only the difference counts. A plain start waits once and a measured one 203 times, so
        // the limit of 100 below tells them apart with room on both sides.
        const int waitsBefore = sim->vblankWaitCount();
        EXPECT_EQ(display->initialize(), c.ok);
        EXPECT_EQ(display->refreshRate(), c.rate);
        // A measurement takes 202 waits on top of the one that binds the vertical blank.
        EXPECT_EQ(sim->vblankWaitCount() - waitsBefore > 100, c.measured);
        // Measuring raises the priority, and a depth other than 0 would mean that a raise was left
        // without its matching restore.
        EXPECT_EQ(sim->priorityDepth(), 0) << "the priority is restored after a measurement";
        EXPECT_EQ(messageTexts(RuntimeMessageKind::ExecutionError).contains(InitializationFailed), !c.ok);
        EXPECT_EQ(sim->isStarted(), c.ok) << "a failed initialization leaves no device behind";
        // The script property must agree with the C++ getter in failed rows too. It is looked up
        // anew for each row because each display registers its own properties.
        EXPECT_EQ(script->properties().find(QStringLiteral("display.refreshrate"))->value().toInteger(),
                  c.rate);
    }
}

TEST_F(Direct2DGraphicsTest, InitializeReadsTheScreen)
{
    makeDisplay(60.0, 60.0);
    platform::DisplayFacts facts = SimPresenter::defaultDisplayFacts();
    facts.geometry = QRect(0, 0, 1280, 1024);
    facts.physicalSizeMm = QSizeF(376.4, 301.5);
    facts.colorDepth = 24;
    facts.refreshRate = 75.0;
    // Replaces the facts after construction but before initialize(), which is when they are read.
    // The reported rate becomes 75 although the grid still runs at 60; as 75 is believable, it is
    // taken without measuring.
    sim->setDisplayFacts(facts);
    ASSERT_TRUE(display->initialize());
    EXPECT_EQ(display->screenRect(), QRect(0, 0, 1280, 1024));
    // The dots per inch do not come from the physical size: 1280 pixels over 376.4 mm would give
    // about 86, not 96.
    EXPECT_EQ(display->dotsPerInchX(), 96);
    EXPECT_EQ(display->dotsPerInchY(), 96);
    EXPECT_EQ(display->physicalWidthMm(), 376u);
    // Physical sizes are rounded to whole millimetres: 301.5 becomes 302, while 376.4 above
    // becomes 376.
    EXPECT_EQ(display->physicalHeightMm(), 302u);
    EXPECT_EQ(display->colorDepth(), 24u);
    EXPECT_EQ(display->refreshRate(), 75u);
    EXPECT_EQ(display->rendererName(), QStringLiteral("OpenGL"));
    EXPECT_EQ(display->verticalBlankMode(), vblankmode::WaitForVerticalBlank);
    // The conversion is called on the class and uses the rate just found. At 75 Hz a frame lasts
    // 13.33 ms, so 100 ms are 7.5 frames, which become 8.
    EXPECT_EQ(GraphicsBase::msToFrames(100), 8);
}

TEST_F(Direct2DGraphicsTest, FailuresToFindTheVerticalBlankAreReported)
{
    // Two ways to lose the vertical blank: a grid that has none, and a working 60 Hz grid whose
    // waits are made to fail. Each must lead to its own DXGI code.
    struct Case
    {
        double grid;
        int failedWaits;
        QString report;
    };
    const Case cases[] = {
        {0.0, 0, QStringLiteral("DXGI Error: 0x887a0004 DXGI_ERROR_UNSUPPORTED")},
        {60.0, -1, QStringLiteral("DXGI Error: 0x80004005 Unspecified error")},
    };
    for (const Case& c : cases) {
        g_messages.clear();
        // The mode claims a believable 60 Hz in both rows, so the failure can come only from
        // waiting for the blank and not from the rate.
        makeDisplay(c.grid, 60.0);
        sim->failVBlankWaits(c.failedWaits);
        EXPECT_FALSE(display->initialize());
        const QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
        // Exactly two errors, the reason and then the general text. This is asserted because the
        // checks below index into the list.
        ASSERT_EQ(errors.size(), 2) << qPrintable(errors.join('|'));
        EXPECT_TRUE(errors[0].startsWith(c.report)) << qPrintable(errors[0]);
        // The report also has to name the renderer's source file as the place it was made.
        EXPECT_TRUE(testsupport::namesRealReportSite(errors[0], QStringLiteral("native\\display\\Direct2DGraphics")))
            << qPrintable(errors[0]);
        EXPECT_EQ(errors[1], InitializationFailed);
    }
}

TEST_F(Direct2DGraphicsTest, ADeviceThatCannotStartIsReportedAndTriedAgainByOpen)
{
    makeDisplay(60.0, 60.0);
    sim->setStartFailure(QStringLiteral("no display device"));
    EXPECT_FALSE(display->initialize());
    EXPECT_EQ(messageTexts(RuntimeMessageKind::ExecutionError),
              QStringList({QStringLiteral("Failed to create Direct2D factory. no display device"),
                           InitializationFailed}));
    // open() tries to start the device by itself when initialize() has failed. It fails again
    // while the cause remains, and no primary image exists until it succeeds.
    EXPECT_FALSE(display->open());
    EXPECT_TRUE(display->primaryImage().isNull());

    sim->setStartFailure(QString());
    // No further call to initialize() is needed once the device can start.
    EXPECT_TRUE(display->open());
    EXPECT_EQ(display->primaryImage().size(), QSize(1920, 1080));
}

TEST_F(Direct2DGraphicsTest, TheOpenGlPresenterWithoutOpenGlReportsInsteadOfFallingBack)
{
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    // On an X11 platform OpenGL could start, and the failure this test expects would not occur.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X11 display here";
    // A local renderer in place of the fixture's display, which is still empty here, so only one
    // display has its properties registered.
    Direct2DGraphics renderer(capture.context, std::make_unique<platform::GlPresenter>(clock));
    EXPECT_FALSE(renderer.initialize());
    const QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Failed to create Direct2D factory. The Qt platform")))
        << qPrintable(errors[0]);
    EXPECT_EQ(errors[1], InitializationFailed);
    // Without a started presenter the mode must not claim that it waits for the vertical blank.
    EXPECT_EQ(renderer.verticalBlankMode(), vblankmode::NotSupported);
}

// The end-to-end oracle: every present that waits returns at the vertical blank the virtual clock
// predicts, and the frame log shows each frame there, for a table of refresh rates.
TEST_F(Direct2DGraphicsTest, PresentReturnsAtTheBlankTheClockPredicts)
{
    struct Case
    {
        double hz;
        // Time of blank 1 in clock counts, 10,000,000 to the second. Fractions are cut off: 59.94
        // Hz has a period of 166,833.5 counts and its blank 1 lies at 166,833.
        qint64 firstBlank;
    };
    const Case cases[] = {{60.0, 166'666}, {59.94, 166'833}, {75.0, 133'333}, {144.0, 69'444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz");
        makeOpenDisplay(c.hz);
        // Kept as a fraction in long double. A period cut to whole counts would drift by up to one
        // count per blank, and the check after the loop allows one count in all.
        const long double period = 10'000'000.0L / c.hz;
        sim->frameLog().clear();
        const qint64 start = clock.counts();
        // Read from the grid instead of assumed, because the clock runs on from one row to the
        // next. In the first row opening has ended on blank 1, so the five frames are expected at
        // blanks 2 to 6.
        const qint64 startBlank = sim->vblank().nextVBlankAfter(start);

        for (int frame = 0; frame < 5; ++frame) {
            // Some drawing time between frames, less than a period.
            clock.advance(qint64(period / 3));
            // The rectangle moves with the frame number, so each log entry can be matched to its
            // own drawing.
            draw(QRect(frame, frame, 5, 5));
            ASSERT_TRUE(display->present(true, false));
            const FrameRecord record = sim->frameLog().last();
            EXPECT_EQ(clock.counts(), record.onsetTime) << "returns at the blank the frame appeared";
            EXPECT_EQ(record.vblankIndex, startBlank + frame) << "one frame per blank, none missed";
            EXPECT_EQ(record.dirtyRect, QRect(frame, frame, 5, 5));
        }
        // The oracle beside the log: blank k lies k periods after blank 0.
        const FrameRecord last = sim->frameLog().last();
        // The log cuts times to whole counts while this formula rounds them, so the two may differ
        // by one.
        EXPECT_LE(std::abs(last.onsetTime - static_cast<qint64>(last.vblankIndex * period + 0.5L)), 1);
        EXPECT_EQ(sim->vblank().vblankTime(1), c.firstBlank);
    }
}

TEST_F(Direct2DGraphicsTest, ZeroHertzDisplayCannotOpenAndCountsNoFrames)
{
    // Without a rate the interval and both conversions return 0, so callers of msToFrames and
    // framesToMs get no frames and no time instead of a division by zero.
    makeDisplay(0.0, 0.0);
    EXPECT_FALSE(display->open());
    EXPECT_EQ(display->refreshRate(), 0u);
    EXPECT_EQ(display->refreshInterval(), 0.0);
    EXPECT_EQ(GraphicsBase::msToFrames(1000), 0);
    EXPECT_EQ(GraphicsBase::framesToMs(60), 0);
    EXPECT_FALSE(display->waitForVerticalBlank());
}

TEST_F(Direct2DGraphicsTest, PresentShowsOnlyWhatWasDrawnOrForced)
{
    makeOpenDisplay(60.0);
    sim->frameLog().clear();

    // Nothing drawn, nothing forced: no frame, no time.
    EXPECT_TRUE(display->present(true, false));
    EXPECT_EQ(sim->frameLog().size(), 0);
    // The clock started at 0, so it still stands on the first blank at 60 Hz. A present that
    // waited here would have moved it to 333,333.
    EXPECT_EQ(clock.counts(), 166'666) << "only the open's vertical-blank binding has waited";

    // Forced without drawing: the retained picture is shown again, whole.
    EXPECT_TRUE(display->present(false, true));
    ASSERT_EQ(sim->frameLog().size(), 1);
    EXPECT_EQ(sim->frameLog().last().dirtyRect, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(clock.counts(), 166'666) << "no wait asked";

    // Drawn: the frame opens, present closes it; the back buffer keeps the picture. Only the drawn
    // lines are read for the frame's image hash.
    quint64 lines = sim->linesHashed();
    // The fill opens the frame implicitly; no separate call begins it.
    draw(QRect(100, 100, 20, 20));
    EXPECT_TRUE(display->isFrameOpen());
    EXPECT_TRUE(display->present(false, false));
    EXPECT_FALSE(display->isFrameOpen());
    EXPECT_EQ(sim->frameLog().size(), 2);
    EXPECT_EQ(display->primaryImage().pixel(110, 110), qRgb(128, 128, 128));
    const quint64 drawn = sim->frameLog().last().imageHash;
    // The hash covers the whole picture although only 20 lines were read for it, so the unchanged
    // lines must enter through what is remembered of them.
    EXPECT_EQ(drawn, platform::frameImageHash(display->primaryImage()));
    EXPECT_EQ(sim->linesHashed() - lines, 20u);
    // The present before has used up the change, so this one succeeds without adding a frame.
    EXPECT_TRUE(display->present(false, false));
    EXPECT_EQ(sim->frameLog().size(), 2);

    // Forced again without drawing: the frame keeps its hash and is not read again.
    lines = sim->linesHashed();
    EXPECT_TRUE(display->present(false, true));
    ASSERT_EQ(sim->frameLog().size(), 3);
    EXPECT_EQ(sim->frameLog().last().imageHash, drawn);
    EXPECT_EQ(sim->frameLog().last().dirtyRect, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(sim->linesHashed(), lines);

    // Drawn elsewhere: a new hash, of the whole picture.
    draw(QRect(500, 1000, 10, 200));
    EXPECT_TRUE(display->present(false, true));
    EXPECT_NE(sim->frameLog().last().imageHash, drawn);
    EXPECT_EQ(sim->frameLog().last().imageHash, platform::frameImageHash(display->primaryImage()));
    EXPECT_EQ(sim->linesHashed() - lines, 80u) << "the drawing's lines on the screen";
}

TEST_F(Direct2DGraphicsTest, FillAndEraseReplaceThePixels)
{
    makeOpenDisplay(60.0);
    Colour halfRed(255, 0, 0, 128);
    Colour blue(0, 0, 255);
    ASSERT_TRUE(display->fillScreenRect(QRect(0, 0, 50, 50), blue.setting));
    // Alpha 128 shows that a fill overwrites: blending over the blue would leave a mixture at (15,
    // 15) instead of pure red.
    ASSERT_TRUE(display->fillScreenRect(QRect(10, 10, 10, 10), halfRed.setting));
    ASSERT_TRUE(display->eraseRect(QRect(30, 30, 5, 5)));
    // Past the edge only the part on the surface changes.
    ASSERT_TRUE(display->fillScreenRect(QRect(1900, 1070, 100, 100), blue.setting));
    display->present(false, false);
    const QImage picture = display->primaryImage();
    EXPECT_EQ(picture.pixel(15, 15), qRgb(255, 0, 0)) << "no blending with the blue below; alpha ignored";
    EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(32, 32), qRgb(0, 0, 0)) << "erased to black";
    EXPECT_EQ(picture.pixel(1919, 1079), qRgb(0, 0, 255));
    // The last fill is clipped to 20 by 10 pixels in the bottom right corner. Together with the
    // square at the top left its bounding rectangle is the whole screen, though most pixels were
    // not touched.
    EXPECT_EQ(sim->frameLog().last().dirtyRect, QRect(0, 0, 1920, 1080)) << "the union of the changes";
}

TEST_F(Direct2DGraphicsTest, FiveLostDevicesInARowGiveUpAfterFourRecoveries)
{
    makeOpenDisplay(60.0);
    Colour green(0, 255, 0);
    ASSERT_TRUE(display->fillScreenRect(QRect(0, 0, 1920, 1080), green.setting));
    ASSERT_TRUE(display->present(false, false));
    // Taken while the whole screen is green, so a restored surface can be told from one filled
    // with the white screen colour.
    ASSERT_TRUE(display->backupScreen());
    g_messages.clear();

    for (int recovery = 1; recovery <= 4; ++recovery) {
        SCOPED_TRACE(::testing::Message() << "loss " << recovery);
        // Read anew for each loss, since each recovery raises it by one.
        const quint32 generation = display->surfaceGeneration();
        sim->loseDevice(1);
        draw();
        // A recovered loss still returns false: the surface is new, but the drawing of this frame
        // was not shown and the caller has to draw again.
        EXPECT_FALSE(display->present(true, false));
        EXPECT_EQ(display->surfaceGeneration(), generation + 1) << "a new primary surface";
        // Reading the flag clears it, so the order of this line and the next matters.
        EXPECT_TRUE(display->primaryRecreated());
        EXPECT_FALSE(display->primaryRecreated()) << "told once";
        EXPECT_EQ(display->recreationCount(), recovery);
        // The first recovery restores the backup; a backup serves once, later ones fill with the
        // screen colour and say so.
        const QRgb expected = recovery == 1 ? qRgb(0, 255, 0) : qRgb(255, 255, 255);
        // This pixel lies outside the small rectangle drawn before the loss, so it shows what the
        // recovery put there.
        EXPECT_EQ(display->primaryImage().pixel(500, 500), expected);
        EXPECT_FALSE(display->hasBackup());
        EXPECT_EQ(messageTexts(RuntimeMessageKind::ScriptWarning).contains(QStringLiteral(
                      "Failed to restore from backup! Restored to screencolor: hadBackup=0 backgroundDrawn=1")),
                  recovery > 1);
        const QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Direct2D Warning: 0x8899000c A presentation error")))
            << qPrintable(errors.last());
        // Leaves the fifth loss with an empty list, so that exactly one error can be expected
        // after it.
        g_messages.clear();
    }

    sim->loseDevice(1);
    draw();
    EXPECT_FALSE(display->present(true, false));
    EXPECT_FALSE(display->primaryRecreated()) << "the fifth loss in a row is not recovered";
    const QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
    ASSERT_EQ(errors.size(), 1);
    // The same code as before, now reported as an error and no longer as a warning, since nothing
    // is re-created any more.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Direct2D Error: 0x8899000c"))) << qPrintable(errors[0]);
    EXPECT_TRUE(testsupport::namesRealReportSite(errors[0], QStringLiteral("native\\display\\Direct2DGraphics")))
        << qPrintable(errors[0]);
}

TEST_F(Direct2DGraphicsTest, APresentThatSucceedsEndsARunOfRecoveries)
{
    makeOpenDisplay(60.0);
    // Stays below the limit of four recoveries, so the present that succeeds is reached with a
    // working surface.
    for (int i = 0; i < 3; ++i) {
        sim->loseDevice(1);
        draw();
        EXPECT_FALSE(display->present(false, false));
        EXPECT_TRUE(display->primaryRecreated());
    }
    EXPECT_EQ(display->recreationCount(), 3);
    draw();
    EXPECT_TRUE(display->present(false, false));
    // The count covers losses in a row. If it stayed at 3, the second of the four losses below
    // would be the fifth and would not be recovered.
    EXPECT_EQ(display->recreationCount(), 0);
    // Four more losses are recovered again.
    for (int i = 0; i < 4; ++i) {
        sim->loseDevice(1);
        draw();
        EXPECT_FALSE(display->present(false, false));
        EXPECT_TRUE(display->primaryRecreated()) << "recovery " << i + 1;
    }
}

TEST_F(Direct2DGraphicsTest, OpeningAgainStartsANewSurfaceGeneration)
{
    makeOpenDisplay(60.0);
    const quint32 generation = display->surfaceGeneration();
    const int attaches = sim->attachCount();
    // Makes pixel (5, 5) grey on the old surface, so that black after the second open() proves
    // that the surface was replaced.
    draw();
    display->present(false, false);
    EXPECT_TRUE(display->open());
    EXPECT_EQ(display->surfaceGeneration(), generation + 1);
    EXPECT_EQ(sim->attachCount(), attaches + 1);
    EXPECT_EQ(display->primaryImage().pixel(5, 5), qRgb(0, 0, 0)) << "a new, black primary surface";

    display->releasePrimary();
    EXPECT_TRUE(display->primaryImage().isNull());
    // Forced, because an unforced present with nothing drawn could return true without needing a
    // surface.
    EXPECT_FALSE(display->present(false, true));
    EXPECT_TRUE(messageTexts(RuntimeMessageKind::ExecutionError).last().startsWith(
        QStringLiteral("Direct2D Error: 0x88990002")));
}

TEST_F(Direct2DGraphicsTest, VerticalBlankWaits)
{
    makeOpenDisplay(60.0);
    // Moves the clock off the blank on which opening ended. From 166,667 the next blank at 60 Hz
    // is number 2, at 333,333.
    clock.advance(1);
    const qint64 now = clock.counts();
    EXPECT_TRUE(display->waitForVerticalBlank());
    EXPECT_EQ(clock.counts(), sim->vblank().vblankTime(sim->vblank().nextVBlankAfter(now)));
    // Neither the wait for the end of the blank nor the poll for it is supported, so both answer
    // false with a working display as well.
    EXPECT_FALSE(display->waitForVerticalBlankEnd());
    EXPECT_FALSE(display->pollVerticalBlankEnd());
    // Affects the one wait that follows.
    sim->failVBlankWaits(1);
    EXPECT_FALSE(display->waitForVerticalBlank());
}

TEST_F(Direct2DGraphicsTest, TheDisplayLineGoesToTheLog)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // qgetenv returns a null array for a variable that is not set and an empty one for a variable
    // set to nothing. The restore below uses this to unset or to set it again.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    {
        // The inner block ends the logger's life before the file is read. The variable is already
        // set at this point, so the log lands in the temporary folder.
        Logger logger;
        logger.setEnabled(true);
        makeDisplay(59.94, 59.94);
        ASSERT_TRUE(display->open());
    }
    if (savedDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
    QFile log(QDir(home.path()).filePath(QStringLiteral("Arvella/Logs/Arvella.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The whole line is matched to the letter, tabs included. The refresh rate appears rounded:
    // 59.94 is written as 60.
    EXPECT_TRUE(text.contains(QStringLiteral("Graphics=OpenGL\tColorDepth=32\tScreenWidth=1920\t"
                                             "ScreenHeight=1080\tRefreshRate=60\tVidoeSync=WaitForVerticalBlank")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("VBlankSource=simulated")));
    // Opening the run window's surface measures how far frames are from the screen.
    EXPECT_TRUE(text.contains(QStringLiteral("PresentToScanout=1\tsimulated: a frame shows at the first vertical "
                                             "blank after its present")))
        << qPrintable(text);
}

// The response collection's accepted inputs join the presenter's frame log, in memory and, under
// ARVELLA_FRAMELOG, in the file beside the frames they answered.
TEST_F(Direct2DGraphicsTest, AcceptedInputsGoToTheFrameLogBesideTheFrames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("frames.log"));
    const QByteArray saved = qgetenv(platform::FrameLogFileVariable);
    // Set before the display is made, because the presenter opens the file when it starts.
    qputenv(platform::FrameLogFileVariable, QFile::encodeName(path));
    makeOpenDisplay(60.0);
    draw();
    ASSERT_TRUE(display->present(true, false));
    // Deliberately later than the clock's present time, so the test can tell that the given stamp
    // is recorded and not the moment of the call.
    const qint64 accepted = clock.counts() + 4'321;
    display->noteAcceptedInput(accepted);
    display.reset(); // stops the presenter: the file is complete
    if (saved.isNull())
        qunsetenv(platform::FrameLogFileVariable);
    else
        qputenv(platform::FrameLogFileVariable, saved);

    platform::FrameLogReader reader(path);
    QList<platform::FrameLogEntry> entries;
    ASSERT_TRUE(reader.readNew(entries)) << qPrintable(reader.error());
    // Start, frame, input and stop. Opening the display therefore writes no frame of its own.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].kind, platform::FrameLogEntry::Kind::Start);
    ASSERT_EQ(entries[1].kind, platform::FrameLogEntry::Kind::Frame);
    EXPECT_TRUE(entries[1].frame.waited);
    ASSERT_EQ(entries[2].kind, platform::FrameLogEntry::Kind::Input);
    EXPECT_EQ(entries[2].input.stamp, accepted);
    // An input is tied to the latest frame presented before it, which is the one it answered.
    EXPECT_EQ(entries[2].input.frameSequence, entries[1].frame.sequence);
    EXPECT_EQ(entries[3].kind, platform::FrameLogEntry::Kind::Stop);
}

TEST_F(Direct2DGraphicsTest, AcceptedInputsAreKeptInTheFrameLogWithoutAFile)
{
    makeOpenDisplay(60.0);
    display->noteAcceptedInput(77);
    draw();
    ASSERT_TRUE(display->present(false, false));
    display->noteAcceptedInput(88);
    const QList<platform::InputRecord> inputs = sim->frameLog().inputRecords();
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].stamp, 77);
    // Nothing had been presented yet, so the sequence is 0. Frames count from 1, which is why the
    // input after the first present carries 1.
    EXPECT_EQ(inputs[0].frameSequence, 0u);
    EXPECT_EQ(inputs[1].stamp, 88);
    EXPECT_EQ(inputs[1].frameSequence, 1u);
}

// A frame log that cannot be opened stops the display from starting, with the reason.
TEST_F(Direct2DGraphicsTest, AFrameLogThatCannotBeOpenedFailsTheStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folders in this path do not exist inside the new temporary folder, and opening a file
    // does not create them.
    const QString path = folder.filePath(QStringLiteral("no/such/folder/frames.log"));
    const QByteArray saved = qgetenv(platform::FrameLogFileVariable);
    qputenv(platform::FrameLogFileVariable, QFile::encodeName(path));
    makeDisplay(60.0, 60.0);
    // Kept in a variable so that the environment is restored before the outcome is checked.
    const bool opened = display->open();
    if (saved.isNull())
        qunsetenv(platform::FrameLogFileVariable);
    else
        qputenv(platform::FrameLogFileVariable, saved);
    EXPECT_FALSE(opened);
    const QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Failed to create Direct2D factory. The frame log \"%1\" "
                                                         "named by ARVELLA_FRAMELOG cannot be opened: ")
                                              .arg(path)))
        << qPrintable(errors.first());
    EXPECT_TRUE(errors.contains(InitializationFailed));
}

TEST_F(Direct2DGraphicsTest, TheRunWindowShowsAndCapturesThePresentedPicture)
{
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    auto window = std::make_unique<RunWindow>(capture.context);
    makeDisplay(60.0, 60.0);
    EXPECT_EQ(capture.context.runWindowDisplay() != nullptr, true);
    // The display registers itself with the run context when it is built, before it is initialized
    // or opened.
    EXPECT_EQ(capture.context.extentConverter(), display.get()) << "the display converts the run's extents";
    auto width = std::make_unique<ExpressionSetting>(nullptr, 320.0, ExpressionSetting::Horizontal, ARExtent::Px);
    auto height = std::make_unique<ExpressionSetting>(nullptr, 240.0, ExpressionSetting::Vertical, ARExtent::Px);
    // The display works with these two settings without owning them, so they have to stay alive as
    // long as it may evaluate them.
    display->setWindowSize(width.get(), height.get());
    ASSERT_TRUE(display->initialize());
    capture.context.runWindowDisplay()->updateLayout();
    window->resize(320, 240);
    ASSERT_TRUE(display->open());
    // The surface takes the size of the window and not the 1920 by 1080 of the screen.
    EXPECT_EQ(sim->attachedSize(), QSize(320, 240));

    // The run window's clearing goes through the display: screen colour, presented at the blank.
    Colour yellow(255, 255, 0);
    display->setScreenColor(&yellow.setting);
    // Whatever opening and layout may have logged is dropped, so the single entry below belongs to
    // the clearing.
    sim->frameLog().clear();
    clearRunWindow();
    ASSERT_EQ(sim->frameLog().size(), 1);
    EXPECT_TRUE(sim->frameLog().last().waited);
    EXPECT_EQ(window->captureClientArea().pixel(160, 120), qRgb(255, 255, 0));

    Colour red(255, 0, 0);
    display->fillScreenRect(QRect(0, 0, 10, 10), red.setting);
    display->present(false, false);
    const QImage captured = window->captureClientArea();
    EXPECT_EQ(captured.pixel(5, 5), qRgb(255, 0, 0));
    // The second frame changed only the corner; the yellow from the clearing has to survive in the
    // retained picture.
    EXPECT_EQ(captured.pixel(50, 50), qRgb(255, 255, 0));

    // Gone with the display: the window no longer asks it for a picture.
    display->setScreenColor(nullptr);
    display.reset();
    EXPECT_EQ(capture.context.runWindowDisplay(), nullptr);
    EXPECT_EQ(capture.context.extentConverter(), nullptr);
    // The window still returns an image of its own once no display is registered.
    EXPECT_FALSE(window->captureClientArea().isNull());
}

TEST(Direct2DGraphicsErrors, TextsOfResultCodes)
{
    // Each code is looked up twice, once as a renderer error and once as a presentation error. A
    // code known to only one side falls back to "Unknown error" with upper case hex digits on the
    // other; 0x80004005 is a general code and reads the same in both.
    struct Case
    {
        quint32 code;
        QString rendererText;
        QString presentationName;
    };
    const Case cases[] = {
        {0x8899000Cu,
         QStringLiteral("A presentation error has occurred that may be recoverable. The caller needs to "
                        "re-create the render target then attempt to render the frame again."),
         QStringLiteral("Unknown error 0x8899000C")},
        {0x88982F80u, QStringLiteral("The pixel format is not supported."), QStringLiteral("Unknown error 0x88982F80")},
        {0x887A0004u, QStringLiteral("Unknown error 0x887A0004"), QStringLiteral("DXGI_ERROR_UNSUPPORTED")},
        {0x887A0024u, QStringLiteral("Unknown error 0x887A0024"), QStringLiteral("DXGI_ERROR_REMOTE_OUTOFMEMORY")},
        {0x887A0008u, QStringLiteral("Unknown error 0x887A0008"), QStringLiteral("Unknown error 0x887A0008")},
        {0x80004005u, QStringLiteral("Unspecified error"), QStringLiteral("Unspecified error")},
    };
    for (const Case& c : cases) {
        // The codes have their top bit set and do not fit a positive qint32, so the table keeps
        // them unsigned and converts them at the call.
        EXPECT_EQ(direct2DErrorText(qint32(c.code)), c.rendererText) << std::hex << c.code;
        EXPECT_EQ(dxgiErrorName(qint32(c.code)), c.presentationName) << std::hex << c.code;
    }
}

TEST(Direct2DGraphicsErrors, ReportFormats)
{
    // This test runs without the fixture, so it has to empty the list itself.
    g_messages.clear();
    auto capture = std::make_unique<arvella::testing::MessageCapture>(&recordMessage);
    Direct2DGraphics::reportDirect2DWarning(qint32(0x8899000Cu), QStringLiteral("Drawing re-creation will be limited"), 77);
    Direct2DGraphics::reportDirect2DWarning(qint32(0x88990005u), QString(), 78);
    Direct2DGraphics::reportDxgiError(qint32(0x887A0005u), 79);
    Direct2DGraphics::reportWicError(qint32(0x80004005u), 80);
    Direct2DGraphics::reportDirectWriteError(qint32(0x80070005u), 81);
    capture.reset();
    // Line feeds become blanks in runtime messages; each report names the file that made it (here
    // this test's) and the line it gave.
    const QStringList expected = {
        QStringLiteral("Direct2D Warning: 0x8899000c A presentation error has occurred that may be recoverable. The "
                       "caller needs to re-create the render target then attempt to render the frame again. Drawing "
                       "re-creation will be limited Line 77, File native\\display\\Direct2DGraphicsTest"),
        QStringLiteral("Direct2D Warning: 0x88990005 Direct2D could not access the screen. Line 78, File "
                       "native\\display\\Direct2DGraphicsTest"),
        QStringLiteral("DXGI Error: 0x887a0005 DXGI_ERROR_DEVICE_REMOVED Line 79, File native\\display\\Direct2DGraphicsTest"),
        QStringLiteral("WIC Error: 0x80004005 Unspecified error Line 80, File native\\display\\Direct2DGraphicsTest"),
        QStringLiteral("DirectWrite Error: 0x80070005 Access is denied. Line 81, File native\\display\\Direct2DGraphicsTest"),
    };
    // Compares the full list, so order and number count too. The code is printed in lower case hex
    // here, unlike in the "Unknown error" texts.
    EXPECT_EQ(messageTexts(RuntimeMessageKind::ExecutionError), expected);
}

// The renderer on OpenGL in a real run window under Xvfb: a smoke test of the whole path (the
// vertical blank found before the window exists, then the surface inside the run window). Xvfb's
// Mesa ignores the swap interval, so no timing is asserted. Runs in a child process on xcb.
TEST(Direct2DGraphicsOnX11, PresentsIntoTheRunWindow)
{
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    testsupport::XvfbServer server(QSize(800, 600));
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The child gets its own leak checker options, kept with its runtime folder; an empty result
    // means they could not be prepared.
    const QByteArray lsanOptions = testsupport::lsanOptionsForX11Child(runtime.path());
    ASSERT_FALSE(lsanOptions.isEmpty());
    // A new process is needed because Qt fixes its platform when the application object is
    // created, so xcb cannot be chosen later in this one. The DISABLED_ prefix keeps the child's
    // test out of ordinary runs.
    const testsupport::ChildResult child =
        testsupport::runTestInChild(QStringLiteral("Direct2DGraphicsOnX11.DISABLED_Child"),
                                    {{"DISPLAY", server.display()},
                                     {"QT_QPA_PLATFORM", "xcb"},
                                     {"ARVELLA_PLATFORM", "real"},
                                     {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
                                     {"LSAN_OPTIONS", lsanOptions}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    // The exit code alone is not enough: a child that merely skipped its test would also end with
    // 0, but would not report this line.
    EXPECT_TRUE(child.report.contains(QStringLiteral("window red"))) << qPrintable(child.report);
}

TEST(Direct2DGraphicsOnX11, DISABLED_Child)
{
    // Disabled tests can still be requested on the command line, where the server and the
    // variables set by the parent would be absent.
    if (!testsupport::isChildRun())
        GTEST_SKIP() << "runs only as the child of PresentsIntoTheRunWindow";
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    arvella::testing::MessageCapture run; // the script and its run context
    auto window = std::make_unique<RunWindow>(run.context);
    Direct2DGraphics renderer(run.context); // the real backend: ARVELLA_PLATFORM=real
    auto width = std::make_unique<ExpressionSetting>(nullptr, 320.0, ExpressionSetting::Horizontal, ARExtent::Px);
    auto height = std::make_unique<ExpressionSetting>(nullptr, 240.0, ExpressionSetting::Vertical, ARExtent::Px);
    renderer.setWindowSize(width.get(), height.get());
    // Comes before the window is created: the vertical blank has to be found without one, and the
    // surface is attached only by open().
    ASSERT_TRUE(renderer.initialize());
    testsupport::reportFromChild(QStringLiteral("vblank ") + renderer.vblankSourceName());
    EXPECT_EQ(renderer.rendererName(), QStringLiteral("OpenGL"));
    EXPECT_EQ(renderer.refreshRate(), 60u) << "Xvfb's screen reports 60 Hz";
    EXPECT_EQ(renderer.screenRect(), QRect(0, 0, 800, 600));
    ASSERT_TRUE(window->create());
    ASSERT_TRUE(renderer.open());

    Colour red(255, 0, 0);
    ASSERT_TRUE(renderer.clearScreen(red.setting));
    ASSERT_TRUE(renderer.present(true, false));
    // Nothing was drawn since the present before, so it is the force flag that yields the second
    // entry in the frame log.
    ASSERT_TRUE(renderer.present(true, true));
    EXPECT_EQ(renderer.presenter().frameLog().size(), 2);
    QCoreApplication::processEvents();

    // Grabs the window from the screen instead of asking the renderer, so it shows what really
    // arrived at the X server.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    // The limits leave room for small colour differences on the way to the screen. Any other
    // colour is reported in hex, and the parent then prints it with its failed check.
    if (qRed(centre) > 200 && qGreen(centre) < 50 && qBlue(centre) < 50)
        testsupport::reportFromChild(QStringLiteral("window red"));
    else
        testsupport::reportFromChild(QStringLiteral("window %1").arg(centre, 8, 16));
}
