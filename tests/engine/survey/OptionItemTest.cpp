// Radio buttons and check boxes laid out on pages of scripts built on the 800 x 600 recording
// display (characters 10 px wide, lines 20 px high): the option rectangles (text, an average
// character and 25 px for the glyph), stacked or in a row, the other option's box beside its
// text; the answers' count and columns; what the option properties read and write.

#include "engine/survey/CheckboxItem.h"
#include "engine/survey/RadioButtonItem.h"
#include "engine/survey/SurveyPage.h"
#include "engine/survey/TextboxItem.h"

#include "engine/script/Script.h"
#include "tests/support/PixelRectText.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

using namespace arvella;
using arvella::testing::StimulusScript;
using arvella::testsupport::rectText;

namespace {

struct ItemScript
{
    explicit ItemScript(const QString& text) { built = s.build(text); }

    SurveyPage* page(const char* name) const
    {
        return dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QLatin1String(name)));
    }
    OptionItem* item(const char* name) const
    {
        return dynamic_cast<OptionItem*>(s.script->findElement(ElementFamily::SurveyItems, QLatin1String(name)));
    }

    StimulusScript s;
    bool built = false;
};

// Each option is its text's width, one average character and 25 px wide; stacked options are 5 px
// apart one caption gap (9 px) below the caption, a row of them 5 px apart; the other option's box
// (120 x 26: 15 % of the canvas, a line and 6) stands 5 + 25 px right of its text and an average
// character.
TEST(OptionItemTest, OptionsStackOrLineUpAndTheOtherBoxFollowsItsText)
{
    struct Case
    {
        const char* settings;
        std::vector<PixelRect> options;
        PixelRect other;
        PixelRect whole;
    };
    // The caption "1). Pick" is 80 x 20 at the item's top-left corner (80, 12); options from y 41.
    const Case cases[] = {
        {"/options = (\"a\", \"bb\", \"ccc\")", {{80, 41, 45, 20}, {80, 66, 55, 20}, {80, 91, 65, 20}}, {0, 0, 0, 0},
         {80, 12, 80, 99}},
        {"/options = (\"a\", \"bb\", \"ccc\")\n/orientation = horizontal",
         {{80, 41, 45, 20}, {130, 41, 55, 20}, {190, 41, 65, 20}}, {0, 0, 0, 0}, {80, 12, 175, 49}},
        {"/options = (\"a\")\n/other = \"Other:\"", {{80, 41, 45, 20}, {80, 66, 95, 20}}, {180, 66, 120, 26},
         {80, 12, 220, 80}},
        {"/options = (\"a\")\n/other = \"Other:\"\n/orientation = horizontal", {{80, 41, 45, 20}, {130, 41, 95, 20}},
         {230, 41, 120, 26}, {80, 12, 270, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ItemScript run(QStringLiteral("<radiobuttons q>\n/caption = \"Pick\"\n%1\n</radiobuttons>\n"
                                      "<surveypage p>\n/questions = [1 = q]\n</surveypage>\n")
                           .arg(QLatin1String(c.settings)));
        ASSERT_TRUE(run.built) << run.s.messages().join(u'\n').toStdString();
        ASSERT_TRUE(run.page("p")->layout());
        OptionItem* item = run.item("q");
        ASSERT_EQ(item->optionRects().size(), qsizetype(c.options.size()));
        for (std::size_t i = 0; i < c.options.size(); ++i)
            EXPECT_EQ(rectText(item->optionRects().at(qsizetype(i))), rectText(c.options[i])) << i;
        EXPECT_EQ(rectText(item->otherRect()), rectText(c.other));
        EXPECT_EQ(rectText(item->rect()), rectText(c.whole));
        if (TextboxItem* box = item->otherBox()) {
            EXPECT_FALSE(box->showsCaption());
            EXPECT_EQ(rectText(box->rect()), rectText(c.other));
        }
    }
}

// A random order is drawn at the first layout; the other option stays last. Answers and
// columns: radio buttons one, and the other text; check boxes one per option (the other one's
// included), and the other text.
TEST(OptionItemTest, OrderAnswersAndColumns)
{
    ItemScript run(QStringLiteral(R"(
<radiobuttons r>
/options = ("a", "b", "c", "d", "e", "f", "g", "h")
/other = "Other:"
/order = random
</radiobuttons>
<checkboxes c>
/options = ("x", "y", "z")
/other = "More:"
</checkboxes>
<surveypage p>
/questions = [1 = r; 2 = c]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.s.messages().join(u'\n').toStdString();
    ASSERT_TRUE(run.page("p")->layout());
    OptionItem* radio = run.item("r");
    const std::vector<qint32> order = radio->displayOrder();
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(order.back(), 8);
    std::vector<qint32> sorted(order.begin(), order.end() - 1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<qint32>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (qint32 position = 0; position < 9; ++position) {
        EXPECT_EQ(radio->displayPosition(order[std::size_t(position)]), position);
        EXPECT_EQ(radio->optionAtPosition(position), order[std::size_t(position)]);
    }

    const SurveyPage* page = run.page("p");
    EXPECT_EQ(radio->answerCount(), 2);
    EXPECT_EQ(radio->columnName(0, page), QStringLiteral("r"));
    EXPECT_EQ(radio->columnName(1, page), QStringLiteral("rother"));
    EXPECT_EQ(radio->columnName(2, page), QString());
    OptionItem* boxes = run.item("c");
    EXPECT_EQ(boxes->answerCount(), 5);
    QStringList columns;
    for (qint32 k = 0; k <= boxes->answerCount(); ++k)
        columns << boxes->columnName(k, page);
    EXPECT_EQ(columns, (QStringList{"coption1", "coption2", "coption3", "coption4", "cother", ""}));
}

// The option properties: texts by display position, values (the texts without /optionvalues),
// writes by number (the text without its quotes), an option appended by a write without number,
// the answer through indexOfAnswer.
TEST(OptionItemTest, OptionPropertiesReadAndWrite)
{
    ItemScript run(QStringLiteral(R"(
<radiobuttons q>
/options = ("red", "", "blue")
/optionvalues = ("r", "g", "b")
</radiobuttons>
<checkboxes c>
/options = ("x", "y")
/range = (1, 2)
</checkboxes>
<surveypage p>
/questions = [1 = q; 2 = c]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.s.messages().join(u'\n').toStdString();
    const StimulusScript& s = run.s;
    EXPECT_EQ(s.text(QStringLiteral("radiobuttons.q.option.2")), QStringLiteral(" "));
    EXPECT_EQ(s.text(QStringLiteral("radiobuttons.q.optionvalue.3")), QStringLiteral("b"));
    EXPECT_EQ(s.text(QStringLiteral("radiobuttons.q.checked.1")), QStringLiteral("0"));
    EXPECT_EQ(s.text(QStringLiteral("checkboxes.c.maxvalue")), QStringLiteral("2"));
    s.run(QStringLiteral("radiobuttons.q.option.2 = \"green\"; radiobuttons.q.response = \"g\"; checkboxes.c.option = \"w\"; "
                         "checkboxes.c.minvalue = 0; radiobuttons.q.caption = \"Pick\"; radiobuttons.q.subcaption = \"one\""));
    // Texts written keep no quotes.
    EXPECT_EQ(run.item("q")->options().at(1), QStringLiteral("green"));
    EXPECT_EQ(run.item("q")->caption(), QStringLiteral("Pick"));
    EXPECT_EQ(run.item("q")->subcaption(), QStringLiteral("one"));
    EXPECT_EQ(s.text(QStringLiteral("radiobuttons.q.option.2")), QStringLiteral("green"));
    EXPECT_EQ(s.text(QStringLiteral("radiobuttons.q.response")), QStringLiteral("g"));
    EXPECT_EQ(s.text(QStringLiteral("radiobuttons.q.selectedcaption")), QStringLiteral("green"));
    EXPECT_EQ(s.text(QStringLiteral("radiobuttons.q.selectedvalue")), QStringLiteral("g"));
    EXPECT_EQ(s.text(QStringLiteral("checkboxes.c.option.3")), QStringLiteral("w"));
    EXPECT_EQ(s.text(QStringLiteral("checkboxes.c.minvalue")), QStringLiteral("0"));
    EXPECT_EQ(run.item("c")->optionCount(), 3);
    EXPECT_TRUE(run.s.messages().isEmpty()) << run.s.messages().join(u'\n').toStdString();
}

} // namespace
