/*
 * Checks the search bar and the position info widget from outside, through public calls, signal
 * spies and child widgets looked up by object name. The fixture holds one bar per test and
 * replaces its beep with a counter. A test changes the bar through one path, such as an action, a
 * key or a setter, and reads the result through the others: the matching button, the getter, the
 * signal. Case tables run row after row on the same widget, so a row starts from the state the row
 * before it left.
 */
#include "editor/shell/PositionInfoWidget.h"
#include "editor/shell/SearchReplaceWidget.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Lives outside the fixture because countBeep is a free function with no object to reach; SetUp
// zeroes it for the next test.
int beeps = 0;
void countBeep()
{
    ++beeps;
}

class SearchReplaceWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        beeps = 0;
        SearchReplaceWidget::setBeepHandler(countBeep);
    }
    // The handler is set on the class, not on bar, so it would outlive the fixture if it were not
    // taken out here.
    void TearDown() override { SearchReplaceWidget::setBeepHandler(nullptr); }

    // Looks a child up by type and object name together, through the whole subtree. A miss is
    // reported and gives null; the ASSERT macros cannot be used in a function that returns a
    // value.
    template <typename T> T* child(const char* name)
    {
        T* found = bar.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* findEdit() { return child<QComboBox>("findCombo")->lineEdit(); }

    SearchReplaceWidget bar;
};

TEST_F(SearchReplaceWidgetTest, StartsHiddenInScriptModeSearchingByRowsAndIsTheProcessBar)
{
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.mode(), SearchReplaceWidget::ScriptMode);
    EXPECT_EQ(bar.searchOrientation(), Qt::Horizontal);
    EXPECT_FALSE(bar.isSearchTextFound());
    EXPECT_EQ(SearchReplaceWidget::instance(), &bar);
    EXPECT_EQ(child<QComboBox>("findCombo")->count(), 0);
}

// Three rules are checked: find next and previous need a text alone, the commands need a text and
// a shown bar, the data options need DataMode alone. With "a" in a hidden bar in ScriptMode, find
// next is enabled but find all is not.
TEST_F(SearchReplaceWidgetTest, EnablingFollowsTextVisibilityAndMode)
{
    struct Case
    {
        const char* text;
        bool shown;
        SearchReplaceWidget::Mode mode;
        bool findNext;    // find next/previous, buttons and actions
        bool commands;    // find all, replace commands, the replace field, Return in the field
        bool dataOptions; // whole cells and orientation, widgets and actions
    };
    // The third and fourth rows differ only in visibility: the text stays "a", yet the commands go
    // from disabled to enabled.
    const Case cases[] = {
        {"", false, SearchReplaceWidget::ScriptMode, false, false, false},
        {"", true, SearchReplaceWidget::ScriptMode, false, false, false},
        {"a", false, SearchReplaceWidget::ScriptMode, true, false, false},
        {"a", true, SearchReplaceWidget::ScriptMode, true, true, false},
        {"", true, SearchReplaceWidget::DataMode, false, false, true},
        {"a", false, SearchReplaceWidget::DataMode, true, false, true},
        {"a", true, SearchReplaceWidget::DataMode, true, true, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("'") + c.text + "' shown " + (c.shown ? "yes" : "no")
                                 + " mode " + std::to_string(c.mode);
        bar.setMode(c.mode);
        bar.setVisible(c.shown);
        bar.setSearchText(QString::fromLatin1(c.text));
        EXPECT_EQ(child<QPushButton>("findNextButton")->isEnabled(), c.findNext) << name;
        EXPECT_EQ(child<QPushButton>("findPrevButton")->isEnabled(), c.findNext) << name;
        EXPECT_EQ(bar.actionFindNext()->isEnabled(), c.findNext) << name;
        EXPECT_EQ(bar.actionFindPrev()->isEnabled(), c.findNext) << name;
        for (const char* button : {"findAllButton", "replaceFindButton", "replaceAllButton"})
            EXPECT_EQ(child<QPushButton>(button)->isEnabled(), c.commands) << name << " " << button;
        EXPECT_EQ(child<QComboBox>("replaceCombo")->isEnabled(), c.commands) << name;
        // The two internal actions follow the commands, not find next: for "a" in a hidden bar
        // actionFindNext is enabled while actionFindNextInternal is disabled.
        for (QAction* action : {bar.actionFindAll(), bar.actionReplaceAndFindNext(),
                                bar.actionReplaceAndFindPrev(), bar.actionReplaceAll(),
                                child<QAction>("actionFindNextInternal"),
                                child<QAction>("actionFindPrevInternal")})
            EXPECT_EQ(action->isEnabled(), c.commands) << name << " " << action->objectName().toStdString();
        // isHidden() tells whether the widget itself is hidden, whatever its parent does.
        // isVisible() would be false for these in a hidden bar, and the DataMode row with a hidden
        // bar expects them to be on.
        for (const char* widget : {"searchByRowsRadio", "searchByColumnsRadio", "wholeCellsCeckBox"})
            EXPECT_EQ(!child<QWidget>(widget)->isHidden(), c.dataOptions) << name << " " << widget;
        for (QAction* action : {bar.actionWholeCells(), bar.actionSearchByRows(), bar.actionSearchByColumns()})
            EXPECT_EQ(action->isEnabled(), c.dataOptions) << name << " " << action->objectName().toStdString();
    }
}

TEST_F(SearchReplaceWidgetTest, TypingOneCharacterEnablesTheCommandsAndSignalsTheEdit)
{
    bar.show();
    QSignalSpy changed(&bar, &SearchReplaceWidget::searchTextChanged);
    bar.setSearchText("set by the program");
    EXPECT_EQ(changed.count(), 0);
    bar.setSearchText(QString());
    QTest::keyClicks(findEdit(), "x");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "x");
    EXPECT_EQ(bar.searchText(), "x");
    EXPECT_TRUE(child<QPushButton>("findNextButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("findAllButton")->isEnabled());
}

TEST_F(SearchReplaceWidgetTest, ShortcutsActThroughTheirEnabledButtons)
{
    // Both are needed first: find all and the replace commands are disabled without a text or in a
    // hidden bar, and triggering a disabled action does nothing.
    bar.setSearchText("x");
    bar.show();
    QSignalSpy findNext(&bar, &SearchReplaceWidget::findNext);
    QSignalSpy findAll(&bar, &SearchReplaceWidget::findAll);
    QSignalSpy replaceAll(&bar, &SearchReplaceWidget::replaceAll);
    QSignalSpy replacePrev(&bar, &SearchReplaceWidget::replaceAndFindPrev);
    bar.actionFindNext()->trigger();
    // wait() looks for an emission made after it starts, so the signal has to come later, from the
    // event loop. One emitted inside trigger() would make this time out.
    ASSERT_TRUE(findNext.wait(5000));
    bar.actionFindAll()->trigger();
    ASSERT_TRUE(findAll.wait(5000));
    bar.actionReplaceAll()->trigger();
    ASSERT_TRUE(replaceAll.wait(5000));
    bar.actionReplaceAndFindPrev()->trigger();
    EXPECT_EQ(replacePrev.count(), 1);
    EXPECT_EQ(findNext.count(), 1);
}

TEST_F(SearchReplaceWidgetTest, FailedSearchBeepsOnceAndTurnsTheFieldYellow)
{
    bar.setSearchText("x");
    // The beep comes with the call that reports the failure: false, true, false gives counts of 1,
    // 1 and 2.
    bar.setSearchTextFound(false);
    EXPECT_EQ(beeps, 1);
    // Active and Inactive are separate palette groups; the field has to be yellow whether or not
    // its window is the active one.
    EXPECT_EQ(findEdit()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(findEdit()->palette().color(QPalette::Inactive, QPalette::Base), QColor(Qt::yellow));
    bar.setSearchTextFound(true);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(bar.isSearchTextFound());
    EXPECT_EQ(findEdit()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    bar.setSearchTextFound(false);
    EXPECT_EQ(beeps, 2);
}

TEST_F(SearchReplaceWidgetTest, ModeChangedOnlyOnAChange)
{
    QSignalSpy modes(&bar, &SearchReplaceWidget::modeChanged);
    // ScriptMode is the starting mode, so this call changes nothing. Of the four calls, the second
    // and the fourth switch the mode, which gives the two signals.
    bar.setMode(SearchReplaceWidget::ScriptMode);
    EXPECT_EQ(modes.count(), 0);
    bar.setMode(SearchReplaceWidget::DataMode);
    bar.setMode(SearchReplaceWidget::DataMode);
    bar.setMode(SearchReplaceWidget::ScriptMode);
    ASSERT_EQ(modes.count(), 2);
    EXPECT_EQ(modes.at(0).at(0).value<SearchReplaceWidget::Mode>(), SearchReplaceWidget::DataMode);
    EXPECT_EQ(modes.at(1).at(0).value<SearchReplaceWidget::Mode>(), SearchReplaceWidget::ScriptMode);
}

// Sends a change from the action to the check box, then back the other way. One change must give
// one signal, although the action and the box both change state.
TEST_F(SearchReplaceWidgetTest, OptionActionsAndCheckBoxesMoveTogether)
{
    struct Case
    {
        QAction* action;
        const char* box;
        void (SearchReplaceWidget::*toggled)(bool);
        bool (SearchReplaceWidget::*state)() const;
    };
    // The whole cells action is disabled in ScriptMode, where trigger() would have no effect and
    // the last row would fail.
    bar.setMode(SearchReplaceWidget::DataMode);
    const Case cases[] = {
        {bar.actionCaseSensitive(), "caseSensitiveCheckBox", &SearchReplaceWidget::caseSensitiveToggled,
         &SearchReplaceWidget::isCaseSensitive},
        {bar.actionWholeWords(), "wholeWordsCheckBox", &SearchReplaceWidget::wholeWordsToggled,
         &SearchReplaceWidget::isWholeWords},
        {bar.actionUseRegExp(), "regExpCheckBox", &SearchReplaceWidget::useRegExpToggled,
         &SearchReplaceWidget::isUseRegExp},
        {bar.actionWholeCells(), "wholeCellsCeckBox", &SearchReplaceWidget::wholeCellsToggled,
         &SearchReplaceWidget::isWholeCells},
    };
    for (const Case& c : cases) {
        QSignalSpy toggled(&bar, c.toggled);
        c.action->trigger();
        EXPECT_TRUE(child<QCheckBox>(c.box)->isChecked()) << c.box;
        EXPECT_TRUE((bar.*c.state)()) << c.box;
        ASSERT_EQ(toggled.count(), 1) << c.box;
        EXPECT_TRUE(toggled.at(0).at(0).toBool()) << c.box;
        child<QCheckBox>(c.box)->click();
        EXPECT_FALSE(c.action->isChecked()) << c.box;
        EXPECT_EQ(toggled.count(), 2) << c.box;
    }
}

TEST_F(SearchReplaceWidgetTest, OrientationActionsAndRadiosStayExclusiveAndInStep)
{
    bar.setMode(SearchReplaceWidget::DataMode);
    auto* rows = child<QRadioButton>("searchByRowsRadio");
    auto* columns = child<QRadioButton>("searchByColumnsRadio");
    QSignalSpy orientations(&bar, &SearchReplaceWidget::searchOrientationChanged);

    // Choosing the checked orientation again from the menu leaves it checked.
    bar.actionSearchByRows()->trigger();
    EXPECT_TRUE(bar.actionSearchByRows()->isChecked());
    EXPECT_TRUE(rows->isChecked());
    EXPECT_EQ(orientations.count(), 0);

    // One choice moves two actions and two radios but counts as a single change of orientation.
    bar.actionSearchByColumns()->trigger();
    EXPECT_FALSE(bar.actionSearchByRows()->isChecked());
    EXPECT_FALSE(rows->isChecked());
    EXPECT_TRUE(columns->isChecked());
    EXPECT_EQ(bar.searchOrientation(), Qt::Vertical);
    ASSERT_EQ(orientations.count(), 1);
    EXPECT_EQ(orientations.at(0).at(0).value<Qt::Orientation>(), Qt::Vertical);

    rows->click();
    EXPECT_TRUE(bar.actionSearchByRows()->isChecked());
    EXPECT_FALSE(bar.actionSearchByColumns()->isChecked());
    EXPECT_EQ(orientations.count(), 2);

    bar.setSearchOrientation(Qt::Vertical);
    EXPECT_TRUE(columns->isChecked());
    EXPECT_TRUE(bar.actionSearchByColumns()->isChecked());
    bar.setSearchOrientation(Qt::Horizontal);
    EXPECT_TRUE(bar.actionSearchByRows()->isChecked());
    EXPECT_EQ(bar.searchOrientation(), Qt::Horizontal);
}

TEST_F(SearchReplaceWidgetTest, OpenFocusesTheAskedFieldWhenItCanTakeIt)
{
    bar.setSearchText("x");
    bar.open(SearchReplaceWidget::ReplaceFocus);
    // hasFocus() is true only in the active window, so the focus cannot be checked before the bar
    // has been activated.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    EXPECT_TRUE(child<QComboBox>("replaceCombo")->hasFocus());
    bar.open();
    EXPECT_TRUE(child<QComboBox>("findCombo")->hasFocus());
    // Without a search text the replace field is disabled, so the find field takes the focus.
    bar.setSearchText(QString());
    bar.open(SearchReplaceWidget::ReplaceFocus);
    EXPECT_TRUE(child<QComboBox>("findCombo")->hasFocus());
    QSignalSpy canceled(&bar, &SearchReplaceWidget::canceled);
    // Cancelling emits the signal and leaves the bar open, while a click on the close button hides
    // it.
    child<QAction>("actionCancelInternal")->trigger();
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_TRUE(bar.isVisible());
    child<QPushButton>("closeButton")->click();
    EXPECT_FALSE(bar.isVisible());
}

TEST(PositionInfoWidgetTest, CaptionsFollowTheModeAndTheSelectionPartTheCounts)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    PositionInfoWidget info;
    // A child counts as visible only when its parents are shown too, so the checks on
    // selectionWidget need a shown window.
    info.show();
    const auto text = [&info](const char* name) {
        return info.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    struct Case
    {
        int mode;
        QStringList captions;
    };
    const Case cases[] = {
        {0, {"Line", "Column", "Ch"}},
        {1, {"Row", "Column", "Cell"}},
        {2, {"", "", ""}},
    };
    auto* selection = info.findChild<QWidget*>("selectionWidget");
    for (const Case& c : cases) {
        // A selection is reported first so that setMode() has something to hide.
        info.selectionChanged(3, 1);
        info.setMode(c.mode);
        EXPECT_EQ(QStringList({text("lineLabel"), text("columnLabel"), text("charLabel")}), c.captions);
        EXPECT_FALSE(selection->isVisible()) << c.mode;
    }
    info.positionChanged(12, 7, 345);
    EXPECT_EQ(QStringList({text("linePosLabel"), text("columnPosLabel"), text("charPosLabel")}),
              QStringList({"12", "7", "345"}));
    // One count above zero is enough to show the part: (3, 0) and (0, 2) show it, (0, 0) hides it.
    info.selectionChanged(3, 0);
    EXPECT_TRUE(selection->isVisible());
    EXPECT_EQ(text("selectedRowsLabel"), "3");
    info.selectionChanged(0, 2);
    EXPECT_TRUE(selection->isVisible());
    info.selectionChanged(0, 0);
    EXPECT_FALSE(selection->isVisible());
}

} // namespace
