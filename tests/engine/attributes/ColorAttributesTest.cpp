#include "engine/expressions/ColorSetting.h"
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

// An element class that reads its colour attributes the way the element classes do: most colours
// into a colour it keeps, a survey's txcolor into a new colour, /erase with an erase colour except
// on a sound.
class ColorElement : public Element
{
public:
    using Element::Element;

    bool setAttribute(AttributeCommand& command) override
    {
        switch (command.code) {
        case attr::color:
        case attr::txcolor:
        case attr::txbgcolor:
        case attr::screencolor:
        case attr::transparentcolor:
            if (elementType() == element::survey)
                results << parseNewColor(command.value, newColor);
            else
                results << parseColorInto(command.value, color);
            return true;
        case attr::erase:
            results << parseEraseColor(command.value, eraseFlag,
                                       elementType() == element::sound ? nullptr : &eraseColor);
            return true;
        default:
            return Element::setAttribute(command);
        }
    }

    ColorSetting color{this};
    ColorSetting eraseColor{this};
    std::unique_ptr<ColorSetting> newColor;
    qint32 eraseFlag = -1;
    QList<int> results;
};

// Each channel as its setting's text, or "#" and the constant in hexadecimal when it has none.
std::string describe(const ColorSetting& color)
{
    QStringList channels;
    for (int channel = 0; channel < ColorSetting::ChannelCount; ++channel) {
        const auto c = ColorSetting::Channel(channel);
        if (const ExpressionSetting* setting = color.channelSetting(c))
            channels << setting->text();
        else
            channels << QStringLiteral("#%1").arg(color.constant(c), 2, 16, QLatin1Char('0'));
    }
    return channels.join(QLatin1Char(' ')).toStdString();
}

class ColorAttributesTest : public arvella::testing::BuiltElementTest<ColorElement>
{
};

TEST_F(ColorAttributesTest, ColourValues)
{
    struct Case
    {
        ElementTypeCode type;
        QString body;
        QString color;
        QStringList messages;
        int result; // of the last attribute; -2 for the text's length
    };
    const QString red = QStringLiteral("#ff #00 #00 #ff");
    const QString black = QStringLiteral("#00 #00 #00 #ff");
    const std::vector<Case> cases = {
        // Names in any case, also in parentheses.
        {element::text, "/color = red", red, {}, -2},
        {element::text, "/txcolor = RED", red, {}, -2},
        {element::text, "/color = Red", red, {}, -2},
        {element::text, "/color = ( Red )", red, {}, -2},
        {element::clock, "/txbgcolor = gray", "#d3 #d3 #d3 #ff", {}, -2},
        {element::defaults, "/screencolor = transparent", "#fe #00 #fe #00", {}, -2},
        {element::block, "/screencolor = (orangered)", "#ff #a5 #00 #ff", {}, -2},
        // Three channels: each one word, kept as the text of its setting; alpha the integer 255.
        {element::text, "/color = (255, 0, 0)", "255 0 0 255", {}, -2},
        {element::shape, "/color = (255 128;0)", "255 128 0 255", {}, -2},
        {element::defaults, "/txcolor = (values.r, values.g, values.b)",
         "values.r values.g values.b 255", {}, -2},
        // The text before "(" is not read: rgb(...) is the channel form.
        {element::text, "/color = rgb(10, 20, 30)", "10 20 30 255", {}, -2},
        // A channel is one word: an operator ends it (and leaves nothing for the next channel). What
        // a word such as 0x1F means is the expression's business.
        {element::text, "/color = (0x1F, values.g*2, 3)", "0x1F values.g  255", {}, -2},
        // A channel form after a name: settings again; a name after channels drops them.
        {element::text, "/color = transparent /color = (0, 0, 0)", "0 0 0 255", {}, -2},
        {element::text, "/color = (1, 2, 3) /color = blue", "#00 #00 #ff #ff", {}, -2},
        // Refused values leave the colour as it was.
        {element::text, "/color = (255, 0, 0", black, {"ScriptError: Missing ')'"}, -1},
        {element::text, "/color = purplish", black,
         {"ScriptError: 'purplish' is not a valid setting."}, -1},
        {element::text, "/color = 0xFF0000", black,
         {"ScriptError: '0xFF0000' is not a valid setting."}, -1},
        {element::text, "/color = #FF0000", black, {"ScriptError: '#FF0000' is not a valid setting."},
         -1},
        {element::text, "/color = red /color = purplish", red,
         {"ScriptError: 'purplish' is not a valid setting."}, -1},
        {element::text, "/color = \"(red\"", black, {"ScriptError: Missing '('"}, -1},
        {element::text, "/color = ", black, {"ScriptError: '' is not a valid setting."}, -1},
        // Text behind the value is only warned about.
        {element::text, "/color = white junk", "#ff #ff #ff #ff",
         {"ScriptWarning: Setting has invalid text 'junk'."}, 7},
        {element::text, "/color = (1, 2, 3, 4) 5", "1 2 3 255",
         {"ScriptWarning: Setting has invalid text '5'."}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        ColorElement* element = build(c.type, c.body);
        EXPECT_EQ(describe(element->color), c.color.toStdString());
        EXPECT_EQ(reportTexts(element), c.messages.join(QLatin1Char('\n')).toStdString());
        ASSERT_FALSE(element->results.isEmpty());
        const int length = int(element->attributeCommands().back().value.size());
        EXPECT_EQ(element->results.back(), c.result == -2 ? length : c.result);
    }
}

TEST_F(ColorAttributesTest, ChannelSettingsBelongToTheColoursOwnerAndEvaluateWhenUsed)
{
    ColorElement* element = build(element::text, QStringLiteral("/color = (255, 2 , 0)"));
    for (int channel = 0; channel < ColorSetting::ChannelCount; ++channel)
        EXPECT_EQ(element->color.channelSetting(ColorSetting::Channel(channel))->owner(), element);
    EXPECT_EQ(element->color.toColorRef(), 0xFF0002FFu);

    // A later channel form gives the existing settings new texts.
    ExpressionSetting* red = element->color.channelSetting(ColorSetting::Red);
    EXPECT_EQ(element->parseColorInto(QStringLiteral("(1, 2, 3)"), element->color), 9);
    EXPECT_EQ(element->color.channelSetting(ColorSetting::Red), red);
    EXPECT_EQ(element->color.toColorRef(), 0xFF030201u);
    EXPECT_TRUE(element->collectedMessages().isEmpty());
}

TEST_F(ColorAttributesTest, ParseColorStartsWhereItIsTold)
{
    ColorElement* element = build(element::text, QString());
    const QString text = QStringLiteral("true(white) rest");
    EXPECT_EQ(element->parseColor(text, 4, element->color), 11);
    EXPECT_EQ(describe(element->color), "#ff #ff #ff #ff");
    EXPECT_EQ(element->parseColor(QStringLiteral("x blue"), 1, element->color), 6);
    EXPECT_EQ(describe(element->color), "#00 #00 #ff #ff");
    // A failed earlier step is passed on without another message.
    EXPECT_EQ(element->parseColor(text, -1, element->color), -1);
    EXPECT_TRUE(element->collectedMessages().isEmpty());
}

TEST_F(ColorAttributesTest, SurveyColoursAreNewEachTime)
{
    ColorElement* element = build(element::survey, QStringLiteral("/txcolor = (1, 2, 3)"));
    ASSERT_NE(element->newColor, nullptr);
    EXPECT_EQ(element->newColor->owner(), element);
    EXPECT_EQ(describe(*element->newColor), "1 2 3 255");

    // The colour is replaced, not reused: a refused value leaves a new opaque black one.
    EXPECT_EQ(element->parseNewColor(QStringLiteral("purplish"), element->newColor), -1);
    ASSERT_NE(element->newColor, nullptr);
    EXPECT_EQ(describe(*element->newColor), "#00 #00 #00 #ff");
    EXPECT_EQ(element->newColor->owner(), element);
}

TEST_F(ColorAttributesTest, EraseValues)
{
    struct Case
    {
        ElementTypeCode type;
        QString body;
        qint32 flag;
        QString color;
        QStringList messages;
    };
    const QString black = QStringLiteral("#00 #00 #00 #ff");
    const QString white = QStringLiteral("#ff #ff #ff #ff");
    const std::vector<Case> cases = {
        {element::picture, "/erase = false", 0, black, {}},
        {element::picture, "/erase = FALSE", 0, black, {}},
        {element::picture, "/erase = true(white)", 1, white, {}},
        {element::picture, "/erase = True (255, 255, 255)", 1, "255 255 255 255", {}},
        {element::text, "/erase = white", 1, white, {}},
        {element::shape, "/erase = (0, 0, values.b)", 1, "0 0 values.b 255", {}},
        // true alone on a visual stimulus: erasing is on, but there is no colour word.
        {element::text, "/erase = true", 1, black, {"ScriptError: '' is not a valid setting."}},
        {element::text, "/erase = purplish", 1, black,
         {"ScriptError: 'purplish' is not a valid setting."}},
        {element::text, "/erase = false(white)", 0, black,
         {"ScriptWarning: Setting has invalid text '(white)'."}},
        // A sound has no erase colour.
        {element::sound, "/erase = true", 1, black, {}},
        {element::sound, "/erase = false", 0, black, {}},
        {element::sound, "/erase = maybe", 1, black,
         {"ScriptWarning: Setting has invalid text 'maybe'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        ColorElement* element = build(c.type, c.body);
        EXPECT_EQ(element->eraseFlag, c.flag);
        EXPECT_EQ(describe(element->eraseColor), c.color.toStdString());
        EXPECT_EQ(reportTexts(element), c.messages.join(QLatin1Char('\n')).toStdString());
    }
}

} // namespace
