/*
 * Runs the text of font attributes through an element's font parsers and checks what they leave
 * behind. A small element subclass hands each font attribute to the parser for its kind and keeps
 * the returned numbers, while a text form of the font makes the outcome easy to compare. The table
 * tests build an element from a script body, then compare font, messages and last result. The last
 * two tests work on one element directly, to check that a font already present is kept and who
 * owns a bound height.
 */
#include "engine/display/ARFont.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "tests/support/ElementTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

using namespace arvella;

namespace {

// An element class that reads its font attributes the way the element classes do: /font and every
// kind of /fontstyle fill the one font of the element.
class FontElement : public Element
{
public:
    using Element::Element;

    // The parsers' return values are kept in results, because the caller learns from the returned
    // bool merely that the attribute was recognised, not how parsing went. Other attributes go to
    // the base class and add no result.
    bool setAttribute(AttributeCommand& command) override
    {
        switch (command.code) {
        case attr::font:
            // The parser receives the owning pointer itself, so it can create the font on first
            // use. A value refused for its form leaves the pointer null, which the tables show as
            // "none".
            results << parseFont(command.value, font);
            return true;
        case attr::fontstyle:
        case attr::itemfontstyle:
        case attr::navigationbuttonfontstyle:
        case attr::pagefontstyle:
        case attr::responsefontstyle:
        case attr::subcaptionfontstyle:
            results << parseFontStyle(command.value, font);
            return true;
        default:
            return Element::setAttribute(command);
        }
    }

    // Null until a parser creates it. Later attributes in the same body fill this same object,
    // which is how italic from a first /fontstyle survives a second one that stops at the weight.
    std::unique_ptr<ARFont> font;
    // One entry per font attribute, in the order they were handled; the table tests compare the
    // last.
    QList<int> results;
};

// Face, height (the stored extent, or "=" and the bound expression), weight, italic, underline,
// strikeout, character set, pitch and family; "none" without a font.
std::string describe(const ARFont* font)
{
    if (!font)
        return "none";
    // A bound expression takes precedence over the stored extent, so "=values.size" in an expected
    // text also proves that the height was not read as a length.
    const QString height = font->heightSetting()
                               ? QStringLiteral("=") + font->heightSetting()->text()
                               : font->storedHeight().toString();
    // The two-string arg fills %1 and %2 in one pass; each later arg fills the lowest marker still
    // left, so the calls must stay in the order of %3 to %8. Quality is not part of the text and
    // has to be checked separately.
    return QStringLiteral("%1|%2|w%3 i%4 u%5 s%6|cs%7 pf%8")
        .arg(font->face(), height)
        .arg(font->weight())
        .arg(int(font->italic()))
        .arg(int(font->underline()))
        .arg(int(font->strikeout()))
        .arg(font->charset())
        .arg(font->pitchAndFamily())
        .toStdString();
}

// Cannot be mistaken for a real result in the tables: refusals are -1 and lengths are not
// negative.
constexpr int TextLength = -2;

struct FontCase
{
    ElementTypeCode type;
    // May hold several attributes; the messages cover all of them, the result just the last.
    QString body;
    QString font;
    QStringList messages;
    int result; // of the last attribute; TextLength for the length of its value
};

class FontAttributesTest : public arvella::testing::BuiltElementTest<FontElement>
{
protected:
    // Builds an element per case and checks font, messages and result together. The trace prints
    // the script body with a failure, since all cases share these lines.
    void runCases(const std::vector<FontCase>& cases)
    {
        for (const FontCase& c : cases) {
            SCOPED_TRACE(c.body.toStdString());
            FontElement* element = build(c.type, c.body);
            EXPECT_EQ(describe(element->font.get()), c.font.toStdString());
            EXPECT_EQ(reportTexts(element), c.messages.join(QLatin1Char('\n')).toStdString());
            // Guards the back() calls below. A failed ASSERT leaves this function, so the cases
            // after it are not run.
            ASSERT_FALSE(element->results.isEmpty());
            // The length is taken from the command as the script reader stored it, not counted
            // from the body, so blanks kept in the value are included.
            const int length = int(element->attributeCommands().back().value.size());
            EXPECT_EQ(element->results.back(), c.result == TextLength ? length : c.result);
            // Cases that expect "none" have no font to ask.
            if (element->font) {
                EXPECT_EQ(element->font->owner(), element);
                EXPECT_TRUE(element->font->isChanged());
            }
        }
    }

};

TEST_F(FontAttributesTest, FontStyleValues)
{
    // A refused quality is reported but does not fail the value: the result is still the full
    // length. It does end the reading, so in "9, 2" the character set stays 0. A refused character
    // set such as 256 returns -1 instead.
    const QString invalidQuality =
        QStringLiteral("ScriptError: 9 is invalid. Value must be an integer from 0 to 5.");
    // A numeric result is where the unread text begins. In the "junk" case 16 characters run from
    // "(" up to the word, and the blank behind "=" makes it 17. With the face alone, the height is
    // -16pt and the weight 400.
    const std::vector<FontCase> cases = {
        {element::text, "/fontstyle = (\"Verdana\", 5%, true)", "Verdana|5pct|w700 i0 u0 s0|cs0 pf0",
         {}, TextLength},
        // Fields that are not written keep what an earlier value set.
        {element::text,
         "/fontstyle = (\"Arial\", 12pt, false, true, TRUE, True) "
         "/fontstyle = (\"Verdana\", 5pct, true)",
         "Verdana|5pct|w700 i1 u1 s1|cs0 pf0", {}, TextLength},
        {element::text, "/fontstyle = (\"Arial\")", "Arial|-16pt|w400 i0 u0 s0|cs0 pf0", {},
         TextLength},
        {element::text, "/fontstyle = (\"Arial\", 20)", "Arial|20|w400 i0 u0 s0|cs0 pf0", {},
         TextLength},
        {element::text, "/fontstyle = (\"Arial\", 12abc)", "Arial|12|w400 i0 u0 s0|cs0 pf0", {},
         TextLength},
        {element::text, "/fontstyle = (\"Arial\", -3.5mm)", "Arial|-3.5mm|w400 i0 u0 s0|cs0 pf0",
         {}, TextLength},
        // A height that is no length is an expression.
        {element::text, "/fontstyle = (\"Verdana\", values.size)",
         "Verdana|=values.size|w400 i0 u0 s0|cs0 pf0", {}, TextLength},
        {element::instruct, "/fontstyle = (\"Verdana\", values.size) /fontstyle = (\"Verdana\", 2cm)",
         "Verdana|2cm|w400 i0 u0 s0|cs0 pf0", {}, TextLength},
        // Quality and character set.
        {element::text, "/fontstyle = (\"Arial\", 12pt, true, false, false, false, 5, 2)",
         "Arial|12pt|w700 i0 u0 s0|cs2 pf0", {}, TextLength},
        {element::text, "/fontstyle = (\"Arial\", 12pt, false, false, false, false, 9)",
         "Arial|12pt|w400 i0 u0 s0|cs0 pf0", {invalidQuality}, TextLength},
        {element::text, "/fontstyle = (\"Arial\", 12pt, false, false, false, false, 9, 2)",
         "Arial|12pt|w400 i0 u0 s0|cs0 pf0", {invalidQuality}, TextLength},
        {element::text, "/fontstyle = (\"Arial\", 12pt, true, false, false, false, 0, 256)",
         "Arial|12pt|w700 i0 u0 s0|cs0 pf0",
         {"ScriptError: 256 is invalid. Value must be an integer from 0 to 255."}, -1},
        // A refused switch ends the value.
        {element::text, "/fontstyle = (\"Arial\", 12pt, yes, true)", "Arial|12pt|w400 i0 u0 s0|cs0 pf0",
         {"ScriptError: 'yes' is not a valid setting."}, TextLength},
        // Parentheses inside the quoted face do not count.
        {element::text, "/fontstyle = (\"Foo (Bold)\", 10pt)", "Foo (Bold)|10pt|w400 i0 u0 s0|cs0 pf0",
         {}, TextLength},
        {element::survey, "/itemfontstyle = (\"Tahoma\", 2%, false, true)",
         "Tahoma|2pct|w400 i1 u0 s0|cs0 pf0", {}, TextLength},
        {element::survey, "/navigationbuttonfontstyle = (\"Tahoma\"; 2% ; true)",
         "Tahoma|2pct|w700 i0 u0 s0|cs0 pf0", {}, TextLength},
        // The value's form.
        {element::text, "/fontstyle = \"Arial\", 12", "none", {"ScriptError: Missing '('"}, -1},
        {element::text, "/fontstyle = (\"Arial\", 12", "none", {"ScriptError: Missing ')'"}, -1},
        {element::text, "/fontstyle = (\"Arial)\", 12", "none", {"ScriptError: Missing ')'"}, -1},
        {element::text, "/fontstyle = (Arial, 12)", "none", {"ScriptError: Missing double quotes."},
         -1},
        {element::text, "/fontstyle = (Arial) \"x\"", "none", {"ScriptError: Missing double quotes."},
         -1},
        // Text behind the value is only warned about.
        {element::text, "/fontstyle = (\"Arial\", 12pt) junk", "Arial|12pt|w400 i0 u0 s0|cs0 pf0",
         {"ScriptWarning: Setting has invalid text 'junk'."}, 17},
        {element::text, "/fontstyle = (\"A\", 1pt, true, true, true, true, 0, 0, 99)",
         "A|1pt|w700 i1 u1 s1|cs0 pf0", {"ScriptWarning: Setting has invalid text ', 99)'."}, 40},
    };
    runCases(cases);
}

TEST_F(FontAttributesTest, LegacyFontValues)
{
    // A number that is missing reads as -1, and the message prints that -1.
    const QString missing = QStringLiteral("ScriptError: -1 is invalid. Value must greater than 0.");
    // The fields are face, height, weight, character set, and pitch and family. A bare height is
    // in pixels here, so 16 becomes 16px, while /fontstyle keeps 20 without a unit. Refused
    // numbers are stored all the same: -5 shows as w-5, and the two fields behind it become -1
    // although 1 was written for both.
    const std::vector<FontCase> cases = {
        {element::text, "/font = (\"Arial\", 16, 700, 0, 0)", "Arial|16px|w700 i0 u0 s0|cs0 pf0", {},
         TextLength},
        {element::instruct, "/font = (\"Courier New\", 12.5, 400, 2, 49)",
         "Courier New|12.5px|w400 i0 u0 s0|cs2 pf49", {}, TextLength},
        // All five fields are required; a missing or refused one makes the rest read as missing.
        {element::defaults, "/font = (\"Arial\", 16)", "Arial|16px|w-1 i0 u0 s0|cs-1 pf-1",
         {missing, missing, missing}, -1},
        {element::text, "/font = (\"Arial\", 16, -5, 1, 1)", "Arial|16px|w-5 i0 u0 s0|cs-1 pf-1",
         {"ScriptError: -5 is invalid. Value must greater than 0.", missing, missing}, -1},
        {element::text, "/font = (\"Arial\", 16, 700, 0)", "Arial|16px|w700 i0 u0 s0|cs0 pf-1",
         {missing}, -1},
        // A fixed height replaces a bound one.
        {element::text, "/fontstyle = (\"Arial\", values.size) /font = (\"Courier\", 20, 400, 0, 0)",
         "Courier|20px|w400 i0 u0 s0|cs0 pf0", {}, TextLength},
        {element::text, "/font = (\"Arial\", 16, 700, 0, 0) extra", "Arial|16px|w700 i0 u0 s0|cs0 pf0",
         {"ScriptWarning: Setting has invalid text 'extra'."}, 26},
        {element::text, "/font = \"Arial\", 16, 700, 0, 0", "none", {"ScriptError: Missing '('"}, -1},
    };
    runCases(cases);
}

TEST_F(FontAttributesTest, AnExistingFontIsFilledNotReplaced)
{
    // An empty body gives an element without a font, so the test can supply its own.
    FontElement* element = build(element::text, QString());
    element->font = std::make_unique<ARFont>(element);
    element->font->setQuality(3);
    // Cleared so that a later true can come from the parser alone.
    element->font->setChanged(false);
    const ARFont* before = element->font.get();

    // 21 is the whole value: the parentheses 2, the quoted face 7, ", 12pt" 6 and ", true" 6.
    EXPECT_EQ(element->parseFontStyle(QStringLiteral("(\"Arial\", 12pt, true)"), element->font), 21);
    EXPECT_EQ(element->font.get(), before);
    EXPECT_EQ(element->font->quality(), 3);
    EXPECT_TRUE(element->font->isChanged());

    // A value refused before the face leaves the font as it was, unchanged.
    element->font->setChanged(false);
    // The face lacks its quotes, so nothing is stored, and the text expected below is still that
    // of the first value.
    EXPECT_EQ(element->parseFont(QStringLiteral("(Arial, 12, 400, 0, 0)"), element->font), -1);
    EXPECT_EQ(describe(element->font.get()), "Arial|12pt|w700 i0 u0 s0|cs0 pf0");
    EXPECT_FALSE(element->font->isChanged());
}

TEST_F(FontAttributesTest, TheBoundHeightBelongsToTheElement)
{
    FontElement* element =
        build(element::text, QStringLiteral("/fontstyle = (\"Arial\", values.size)"));
    ASSERT_NE(element->font, nullptr);
    ExpressionSetting* height = element->font->heightSetting();
    ASSERT_NE(height, nullptr);
    // The owner is the element, not the font that hands the setting out.
    EXPECT_EQ(height->owner(), element);
    EXPECT_EQ(height->axis(), ExpressionSetting::NoAxis);
    EXPECT_EQ(height->defaultUnit(), ARExtent::NoUnit);
}

} // namespace
