/*
 * Checks how a font description turns into a platform font, and how pixel rectangles combine. A
 * font's height is either a stored length or a bound expression; gdiFont() takes whichever
 * applies, has it converted to pixels through the converter registered in the run context, and
 * clears the changed mark. Display96 plays that converter at a resolution the test can alter,
 * while the fixture supplies the context, the script and the element that owns the fonts. The
 * rectangle cases are a table run through unite, intersect and contains, with empty and
 * overflowing rectangles among them.
 */
#include "engine/display/ARFont.h"
#include "engine/display/PixelRect.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace arvella;

namespace {

// A display of 96 dots per inch as far as lengths go: points by their magnitude, everything else
// by the px rule. It records what it was asked.
class Display96 : public ExtentConverter
{
public:
    // Registers itself with the context and leaves null behind, not an earlier converter, so only
    // one should exist at a time and it must die before the context.
    explicit Display96(RunContext& context) : m_context(context) { m_context.setExtentConverter(this); }
    ~Display96() override { m_context.setExtentConverter(nullptr); }

    // Only points lose their sign and scale with dpi: -16pt at 96 dpi is 96 * 16 / 72 = 21.33,
    // giving 21. Other units pass through with their sign, so -12.4px gives -12.
    qint32 extentToPixels(const ExpressionValue& value, bool vertical, qint32 defaultUnit) override
    {
        lastVertical = vertical;
        lastDefaultUnit = defaultUnit;
        ARExtent extent = value.toExtent();
        if (extent.unit == ARExtent::NoUnit)
            extent.unit = defaultUnit;
        // The fraction is cut off before scaling, so 12.9pt counts as 12pt and gives 16 pixels at
        // 96 dpi.
        if (extent.unit == ARExtent::Pt)
            return qint32(roundHalfUp(dpi * std::trunc(std::fabs(extent.value)) / 72.0));
        return qint32(roundHalfUp(extent.value));
    }

    // Public so that a test can change the resolution while a font is in use.
    double dpi = 96.0;
    // Starts as false because the font is expected to ask for a vertical length; true therefore
    // proves that the call came.
    bool lastVertical = false;
    qint32 lastDefaultUnit = -2;

private:
    RunContext& m_context;
};

// Fonts are locals of the tests and keep a pointer to their owner, so they are gone before
// TearDown releases it. The context is declared first and so outlives the script and the element.
class ARFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create(&context);
        owner = makeElement<Element>(QStringLiteral("t"), QString(), element::text);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the element goes before the script.
        owner.reset();
        script.reset();
    }

    RunContext context;
    std::unique_ptr<Script> script;
    std::unique_ptr<Element> owner;
};

TEST_F(ARFontTest, ANewFontHasTheDefaults)
{
    ARFont font(owner.get());
    EXPECT_EQ(font.owner(), owner.get());
    EXPECT_EQ(font.face(), QStringLiteral("Arial"));
    EXPECT_EQ(font.storedHeight(), ARExtent(-16.0, ARExtent::Pt));
    EXPECT_EQ(font.height(), ARExtent(-16.0, ARExtent::Pt));
    // No setting means that the height is fixed and height() returns the stored one.
    EXPECT_EQ(font.heightSetting(), nullptr);
    EXPECT_EQ(font.weight(), 400);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeout());
    EXPECT_EQ(font.charset(), 0);
    EXPECT_EQ(font.pitchAndFamily(), 0);
    EXPECT_EQ(font.quality(), 0);
    EXPECT_FALSE(font.isChanged());
}

// Each value differs from the default, so this shows nothing about setting a value the font
// already has.
TEST_F(ARFontTest, EveryChangeMarksTheFontChanged)
{
    const std::vector<std::function<void(ARFont&)>> changes = {
        [](ARFont& f) { f.setFace(QStringLiteral("Verdana")); },
        [](ARFont& f) { f.setWeight(700); },
        [](ARFont& f) { f.setItalic(true); },
        [](ARFont& f) { f.setUnderline(true); },
        [](ARFont& f) { f.setStrikeout(true); },
        [](ARFont& f) { f.setCharset(2); },
        [](ARFont& f) { f.setPitchAndFamily(0x31); },
        [](ARFont& f) { f.setQuality(4); },
        [](ARFont& f) { f.setFixedHeight(ARExtent(12.0, ARExtent::Px)); },
        [](ARFont& f) { f.bindHeight(QStringLiteral("3 + 4")); },
        [](ARFont& f) { f.setHeight(ExpressionValue(qint64(9))); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        // A new font for each change, since a mark left by an earlier one would hide a setter that
        // sets none.
        ARFont font(owner.get());
        changes[i](font);
        EXPECT_TRUE(font.isChanged());
    }
}

TEST_F(ARFontTest, ABoundHeightIsEvaluatedAtEveryUse)
{
    ARFont font(owner.get());
    font.bindHeight(QStringLiteral("3 + 4"));
    // The expression gives a bare number, so the extent has no unit; what it means in pixels is
    // decided only on conversion.
    EXPECT_EQ(font.height(), ARExtent(7.0));
    // The bound height wins over the stored one, which it leaves alone.
    EXPECT_EQ(font.storedHeight(), ARExtent(-16.0, ARExtent::Pt));

    // setHeight gives the bound setting a new constant rather than making another setting.
    ExpressionSetting* setting = font.heightSetting();
    font.setHeight(ExpressionValue(ARExtent(20.0, ARExtent::Px)));
    // The same object is kept, so a pointer obtained from heightSetting() survives setHeight,
    // though not setFixedHeight, after which the font has no setting.
    EXPECT_EQ(font.heightSetting(), setting);
    EXPECT_EQ(font.height(), ARExtent(20.0, ARExtent::Px));

    // A fixed height replaces the binding.
    font.setFixedHeight(ARExtent(5.0, ARExtent::Pct));
    EXPECT_EQ(font.heightSetting(), nullptr);
    EXPECT_EQ(font.height(), ARExtent(5.0, ARExtent::Pct));
}

// Unlike setFixedHeight, setHeight always ends with a setting. For a font without one it makes one
// that has the font's owner and no axis.
TEST_F(ARFontTest, SetHeightBindsAFontThatHadAFixedHeight)
{
    ARFont font(owner.get());
    EXPECT_TRUE(font.setHeight(ExpressionValue(ARExtent(2.5, ARExtent::Cm))));
    ASSERT_NE(font.heightSetting(), nullptr);
    EXPECT_EQ(font.heightSetting()->owner(), owner.get());
    EXPECT_EQ(font.heightSetting()->axis(), ExpressionSetting::NoAxis);
    EXPECT_EQ(font.height(), ARExtent(2.5, ARExtent::Cm));
}

TEST_F(ARFontTest, ACopyBelongsToItsNewOwner)
{
    Element other(QStringLiteral("u"), QString(), element::text);
    ARFont font(owner.get());
    font.setFace(QStringLiteral("Verdana"));
    font.setWeight(700);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeout(true);
    font.setCharset(2);
    font.setPitchAndFamily(0x12);
    font.setQuality(3);
    // The order matters: fixing a height drops a binding, so the stored height is set first and
    // the binding added on top. The copy then has both to take over.
    font.setFixedHeight(ARExtent(3.0, ARExtent::Mm));
    font.bindHeight(QStringLiteral("3 + 4"));
    // An axis other than the default, to show below that the copy does not inherit it.
    font.heightSetting()->setAxis(ExpressionSetting::Vertical);

    ARFont copy(&other, font);
    EXPECT_EQ(copy.owner(), &other);
    EXPECT_EQ(copy.face(), QStringLiteral("Verdana"));
    EXPECT_EQ(copy.weight(), 700);
    EXPECT_TRUE(copy.italic());
    EXPECT_TRUE(copy.underline());
    EXPECT_TRUE(copy.strikeout());
    EXPECT_EQ(copy.charset(), 2);
    EXPECT_EQ(copy.pitchAndFamily(), 0x12);
    EXPECT_EQ(copy.quality(), 3);
    EXPECT_EQ(copy.storedHeight(), ARExtent(3.0, ARExtent::Mm));
    // The source has been changed many times, but the copy starts with a clear mark.
    EXPECT_FALSE(copy.isChanged());
    ASSERT_NE(copy.heightSetting(), nullptr);
    // The copy has its own setting with the same expression, so rebinding one font leaves the
    // other alone.
    EXPECT_NE(copy.heightSetting(), font.heightSetting());
    EXPECT_EQ(copy.heightSetting()->owner(), &other);
    EXPECT_EQ(copy.heightSetting()->axis(), ExpressionSetting::NoAxis);
    EXPECT_EQ(copy.height(), ARExtent(7.0));
}

TEST_F(ARFontTest, ThePlatformFontFollowsTheDescriptionAndThePixelHeight)
{
    Display96 display(context);
    ARFont font(owner.get());
    font.setQuality(4);
    const LogicalFont* made = font.gdiFont();
    ASSERT_NE(made, nullptr);
    // 16pt at 96 dpi: 21.33 pixels, as a character height.
    EXPECT_EQ(made->height, -21);
    EXPECT_EQ(made->face, QStringLiteral("Arial"));
    EXPECT_EQ(made->weight, 400);
    EXPECT_EQ(made->quality, 4);
    EXPECT_FALSE(made->italic);
    EXPECT_TRUE(display.lastVertical);
    // A height without a unit is therefore read as pixels, which the 30.0 step below relies on.
    EXPECT_EQ(display.lastDefaultUnit, ARExtent::Px);
    // pixelHeight() gives the magnitude; only the platform font carries the minus sign.
    EXPECT_EQ(font.pixelHeight(), 21);
    EXPECT_FALSE(font.isChanged());

    // +16pt is the same font.
    font.setFixedHeight(ARExtent(16.0, ARExtent::Pt));
    EXPECT_EQ(font.gdiFont()->height, -21);

    // The steps build on one another: italic and weight 700 stay set to the end, so each row lists
    // the whole expected state.
    struct Step
    {
        std::function<void()> change;
        qint32 height;
        bool italic;
        qint32 weight;
    };
    // The dpi step calls no setter, yet the height goes from -21 to -43 (192 * 16 / 72 = 42.67).
    // gdiFont() must therefore work out the pixel height at each call and not rely on the changed
    // mark alone. The last three heights come out negative whatever the sign of the length.
    const std::vector<Step> steps = {
        {[&] { font.setItalic(true); }, -21, true, 400},
        {[&] { font.setWeight(700); }, -21, true, 700},
        {[&] { display.dpi = 192.0; }, -43, true, 700},
        {[&] { font.setFixedHeight(ARExtent(30.0)); }, -30, true, 700},
        {[&] { font.setFixedHeight(ARExtent(-12.4, ARExtent::Px)); }, -12, true, 700},
        {[&] { font.bindHeight(QStringLiteral("3 + 4")); }, -7, true, 700},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].change();
        // Fetched again after each change instead of reusing the earlier pointer, since the font
        // may have been remade.
        const LogicalFont* remade = font.gdiFont();
        EXPECT_EQ(remade->height, steps[i].height);
        EXPECT_EQ(remade->italic, steps[i].italic);
        EXPECT_EQ(remade->weight, steps[i].weight);
        EXPECT_FALSE(font.isChanged());
    }
}

// With no converter the unit is ignored and the magnitude is taken as it is: -16pt gives -16 and
// 2cm gives -2.
TEST_F(ARFontTest, WithoutADisplayEveryHeightCountsAsPixels)
{
    ASSERT_EQ(context.extentConverter(), nullptr);
    ARFont font(owner.get());
    EXPECT_EQ(font.gdiFont()->height, -16);
    font.setFixedHeight(ARExtent(2.0, ARExtent::Cm));
    EXPECT_EQ(font.gdiFont()->height, -2);
}

TEST(PixelRectTest, UniteIntersectContains)
{
    struct Case
    {
        PixelRect a;
        PixelRect b;
        PixelRect united;
        PixelRect intersected;
        bool aContainsB;
    };
    // An empty rectangle adds nothing to a union. An intersection starts at the larger left and
    // top, and if either side comes out empty both sizes become 0: for {-5, -5, 10, 10} and {4,
    // -10, 2, 3} the width would be 1, but the bottom, -7, lies above the top, -5, so the result
    // is {4, -5, 0, 0}. In the last row the right edge is 2147484000, so the united width is
    // clamped to 2147483647.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {10, 10, 5, 5}, {10, 10, 5, 5}, {10, 10, 0, 0}, false},
        {{10, 10, 5, 5}, {3, 4, 0, 9}, {10, 10, 5, 5}, {10, 10, 0, 0}, false},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 25, 25}, {20, 20, 0, 0}, false},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}, false},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}, true},
        // The far corner lies outside: a rectangle does not contain an equal one, nor one that
        // touches its right or bottom edge.
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {0, 0, 9, 10}, {0, 0, 10, 10}, {0, 0, 9, 10}, false},
        {{0, 0, 10, 10}, {0, 0, 9, 9}, {0, 0, 10, 10}, {0, 0, 9, 9}, true},
        {{-5, -5, 10, 10}, {4, -10, 2, 3}, {-5, -10, 11, 15}, {4, -5, 0, 0}, false},
        // Edges beyond the 32-bit range do not wrap around: a width that does not fit is clamped.
        {{2147483000, 0, 1000, 10}, {0, 0, 10, 10}, {0, 0, 2147483647, 10}, {2147483000, 0, 0, 0},
         false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // unite and intersect change the rectangle they are called on, so each works on a copy and
        // c.a stays intact for contains.
        PixelRect united = c.a;
        united.unite(c.b);
        EXPECT_EQ(united.left, c.united.left);
        EXPECT_EQ(united.top, c.united.top);
        EXPECT_EQ(united.width, c.united.width);
        EXPECT_EQ(united.height, c.united.height);
        PixelRect intersected = c.a;
        intersected.intersect(c.b);
        EXPECT_EQ(intersected.left, c.intersected.left);
        EXPECT_EQ(intersected.top, c.intersected.top);
        EXPECT_EQ(intersected.width, c.intersected.width);
        EXPECT_EQ(intersected.height, c.intersected.height);
        EXPECT_EQ(c.a.contains(c.b), c.aContainsB);
    }
}

} // namespace
