// The windows of drop-down and list box items on recording run controls: made once with the
// option texts and nothing selected, numbered with the run's item controls, shown again where they
// already are, answering from the selection alone; a drop-down's close-up presents the frame again
// only on a system as old as Windows XP.

#include "engine/survey/DropdownControl.h"
#include "engine/survey/ListboxControl.h"

#include "engine/host/ComputerBase.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/RecordingRunControls.h"

#include <gtest/gtest.h>

using namespace arvella;
using arvella::testsupport::RecordedList;
using arvella::testsupport::RecordingRunControls;

namespace {

// A computer of the system code the test gives.
class CodedComputer final : public ComputerBase
{
public:
    // Sets the inherited code directly, so a test can pose as a system other than the one it runs
    // on.
    explicit CodedComputer(qint32 osCode) { m_osCode = osCode; }
    QString osVersionName() override { return QStringLiteral("Test"); }
    bool isRightToLeft() override { return false; }
    void updateMemoryStatus() override {}
};

class OptionListControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context holds a bare pointer to the fixture's controls. Members are destroyed in
        // reverse order, so the context outlives them, and TearDown takes the pointer back before
        // they go.
        context.setRunControls(&controls);
        // Restarts the numbering, so the first control a test creates is 5555, the number the
        // tests look windows up by.
        controls.resetItemControlIds();
        display.presentsSucceed = true;
    }
    void TearDown() override { context.setRunControls(nullptr); }

    // Keeps the log lines that contain "present", in order, with their flags.
    QStringList presents() const { return display.log.filter(QStringLiteral("present")); }

    arvella::testing::CapturingContext context;
    RecordingRunControls controls;
    // Takes the context by reference, so it has to be declared after it.
    arvella::testing::RecordingDisplay display{context};
    // Texts and values run in parallel: position 1 is "Two" with the value "2".
    const QStringList texts{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    const QStringList values{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
};

TEST_F(OptionListControlTest, BothKindsAreMadeOnceFilledAndAnswerFromTheSelection)
{
    DropdownControl dropDown(context);
    ListboxControl listBox(context);
    struct Case
    {
        OptionListControl* control;
        const char* kind;
        int id;
    };
    // Numbers are given at creation, not construction, so they follow the order of this array: the
    // drop-down is created first and gets 5555, the list box 5556.
    const Case cases[] = {{&dropDown, "dropdown", 5555}, {&listBox, "listbox", 5556}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Before create there is no window: the selection reads as -1 and even a valid position is
        // refused.
        EXPECT_FALSE(c.control->exists());
        EXPECT_EQ(c.control->currentSelection(), -1);
        EXPECT_FALSE(c.control->select(0));
        ASSERT_TRUE(c.control->create({10, 20, 150, 60}, nullptr, texts, values));
        EXPECT_EQ(controls.log.last(), QStringLiteral("create %1 10,20 150x60 %2").arg(c.id).arg(QLatin1String(c.kind)));
        EXPECT_EQ(c.control->controlId(), c.id);
        EXPECT_EQ(RecordingRunControls::rectText(c.control->rect()), QStringLiteral("10,20 150x60"));
        auto* list = controls.control<RecordedList>(c.id);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->items(), texts);
        EXPECT_EQ(c.control->currentSelection(), -1);

        // The program's selections; the values go with the display positions.
        EXPECT_TRUE(c.control->select(2));
        EXPECT_EQ(c.control->currentSelection(), 2);
        EXPECT_EQ(c.control->value(2), QStringLiteral("3"));
        EXPECT_EQ(c.control->value(3), QString());
        EXPECT_FALSE(c.control->select(3));
        EXPECT_FALSE(c.control->select(-2));
        EXPECT_EQ(c.control->currentSelection(), 2);
        // The choice is made on the window itself, past the control, so reading 0 afterwards shows
        // that the control asks the window and keeps no copy of its last select.
        list->choose(0);
        EXPECT_EQ(c.control->currentSelection(), 0);
        EXPECT_TRUE(c.control->select(-1));
        EXPECT_EQ(c.control->currentSelection(), -1);

        // Hidden, then shown again elsewhere: the same window, its items kept.
        c.control->hide();
        EXPECT_FALSE(list->isVisible());
        // The count runs over both passes, 1 for the drop-down and 2 for the list box, so it is
        // compared with itself and not with a fixed number.
        const qsizetype made = controls.logOf({QStringLiteral("create")}).size();
        // The new rectangle is taken over, but the text "other" is ignored because the window
        // already has its items.
        ASSERT_TRUE(c.control->create({30, 40, 100, 50}, nullptr, {QStringLiteral("other")}, {}));
        EXPECT_EQ(controls.logOf({QStringLiteral("create")}).size(), made);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(RecordingRunControls::rectText(list->rect()), QStringLiteral("30,40 100x50"));
        EXPECT_EQ(RecordingRunControls::rectText(c.control->rect()), QStringLiteral("30,40 100x50"));
        EXPECT_EQ(list->items(), texts);
    }
}

TEST_F(OptionListControlTest, AListBoxGivesTheSelectedValueOnly)
{
    ListboxControl listBox(context);
    QString value = QStringLiteral("untouched");
    // A false return leaves the caller's string alone, both before the window exists and while
    // nothing is selected.
    EXPECT_FALSE(listBox.currentValue(value));
    ASSERT_TRUE(listBox.create({0, 0, 100, 60}, nullptr, texts, values));
    EXPECT_FALSE(listBox.currentValue(value));
    EXPECT_EQ(value, QStringLiteral("untouched"));
    // -1 is what an empty selection reads as, yet it does not count as a selected option.
    EXPECT_FALSE(listBox.isSelected(-1));
    listBox.select(1);
    ASSERT_TRUE(listBox.currentValue(value));
    EXPECT_EQ(value, QStringLiteral("2"));
    EXPECT_FALSE(listBox.isSelected(0));
    EXPECT_TRUE(listBox.isSelected(1));
}

TEST_F(OptionListControlTest, WithoutTheRunWindowsControlsNothingIsMade)
{
    // The fixture's controls still exist but are no longer reachable through the context, so their
    // empty log proves that nothing was created.
    context.setRunControls(nullptr);
    DropdownControl dropDown(context);
    EXPECT_FALSE(dropDown.create({0, 0, 100, 20}, nullptr, texts, values));
    EXPECT_FALSE(dropDown.exists());
    EXPECT_TRUE(controls.log.isEmpty());
}

// The close-up redraw: the frame presented again, waiting for the vertical blank and forced, on
// systems up to Windows XP (codes 0 to 7) only.
TEST_F(OptionListControlTest, TheCloseUpPresentsAgainOnOldSystemsOnly)
{
    struct Case
    {
        qint32 osCode;
        bool presents;
    };
    // Windows XP and Windows Server 2003 sit on either side of the limit.
    const Case cases[] = {{oscode::Win32s, true}, {oscode::WinXp, true}, {oscode::Win2003, false},
                          {oscode::Linux, false}, {oscode::None, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osCode);
        // The computer is handed to nothing: the static query below finds it just by its being
        // alive, so it must last for the whole pass.
        const CodedComputer computer(c.osCode);
        EXPECT_EQ(DropdownControl::redrawsAfterCloseUp(), c.presents);
        // Each pass makes a new drop-down, and without the reset the second would not be 5555,
        // which the lookup below needs.
        controls.resetItemControlIds();
        DropdownControl dropDown(context);
        ASSERT_TRUE(dropDown.create({0, 0, 100, 20}, nullptr, texts, values));
        // Drops whatever creation logged, so what remains comes from the close-up.
        display.log.clear();
        controls.control<RecordedList>(5555)->closeUp();
        EXPECT_EQ(presents(), c.presents ? QStringList{QStringLiteral("present vblank forced")} : QStringList());
    }
    // The last pass's computer has been destroyed by now, and with none to ask the answer is no
    // redraw.
    EXPECT_FALSE(DropdownControl::redrawsAfterCloseUp()) << "no computer";
}

} // namespace
