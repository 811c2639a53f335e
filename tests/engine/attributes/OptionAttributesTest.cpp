#include "engine/attributes/OtherOption.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <string>

using namespace arvella;

namespace {

// A slider and an option item of a fresh script, on which the option parsers run directly.
class OptionAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        renew();
    }
    void TearDown() override
    {
        element = nullptr;
        script.reset();
    }

    // A fresh element of the type: collected messages belong to an element for its life.
    void renew(ElementTypeCode type = element::slider)
    {
        element = script->createElement<Element>(QStringLiteral("item%1").arg(++serial), QString(), type);
    }
    // "E:" errors and "W:" warnings, one a line.
    std::string messages() const
    {
        QStringList texts;
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << (message.kind() == RuntimeMessageKind::ScriptError ? QStringLiteral("E:")
                                                                        : QStringLiteral("W:")) +
                         message.text();
        return texts.join(u'\n').toStdString();
    }
    static std::string describe(const ExpressionSetting* setting)
    {
        if (!setting)
            return "null";
        return QStringLiteral("%1@%2/%3")
            .arg(setting->text())
            .arg(setting->axis())
            .arg(setting->defaultUnit())
            .toStdString();
    }

    std::unique_ptr<Script> script;
    Element* element = nullptr;
    int serial = 0;
};

} // namespace

// A range is two words, each a new setting without axis or unit.
TEST_F(OptionAttributesTest, RangeReadsTwoWords)
{
    struct Case
    {
        const char* value;
        int result; // -2: the length of the value
        const char* minimum;
        const char* maximum;
        const char* messages;
    };
    const Case cases[] = {
        {"(1, 10)", -2, "1@-1/-1", "10@-1/-1", ""},
        {" (values.min values.max) ", -2, "values.min@-1/-1", "values.max@-1/-1", ""},
        {"(-5;5)", -2, "-5@-1/-1", "5@-1/-1", ""},
        // One word each: the rest before ")" is stray text.
        {"(1, 2 + 3)", 6, "1@-1/-1", "2@-1/-1", "W:Setting has invalid text '+ 3)'."},
        {"(1, 10) x", 8, "1@-1/-1", "10@-1/-1", "W:Setting has invalid text 'x'."},
        {"1, 10", -1, "old", "old", "E:Missing '('"},
        {"(1, 10", -1, "old", "old", "E:Missing ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        renew();
        auto minimum = std::make_unique<ExpressionSetting>(element, QStringLiteral("old"));
        auto maximum = std::make_unique<ExpressionSetting>(element, QStringLiteral("old"));
        const ExpressionSetting* earlier = minimum.get();
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(element->parseRange(value, minimum, maximum),
                  c.result == -2 ? int(value.size()) : c.result);
        const bool old = std::string(c.minimum) == "old";
        EXPECT_EQ(describe(minimum.get()), old ? "old@-1/-1" : c.minimum);
        EXPECT_EQ(describe(maximum.get()), old ? "old@-1/-1" : c.maximum);
        // Each /range makes new settings.
        EXPECT_EQ(minimum.get() == earlier, old);
        EXPECT_EQ(messages(), c.messages);
    }
}

// Labels and options: quoted strings with escapes, appended in order.
TEST_F(OptionAttributesTest, LabelListReadsQuotedStrings)
{
    struct Case
    {
        const char* value;
        bool accepted;
        const char* labels; // after the existing "x", joined by "|"
        const char* messages;
    };
    const Case cases[] = {
        {R"(("Yes", "No", "Maybe"))", true, "x|Yes|No|Maybe", ""},
        {R"( ( "a,b" ; "c)d" "e~"f" ) )", true, "x|a,b|c)d|e\"f", ""},
        {R"(("line~none"))", true, "x|line\none", ""},
        // Unquoted text between strings is passed over.
        {R"(("a", b, "c"))", true, "x|a|c", ""},
        {R"((Yes, "No"))", false, "x", "E:Missing double quotes before 'Yes,'."},
        {"(Yes, No)", false, "x", "E:Missing double quotes before ''."},
        {"()", false, "x", "E:Missing double quotes before ''."},
        {R"(("a", "b)", false, "x", "E:Missing ')'"},
        {R"(("a") more)", true, "x|a", "W:Setting has invalid text 'more'."},
        {R"("a", "b")", false, "x", "E:Missing '('"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        renew();
        QStringList labels{QStringLiteral("x")};
        const int result = element->parseLabelList(QString::fromUtf8(c.value), labels);
        EXPECT_EQ(result >= 0, c.accepted);
        EXPECT_EQ(labels.join(u'|').toStdString(), c.labels);
        EXPECT_EQ(messages(), c.messages);
    }
}

// /other names an existing textbox or gives the caption of a new one; either way the option list
// gains the entry and the index points at it.
TEST_F(OptionAttributesTest, OtherOptionNamesOrMakesATextbox)
{
    Element* textbox =
        script->createElement<Element>(QStringLiteral("Comments"), QString(), element::textbox);
    script->createElement<Element>(QStringLiteral("heading"), QString(), element::caption);

    renew(element::radiobuttons);
    QStringList options{QStringLiteral("a"), QStringLiteral("b")};
    OtherOption option;
    EXPECT_EQ(element->parseOtherOption(QStringLiteral(" comments "), option, options), 10);
    EXPECT_EQ(option.textbox, textbox);
    EXPECT_EQ(option.ownTextbox, nullptr);
    EXPECT_EQ(options.join(u'|').toStdString(), "a|b|other");
    EXPECT_EQ(option.index, 2);
    EXPECT_EQ(messages(), "");

    // A caption is taken literally: "~" escapes nothing.
    options = {QStringLiteral("a")};
    EXPECT_GE(element->parseOtherOption(QStringLiteral(R"("Other (please say)~")"), option, options), 0);
    ASSERT_NE(option.ownTextbox, nullptr);
    EXPECT_EQ(option.textbox, option.ownTextbox.get());
    EXPECT_EQ(option.textbox->elementType(), element::textbox);
    EXPECT_EQ(option.textbox->owner(), element);
    EXPECT_TRUE(option.textbox->name().endsWith(QStringLiteral("textbox")));
    EXPECT_EQ(option.caption.toStdString(), "Other (please say)~");
    EXPECT_EQ(options.join(u'|').toStdString(), "a|Other (please say)~");
    EXPECT_EQ(option.index, 1);
    EXPECT_EQ(messages(), "");

    // Naming a textbox again drops the one made for the caption.
    EXPECT_GE(element->parseOtherOption(QStringLiteral("Comments"), option, options), 0);
    EXPECT_EQ(option.textbox, textbox);
    EXPECT_EQ(option.ownTextbox, nullptr);
    EXPECT_TRUE(option.caption.isEmpty());
    EXPECT_EQ(option.index, 2);

    struct Case
    {
        const char* value;
        const char* messages;
    };
    const Case refused[] = {
        {"heading", "E:Could not locate textbox 'heading'."},
        {"nothing", "E:Could not locate element 'nothing'."},
        {R"("unclosed)", "E:Setting has invalid text ''."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.value);
        renew(element::checkboxes);
        QStringList unchanged{QStringLiteral("a")};
        OtherOption none;
        EXPECT_EQ(element->parseOtherOption(QString::fromUtf8(c.value), none, unchanged), -1);
        EXPECT_EQ(none.textbox, nullptr);
        EXPECT_EQ(none.index, -1);
        EXPECT_EQ(unchanged.size(), 1);
        EXPECT_EQ(messages(), c.messages);
    }
}
