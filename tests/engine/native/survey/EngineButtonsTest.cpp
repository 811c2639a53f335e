// The engine's buttons on a run window with the simulated controls: what their clicks post, how
// they treat keys, and how the run window routes keys to them.

#include "engine/display/ARFont.h"
#include "engine/host/RunContext.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/Script.h"
#include "engine/survey/ARButton.h"
#include "engine/survey/InstructButton.h"
#include "engine/survey/NavigationButton.h"
#include "platform/controls/Controls.h"
#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimControls.h"
#include "platform/controls/SimParticipant.h"
#include "platform/core/Platform.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SimRunTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

using namespace arvella;
namespace RunMessageId = arvella::platform::RunMessageId;
using platform::RunMessage;

namespace {

// Clicks and keys become queued run messages, and pumping hands them to the observer and then on
// to the controls. The fixture keeps what the observer saw, so a test acts on a control, pumps,
// and reads which messages came through.
class EngineButtonsTest : public testsupport::SimRunTest
{
protected:
    void SetUp() override
    {
        installRunEnvironment();
        // The log is shared by the whole process; emptied before the window exists, it holds only
        // what this test makes.
        platform::simControlLog().clear();
        window = std::make_unique<RunWindow>(context);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may use window
        // without checking it.
        ASSERT_TRUE(window->create());
        // What the pump leaves after the run window's filter and the hot keys.
        context.setDispatchObserver([this](const RunMessage& message) {
            // Recorded before the trial is asked, so a consumed message is in the list as well. A
            // true result keeps the message from the focused control; with no function set nothing
            // is consumed.
            dispatched.emplace_back(message.id, message.wParam);
            return trialConsumes && trialConsumes(message);
        });
    }

    void TearDown() override
    {
        context.setDispatchObserver(nullptr);
        window.reset();
        restoreRunEnvironment();
    }

    // A key pressed on the run window, then every message pumped.
    void press(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        window->controlHost().pressKey(QKeyCombination(modifiers, key), text);
        pumpAll();
    }

    void pumpAll()
    {
        while (pumpMessage()) {
        }
    }

    // The wParams of the dispatched messages with id.
    std::vector<quint64> posted(quint32 id) const
    {
        // Kept in the order of dispatch, so a comparison checks the order and the number of clicks
        // too. For button messages wParam is the button's id.
        std::vector<quint64> found;
        for (const auto& [messageId, wParam] : dispatched) {
            if (messageId == id)
                found.push_back(wParam);
        }
        return found;
    }

    // Declared before the members that need it: context is bound to it, and the window, which is
    // built on that context, is destroyed first because members go in reverse order.
    arvella::testing::MessageCapture run;
    RunContext& context = run.context;
    std::unique_ptr<RunWindow> window;
    std::vector<std::pair<quint32, quint64>> dispatched;
    std::function<bool(const RunMessage&)> trialConsumes;
};

TEST_F(EngineButtonsTest, TheRunWindowInstallsItsControlsForItsLifetime)
{
    ASSERT_NE(context.runControls(), nullptr);
    // Held past the window's end on purpose: the object stays valid, and only its control is gone,
    // which exists reports.
    std::unique_ptr<RunButton> button = context.runControls()->createButton(1, QStringLiteral("A"), {0, 0, 10, 10}, false);
    ASSERT_NE(button, nullptr);
    context.runControls()->setDialogMode(true);
    EXPECT_TRUE(window->dialogMode());
    EXPECT_TRUE(window->controlHost().dialogMode());
    window.reset();
    EXPECT_EQ(context.runControls(), nullptr);
    EXPECT_FALSE(button->exists());
}

TEST_F(EngineButtonsTest, ClicksGiveTheFocusBackAndPostTheirIds)
{
    struct Case
    {
        const char* name;
        quint32 message;
        int id;
    };
    const Case cases[] = {
        {"navigation next", RunMessageId::SurveyButton, NavigationButton::NextId},
        {"navigation back", RunMessageId::SurveyButton, NavigationButton::BackId},
        {"instruction next", RunMessageId::InstructButton, InstructButton::NextId},
        {"instruction previous", RunMessageId::InstructButton, InstructButton::PreviousId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dispatched.clear();
        NavigationButton navigation(context);
        InstructButton instruction(context);
        RunButton* control = nullptr;
        if (c.message == RunMessageId::SurveyButton) {
            ASSERT_TRUE(navigation.create(QStringLiteral("Next"), {10, 10, 80, 30}, nullptr, c.id));
            control = navigation.window();
        } else {
            ASSERT_TRUE(instruction.create(QStringLiteral("Next"), {10, 10, 80, 30}, c.id));
            control = instruction.window();
        }
        control->setFocus();
        control->click();
        // Checked before pumping: the focus is given back within the click itself, while the
        // message waits in the queue.
        EXPECT_EQ(window->controlHost().focusedControl(), nullptr);
        pumpAll();
        EXPECT_EQ(posted(c.message), std::vector<quint64>{quint64(c.id)});
    }
}

TEST_F(EngineButtonsTest, SpaceOnAFocusedButtonClicksIt)
{
    NavigationButton next(context);
    ASSERT_TRUE(next.create(QStringLiteral("Next"), {10, 10, 80, 30}, nullptr, NavigationButton::NextId));
    next.window()->setFocus();
    press(Qt::Key_Space, QStringLiteral(" "));
    // The number, not the constant, so that a changed id is noticed; participant scripts name it
    // as well.
    EXPECT_EQ(posted(RunMessageId::SurveyButton), std::vector<quint64>{5005});
}

// A second create on a button that has its window reuses it: the caption and the place are
// replaced and it is shown again. A pointer to the control taken before stays good.
TEST_F(EngineButtonsTest, ANavigationButtonMadeAgainMovesInsteadOfMakingASecondWindow)
{
    NavigationButton next(context);
    ASSERT_TRUE(next.create(QStringLiteral("Next"), {10, 10, 80, 30}, nullptr, NavigationButton::NextId));
    RunButton* first = next.window();
    EXPECT_TRUE(next.hide());
    // False for a window that is hidden already, but true where there is no window at all, as a
    // test further down shows.
    EXPECT_FALSE(next.hide()) << "hidden already";
    ASSERT_TRUE(next.create(QStringLiteral("Finish"), {100, 200, 90, 35}, nullptr, NavigationButton::NextId));
    EXPECT_EQ(next.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("Finish"));
    EXPECT_EQ(next.rect().left, 100);
    EXPECT_EQ(first->rect().top, 200);
    // The log belongs to the simulated controls, so it is read only there; the count of controls
    // after it holds for each backend.
    if (platform::selectedBackend() == platform::Backend::Sim) {
        EXPECT_EQ(platform::simControlLog().records(QStringLiteral("create")).size(), 1);
        EXPECT_EQ(platform::simControlLog().records(QStringLiteral("move")).size(), 1);
    }
    EXPECT_EQ(window->controlHost().controls().size(), 1);
}

TEST_F(EngineButtonsTest, ANavigationButtonTakesTheFontItIsGiven)
{
    ARFont font(nullptr);
    font.setFace(QStringLiteral("Liberation Sans"));
    font.setFixedHeight(ARExtent(20, ARExtent::Px));
    NavigationButton next(context);
    ASSERT_TRUE(next.create(QStringLiteral("Next"), {10, 10, 80, 30}, &font, NavigationButton::NextId));
    const std::optional<QFont> given = window->controlHost().controls().at(0)->font();
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(given->pixelSize(), 20);
    // The engine's other buttons keep the system's font.
    InstructButton instruction(context);
    ASSERT_TRUE(instruction.create(QStringLiteral("Next"), {10, 50, 80, 30}, InstructButton::NextId));
    // No font set is not the same as a default font: the optional stays empty, and the control
    // keeps what the system gives it.
    EXPECT_FALSE(window->controlHost().controls().at(1)->font().has_value());
}

// hide is true both before the first create and after the run window has taken the control away,
// so callers can hide without asking exists. create is another matter: it needs the controls that
// the context has only while a run window lives.
TEST_F(EngineButtonsTest, ANavigationButtonWithoutAWindowHidesAsDone)
{
    NavigationButton back(context);
    EXPECT_FALSE(back.exists());
    EXPECT_TRUE(back.hide());
    ASSERT_TRUE(back.create(QStringLiteral("Back"), {0, 0, 50, 20}, nullptr, NavigationButton::BackId));
    window.reset();
    EXPECT_FALSE(back.exists());
    EXPECT_TRUE(back.hide());
    // Without the run window nothing can be made.
    EXPECT_FALSE(back.create(QStringLiteral("Back"), {0, 0, 50, 20}, nullptr, NavigationButton::BackId));
}

// Neither button posts a click for Esc, but they differ in the focus: the instruction button lets
// it go, the navigation button keeps it. The focus is therefore set anew for the second press.
TEST_F(EngineButtonsTest, EscOnAFocusedButtonGoesNoFurther)
{
    NavigationButton next(context);
    InstructButton instruction(context);
    ASSERT_TRUE(next.create(QStringLiteral("Next"), {10, 10, 80, 30}, nullptr, NavigationButton::NextId));
    ASSERT_TRUE(instruction.create(QStringLiteral("Next"), {10, 50, 80, 30}, InstructButton::NextId));
    // The instruction button gives the focus to the run window.
    instruction.window()->setFocus();
    press(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(window->controlHost().focusedControl(), nullptr);
    next.window()->setFocus();
    press(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_TRUE(next.window()->hasFocus());
    EXPECT_TRUE(posted(RunMessageId::SurveyButton).empty());
    EXPECT_TRUE(posted(RunMessageId::InstructButton).empty());
}

// Once a stop flag is set, an instruction button turns whatever key reaches it into its own click,
// so a wait for that button ends without the participant pressing it. The first Ctrl+Q goes to the
// handler and sets the flag; the A key and the second Ctrl+Q then both act as clicks.
TEST_F(EngineButtonsTest, AStopHotKeyWhileAnInstructionButtonHasTheFocusEndsItsWait)
{
    InstructButton next(context);
    ASSERT_TRUE(next.create(QStringLiteral("Next"), {10, 10, 80, 30}, InstructButton::NextId));
    int hotKeys = 0;
    context.setHotKeyHandler([&](quint64 id, qint64) {
        ++hotKeys;
        if (id == platform::HotKeyId::CtrlQ)
            context.stopFlags().quitCommandRequested = true;
        return true;
    });
    next.window()->setFocus();
    press(Qt::Key_Q, QString(), Qt::ControlModifier);
    EXPECT_EQ(hotKeys, 1);
    ASSERT_TRUE(context.stopFlags().anyRequested());
    // With the stop pending, whatever reaches the button acts as a click.
    next.window()->setFocus();
    press(Qt::Key_A, QStringLiteral("a"));
    EXPECT_FALSE(posted(RunMessageId::InstructButton).empty());
    EXPECT_EQ(posted(RunMessageId::InstructButton)[0], quint64(InstructButton::NextId));
    // A hot key the pump no longer acts on reaches the button too.
    dispatched.clear();
    // The click before gave the focus back, so the button needs it again.
    next.window()->setFocus();
    press(Qt::Key_Q, QString(), Qt::ControlModifier);
    // Still one: with the stop pending the pump does not call the handler, and the key goes on to
    // the button as an ordinary one.
    EXPECT_EQ(hotKeys, 1);
    EXPECT_EQ(posted(RunMessageId::InstructButton), std::vector<quint64>{InstructButton::NextId});
    // The handler refers to a local counter and must not outlive it.
    context.setHotKeyHandler(nullptr);
}

TEST_F(EngineButtonsTest, AKeyTheTrialConsumesNeverReachesTheFocusedControl)
{
    std::unique_ptr<RunEdit> edit = context.runControls()->createEdit(5000, {10, 10, 200, 24}, false, false);
    edit->setFocus();
    trialConsumes = [](const RunMessage& message) { return message.wParam == platform::virtualKeyOfQtKey(Qt::Key_B); };
    // Qt's letter keys have the codes of the capitals, hence toUpper for the key, while the text
    // stays small: 'a' is sent as Key_A with the text "a".
    for (const char c : {'a', 'b', 'c'})
        press(Qt::Key(QChar(c).toUpper().unicode()), QString(QChar(c)));
    EXPECT_EQ(edit->text(), QStringLiteral("ac"));
}

// Tab visits the edit, back and next, which is the order in which the controls are made below, so
// two presses lead from the edit to the next button, where Enter clicks it.
TEST_F(EngineButtonsTest, DialogModeMovesTheFocusWithTabAndEnterClicks)
{
    NavigationButton back(context);
    NavigationButton next(context);
    std::unique_ptr<RunEdit> edit = context.runControls()->createEdit(5555, {10, 10, 200, 24}, false, false);
    ASSERT_TRUE(back.create(QStringLiteral("Back"), {10, 50, 80, 30}, nullptr, NavigationButton::BackId));
    ASSERT_TRUE(next.create(QStringLiteral("Next"), {100, 50, 80, 30}, nullptr, NavigationButton::NextId));
    context.runControls()->setDialogMode(true);
    edit->setFocus();
    press(Qt::Key_Tab, QStringLiteral("\t"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_TRUE(next.window()->hasFocus());
    press(Qt::Key_Return, QStringLiteral("\r"));
    // Dialog handling took the keys: the run saw none of them, only the click's message.
    for (const auto& [id, wParam] : dispatched)
        EXPECT_FALSE(id >= RunMessageId::KeyFirst && id <= RunMessageId::KeyLast) << id;
    EXPECT_EQ(posted(RunMessageId::SurveyButton), std::vector<quint64>{5005});
}

TEST_F(EngineButtonsTest, EveryEngineButtonReadsTheScriptsDirection)
{
    struct Case
    {
        const char* defaults;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"<defaults> /refreshrate = 60 /bidirectional = true </defaults>\n", true},
        {"<defaults> /refreshrate = 60 /bidirectional = false </defaults>\n", false},
        // Unset: the system's reading order, left to right on the test machine.
        {"<defaults> /refreshrate = 60 </defaults>\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaults);
        // The old script goes before create is called, so two never share the context.
        run.script.reset();
        run.script = Script::create(&context);
        run.script->createBuiltInElements();
        const QString text = QString::fromUtf8(c.defaults);
        const QString path = QDir(runtimePath()).filePath(QStringLiteral("buttons.arx"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        arvella::testing::g_sent.clear();
        const bool built = run.script->buildScript(path, text);
        for (const RuntimeMessage& message : arvella::testing::g_sent) {
            if (!built)
                ADD_FAILURE() << message.text().toStdString();
        }
        ASSERT_TRUE(built);
        // A static function without a script argument: it answers for the script at hand, which is
        // why each case builds one.
        EXPECT_EQ(ARButton::scriptIsRightToLeft(), c.rightToLeft);
        InstructButton instruction(context);
        NavigationButton navigation(context);
        ASSERT_TRUE(instruction.create(QStringLiteral("Next"), {10, 10, 80, 30}, InstructButton::NextId));
        ASSERT_TRUE(navigation.create(QStringLiteral("Next"), {10, 50, 80, 30}, nullptr, NavigationButton::NextId));
        // Two in every round, because the buttons of the round before took their controls with
        // them when they went out of scope.
        ASSERT_EQ(window->controlHost().controls().size(), 2);
        for (const platform::Control* control : window->controlHost().controls())
            EXPECT_EQ(control->isRightToLeft(), c.rightToLeft) << control->id();
    }
}

TEST_F(EngineButtonsTest, TheSimulatedParticipantAnswersThroughTheButtonsOfARun)
{
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "the simulated participant belongs to the simulated controls";
    const QString script = QStringLiteral("click 5006\nclick 5005\n");
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "ARVELLA_SIM_PARTICIPANT" : "setNextScript");
        // The window from SetUp was made without a participant. It goes first, since the script is
        // picked up when a run window is constructed.
        window.reset();
        dispatched.clear();
        const QString path = QDir(runtimePath()).filePath(QStringLiteral("participant.txt"));
        if (fromFile) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(script.toUtf8());
            file.close();
            qputenv(platform::SimParticipantVariable, QFile::encodeName(path));
        } else {
            platform::SimParticipant::setNextScript(script);
        }
        window = std::make_unique<RunWindow>(context);
        // Already read by the constructor, and removed at once so that neither the second round
        // nor a later test finds it.
        qunsetenv(platform::SimParticipantVariable);
        ASSERT_TRUE(window->create());
        // Made after the window took up the script: the clicks name ids and come later, so the
        // controls need exist only by then.
        NavigationButton back(context);
        NavigationButton next(context);
        ASSERT_TRUE(back.create(QStringLiteral("Back"), {10, 50, 80, 30}, nullptr, NavigationButton::BackId));
        ASSERT_TRUE(next.create(QStringLiteral("Next"), {100, 50, 80, 30}, nullptr, NavigationButton::NextId));
        // The run waits; the clicks come at their virtual times.
        waitMsPumping(1000);
        EXPECT_EQ(posted(RunMessageId::SurveyButton), (std::vector<quint64>{5006, 5005}));
    }
}

// After destroy the object can still be called; redraw then answers false and sends exactly one
// message.
TEST_F(EngineButtonsTest, ARedrawWithoutAWindowIsReportedAsAnEngineError)
{
    InstructButton next(context);
    ASSERT_TRUE(next.create(QStringLiteral("Next"), {10, 10, 80, 30}, InstructButton::NextId));
    EXPECT_TRUE(next.redraw());
    arvella::testing::g_sent.clear();
    next.destroy();
    EXPECT_FALSE(next.exists());
    EXPECT_FALSE(next.redraw());
    ASSERT_EQ(arvella::testing::g_sent.size(), 1u);
    // Messages end with a blank where the engine's text had its line break.
    EXPECT_EQ(arvella::testing::g_sent[0].text().trimmed().toStdString(), "Arvella Error: Line 70, File win\\ARButton.");
}

} // namespace

TEST_F(EngineButtonsTest, SurveyControlsAnswerThroughTheEnginesControlsAndKeepTheHotKeys)
{
    RunControls& controls = *context.runControls();
    std::unique_ptr<RunOptionButton> yes = controls.createRadioButton(5555, QStringLiteral("yes "), {10, 10, 100, 20}, 1, false);
    std::unique_ptr<RunOptionButton> no = controls.createRadioButton(5556, QStringLiteral("no "), {10, 35, 100, 20}, 1, false);
    std::unique_ptr<RunOptionButton> tea = controls.createCheckBox(5557, QStringLiteral("tea "), {10, 60, 100, 20}, false);
    std::unique_ptr<RunList> list = controls.createList(5558, {10, 85, 100, 60}, true, false);
    std::unique_ptr<RunSlider> slider = controls.createSlider(5559, {10, 150, 200, 38}, false, true, false);
    ASSERT_TRUE(yes && no && tea && list && slider);
    yes->click();
    no->click();
    tea->click();
    // The two radio buttons exclude each other, so the second click clears the first; the check
    // box answers for itself alone.
    EXPECT_FALSE(yes->isChecked());
    EXPECT_TRUE(no->isChecked());
    EXPECT_TRUE(tea->isChecked());

    list->setItems({QStringLiteral("a"), QStringLiteral("b")});
    int selections = 0;
    list->setSelectionHandler([&] { ++selections; });
    list->setFocus();
    // -1 is no selection: taking the focus selects nothing, and the first Down goes to item 0 and
    // calls the handler once.
    EXPECT_EQ(list->selectedIndex(), -1);
    press(Qt::Key_Down);
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(selections, 1);

    slider->setRange(1, 10, 1);
    slider->setPosition(5);
    slider->setFocus();
    press(Qt::Key_Right);
    EXPECT_EQ(slider->position(), 6);
    EXPECT_TRUE(slider->userChanged());

    int hotKeys = 0;
    context.setHotKeyHandler([&](quint64, qint64) {
        ++hotKeys;
        return true;
    });
    // The slider still has the focus here. The hot key is taken before it, so the position stays
    // at 6.
    press(Qt::Key_Q, QString(), Qt::ControlModifier);
    EXPECT_EQ(hotKeys, 1);
    EXPECT_EQ(slider->position(), 6);
    context.setHotKeyHandler(nullptr);
}
