// Text box items on pages of scripts built on the 800 x 600 recording display (characters 10 px
// wide, lines 20 px high), with recording run controls: where the box goes, how it is made and
// filtered, the answer checks, the properties, and the box an option item makes for its "other"
// choice.

#include "engine/survey/TextboxControl.h"
#include "engine/survey/TextboxItem.h"
#include "engine/survey/SurveyPage.h"

#include "engine/expressions/ExpressionValue.h"
#include "engine/script/Script.h"
#include "tests/support/PixelRectText.h"
#include "tests/support/RecordingRunControls.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace arvella;
using arvella::testing::StimulusScript;
using arvella::testsupport::RecordedEdit;
using arvella::testsupport::RecordingRunControls;
using arvella::testsupport::rectText;

namespace {

struct TextboxScript
{
    explicit TextboxScript(const QString& text)
    {
        s.context.setRunControls(&controls);
        s.display->presentsSucceed = true;
        s.display->erasesSucceed = true;
        built = s.build(text);
    }
    ~TextboxScript() { s.context.setRunControls(nullptr); }

    SurveyPage* page(const char* name = "p") const
    {
        return dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QLatin1String(name)));
    }
    TextboxItem* item(const char* name = "q") const
    {
        return dynamic_cast<TextboxItem*>(s.script->findElement(ElementFamily::SurveyItems, QLatin1String(name)));
    }
    std::string messages() const { return s.messages().join(u'\n').toStdString(); }

    RecordingRunControls controls;
    StimulusScript s;
    bool built = false;
};

// One text box q with the settings on page p.
QString onePage(const QString& settings)
{
    return QStringLiteral("<textbox q>\n%1\n</textbox>\n<surveypage p>\n/questions = [1 = q]\n</surveypage>\n")
        .arg(settings);
}

// The page's items start 12 px from the top and 80 px from the left, 640 px wide; the caption gap
// is 9 px. A line of the response font is 20 px high, the box 6 more.
TEST(TextboxItemTest, TheBoxStandsBelowOrBesideItsCaption)
{
    struct Case
    {
        const char* settings;
        PixelRect box;
        PixelRect whole;
    };
    const Case cases[] = {
        // 15 % of the 800 px canvas; without caption at the frame's top.
        {"", {80, 12, 120, 26}, {80, 12, 120, 26}},
        {"/caption = \"Age\"", {80, 41, 120, 26}, {80, 12, 120, 55}},
        // Narrower when the available width is.
        {"/size = (100px, 0px)", {80, 12, 100, 26}, {80, 12, 100, 26}},
        {"/textboxsize = (200px, 50px)", {80, 12, 200, 50}, {80, 12, 200, 50}},
        {"/textboxsize = (50%, 10%) /multiline = true", {80, 12, 400, 60}, {80, 12, 400, 60}},
        // Beside a caption lower than the box: at the caption's top, the gap added to its width.
        {"/caption = \"Name\" /orientation = horizontal", {169, 12, 129, 26}, {80, 12, 218, 26}},
        // Beside a caption that would push the box out of the frame (630 px wide): the item gives
        // up the box's room (501 px left), the caption wraps in the frame less that room (480 px,
        // two lines), and the box stands right of the room, its bottom on the caption block's.
        {"/caption = \"word word word word word word word word word word word word\" /orientation = horizontal",
         {590, 26, 129, 26}, {80, 12, 639, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        TextboxScript run(onePage(QLatin1String(c.settings)));
        ASSERT_TRUE(run.built) << run.messages();
        ASSERT_TRUE(run.page()->layout());
        TextboxItem* item = run.item();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(rectText(item->controlRect()), rectText(c.box));
        EXPECT_EQ(rectText(item->rect()), rectText(c.whole));
    }
}

// Drawing makes the box (the next item control id, the response font, the limit of /maxchars);
// the first mask filters the typing: a refused character beeps and leaves the text as it was.
TEST(TextboxItemTest, TheBoxIsMadeWithItsLimitAndFiltersTypingByTheFirstMask)
{
    TextboxScript run(onePage(QStringLiteral("/mask = integer\n/mask = alphabetic\n/maxchars = 6")));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.page()->layout());
    TextboxItem* item = run.item();
    ASSERT_TRUE(item->draw());
    // The screen under the box is cleared and shown before the box is made.
    const QStringList screen = run.s.display->log.filter(QRegularExpression(QStringLiteral("^(erase|present)")));
    EXPECT_EQ(screen, (QStringList{QStringLiteral("erase 80,12 120x26"), QStringLiteral("present")}));
    EXPECT_EQ(run.controls.logOf({QStringLiteral("create")}), QStringList{QStringLiteral("create 5555 80,12 120x26 edit")});
    ASSERT_NE(run.controls.edit(5555), nullptr);
    EXPECT_EQ(run.controls.edit(5555)->maxLength(), 6);
    EXPECT_TRUE(item->hasControl());

    struct Step
    {
        const char* typed;
        const char* text;
        int beeps;
    };
    // The second mask never filters; the limit takes the 7th character.
    const Step steps[] = {{"a", "", 1}, {"-", "-", 1}, {"1,2", "-1,2", 1}, {"x3", "-1,23", 2}, {"45", "-1,234", 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        run.controls.type(5555, QLatin1String(step.typed));
        EXPECT_EQ(item->answer(0), QLatin1String(step.text));
        EXPECT_EQ(run.controls.logOf({QStringLiteral("beep")}).size(), step.beeps);
    }
    // Shown again, the box keeps its window and its text.
    ASSERT_TRUE(item->draw());
    EXPECT_EQ(run.controls.logOf({QStringLiteral("create")}).size(), 1);
    EXPECT_EQ(item->answer(0), QStringLiteral("-1,234"));

    // Destroyed, the answer stays with the item.
    item->destroyControls();
    EXPECT_FALSE(item->hasControl());
    EXPECT_EQ(item->control(), nullptr);
    EXPECT_EQ(item->answer(0), QStringLiteral("-1,234"));
}

// The box reads right to left with the script's bidirectional setting (and the page is mirrored:
// 80 px from the right); /multiline makes it a box of several lines.
TEST(TextboxItemTest, TheBoxIsMadeOfItsKindAndReadingOrder)
{
    struct Case
    {
        bool bidirectional;
        const char* settings;
        const char* created;
    };
    const Case cases[] = {
        {true, "", "create 5555 600,12 120x26 edit rtl"},
        {false, "", "create 5555 80,12 120x26 edit"},
        {true, "/multiline = true", "create 5555 600,12 120x26 edit multiline rtl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const QString defaults = QStringLiteral("<defaults>\n/bidirectional = %1\n</defaults>\n")
                                     .arg(c.bidirectional ? QStringLiteral("true") : QStringLiteral("false"));
        TextboxScript run(defaults + onePage(QLatin1String(c.settings)));
        ASSERT_TRUE(run.built) << run.messages();
        ASSERT_TRUE(run.page()->layout());
        ASSERT_TRUE(run.item()->draw());
        EXPECT_EQ(run.controls.logOf({QStringLiteral("create")}).join(u'|').toStdString(), c.created);
    }
}

// The answer checks of a text box by its settings: a box that is not required takes anything.
TEST(TextboxItemTest, AnswersAreCheckedByMaskRangeAndLength)
{
    struct Case
    {
        const char* settings;
        const char* answer;
        bool valid;
    };
    const Case cases[] = {
        {"", "", false},
        {"", "x", true},
        {"/required = false", "", true},
        {"/required = false /range = (1, 10)", "abc", true},
        {"/required = false /mask = integer /minchars = 9", "abc", true},
        {"/range = (1, 10)", "11", false},
        {"/range = (1, 10)", "abc", false},
        {"/range = (1, 10)", "1", true},
        {"/range = (1, 10)", "10", true},
        {"/range = (1, 10)", "2.5", true},
        {"/range = (1, 10)", "0.5", false},
        {"/mask = integer", "1,234", true},
        {"/mask = integer", "-56", true},
        {"/mask = integer", "1,23", false},
        {"/mask = integer", "", false},
        // Any of the masks.
        {"/mask = integer /mask = alphabetic", "abc", true},
        {"/mask = integer /mask = alphabetic", "abc1", false},
        {"/mask = socialsecuritynumber", "123-45-6789", true},
        {"/mask = socialsecuritynumber", "12", false},
        {"/mask = emailaddress", "jo@example.com", true},
        {"/mask = emailaddress", "jo", false},
        {"/mask = ^x+$", "xxx", true},
        {"/mask = ^x+$", "xyx", false},
        {"/minchars = 3", "ab", false},
        {"/minchars = 3", "abc", true},
        {"/maxchars = 5", "abcdef", false},
        {"/maxchars = 5", "abcde", true},
        {"/validresponse = (\"a\", \"b\")", "c", false},
        {"/validresponse = (\"a\", \"b\")", "b", true},
        // A valid set that takes no response takes any answer.
        {"/validresponse = (noresponse) /mask = integer", "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " answer '" + c.answer + "'");
        TextboxScript run(onePage(QLatin1String(c.settings)));
        ASSERT_TRUE(run.built) << run.messages();
        TextboxItem* item = run.item();
        ASSERT_NE(item, nullptr);
        item->setAnswer(0, QLatin1String(c.answer));
        EXPECT_EQ(item->validateAnswer(), c.valid);
    }
}

// The box's settings as properties: 0 (or the box's rectangle) until set; a written value makes
// the setting.
TEST(TextboxItemTest, PropertiesReadAndMakeTheSettings)
{
    TextboxScript run(onePage(QStringLiteral("/range = (2, 8)\n/maxchars = 3 + 2")));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.page()->layout());
    struct Read
    {
        const char* expression;
        qint64 value;
    };
    const Read before[] = {{"textbox.q.minvalue", 2}, {"textbox.q.maxvalue", 8},  {"textbox.q.maxchars", 5},
                           {"textbox.q.minchars", 0}, {"textbox.q.textboxwidth", 120}, {"textbox.q.textboxheight", 26}};
    for (const Read& read : before)
        EXPECT_EQ(run.s.integer(QLatin1String(read.expression)), read.value) << read.expression;
    run.s.run(QStringLiteral("textbox.q.minchars = 2; textbox.q.textboxwidth = 300; textbox.q.maxvalue = 20"));
    EXPECT_EQ(run.s.integer(QStringLiteral("textbox.q.minchars")), 2);
    EXPECT_EQ(run.s.integer(QStringLiteral("textbox.q.maxvalue")), 20);
    ASSERT_TRUE(run.page()->layout());
    EXPECT_EQ(run.item()->controlRect().width, 300);
    run.item()->setAnswer(0, QStringLiteral("5"));
    EXPECT_FALSE(run.item()->validateAnswer()) << "two characters at least";
    run.item()->setAnswer(0, QStringLiteral("15"));
    EXPECT_TRUE(run.item()->validateAnswer());
}

TEST(TextboxItemTest, AMaskThatDoesNotCompileFailsTheBuild)
{
    TextboxScript run(onePage(QStringLiteral("/mask = ([a-z]")));
    EXPECT_FALSE(run.built);
    EXPECT_TRUE(run.messages().find("Invalid regular expression: unexpected end.") != std::string::npos)
        << run.messages();
}

// The box of an "other" choice: made by its owner and named after it, a text box without
// caption, shown enabled or disabled; a new box shows the answer kept (after Back the owner gives
// its box the text before the box is shown).
TEST(TextboxItemTest, AnOwnersBoxShowsNoCaptionAndIsEnabledByItsOwner)
{
    TextboxScript run(QStringLiteral("<surveypage p>\n</surveypage>\n"));
    ASSERT_TRUE(run.built) << run.messages();
    std::unique_ptr<TextboxItem> box = makeElement<TextboxItem>(run.page(), QStringLiteral("textbox"));
    EXPECT_EQ(box->elementType(), element::textbox);
    EXPECT_TRUE(box->name().endsWith(QStringLiteral("textbox"))) << box->name().toStdString();
    box->setCaption(QStringLiteral("Other"));
    box->setShowsCaption(false);
    box->setPosition(300, 100);
    ASSERT_TRUE(box->layout(*run.page(), -1, 0));
    EXPECT_EQ(rectText(box->controlRect()), rectText(PixelRect{300, 100, 120, 26}));
    EXPECT_EQ(box->captionSpacing(), 0);
    EXPECT_EQ(box->editLineHeight(*run.page()), 26);

    box->setAnswer(0, QStringLiteral("red"));
    ASSERT_TRUE(box->showEditControl(false));
    RecordedEdit* edit = run.controls.edit(5555);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->text(), QStringLiteral("red"));
    run.controls.type(5555, QStringLiteral("no"));
    EXPECT_EQ(box->answer(0), QStringLiteral("red"));
    ASSERT_TRUE(box->showEditControl(true));
    EXPECT_TRUE(edit->isEnabled());
    edit->setSelection(0, 3);
    run.controls.type(5555, QStringLiteral("blue"));
    EXPECT_EQ(box->answer(0), QStringLiteral("blue"));
    EXPECT_EQ(run.controls.logOf({QStringLiteral("create")}).size(), 1);
}

} // namespace
