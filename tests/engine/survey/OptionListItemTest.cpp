// Drop-down and list box items on pages of scripts built on the 800 x 600 recording display
// (characters 10 px wide, lines 20 px high) with recording run controls: where the one control
// goes and how tall it is, what the page lays out for it, and how answers are read, set and
// refused.

#include "engine/survey/DropdownItem.h"
#include "engine/survey/ListItem.h"
#include "engine/survey/OptionListControl.h"
#include "engine/survey/SurveyPage.h"

#include "engine/script/Script.h"
#include "tests/support/RecordingRunControls.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

using namespace arvella;
using arvella::testing::StimulusScript;
using arvella::testsupport::RecordedList;
using arvella::testsupport::RecordingRunControls;

namespace {

// A script of items and pages with the recording controls as the run window's.
struct ListScript
{
    explicit ListScript(const QString& text)
    {
        s.context.setRunControls(&controls);
        built = s.build(text);
    }
    ~ListScript() { s.context.setRunControls(nullptr); }

    SurveyPage* page(const char* name) const
    {
        return dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QLatin1String(name)));
    }
    OptionListItem* item(const char* name) const
    {
        return dynamic_cast<OptionListItem*>(s.script->findElement(ElementFamily::SurveyItems, QLatin1String(name)));
    }
    // Lays the page out and shows its items' controls, as a presentation does; false when either
    // failed.
    bool present(const char* name)
    {
        SurveyPage* p = page(name);
        if (p == nullptr)
            return false;
        controls.resetItemControlIds();
        if (!p->layout())
            return false;
        for (SurveyItem* presented : p->presentedItems()) {
            if (!presented->draw())
                return false;
        }
        return true;
    }
    static QString rect(const PixelRect& r) { return RecordingRunControls::rectText(r); }
    std::string messages() const { return s.messages().join(u'\n').toStdString(); }

    RecordingRunControls controls;
    StimulusScript s;
    bool built = false;
};

// A drop-down d and a list box l of the same options on page p.
QString dropDownAndListBox(const QString& options)
{
    return QStringLiteral("<dropdown d>\n/options = (%1)\n</dropdown>\n<listbox l>\n/options = (%1)\n</listbox>\n"
                          "<surveypage p>\n/questions = [1 = d; 2 = l]\n</surveypage>\n")
        .arg(options);
}

// The page starts its items 12 px from the top and 80 px from the left; the caption gap is 9 px
// and items stand 30 px apart. Options are as wide as their text, one average character and the
// 25 px of a button's glyph, and stand 1 px apart; the closed drop-down is its text line (20 px),
// the spacing and 8 px high.
TEST(OptionListItemTest, TheControlHoldsEveryOptionWhileTheLayoutTakesTheClosedDropDownOnly)
{
    ListScript run(QStringLiteral(R"(
<dropdown d>
/caption = "Pick"
/options = ("a", "bb", "ccc", "dddd", "eeeee")
</dropdown>
<listbox l>
/caption = "List"
/options = ("a", "bb", "ccc")
</listbox>
<surveypage p>
/questions = [1 = d; 2 = l]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.present("p"));
    // The drop-down: five options of 20 px from y = 12 + 20 + 9; the item ends with the closed box.
    EXPECT_EQ(run.rect(run.item("d")->optionsRect()), QStringLiteral("80,41 85x104"));
    EXPECT_EQ(run.rect(run.item("d")->rect()), QStringLiteral("80,12 85x58"));
    // The list box, 30 px below the closed drop-down, takes all its options' room.
    EXPECT_EQ(run.rect(run.item("l")->optionsRect()), QStringLiteral("80,129 65x62"));
    EXPECT_EQ(run.rect(run.item("l")->rect()), QStringLiteral("80,100 80x91"));
    EXPECT_EQ(run.controls.logOf({QStringLiteral("create")}),
              (QStringList{QStringLiteral("create 5555 80,41 85x104 dropdown"),
                           QStringLiteral("create 5556 80,129 65x62 listbox")}));
    auto* dropDown = run.controls.control<RecordedList>(5555);
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(dropDown->items(), (QStringList{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("ccc"),
                                              QStringLiteral("dddd"), QStringLiteral("eeeee")}));
    EXPECT_EQ(dropDown->selectedIndex(), -1);
    EXPECT_TRUE(run.item("d")->hasControl());
}

// A script that reads right to left makes both controls mirrored, at the mirrored place.
TEST(OptionListItemTest, ARightToLeftScriptMirrorsTheControls)
{
    ListScript run(QStringLiteral("<defaults>\n/bidirectional = true\n</defaults>\n") +
                   dropDownAndListBox(QStringLiteral("\"a\", \"bb\"")));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.present("p"));
    // 55 px wide, 80 px from the right edge of the 800 px window.
    EXPECT_EQ(run.controls.logOf({QStringLiteral("create")}),
              (QStringList{QStringLiteral("create 5555 665,12 55x41 dropdown rtl"),
                           QStringLiteral("create 5556 665,71 55x41 listbox rtl")}));
}

// The control's size: /listsize in percent of the canvas, else the options, a drop-down's cut to
// end at the screen's bottom edge (a list box's not).
TEST(OptionListItemTest, TheListSizeOrTheScreensBottomEdgeSizeTheControl)
{
    QString many;
    for (int i = 1; i <= 40; ++i)
        many += QStringLiteral("%1\"o%2\"").arg(i > 1 ? QStringLiteral(", ") : QString()).arg(i);
    struct Case
    {
        const char* kind;
        const char* settings;
        const char* control;
    };
    const Case cases[] = {
        {"dropdown", "/listsize = (20%, 10%)", "80,41 160x60"},
        {"listbox", "/listsize = (20%, 10%)", "80,41 160x60"},
        // 40 options of 20 px would end at 880.
        {"dropdown", "", "80,41 65x559"},
        {"listbox", "", "80,41 65x839"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.settings);
        ListScript run(QStringLiteral("<%1 q>\n/caption = \"Pick\"\n/options = (%2)\n%3\n</%1>\n"
                                      "<surveypage p>\n/questions = [1 = q]\n</surveypage>\n")
                           .arg(QLatin1String(c.kind), many, QLatin1String(c.settings)));
        ASSERT_TRUE(run.built) << run.messages();
        ASSERT_TRUE(run.present("p"));
        EXPECT_EQ(run.rect(run.item("q")->optionsRect()), QLatin1String(c.control));
    }
}

// Beside its caption: level with the caption's top when the caption block is lower than the
// control (the closed drop-down, the list box), else ending level with the block's bottom; the
// item takes the whole control. A list box too wide for the frame narrows
// the caption once (to the frame's width less the control's and the gap) and goes beside it again.
TEST(OptionListItemTest, HorizontalControlsStandBesideTheirCaptions)
{
    struct Case
    {
        const char* kind;
        const char* caption;
        const char* options;
        const char* control;
        const char* item;
    };
    const Case cases[] = {
        // One line (20 px) is lower than the closed box (29 px).
        {"dropdown", "Pick", "\"a\", \"b\"", "129,12 45x41", "80,12 94x41"},
        // Two lines (40 px) are not.
        {"dropdown", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "\"a\", \"b\"",
         "539,23 45x41", "80,12 504x52"},
        // 535 px of list beside 300 px of caption pass the frame (80 + 640): the caption is narrowed
        // to 640 - 544 = 96 px, three lines of two words.
        {"listbox", "aaaa bbbb cccc dddd eeee ffff", "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"",
         "179,52 535x20", "80,12 634x60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ListScript run(QStringLiteral("<%1 q>\n/caption = \"%2\"\n/options = (%3)\n/orientation = horizontal\n</%1>\n"
                                      "<surveypage p>\n/questions = [1 = q]\n/showquestionnumbers = false\n</surveypage>\n")
                           .arg(QLatin1String(c.kind), QLatin1String(c.caption), QLatin1String(c.options)));
        ASSERT_TRUE(run.built) << run.messages();
        ASSERT_TRUE(run.present("p"));
        EXPECT_EQ(run.rect(run.item("q")->optionsRect()), QLatin1String(c.control));
        EXPECT_EQ(run.rect(run.item("q")->rect()), QLatin1String(c.item));
    }
}

// Answers are the chosen option's value (its text without values), found by value or text; a text
// that is neither changes nothing.
TEST(OptionListItemTest, AnswersAreSetByValueOrTextAndReadAsTheValue)
{
    ListScript run(QStringLiteral(R"(
<dropdown d>
/options = ("one", "two", "three")
/optionvalues = ("1", "2", "3")
</dropdown>
<listbox l>
/options = ("one", "two", "three")
/optionvalues = ("1", "2", "3")
</listbox>
<listbox plain>
/options = ("one", "two")
</listbox>
<surveypage p>
/questions = [1 = d; 2 = l; 3 = plain]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.present("p"));
    struct Step
    {
        const char* item;
        const char* set;
        const char* answer;
        int selected;
    };
    const Step steps[] = {
        {"d", "2", "2", 1},      {"d", "three", "3", 2},  {"d", "four", "3", 2},
        {"l", "2", "2", 1},      {"l", "one", "1", 0},    {"l", "", "1", 0},
        {"plain", "two", "two", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.item) + " " + step.set);
        OptionListItem* item = run.item(step.item);
        item->setAnswer(0, QLatin1String(step.set));
        EXPECT_EQ(item->answer(0), QLatin1String(step.answer));
        EXPECT_EQ(item->control()->currentSelection(), step.selected);
        EXPECT_TRUE(item->isChecked(step.selected));
        EXPECT_EQ(item->answerCount(), 1);
    }
    // An index other than 0 sets nothing.
    run.item("d")->setAnswer(1, QStringLiteral("1"));
    EXPECT_EQ(run.item("d")->answer(5), QStringLiteral("3"));
    EXPECT_EQ(run.s.text(QStringLiteral("listbox.l.selectedcaption")), QStringLiteral("one"));
    EXPECT_EQ(run.s.text(QStringLiteral("listbox.l.selectedvalue")), QStringLiteral("1"));
}

// Untouched, or only given the focus, a required drop-down or list box is not answered.
TEST(OptionListItemTest, AnUntouchedOrOnlyFocusedListIsNoAnswer)
{
    ListScript run(dropDownAndListBox(QStringLiteral("\"a\", \"b\"")));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.present("p"));
    for (const char* name : {"d", "l"}) {
        SCOPED_TRACE(name);
        OptionListItem* item = run.item(name);
        EXPECT_FALSE(item->validateAnswer());
        item->setFocus();
        EXPECT_FALSE(item->validateAnswer());
        EXPECT_EQ(item->answer(0), QString());
    }
    EXPECT_EQ(run.controls.focused, 5556);
}

// The list size properties read the setting, else the control's size; writing one makes it.
TEST(OptionListItemTest, ListSizePropertiesReadAndWriteTheSize)
{
    ListScript run(QStringLiteral(R"(
<dropdown d>
/options = ("aa", "bb")
</dropdown>
<surveypage p>
/questions = [1 = d]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.present("p"));
    EXPECT_EQ(run.s.integer(QStringLiteral("dropdown.d.listheight")), 41);
    EXPECT_EQ(run.s.integer(QStringLiteral("dropdown.d.listwidth")), 55);
    run.s.run(QStringLiteral("dropdown.d.listwidth = 200; dropdown.d.listheight = 50"));
    run.item("d")->destroyControls();
    ASSERT_TRUE(run.present("p"));
    EXPECT_EQ(run.rect(run.item("d")->optionsRect()), QStringLiteral("80,12 200x50"));
}

// No "other" choice: /other is an unknown attribute of both kinds.
TEST(OptionListItemTest, OtherIsNoAttributeOfTheirs)
{
    for (const char* kind : {"dropdown", "listbox"}) {
        SCOPED_TRACE(kind);
        ListScript run(QStringLiteral("<%1 q>\n/options = (\"a\")\n/other = \"Something else\"\n</%1>\n").arg(QLatin1String(kind)));
        EXPECT_TRUE(run.s.messages().join(u'\n').contains(QStringLiteral("/other is not a known attribute.")))
            << run.messages();
        EXPECT_EQ(run.item("q")->otherIndex(), -1);
        EXPECT_EQ(run.item("q")->optionCount(), 1);
    }
}

} // namespace
