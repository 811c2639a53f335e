/*
 * Checks how a display turns screen facts and layout settings into window and canvas rectangles,
 * pixel lengths, frame counts and mirrored coordinates. A test builds a TestDisplay from a
 * ScreenFacts, hands over its settings and, where rectangles matter, calls updateLayout before
 * reading them. Properties are read through the current script's registry, while settings and the
 * refresh conversions find the display without being given it. The lifetimes of script, display
 * and computer objects therefore decide the answers, and several tests end a scope on purpose to
 * see what remains.
 */
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/ComputerBase.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"

#include "tests/support/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace arvella;

namespace {

// What a renderer reads from the screen in its initialize.
struct ScreenFacts
{
    QRect screen;
    qint32 dpi = 96;
    // Zero stands for an unknown physical size; lengths in millimetres, centimetres and inches
    // then come out as 0 pixels.
    quint32 widthMm = 0;
    quint32 heightMm = 0;
    // Zero stands for an unknown rate, for which the refresh interval and both time conversions
    // give 0.
    quint32 refreshRate = 0;
    quint32 colorDepth = 32;
};

// A display whose screen facts the test gives; it draws nothing.
class TestDisplay final : public arvella::testing::StubDisplay
{
public:
    // Writes the facts straight into the inherited fields, so the display can be laid out and
    // asked for conversions as soon as it is built. One dpi value serves both axes.
    TestDisplay(RunContext& context, const ScreenFacts& facts) : StubDisplay(context)
    {
        m_screenRect = facts.screen;
        m_dpiX = facts.dpi;
        m_dpiY = facts.dpi;
        m_physicalWidthMm = facts.widthMm;
        m_physicalHeightMm = facts.heightMm;
        m_refreshRate = facts.refreshRate;
        m_colorDepth = facts.colorDepth;
    }

};

using arvella::testing::DisplayTestRun;
using arvella::testing::TestComputer;

// A constant length setting along an axis.
std::unique_ptr<ExpressionSetting> length(double number, qint32 unit, bool vertical)
{
    // The axis decides which side a percentage is taken of and which physical size a length in
    // millimetres uses. The caller owns the setting and hands the display only a raw pointer to
    // it.
    return std::make_unique<ExpressionSetting>(nullptr, number,
                                               vertical ? ExpressionSetting::Vertical
                                                        : ExpressionSetting::Horizontal,
                                               unit);
}

// The property's value read through the current script's registry, as an expression would.
ExpressionValue property(const char* name)
{
    // With no current script, or no property of that name, the result is an Empty value rather
    // than a crash, so a test can also check that a property is absent.
    Script* script = Script::current();
    Property* found = script ? script->properties().find(QString::fromLatin1(name)) : nullptr;
    if (!found)
        return ExpressionValue();
    return found->value();
}

// The screen has 4 pixels per millimetre across (1920 / 480) but 3.6 down (1080 / 300), so a
// conversion that takes the wrong axis gives a visibly different number.
const ScreenFacts FullHd{QRect(0, 0, 1920, 1080), 96, 480, 300, 60, 32};

} // namespace

// The display object answers its properties for the screen and the layout settings it was given.
TEST(GraphicsBase, DisplayPropertiesFollowTheScreenAndTheLayout)
{
    DisplayTestRun run;
    struct Case
    {
        const char* name;
        ScreenFacts facts;
        // An absent optional means that the setter is not called at all, which leaves the display
        // on its fallback: the screen for the window, the window for the canvas.
        std::optional<QSizeF> windowAspect;
        std::optional<QSize> windowSizePx;
        std::optional<QSizeF> canvasAspect;
        std::optional<QSizeF> canvasSizePct;
        qint32 width, height, canvasWidth, canvasHeight;
        quint32 refreshRate;
        double refreshInterval;
        quint32 colorDepth;
    };
    // A 4:3 window on 1920 x 1080 is limited by the height: 1080 * 4 / 3 = 1440. The square canvas
    // is then fitted into that window, giving 1080 x 1080. Canvas percentages also refer to the
    // window, not the screen: 50% of 800 is 400 and 25% of 600 is 150.
    const Case cases[] = {
        {"full screen", FullHd, {}, {}, {}, {}, 1920, 1080, 1920, 1080, 60, 1000.0 / 60, 32},
        {"unknown refresh", {QRect(0, 0, 1024, 768), 96, 0, 0, 0, 16}, {}, {}, {}, {},
         1024, 768, 1024, 768, 0, 0.0, 16},
        {"4:3 window, square canvas", {QRect(0, 0, 1920, 1080), 96, 600, 340, 144, 24},
         QSizeF(4, 3), {}, QSizeF(1, 1), {}, 1440, 1080, 1080, 1080, 144, 1000.0 / 144, 24},
        {"window in pixels, canvas in percent", {QRect(0, 0, 1280, 1024), 96, 380, 300, 75, 32},
         {}, QSize(800, 600), {}, QSizeF(50, 25), 800, 600, 400, 150, 75, 1000.0 / 75, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDisplay display(run.context, c.facts);
        // Declared outside the branches so the settings still exist when updateLayout runs. The
        // display is given raw pointers, and settings local to a branch would be gone by then.
        std::unique_ptr<ExpressionSetting> windowWidth, windowHeight, canvasWidth, canvasHeight;
        if (c.windowAspect)
            display.setWindowAspectRatio(c.windowAspect->width(), c.windowAspect->height());
        if (c.windowSizePx) {
            windowWidth = length(c.windowSizePx->width(), ARExtent::Px, false);
            windowHeight = length(c.windowSizePx->height(), ARExtent::Px, true);
            display.setWindowSize(windowWidth.get(), windowHeight.get());
        }
        if (c.canvasAspect)
            display.setCanvasAspectRatio(c.canvasAspect->width(), c.canvasAspect->height());
        if (c.canvasSizePct) {
            canvasWidth = length(c.canvasSizePct->width(), ARExtent::Pct, false);
            canvasHeight = length(c.canvasSizePct->height(), ARExtent::Pct, true);
            display.setCanvasSize(canvasWidth.get(), canvasHeight.get());
        }
        // Has to come after all the setters, since a window that has been laid out is not computed
        // again.
        display.updateLayout();

        EXPECT_EQ(property("display.width").toInteger(), c.width);
        EXPECT_EQ(property("display.height").toInteger(), c.height);
        EXPECT_EQ(property("display.canvaswidth").toInteger(), c.canvasWidth);
        EXPECT_EQ(property("display.canvasheight").toInteger(), c.canvasHeight);
        EXPECT_EQ(property("display.refreshrate").toInteger(), c.refreshRate);
        const ExpressionValue interval = property("display.refreshinterval");
        // The interval is a Double in each case, including the unknown rate, where it is 0.0.
        EXPECT_EQ(interval.type(), ExpressionValue::Type::Double);
        EXPECT_DOUBLE_EQ(interval.toDouble(), c.refreshInterval);
        EXPECT_EQ(property("display.colordepth").toInteger(), c.colorDepth);

        // Read-only: a write is refused and changes nothing.
        Property* width = run.script->properties().find(QStringLiteral("display.width"));
        ASSERT_NE(width, nullptr);
        EXPECT_TRUE(width->isReadOnly());
        // The display itself refuses the write by returning false; the caller has to look at the
        // result to notice it.
        EXPECT_FALSE(display.setProperty(*width, ExpressionValue(qint64(5))));
    }
    // The display's properties leave with it.
    EXPECT_EQ(run.script->properties().find(QStringLiteral("display.width")), nullptr);
}

TEST(GraphicsBase, RegistersItsSevenPropertiesInOrderAndIsNoElement)
{
    DisplayTestRun run;
    TestDisplay display(run.context, FullHd);
    // Constructing a display is enough to make it the current one.
    EXPECT_EQ(GraphicsBase::current(), &display);
    EXPECT_EQ(display.name(), QStringLiteral("display"));
    EXPECT_EQ(display.typeName(), QStringLiteral("display"));
    EXPECT_EQ(display.elementType(), -1);
    EXPECT_FALSE(display.isElement());
    EXPECT_FALSE(display.isNamed());
    // These are the seven that the test above reads: width, height, canvas width, canvas height,
    // refresh rate, refresh interval and colour depth.
    EXPECT_EQ(display.ownProperties().size(), 7);
    ExpressionValue result;
    EXPECT_EQ(display.callFunction(0, {}, result), 3);
    EXPECT_FALSE(display.isActive());
}

// The display outlives scripts: made between two, it holds its properties itself until a script
// exists, and each new script registers it again.
TEST(GraphicsBase, EveryNewScriptFindsTheDisplayAgain)
{
    // A bare context is used instead of a DisplayTestRun, because that would bring a script along
    // and the display has to exist before the first one.
    RunContext context;
    TestDisplay display(context, FullHd);
    EXPECT_EQ(display.ownProperties().size(), 7);
    // The display holds its properties, but no script is current, so the lookup has no registry to
    // search.
    EXPECT_EQ(property("display.width").type(), ExpressionValue::Type::Empty);
    // Two rounds are needed: a script that ends takes the entries with it, so the second script
    // finds them only if the display registers them anew.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The script lives for one round only and is destroyed before the next is created.
        const std::unique_ptr<Script> script = Script::create();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(display.ownProperties().size(), 7);
        Property* width = script->properties().find(QStringLiteral("display.width"));
        ASSERT_NE(width, nullptr);
        // The script's registry lists the property, but its owner remains the display.
        EXPECT_EQ(width->owner(), &display);
        EXPECT_EQ(property("display.width").toInteger(), 1920);
    }
    // Each script took its entries with it.
    EXPECT_TRUE(display.ownProperties().isEmpty());
}

// Each block builds a display of its own, because a finished window layout would otherwise carry
// over into the next case.
TEST(GraphicsBase, LayoutFromTheDefaultsSettings)
{
    DisplayTestRun run;
    // Without any setting: the screen, and nothing computed.
    {
        TestDisplay display(run.context, FullHd);
        EXPECT_FALSE(display.hasWindowSize());
        EXPECT_FALSE(display.hasCanvasSize());
        EXPECT_TRUE(display.updateLayout());
        // The stored rectangle stays empty when nothing was set. windowRect and canvasRect answer
        // with the screen in that case, so an empty stored width does not mean an empty window.
        EXPECT_EQ(display.storedWindowRect().width(), 0);
        EXPECT_EQ(display.windowRect(), FullHd.screen);
        EXPECT_EQ(display.canvasRect(), FullHd.screen);
    }
    // 4:3 window on a 1920 x 1080 screen, a square canvas inside; once laid out, it stays.
    {
        TestDisplay display(run.context, FullHd);
        display.setWindowAspectRatio(4, 3);
        display.setCanvasAspectRatio(1, 1);
        EXPECT_TRUE(display.updateLayout());
        EXPECT_EQ(display.windowRect(), QRect(0, 0, 1440, 1080));
        // The canvas is centred in the window: (1440 - 1080) / 2 = 180.
        EXPECT_EQ(display.canvasRect(), QRect(180, 0, 1080, 1080));
        display.setCanvasAspectRatio(2, 1);
        // False says that nothing was computed: the window already has its size, so the new 2:1
        // ratio does not reach the canvas.
        EXPECT_FALSE(display.updateLayout());
        EXPECT_EQ(display.canvasRect(), QRect(180, 0, 1080, 1080));
    }
    // A canvas without a window size is computed again on each call.
    {
        TestDisplay display(run.context, FullHd);
        display.setCanvasAspectRatio(1, 1);
        EXPECT_TRUE(display.updateLayout());
        // Centred on the screen, the square starts at (1920 - 1080) / 2 = 420.
        EXPECT_EQ(display.canvasRect(), QRect(420, 0, 1080, 1080));
        display.setCanvasAspectRatio(2, 1);
        EXPECT_TRUE(display.updateLayout());
        // Now the width is the limit: 1920 / 2 = 960 rows, centred at (1080 - 960) / 2 = 60.
        EXPECT_EQ(display.canvasRect(), QRect(0, 60, 1920, 960));
    }
    // The canvas position names its centre: (500, 400) with a 101-pixel-wide canvas.
    {
        TestDisplay display(run.context, FullHd);
        auto width = length(101, ARExtent::Px, false);
        auto height = length(50, ARExtent::Px, true);
        auto x = length(500, ARExtent::Px, false);
        auto y = length(400, ARExtent::Px, true);
        display.setCanvasSize(width.get(), height.get());
        display.setCanvasPosition(x.get(), y.get());
        EXPECT_TRUE(display.updateLayout());
        // Half of 101 is 50.5, and 500 - 50.5 = 449.5 ends up at 449. Down the other axis, 400 -
        // 25 = 375 is exact.
        EXPECT_EQ(display.canvasRect(), QRect(449, 375, 101, 50));
    }
    // A canvas of no size falls back on the window.
    {
        TestDisplay display(run.context, FullHd);
        auto width = length(0, ARExtent::Px, false);
        auto height = length(200, ARExtent::Px, true);
        display.setCanvasSize(width.get(), height.get());
        display.updateLayout();
        // One side of zero length is enough to make the whole rectangle fall back on the window,
        // which here is the screen.
        EXPECT_EQ(display.canvasRect(), FullHd.screen);
        EXPECT_EQ(display.canvasWidth(), 1920);
        // canvasWidth and canvasHeight fall back separately, unlike the rectangle: the zero width
        // becomes 1920 while the height keeps its 200.
        EXPECT_EQ(display.canvasHeight(), 200);
    }
}

// The first two arguments go in as a shape and come back as the fitted size; the return value
// repeats the fitted height.
TEST(GraphicsBase, FitToAspectKeepsTheShapeInsideTheBounds)
{
    DisplayTestRun run;
    struct Case
    {
        double w, h, maxWidth, maxHeight;
        double fittedW, fittedH;
    };
    // The smaller of the two scales wins. For 16:9 in 1024 x 768 these are 1024 / 16 = 64 and 768
    // / 9 = 85.3, so the result is 1024 x 576. A zero side stays zero while the other fills its
    // bound, and two zeros stay zero.
    const Case cases[] = {
        {4, 3, 1920, 1080, 1440, 1080},
        {16, 9, 1024, 768, 1024, 576},
        {1, 1, 1440, 1080, 1080, 1080},
        {0, 5, 100, 100, 0, 100},
        {0, 0, 100, 100, 0, 0},
    };
    TestDisplay display(run.context, FullHd);
    for (const Case& c : cases) {
        // Copies, because the call overwrites its arguments and the cases are constant.
        double w = c.w;
        double h = c.h;
        EXPECT_DOUBLE_EQ(display.fitToAspect(w, h, c.maxWidth, c.maxHeight), c.fittedH);
        EXPECT_DOUBLE_EQ(w, c.fittedW) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(h, c.fittedH) << c.w << "x" << c.h;
    }
    qint32 w = 3;
    qint32 h = 2;
    // The integer form rounds its result: 3:2 in a width of 101 is limited by the width, and 101 *
    // 2 / 3 gives the height.
    display.fitToAspectRounded(w, h, 101, 1000);
    EXPECT_EQ(w, 101);
    EXPECT_EQ(h, 67); // 67.33
}

// Lengths in every unit, for a table of screens.
TEST(GraphicsBase, UnitConversionsForScreenFacts)
{
    DisplayTestRun run;
    struct Case
    {
        ScreenFacts facts;
        double value;
        bool vertical;
        qint32 unit;
        qint64 pixels;
    };
    // The screens differ in pixels, dpi and physical size, so each unit can be checked against the
    // fact it depends on: points against dpi, metric lengths against millimetres, percentages
    // against the pixel size.
    const ScreenFacts narrow{QRect(0, 0, 1024, 768), 96, 300, 225, 60, 32};
    const ScreenFacts dense{QRect(0, 0, 3840, 2160), 144, 600, 340, 60, 32};
    const ScreenFacts unknownSize{QRect(0, 0, 1920, 1080), 96, 0, 0, 60, 32};
    // Points are cut to whole ones before conversion: 12.7 counts as 12, and 12 * 96 / 72 = 16,
    // where 12.7 would have given 16.9. At 144 dpi the same 12 points make 24 pixels. Millimetres
    // use the axis, so 10 down is 10 * 3.6 = 36. A unit code that is not known, such as 42, counts
    // as pixels.
    const Case cases[] = {
        {narrow, 50, false, ARExtent::Pct, 512},
        {FullHd, 50, true, ARExtent::Pct, 540},
        {FullHd, 10, true, ARExtent::Mm, 36},
        {FullHd, 1, false, ARExtent::Cm, 40},
        {FullHd, 1, false, ARExtent::In, 102},    // 101.6
        {FullHd, 12.7, false, ARExtent::Pt, 16},  // 12 points
        {FullHd, -12, true, ARExtent::Pt, 16},    // by magnitude
        {dense, 12, true, ARExtent::Pt, 24},
        {dense, 10, false, ARExtent::Mm, 64},
        {FullHd, 12.5, false, ARExtent::Px, 13},
        {FullHd, -2.5, false, ARExtent::Px, -2},  // halves toward positive infinity
        {FullHd, 7.5, false, ARExtent::NoUnit, 8},
        {FullHd, 7.5, false, 42, 8},
        // An unknown physical size gives no pixels instead of dividing by zero.
        {unknownSize, 10, true, ARExtent::Mm, 0},
        {unknownSize, 2, false, ARExtent::Cm, 0},
        {unknownSize, 1, false, ARExtent::In, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new display because the facts are fixed at construction. No layout is
        // computed, so percentages refer to the whole screen.
        TestDisplay display(run.context, c.facts);
        EXPECT_EQ(display.toPixels(c.value, c.vertical, c.unit), c.pixels)
            << c.value << " " << ARExtent::unitName(c.unit).toStdString() << " on "
            << c.facts.screen.width() << "x" << c.facts.screen.height();
    }
}

TEST(GraphicsBase, ExtentsBecomePixelsThroughTheDisplay)
{
    DisplayTestRun run;
    // The quotes are part of the expression, which makes it a text with its own unit. That unit
    // wins over the default of pixels: 10 mm down is 36 pixels. Both settings are created outside
    // the display's block so they can be evaluated again after it is gone.
    auto tenMillimetres = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("\"10mm\""),
                                                              ExpressionSetting::Vertical, ARExtent::Px);
    auto halfWidth = std::make_unique<ExpressionSetting>(nullptr, 50.0, ExpressionSetting::Horizontal,
                                                         ARExtent::Pct);
    {
        TestDisplay display(run.context, FullHd);
        // The percent sign in the text overrides the default unit given with the call: half of
        // 1920 is 960.
        EXPECT_EQ(display.extentToPixels(ExpressionValue(QStringLiteral("50%")), false, ARExtent::Px), 960);
        EXPECT_EQ(display.extentToPixels(ExpressionValue(qint64(25)), true, ARExtent::Pct), 270)
            << "a number without unit takes the default unit";
        // A length too large for the result type stops at its maximum instead of wrapping round to
        // some other number.
        EXPECT_EQ(display.extentToPixels(ExpressionValue(ARExtent(1e12, ARExtent::Px)), false, ARExtent::Px),
                  std::numeric_limits<qint32>::max());
        EXPECT_EQ(tenMillimetres->evaluateInteger(), 36);
        EXPECT_EQ(halfWidth->evaluateInteger(), 960);
        // The way back from pixels: 480 of 1920 is a quarter of the width.
        EXPECT_DOUBLE_EQ(display.pixelsToPercent(480, false), 25.0);
    }
    // Without a display every extent counts by its number.
    EXPECT_EQ(tenMillimetres->evaluateInteger(), 10);
    // The setting finds the display at the moment it is evaluated, so the same object that gave
    // 960 above now gives its bare number.
    EXPECT_EQ(halfWidth->evaluateInteger(), 50);
}

TEST(GraphicsBase, TimeAndFramesThroughTheRefreshRate)
{
    DisplayTestRun run;
    struct Case
    {
        quint32 rate;
        qint32 ms;
        qint64 frames;
        qint32 framesIn;
        qint64 msOut;
    };
    // Frames are ms * rate / 1000, rounded: 100 ms at 75 Hz are 7.5 frames and become 8. The way
    // back is frames * 1000 / rate, so a round trip need not return the same time: 25 ms at 60 Hz
    // become 2 frames, and 3 frames become 50 ms.
    const Case cases[] = {
        {60, 25, 2, 3, 50},      // 1.5 frames round up
        {60, 1000, 60, 1, 17},   // 16.67 ms
        {75, 100, 8, 1, 13},     // 7.5 frames, 13.33 ms
        {144, 1000, 144, 1, 7},  // 6.94 ms
        {100, 15, 2, 5, 50},
        {0, 1000, 0, 10, 0},     // no rate: no frames, no division by zero
    };
    for (const Case& c : cases) {
        ScreenFacts facts = FullHd;
        facts.refreshRate = c.rate;
        TestDisplay display(run.context, facts);
        // Both conversions are static and take the rate from the current display, which is why one
        // is constructed first and ends with each pass.
        EXPECT_EQ(GraphicsBase::msToFrames(c.ms), c.frames) << c.rate << " Hz";
        EXPECT_EQ(GraphicsBase::framesToMs(c.framesIn), c.msOut) << c.rate << " Hz";
    }
    // The last display ended with the loop, and the answer is the same 0 as for an unknown rate.
    EXPECT_EQ(GraphicsBase::msToFrames(1000), 0) << "without a display";
    EXPECT_EQ(GraphicsBase::framesToMs(10), 0);
}

TEST(GraphicsBase, ClipToCanvasCutsDestinationAndSource)
{
    DisplayTestRun run;
    struct Case
    {
        const char* name;
        QRect destination, source;
        // What is cut from the destination is cut from the source in proportion. In the 2x case
        // the destination loses 50 pixels on the left, so the source loses 25 columns and keeps
        // 75. Where the cut falls between source pixels it is rounded: 2 of 8 destination pixels
        // are 1.5 of 6 columns, taken as 2, which leaves 4.
        QRect clippedDestination, clippedSource;
    };
    // The canvas is (100, 0, 800, 600).
    const Case cases[] = {
        {"inside", QRect(200, 100, 100, 50), QRect(0, 0, 100, 50), QRect(200, 100, 100, 50), QRect(0, 0, 100, 50)},
        {"left edge, scaled 2x", QRect(50, 10, 200, 100), QRect(0, 0, 100, 50), QRect(100, 10, 150, 100),
         QRect(25, 0, 75, 50)},
        {"bottom right", QRect(850, 550, 100, 100), QRect(7, 7, 100, 100), QRect(850, 550, 50, 50),
         QRect(0, 0, 50, 50)},
        {"rounding past the edge", QRect(98, 0, 8, 8), QRect(0, 0, 6, 6), QRect(100, 0, 6, 8), QRect(2, 0, 4, 6)},
        {"outside", QRect(950, 0, 50, 50), QRect(0, 0, 50, 50), QRect(950, 0, 0, 0), QRect(0, 0, 0, 0)},
        {"empty source", QRect(200, 100, 100, 50), QRect(0, 0, 0, 50), QRect(200, 100, 100, 50), QRect(0, 0, 0, 0)},
        {"empty destination", QRect(200, 100, 0, 50), QRect(0, 0, 100, 50), QRect(200, 100, 0, 0), QRect(0, 0, 0, 0)},
    };
    // One display serves all cases, since clipping only reads the canvas and changes the two
    // rectangles passed in.
    TestDisplay display(run.context, FullHd);
    auto width = length(800, ARExtent::Px, false);
    auto height = length(600, ARExtent::Px, true);
    // The position is the canvas centre, so the left edge is 500 - 800 / 2 = 100 and the top is
    // 300 - 600 / 2 = 0.
    auto x = length(500, ARExtent::Px, false);
    auto y = length(300, ARExtent::Px, true);
    display.setCanvasSize(width.get(), height.get());
    display.setCanvasPosition(x.get(), y.get());
    display.updateLayout();
    // Asserted because each expected rectangle below is worked out from this canvas.
    ASSERT_EQ(display.canvasRect(), QRect(100, 0, 800, 600));
    for (const Case& c : cases) {
        QRect destination = c.destination;
        QRect source = c.source;
        // True is returned even when nothing is left to draw, so a caller has to look at the
        // sizes. Outside the canvas both rectangles lose their size, while an empty source leaves
        // the destination as it was.
        EXPECT_TRUE(display.clipToCanvas(destination, source));
        EXPECT_EQ(destination, c.clippedDestination) << c.name;
        EXPECT_EQ(source, c.clippedSource) << c.name;
    }
}

TEST(GraphicsBase, RightToLeftMirrorsWindowAndCanvasCoordinates)
{
    DisplayTestRun run;
    struct Case
    {
        const char* name;
        // 0 forces left to right and 1 forces right to left, whatever the computer says; -1 leaves
        // the choice to the computer, and without one the direction is left to right.
        qint32 bidirectional;
        std::optional<bool> computerRightToLeft;
        bool canvas; // a square canvas, at x 420
        QPoint window;
        QPoint canvasPoint;
    };
    // A point is mirrored in the window and then moved by the canvas offset. With the canvas at
    // 420, x 500 becomes 500 - 420 = 80, or 1920 - 500 - 420 = 1000 when mirrored.
    const Case cases[] = {
        {"left to right", -1, false, false, QPoint(100, 50), QPoint(100, 50)},
        {"setting says right to left", 1, false, false, QPoint(100, 50), QPoint(1820, 50)},
        {"setting says left to right", 0, true, false, QPoint(100, 50), QPoint(100, 50)},
        {"computer says right to left", -1, true, false, QPoint(100, 50), QPoint(1820, 50)},
        {"no computer", -1, {}, false, QPoint(100, 50), QPoint(100, 50)},
        {"canvas, left to right", 0, {}, true, QPoint(500, 50), QPoint(80, 50)},
        {"canvas, right to left", 1, {}, true, QPoint(500, 50), QPoint(1000, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The computer is never passed to the display, which finds it because it exists. It is
        // declared first so that it outlives the display.
        std::unique_ptr<TestComputer> computer;
        if (c.computerRightToLeft)
            computer = std::make_unique<TestComputer>(*c.computerRightToLeft);
        TestDisplay display(run.context, FullHd);
        if (c.canvas)
            display.setCanvasAspectRatio(1, 1);
        display.updateLayout();
        // Set after the layout on purpose: the direction takes no part in the rectangles and is
        // applied when coordinates are converted.
        display.setBidirectional(c.bidirectional);

        QPoint point = c.window;
        display.windowToCanvas(point);
        EXPECT_EQ(point, c.canvasPoint);

        // A canvas rectangle goes back to where it shows in the window.
        QRect rect(10, 20, 30, 40);
        display.canvasToWindow(rect);
        // The square canvas starts at (1920 - 1080) / 2 = 420, and the rectangle lies 10 pixels
        // inside it.
        const int left = (c.canvas ? 420 : 0) + 10;
        const bool mirrored = display.isRightToLeft();
        // Mirroring turns a rectangle's right edge into its left one, so its width has to be
        // subtracted as well: 1920 - 30 - 10 = 1880 without a canvas, and 1920 - 30 - 430 = 1460
        // with one. A point needs no such step.
        EXPECT_EQ(rect, QRect(mirrored ? 1920 - 30 - left : left, 20, 30, 40));
    }
}

// The names cover the codes 0 to 3. A code on either side of that range gives an empty string, so
// callers need not check the range first.
TEST(GraphicsBase, VerticalBlankModeNames)
{
    EXPECT_EQ(verticalBlankModeName(0), QStringLiteral("NotSupported"));
    EXPECT_EQ(verticalBlankModeName(1), QStringLiteral("WaitForVerticalBlank"));
    EXPECT_EQ(verticalBlankModeName(2), QStringLiteral("GetVerticalBlankStatus"));
    EXPECT_EQ(verticalBlankModeName(3), QStringLiteral("DXGIWaitForVBlankMode"));
    EXPECT_EQ(verticalBlankModeName(4), QString());
    EXPECT_EQ(verticalBlankModeName(-1), QString());
}
