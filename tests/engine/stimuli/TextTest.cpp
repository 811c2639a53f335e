/*
 * Builds small scripts holding one text stimulus and checks where it is placed, what it draws and
 * erases, and how its properties and fonts behave. Most tests go through PreparedText, which
 * builds the script and prepares the stimulus, then compare rectangles or the lines a recording
 * display logged. That log is shared by preparing, drawing and erasing, so tests interested in a
 * single step clear it just before that step. Surfaces appear in the log by number, which shows
 * whether one was reused or made again. Expected coordinates rest on the recording display's fixed
 * metrics: 10 pixels a character and 20 a line.
 */
#include "engine/stimuli/Text.h"

#include "engine/display/ARFont.h"
#include "engine/expressions/ColorSetting.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <vector>

using namespace arvella;
using arvella::testing::RecordingDisplay;
using arvella::testing::StimulusScript;

namespace {

// Gives "left,top widthxheight", the same form the display's log uses, so a rectangle and a logged
// line can be compared by eye when a test fails.
QString rectText(const PixelRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// A script with one text "t" of the given body, built and prepared on an 800 x 600 display.
struct PreparedText
{
    // Failures are kept in flags instead of being asserted here. A test must check built and
    // prepared before it touches t, which stays null when the script yields no such stimulus;
    // prepare() is then skipped.
    explicit PreparedText(const QString& body)
    {
        built = s.build(QStringLiteral("<text t>\n") + body + QStringLiteral("\n</text>\n"));
        t = s.stimulus<Text>("t");
        if (t)
            prepared = t->prepare();
    }
    QString messages() const { return s.messages().join(u'\n'); }

    StimulusScript s;
    // Borrowed from the script in s: not deleted here, and usable only as long as s lives.
    Text* t = nullptr;
    bool built = false;
    bool prepared = false;
};

} // namespace

// Text "abcd" measures 40 x 20 on the recording display; the position defaults to the centre
// (400, 300), and the alignments decide which point of the text lies there.
TEST(TextPlacement, AlignmentPlacesTheTextAroundItsPosition)
{
    struct Case
    {
        const char* attributes;
        const char* rect;
    };
    // With no attributes the text is centred: 400 - 40/2 = 380 and 300 - 20/2 = 290. Percentages
    // are of the canvas, so (25%, 10%) is the point (200, 60), and centring gives 180,50. For the
    // width of 101, half is 50, hence 350.
    const std::vector<Case> cases = {
        {"", "380,290 40x20"},
        {"/halign = left", "400,290 40x20"},
        {"/halign = right", "360,290 40x20"},
        {"/valign = top", "380,300 40x20"},
        {"/valign = bottom", "380,280 40x20"},
        {"/position = (25%, 10%)", "180,50 40x20"},
        {"/hposition = 10px\n/vposition = 20px\n/halign = left\n/valign = top", "10,20 40x20"},
        // An odd width: the half is truncated toward zero.
        {"/size = (101, 20)", "350,290 101x20"},
    };
    for (const Case& c : cases) {
        PreparedText p(QStringLiteral("/items = (\"abcd\")\n") + QLatin1String(c.attributes));
        ASSERT_TRUE(p.built && p.prepared) << c.attributes << "\n" << p.messages().toStdString();
        EXPECT_EQ(rectText(p.t->rect()), QLatin1String(c.rect)) << c.attributes;
    }
}

TEST(TextPlacement, AnAreaOfHalfTheCanvasWrapsTheTextAtItsWidth)
{
    // 50 words of 9 characters: far wider than the 400 pixels of half the canvas.
    QStringList words;
    // Padding to five digits keeps every word at 9 characters, so each full line breaks after the
    // same number of words.
    for (int i = 0; i < 50; ++i)
        words << QStringLiteral("word%1").arg(i, 5, 10, QLatin1Char('0'));
    PreparedText p(QStringLiteral("/items = (\"%1\")\n/size = (50%, 20%)").arg(words.join(u' ')));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    // One measure line means the text was measured once, with the wrap width already known: 50% of
    // 800 is 400.
    const QStringList measures = p.s.display->linesStartingWith(QStringLiteral("measure"));
    ASSERT_EQ(measures.size(), 1);
    EXPECT_TRUE(measures.first().endsWith(QStringLiteral("align 0 width 400")))
        << measures.first().toStdString();

    // Four words (390 pixels) a line, 13 lines: 260 high, taller than the 120 of the area.
    const PixelRect& text = p.t->textRect();
    // Four words and three spaces are 39 characters, 390 pixels; a fifth word would need 490, more
    // than 400. Fifty words at four a line take 13 lines of 20 pixels.
    EXPECT_EQ(text.width, 390);
    EXPECT_EQ(text.height, 260);
    // The area (400 x 120) lies centred at (400, 300); the text is centred across it and starts
    // at its top, and the stimulus grows to hold the text.
    EXPECT_EQ(rectText(text), QStringLiteral("205,240 390x260"));
    // The top stays at 240, where the 120 high area began (300 - 60). Growth goes downward only;
    // centring the grown height again would give 170.
    EXPECT_EQ(rectText(p.t->rect()), QStringLiteral("200,240 400x260"));
    // The surface is made with the text's own box as the layout rectangle, so that it wraps there.
    const QStringList surfaces = p.s.display->linesStartingWith(QStringLiteral("text surface"));
    ASSERT_EQ(surfaces.size(), 1);
    EXPECT_TRUE(surfaces.first().endsWith(QStringLiteral("align 0 in 0,0 390x260")))
        << surfaces.first().toStdString();
}

// Left and right justification keep one pixel clear of the area's edge: 300 + 1 = 301, and 500 -
// 40 - 1 = 459. The bottom has no such gap: 350 - 20 = 330. Centring gives 300 + (200 - 40)/2 =
// 380 across and 250 + (100 - 20)/2 = 290 down.
TEST(TextPlacement, JustificationPlacesTheTextInsideItsArea)
{
    struct Case
    {
        const char* attributes;
        const char* textRect;
    };
    // The area 200 x 100 lies at (300, 250); "abcd" is 40 x 20.
    const std::vector<Case> cases = {
        {"", "380,250 40x20"},
        {"/hjustify = left", "301,250 40x20"},
        {"/hjustify = right", "459,250 40x20"},
        {"/vjustify = center", "380,290 40x20"},
        {"/vjustify = bottom", "380,330 40x20"},
    };
    for (const Case& c : cases) {
        PreparedText p(QStringLiteral("/items = (\"abcd\")\n/area = (200, 100)\n") +
                       QLatin1String(c.attributes));
        ASSERT_TRUE(p.built && p.prepared) << c.attributes << "\n" << p.messages().toStdString();
        EXPECT_EQ(rectText(p.t->textRect()), QLatin1String(c.textRect)) << c.attributes;
        // Justification moves the text alone; the stimulus keeps the rectangle of its area in each
        // case.
        EXPECT_EQ(rectText(p.t->rect()), QStringLiteral("300,250 200x100")) << c.attributes;
    }
}

// The string "0" is measured in place of the empty item, giving 10 x 20 centred at (400, 300),
// while the surface itself is still made with the empty string.
TEST(TextRendering, AnEmptyItemHasTheSizeOfAZeroAndShowsNothing)
{
    PreparedText p(QStringLiteral("/items = (\"\")"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    EXPECT_EQ(rectText(p.t->rect()), QStringLiteral("395,290 10x20"));
    EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("measure")),
              QStringList{QStringLiteral("measure \"0\" align 0 width 0")});
    // Without an area the surface is drawn left-aligned in its own size.
    EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("text surface")),
              QStringList{QStringLiteral(
                  "text surface 10x20 \"\" color 0,0,0,255 background 255,255,255,255 align 1")});
}

TEST(TextRendering, EachFrameFillsTheBackgroundAndCopiesTheSurface)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")\n/txcolor = (255, 0, 0)\n/txbgcolor = (0, 0, 255)"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    // Preparing has already made surface 1; clearing the log leaves just what the frame does.
    p.s.display->log.clear();
    ASSERT_TRUE(p.t->start());
    ASSERT_TRUE(p.t->draw());
    // The whole log is compared, so order counts: the fill has to come before the copy, or it
    // would cover the text.
    EXPECT_EQ(p.s.display->log, (QStringList{QStringLiteral("fill 380,290 40x20 0,0,255,255"),
                                             QStringLiteral("draw 1 at 380,290 40x20 from 0,0 40x20")}));

    // A lost primary surface discards the text surface: the next frame makes it again.
    p.s.display->log.clear();
    p.s.display->advanceGeneration();
    ASSERT_TRUE(p.t->draw());
    EXPECT_EQ(
        p.s.display->log,
        (QStringList{
            QStringLiteral("fill 380,290 40x20 0,0,255,255"), QStringLiteral("release 1"),
            QStringLiteral("text surface 40x20 \"abcd\" color 255,0,0,255 background 0,0,255,255 align 1"),
            QStringLiteral("draw 2 at 380,290 40x20 from 0,0 40x20")}));
    // The remade surface belongs to the new generation, so a further frame must reuse it. Making
    // it on every frame would still look right on screen, and only this check would notice.
    p.s.display->log.clear();
    ASSERT_TRUE(p.t->draw());
    EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("text surface")), QStringList());

    p.t->release();
    // Zero also proves that surface 1 was let go when surface 2 replaced it.
    EXPECT_EQ(p.s.display->liveSurfaces(), 0);
    EXPECT_EQ(p.t->surface(), nullptr);
}

TEST(TextRendering, ATransparentBackgroundFillsNothing)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")\n/txbgcolor = transparent"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    const QStringList surfaces = p.s.display->linesStartingWith(QStringLiteral("text surface"));
    ASSERT_EQ(surfaces.size(), 1);
    EXPECT_TRUE(surfaces.first().contains(QStringLiteral(" transparent "))) << surfaces.first().toStdString();
    p.s.display->log.clear();
    ASSERT_TRUE(p.t->draw());
    EXPECT_EQ(p.s.display->log, QStringList{QStringLiteral("draw 1 at 380,290 40x20 from 0,0 40x20")});
}

// A zero height is no error: preparing and drawing both succeed, though there is no surface to
// copy. Just the "draw" lines are checked, so whether the background is filled is left open.
TEST(TextRendering, AFontHeightOfZeroPreparesWithNothingToDraw)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")\n/fontstyle = (\"Arial\", 0)"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    EXPECT_EQ(p.t->surface(), nullptr);
    EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("text surface")), QStringList());
    p.s.display->log.clear();
    EXPECT_TRUE(p.t->draw());
    EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("draw")), QStringList());
}

// The text is repainted into existing surface 1, with no new surface made. Each call first fills
// the surface, otherwise the glyphs of the previous colour would remain beneath the new ones.
// Without an argument the stimulus's own text colour is used, here black.
TEST(TextRendering, DrawStringShowsTheTextInAnotherColourAndBack)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")\n/txbgcolor = transparent"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    p.s.display->log.clear();
    ColorSetting green;
    green.setConstant(ColorSetting::Green, 255);
    green.setConstant(ColorSetting::Alpha, 255);
    ASSERT_TRUE(p.t->drawString(&green));
    ASSERT_TRUE(p.t->drawString());
    EXPECT_EQ(p.s.display->log,
              (QStringList{QStringLiteral("fill surface 1 0,0 40x20 254,0,254,0"),
                           QStringLiteral("text \"abcd\" color 0,255,0,255 align 1 at 0,0 40x20 into 1"),
                           QStringLiteral("fill surface 1 0,0 40x20 254,0,254,0"),
                           QStringLiteral("text \"abcd\" color 0,0,0,255 align 1 at 0,0 40x20 into 1")}));
}

TEST(TextErase, TheEraseModeChoosesTheColour)
{
    struct Case
    {
        const char* attributes;
        const char* statements;
        QStringList fills;
    };
    // A colour number packs red in the lowest byte, then green, blue and alpha. 16711680 is 255 *
    // 65536, pure blue; its alpha byte is 0, which is taken as opaque. 33488896 adds 1 * 16777216,
    // so alpha becomes 1. Writing green alone starts from the white screen colour, giving
    // 255,9,255. Writing a colour does not turn on an erase that is set to false.
    const std::vector<Case> cases = {
        // The screen colour of the defaults: white.
        {"", "", {QStringLiteral("fill 380,290 40x20 255,255,255,255")}},
        {"/erase = false", "", {}},
        {"/erase = true(255, 0, 0)", "", {QStringLiteral("fill 380,290 40x20 255,0,0,255")}},
        {"/erase = (0, 128, 0)", "", {QStringLiteral("fill 380,290 40x20 0,128,0,255")}},
        // A colour written by a script switches to the own colour; read back and written again it
        // stays opaque.
        {"", "text.t.erasecolor = 255", {QStringLiteral("fill 380,290 40x20 255,0,0,255")}},
        {"", "text.t.erasecolorgreen = 9", {QStringLiteral("fill 380,290 40x20 255,9,255,255")}},
        {"/erase = false", "text.t.erasecolor = 255", {}},
        // A transparent erase colour leaves the screen alone (it would otherwise show black).
        {"/erase = true(transparent)", "", {}},
        {"", "text.t.erasecolor = 16711680", {QStringLiteral("fill 380,290 40x20 0,0,255,255")}},
        {"", "text.t.erasecolor = 33488896", {QStringLiteral("fill 380,290 40x20 0,0,255,1")}},
    };
    for (const Case& c : cases) {
        PreparedText p(QStringLiteral("/items = (\"abcd\")\n") + QLatin1String(c.attributes));
        ASSERT_TRUE(p.built && p.prepared) << c.attributes << "\n" << p.messages().toStdString();
        // Statements run after preparing, so a changed erase colour must take effect without
        // preparing again.
        p.s.run(QLatin1String(c.statements));
        p.s.display->log.clear();
        EXPECT_TRUE(p.t->erase()) << c.attributes << " " << c.statements;
        EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("fill")), c.fills)
            << c.attributes << " " << c.statements;
    }
}

TEST(TextErase, AFailedFillIsAFailedErase)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")"));
    ASSERT_TRUE(p.built && p.prepared);
    // The default background is opaque, so draw() needs a fill as well and fails along with
    // erase().
    p.s.display->fillsSucceed = false;
    EXPECT_FALSE(p.t->erase());
    EXPECT_FALSE(p.t->draw());
}

TEST(TextProperties, ColoursAndPositionsReadAndWrite)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")\n/txcolor = (1, 2, 3)\n/txbgcolor = (4, 5, 6)"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    StimulusScript& s = p.s;
    EXPECT_EQ(s.integer(QStringLiteral("text.t.textcolor")), 1 + 2 * 256 + 3 * 65536);
    EXPECT_EQ(s.integer(QStringLiteral("text.t.textbgcolorgreen")), 5);
    // The copy takes the background as it is at that moment: the later write of 200 to its red
    // must not reach the text colour, which keeps red 4.
    s.run(QStringLiteral("text.t.textcolor = text.t.textbgcolor; text.t.textbgcolorred = 200"));
    EXPECT_EQ(s.integer(QStringLiteral("text.t.textcolor")), 4 + 5 * 256 + 6 * 65536);
    EXPECT_EQ(p.t->textColor().channelByte(ColorSetting::Alpha), 255);
    EXPECT_EQ(s.integer(QStringLiteral("text.t.textbgcolorred")), 200);

    // The property gives the configured size, 0 when none was set, and not the 40 pixels the text
    // was laid out with.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.width")), 0);
    s.run(QStringLiteral("text.t.width = 300; text.t.height = 50; text.t.hposition = 100px"));
    EXPECT_EQ(s.integer(QStringLiteral("text.t.width")), 300);
    EXPECT_EQ(s.text(QStringLiteral("text.t.hposition")), QStringLiteral("100px"));
    p.t->release();
    ASSERT_TRUE(p.t->prepare());
    // Centred on the new position: 100 - 300/2 = -50 and 300 - 50/2 = 275. A rectangle reaching
    // past the left edge is neither clipped nor moved.
    EXPECT_EQ(rectText(p.t->rect()), QStringLiteral("-50,275 300x50"));
}

TEST(TextProperties, FontHeightGivesTheTextAFontOfItsOwnAndLaysItOutAgain)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    // Until a font property is written the text has no font of its own, yet fontheight still reads
    // as the height in use.
    EXPECT_EQ(p.t->ownFont(), nullptr);
    EXPECT_EQ(p.s.text(QStringLiteral("text.t.fontheight")), QStringLiteral("-16pt"));
    p.s.display->log.clear();
    p.s.run(QStringLiteral("text.t.fontheight = 30px"));
    ASSERT_NE(p.t->ownFont(), nullptr);
    EXPECT_EQ(p.s.text(QStringLiteral("text.t.fontheight")), QStringLiteral("30px"));
    // The test does not call prepare() again, so this measuring comes from changing the height.
    EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("measure")).size(), 1);
}

TEST(TextAttributes, ItalicSwitchesToABuiltInFontOfItsOwn)
{
    {
        PreparedText p(QStringLiteral("/items = (\"abcd\")\n/italic = true\n/fontquality = 4"));
        ASSERT_TRUE(p.built) << p.messages().toStdString();
        // Setting italic alone is enough to create the own font; face and height keep the values
        // Arial and -16pt, and the quality given beside it is applied to the same font.
        ARFont* font = p.t->ownFont();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->face(), QStringLiteral("Arial"));
        EXPECT_TRUE(font->italic());
        EXPECT_EQ(font->height().toString(), QStringLiteral("-16pt"));
        EXPECT_EQ(font->quality(), 4);
        EXPECT_EQ(p.t->fontQuality(), 4);
    }

    // An unknown setting fails the build itself, and the message quotes the offending word.
    StimulusScript bad;
    EXPECT_FALSE(bad.build(QStringLiteral("<text t>\n/hjustify = middle\n</text>\n")));
    EXPECT_TRUE(bad.messages().join(u'\n').contains(QStringLiteral("'middle' is not a valid setting.")))
        << bad.messages().join(u'\n').toStdString();
}

// The rectangle 380,290 40x20 covers x from 380 to 419 and y from 290 to 309. Each point outside
// breaks one bound while its other coordinate lies inside, so a failure names the edge at fault.
TEST(TextPointTest, TheRightAndBottomEdgesLieOutside)
{
    PreparedText p(QStringLiteral("/items = (\"abcd\")"));
    ASSERT_TRUE(p.built && p.prepared);
    EXPECT_TRUE(p.t->contains(380, 290));
    EXPECT_TRUE(p.t->contains(419, 309));
    EXPECT_FALSE(p.t->contains(420, 300));
    EXPECT_FALSE(p.t->contains(400, 310));
    EXPECT_FALSE(p.t->contains(379, 300));
}
