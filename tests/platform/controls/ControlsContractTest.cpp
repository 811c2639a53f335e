// The window controls of both back ends against one contract: the simulated model and the Qt
// Widgets (offscreen), with the run's key routing as the run window's pump does it.

#include "platform/controls/Controls.h"
#include "platform/controls/QtControls.h"
#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimControls.h"
#include "platform/controls/SimParticipant.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowInputTranslator.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace arvella;
using namespace arvella::platform;

namespace {

// One count is 100 ns. The fixture's clock starts at 1'000'000 counts, which is why the control
// log's file shows its first event at 100 ms.
constexpr qint64 CountsPerMs = 10'000;

// The suite's parameter: SetUp picks the host class by it, and tests ask sim() or the parameter
// itself before they look at real widgets.
enum class Back
{
    Sim,
    Qt
};

// A host of either back end that counts its beeps.
template <typename Host> class BeepCounting final : public Host
{
public:
    // The counter is the fixture's own and is held by reference, so tests can set it back to 0
    // between rounds. It has to outlive the host, which the fixture's member order sees to.
    BeepCounting(QWidget* window, int& beeps) : Host(window), m_beeps(beeps) {}
    void beep() override
    {
        ++m_beeps;
        // The back end's own beep still happens after the counting; the simulated one writes a
        // record that the control log tests look for.
        Host::beep();
    }

private:
    int& m_beeps;
};

// Runs each test once per back end. A key goes from pressKey() through the window and the
// translator onto the run queue, and pump() then hands it to the run, the dialog handling or the
// focused control. Tests therefore have to pump before they look at a key's effect; press(),
// type() and runFor() do so themselves.
class ControlsContractTest : public ::testing::TestWithParam<Back>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        // Replaces the process's clock with the fixture's, so that time moves only when a test
        // advances it. TearDown has to take the pointer back, because the clock dies with the
        // fixture.
        setClockForTesting(&clock);
        // Queue and control log are shared by the whole process; what an earlier test left in them
        // would otherwise turn up in this one's counts.
        runQueue().drain();
        simControlLog().clear();
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
        window->show();
        translator = std::make_unique<WindowInputTranslator>(*window, runQueue());
        translator->install();
        hotKeys = std::make_unique<HotKeyFilter>(runQueue());
        hotKeys->registerBuiltInHotKeys();
        hotKeys->install();
        if (GetParam() == Back::Sim)
            host = std::make_unique<BeepCounting<SimControlHost>>(window.get(), beeps);
        else
            host = std::make_unique<BeepCounting<QtControlHost>>(window.get(), beeps);
        // The lambda reads the host member at the moment of the call, not now. It thus follows a
        // host that a test replaces, but it must be cleared before the host is taken away, since
        // it does not check for null.
        translator->setKeyHoldBack([this] { return host->holdsKeys(); });
    }

    // Takes things down against the order of their making: the participant refers to the host, the
    // hold-back calls it, and the filter and the translator serve the window. Each user goes
    // before what it uses, and the clock is given back at the end.
    void TearDown() override
    {
        participant.reset();
        translator->setKeyHoldBack(nullptr);
        host.reset();
        hotKeys->uninstall();
        translator->uninstall();
        window.reset();
        runQueue().drain();
        setClockForTesting(nullptr);
    }

    // What the run window's pump does with each message on the queue: in dialog mode its dialog
    // handling takes the window input; otherwise the run (device input, trial) sees it first and a
    // key it leaves goes to the focused control. Hot keys are the run's.
    void pump()
    {
        // Lets Qt deliver its pending events first, so that the keys among them are on the run
        // queue before the loop starts.
        QCoreApplication::processEvents();
        // Runs until the queue is empty, so messages that a handler posts meanwhile are dealt with
        // in the same call.
        while (std::optional<RunMessage> message = runQueue().take()) {
            // Comes before the dialog branch, so hot keys stay the run's in dialog mode too and
            // are not offered to a control.
            if (message->id == RunMessageId::HotKey) {
                hotKeysSeen.push_back(message->wParam);
                continue;
            }
            // Dialog mode takes window input before it is noted in keysSeen, so keys pressed in
            // that mode are missing from that list. Messages that are not window input go on
            // below.
            if (host->dialogMode() && message->windowInput) {
                host->dialogMessage(*message);
                continue;
            }
            // Notes key downs alone, and before the run may consume them, so a consumed key is
            // listed too.
            if (isKeyDown(*message))
                keysSeen.push_back(message->wParam);
            // An empty function consumes nothing. One that returns true ends the message's way
            // here, before the control.
            if (runConsumes && runConsumes(*message))
                continue;
            if (message->id >= RunMessageId::KeyFirst && message->id <= RunMessageId::KeyLast)
                host->deliverKey(*message);
        }
    }

    void press(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Posts a key down and a key up, two messages on the queue, and the pump then carries both
        // to their end before this returns.
        host->pressKey(QKeyCombination(modifiers, key), text);
        pump();
    }

    void type(const QString& text)
    {
        // Qt's codes for letters are those of the capitals, so 'a' becomes Key_A and the text
        // alone carries the case; no Shift is sent. Each character is pumped on its own, so hooks
        // see the text grow one by one. This suits the plain letters and digits the tests type.
        for (const QChar c : text)
            press(Qt::Key(c.toUpper().unicode()), QString(c));
    }

    // A typing hook that takes back whatever is not digits, as a typing filter would; counting its
    // calls when given a counter.
    static void digitsOnly(EditControl& box, int* calls = nullptr)
    {
        // The hook runs when the new text is already in the box: box.text() is the text after the
        // typing, textBefore the one to return to. The box is captured by reference and must live
        // as long as the hook may run.
        box.setTypingHook([&box, calls](const QString& textBefore, int selectionStart, int selectionEnd) {
            if (calls != nullptr)
                ++*calls;
            for (const QChar c : box.text()) {
                if (!c.isDigit()) {
                    // Text first, then selection, since the positions belong to the restored text.
                    // One wrong character takes back the whole insertion, so a paste of "12ab"
                    // leaves nothing behind, and the loop can stop there.
                    box.setText(textBefore);
                    box.setSelection(selectionStart, selectionEnd);
                    return;
                }
            }
        });
    }

    // Runs the participant's actions due within ms of virtual time, pumping after each.
    void runFor(qint64 ms)
    {
        // Steps of one millisecond instead of one jump: an action that falls due is pumped at its
        // own instant, so click times can be compared exactly.
        for (qint64 i = 0; i < ms; ++i) {
            clock.advance(CountsPerMs);
            pump();
        }
    }

    bool sim() const { return GetParam() == Back::Sim; }

    // Declared first and so destroyed last, after the members that may still read the time.
    SimClock clock{1'000'000};
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WindowInputTranslator> translator;
    std::unique_ptr<HotKeyFilter> hotKeys;
    int beeps = 0;
    std::unique_ptr<ControlHost> host;
    // Declared after the host, which it refers to, and therefore destroyed before it.
    std::unique_ptr<SimParticipant> participant;
    // Stands in for the run's own input handling: true keeps the message from the control. Left
    // empty, it lets all of them pass.
    std::function<bool(const RunMessage&)> runConsumes;
    // Virtual key codes of the key downs that pump() showed the run. Hot keys go to the other
    // list, and keys pressed in dialog mode to neither.
    std::vector<quint64> keysSeen;
    std::vector<quint64> hotKeysSeen;
};

std::string backName(const ::testing::TestParamInfo<Back>& info)
{
    return info.param == Back::Sim ? "Sim" : "Qt";
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, ControlsContractTest, ::testing::Values(Back::Sim, Back::Qt), backName);

// ---- The controls as objects

TEST_P(ControlsContractTest, AButtonKeepsItsPlaceCaptionAndVisibility)
{
    // The test owns the control through the pointer; the host just refers to it and finds it again
    // by its id.
    std::unique_ptr<ButtonControl> button = host->createButton(5005, QStringLiteral("Next"), QRect(10, 20, 80, 30), false);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->id(), 5005);
    EXPECT_EQ(button->kind(), ControlKind::Button);
    EXPECT_TRUE(button->exists());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->rect(), QRect(10, 20, 80, 30));
    EXPECT_EQ(button->text(), QStringLiteral("Next"));
    // No value means the button has no font of its own. Setting nullopt further down returns it to
    // that state.
    EXPECT_FALSE(button->font().has_value());

    button->hide();
    EXPECT_FALSE(button->isVisible());
    // The lookup by id passes over hidden controls, although the button still exists.
    EXPECT_EQ(host->visibleControl(5005), nullptr);
    // Moving also shows: the button was hidden and show() is not called in between, yet it is
    // visible and found again afterwards.
    ASSERT_TRUE(button->moveToBottom(QRect(300, 400, 90, 35)));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->rect(), QRect(300, 400, 90, 35));
    EXPECT_EQ(host->visibleControl(5005), button.get());

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    button->setFont(font);
    ASSERT_TRUE(button->font().has_value());
    EXPECT_EQ(button->font()->pixelSize(), 18);
    button->setFont(std::nullopt);
    EXPECT_FALSE(button->font().has_value());
    button->setText(QStringLiteral("Finish"));
    EXPECT_EQ(button->text(), QStringLiteral("Finish"));
    EXPECT_TRUE(button->redraw());

    button->setPushed(true);
    EXPECT_TRUE(button->isPushed());
    button->setPushed(false);
    EXPECT_FALSE(button->isPushed());
}

TEST_P(ControlsContractTest, ControlsOutlivingTheirHostNoLongerExist)
{
    std::unique_ptr<ButtonControl> button = host->createButton(1, QStringLiteral("A"), QRect(0, 0, 50, 20), false);
    std::unique_ptr<EditControl> edit = host->createEdit(2, QRect(0, 30, 50, 20), false, false);
    // The focus is given first, so the host goes while one of its controls still holds it.
    button->setFocus();
    host.reset();
    // The hold-back would call through the host pointer, which is null from here on.
    translator->setKeyHoldBack(nullptr);
    // A control without its host answers its queries and its move and redraw with false, while
    // setting the text and showing it have no effect and must not reach for the host.
    for (Control* control : {static_cast<Control*>(button.get()), static_cast<Control*>(edit.get())}) {
        EXPECT_FALSE(control->exists());
        EXPECT_FALSE(control->isVisible());
        EXPECT_FALSE(control->moveToBottom(QRect(1, 1, 1, 1)));
        EXPECT_FALSE(control->redraw());
        EXPECT_FALSE(control->hasFocus());
        control->setText(QStringLiteral("x"));
        control->show();
    }
    // Gives the fixture a host again in place of the one taken away. A simulated one without a
    // window serves for both back ends.
    host = std::make_unique<SimControlHost>(nullptr);
}

TEST_P(ControlsContractTest, DestroyedControlsLeaveTheHostAndTheFocus)
{
    std::unique_ptr<ButtonControl> first = host->createButton(1, QStringLiteral("A"), QRect(0, 0, 50, 20), false);
    std::unique_ptr<ButtonControl> second = host->createButton(2, QStringLiteral("B"), QRect(0, 30, 50, 20), false);
    second->setFocus();
    EXPECT_EQ(host->focusedControl(), second.get());
    // Destroying the pointer takes the control off the host's list and out of the focus, so the
    // host keeps no reference to it.
    second.reset();
    EXPECT_EQ(host->controls(), QList<Control*>{first.get()});
    // The back ends may differ here: either nothing is focused afterwards, or the focus passes to
    // the control that is left.
    EXPECT_TRUE(host->focusedControl() == nullptr || host->focusedControl() == first.get());
    // A key with nothing focused goes nowhere.
    EXPECT_FALSE(host->deliverKey(RunMessage{}));
}

TEST_P(ControlsContractTest, ClicksRunTheHandlerWhereverTheyComeFrom)
{
    std::unique_ptr<ButtonControl> button = host->createButton(7, QStringLiteral("OK"), QRect(5, 5, 60, 25), false);
    int clicks = 0;
    button->setClickHandler([&] { ++clicks; });
    button->click();
    EXPECT_EQ(clicks, 1);
    // Space pushes the focused button and clicks it when released.
    button->setFocus();
    press(Qt::Key_Space, QStringLiteral(" "));
    // One click, not two, although Space arrives as a down and an up.
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(button->isPushed());
    // Enter is no click of a button by itself (no default button outside dialog navigation).
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(clicks, 2);
    // The simulated back end has no widget to aim a mouse at. The events are sent straight to the
    // Qt button and handled before sendEvent returns, so no pump is needed.
    if (!sim()) {
        auto* widget = window->findChild<QPushButton*>();
        ASSERT_NE(widget, nullptr);
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &down);
        QCoreApplication::sendEvent(widget, &up);
        EXPECT_EQ(clicks, 3);
    }
}

// ---- Edit boxes

TEST_P(ControlsContractTest, TypingGoesIntoTheFocusedEditThroughItsHooks)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isMultiline());
    // Collects what the typing hook receives. It gets the text from before the insertion: empty
    // for 'a', then "a" for 'b'.
    std::vector<QString> before;
    int changes = 0;
    edit->setTypingHook([&](const QString& textBefore, int, int) { before.push_back(textBefore); });
    edit->setChangeHandler([&] { ++changes; });
    edit->setFocus();
    EXPECT_TRUE(edit->hasFocus());
    type(QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(before, (std::vector<QString>{QString(), QStringLiteral("a")}));
    EXPECT_EQ(changes, 2);
    press(Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    EXPECT_EQ(before.size(), 2u) << "deleting is no typing";
    edit->setText(QStringLiteral("set"));
    // Two typed characters, the Backspace and the setText() make four. The change handler thus
    // runs for deletions and for the program's own text as well, while the typing hook ran for
    // neither.
    EXPECT_EQ(changes, 4);

    // Positions lie between characters and the end is exclusive: 1 to 2 holds the "e" of "set".
    // Typing X replaces it, giving "sXt" with the caret behind the X, where start and end are both
    // 2.
    edit->setSelection(1, 2);
    // Set to -1, which is no position, so an out parameter left unwritten would show.
    int start = -1;
    int end = -1;
    edit->selection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
    type(QStringLiteral("X"));
    EXPECT_EQ(edit->text(), QStringLiteral("sXt"));
    edit->selection(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
}

TEST_P(ControlsContractTest, TheTypingHookMayPutTheTextBack)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    digitsOnly(*edit);
    edit->setFocus();
    // '1' stays, 'a' makes "1a" and the hook returns it to "1", then '2' makes "12". The hook sets
    // the text from within its own call, and typing has to carry on from there, caret included.
    type(QStringLiteral("1a2"));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_P(ControlsContractTest, TheMaximumLengthStopsTyping)
{
    // Both forms are tried because the Qt back end builds them from different widgets, a QLineEdit
    // and a QPlainTextEdit, and the limit has to act alike in both.
    for (const bool multiline : {false, true}) {
        SCOPED_TRACE(multiline ? "several lines" : "one line");
        std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 60), multiline, false);
        edit->setMaxLength(3);
        EXPECT_EQ(edit->maxLength(), 3);
        edit->setFocus();
        // The fixture's counter would otherwise carry the first round's beeps into the second.
        beeps = 0;
        type(QStringLiteral("abcde"));
        EXPECT_EQ(edit->text(), QStringLiteral("abc"));
        // Each refused character beeps.
        EXPECT_EQ(beeps, 2);
        // The limit is the typing's: the program's longer text stays whole, takes no typing and
        // may be shortened.
        edit->setText(QStringLiteral("abcdef"));
        EXPECT_EQ(edit->text(), QStringLiteral("abcdef"));
        // Caret at the very end. 'g' is refused because six characters already exceed the limit of
        // three; Backspace is taken although the five that remain exceed it too.
        edit->setSelection(6, 6);
        type(QStringLiteral("g"));
        EXPECT_EQ(edit->text(), QStringLiteral("abcdef"));
        press(Qt::Key_Backspace, QStringLiteral("\b"));
        EXPECT_EQ(edit->text(), QStringLiteral("abcde"));
    }
}

// A box of one line never scrolls: a key that would make its text wider than the box is refused.
// One of several lines wraps.
TEST_P(ControlsContractTest, ABoxOfOneLineTakesNoTextWiderThanItself)
{
    // Sixteen wide letters, more than a box of 60 pixels holds on one line.
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWW");
    std::unique_ptr<EditControl> line = host->createEdit(1, QRect(0, 0, 60, 24), false, false);
    std::unique_ptr<EditControl> lines = host->createEdit(2, QRect(0, 30, 60, 60), true, false);
    line->setFocus();
    type(wide);
    EXPECT_FALSE(line->text().isEmpty());
    EXPECT_LT(line->text().size(), wide.size());
    // Both checks together say the box stopped at the right letter: what it holds fits and one W
    // more would not.
    EXPECT_TRUE(line->fitsWidth(line->text()));
    EXPECT_FALSE(line->fitsWidth(line->text() + u'W'));
    lines->setFocus();
    type(wide);
    EXPECT_EQ(lines->text(), wide);
    if (GetParam() == Back::Qt) {
        // Wrapped at its width, without scroll bars; neither box has a menu to paste from.
        const QList<QPlainTextEdit*> plain = window->findChildren<QPlainTextEdit*>();
        // One widget of each class: the box of several lines is the QPlainTextEdit, the box of one
        // line the QLineEdit checked further down.
        ASSERT_EQ(plain.size(), 1);
        EXPECT_EQ(plain.at(0)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(plain.at(0)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(plain.at(0)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(plain.at(0)->contextMenuPolicy(), Qt::NoContextMenu);
        const QList<QLineEdit*> single = window->findChildren<QLineEdit*>();
        ASSERT_EQ(single.size(), 1);
        EXPECT_EQ(single.at(0)->contextMenuPolicy(), Qt::NoContextMenu);
    }
}

// Pasting is typing: the typing hook sees it and may take it back.
TEST_P(ControlsContractTest, PastingGoesThroughTheTypingHook)
{
    std::unique_ptr<EditControl> edit = host->createEdit(1, QRect(0, 0, 300, 24), false, false);
    int hooked = 0;
    digitsOnly(*edit, &hooked);
    edit->setFocus();
    type(QStringLiteral("3"));
    // Taken back, the text and the selection are as they were.
    edit->setSelection(0, 1);
    // The paste replaces the selected "3" by "12ab" in one insertion. The hook finds letters, so
    // the "3" must return and be selected from 0 to 1 again.
    QGuiApplication::clipboard()->setText(QStringLiteral("12ab"));
    // The text of Ctrl+V is a control character, which must not be inserted as if it were typed.
    press(Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
    int start = -1;
    int end = -1;
    edit->selection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    // The caret behind the "3" with nothing selected, so the accepted "45" is added and gives
    // "345".
    edit->setSelection(1, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    press(Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("345"));
    // One call for the typed "3", one for the refused paste and one for the accepted one: a paste
    // counts once, however many characters it brings.
    EXPECT_EQ(hooked, 3);
}

// A disabled control takes neither the focus nor keys; dialog navigation passes it by.
TEST_P(ControlsContractTest, ADisabledControlTakesNoFocusAndNoKeys)
{
    std::unique_ptr<EditControl> edit = host->createEdit(1, QRect(0, 0, 100, 20), false, false);
    std::unique_ptr<ButtonControl> button = host->createButton(2, QStringLiteral("B"), QRect(0, 30, 50, 20), false);
    edit->setFocus();
    type(QStringLiteral("a"));
    // Disabling the focused control takes the focus from it at once, so the 'b' typed next has
    // nowhere to go.
    edit->setEnabled(false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(edit->hasFocus());
    type(QStringLiteral("b"));
    edit->setFocus();
    EXPECT_FALSE(edit->hasFocus());
    host->setDialogMode(true);
    // Puts the focus on the window itself, so that the first Tab starts from no control.
    host->focusWindow();
    // The second Tab leaves the button and comes round to it again, because the disabled box is
    // the one other stop and is passed by.
    for (int i = 0; i < 2; ++i) {
        press(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_TRUE(button->hasFocus());
    }
    host->setDialogMode(false);
    // Enabling brings the box back with its text. 'c' is added to the "a" from the beginning, and
    // nothing of 'b' was kept.
    edit->setEnabled(true);
    edit->setFocus();
    type(QStringLiteral("c"));
    EXPECT_EQ(edit->text(), QStringLiteral("ac"));
}

TEST_P(ControlsContractTest, TabStaysWithTheControlOutsideDialogNavigation)
{
    std::unique_ptr<EditControl> line = host->createEdit(1, QRect(0, 0, 100, 20), false, false);
    std::unique_ptr<EditControl> lines = host->createEdit(2, QRect(0, 30, 100, 60), true, false);
    std::unique_ptr<ButtonControl> button = host->createButton(3, QStringLiteral("B"), QRect(0, 100, 50, 20), false);
    // Qt's own habit is to move the focus on Tab; here both back ends have to leave it where it
    // is.
    for (Control* control : {static_cast<Control*>(line.get()), static_cast<Control*>(button.get())}) {
        control->setFocus();
        press(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_TRUE(control->hasFocus()) << control->id();
    }
    EXPECT_EQ(line->text(), QString());
    // A box of several lines types it.
    lines->setFocus();
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_TRUE(lines->hasFocus());
    EXPECT_EQ(lines->text(), QStringLiteral("\t"));
}

// ---- Key routing

TEST_P(ControlsContractTest, AKeyTheRunConsumesNeverReachesTheControl)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    int hooked = 0;
    // A key hook's answer decides the key's way: false lets it go on to the control, true swallows
    // it.
    edit->setKeyHook([&](const RunMessage&) {
        ++hooked;
        return false;
    });
    edit->setFocus();
    // Compares the key code alone, so it consumes the key up of X as well as its key down, and the
    // hook sees neither.
    runConsumes = [](const RunMessage& message) { return message.wParam == virtualKeyOfQtKey(Qt::Key_X); };
    type(QStringLiteral("axb"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    // The run saw every key first, the consumed one included.
    EXPECT_EQ(keysSeen, (std::vector<quint64>{'A', 'X', 'B'}));
    // Down and up of a and b.
    EXPECT_EQ(hooked, 4);
}

TEST_P(ControlsContractTest, AKeyWaitsForThePumpBeforeTheControlSeesIt)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    edit->setFocus();
    // Calls the host directly instead of press(), because press() would pump at once and hide the
    // waiting this test is about.
    host->pressKey(QKeyCombination(Qt::Key_A), QStringLiteral("a"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), QString());
    // The key down and the key up, both still waiting, even though Qt's own events have been
    // processed.
    EXPECT_EQ(runQueue().size(), 2);
    pump();
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

TEST_P(ControlsContractTest, AHookThatSwallowsAKeyEndsItsWay)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    edit->setKeyHook([](const RunMessage& message) { return message.wParam == virtualKeyOfQtKey(Qt::Key_Q); });
    edit->setFocus();
    type(QStringLiteral("aqb"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
}

TEST_P(ControlsContractTest, AHookMayEndItsControlsLife)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    // Destroys the box from inside its own delivery. The false then asks for a delivery to a
    // control that is gone, which the host has to notice. The hook must not use its capture after
    // the reset, as it may have been destroyed along with the box.
    edit->setKeyHook([&edit](const RunMessage&) {
        edit.reset();
        return false;
    });
    edit->setFocus();
    // The key up still follows on the queue and meets a host without controls, so that message has
    // to pass without effect too.
    type(QStringLiteral("a"));
    EXPECT_EQ(edit, nullptr);
    EXPECT_TRUE(host->controls().isEmpty());
}

TEST_P(ControlsContractTest, HotKeysAreTheRunsAndNeverTyped)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    edit->setFocus();
    press(Qt::Key_Q, QString(), Qt::ControlModifier);
    // Ctrl+Q arrives as a message of its own kind, which pump() takes out before any control is
    // asked, so the box stays empty.
    EXPECT_EQ(hotKeysSeen, std::vector<quint64>{HotKeyId::CtrlQ});
    EXPECT_EQ(edit->text(), QString());
}

TEST_P(ControlsContractTest, DialogNavigationMovesAmongTheVisibleControlsInCreationOrder)
{
    std::unique_ptr<ButtonControl> first = host->createButton(1, QStringLiteral("1"), QRect(0, 0, 50, 20), false);
    std::unique_ptr<EditControl> second = host->createEdit(2, QRect(0, 30, 50, 20), false, false);
    std::unique_ptr<ButtonControl> hidden = host->createButton(3, QStringLiteral("3"), QRect(0, 60, 50, 20), false);
    std::unique_ptr<ButtonControl> fourth = host->createButton(4, QStringLiteral("4"), QRect(0, 90, 50, 20), false);
    // A gap in the middle of the order, so that both directions have to step over it.
    hidden->hide();
    host->setDialogMode(true);
    host->focusWindow();

    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focusedId;
    };
    // Forwards from the window: 1, 2, past the hidden 3 to 4, then round to 1. Backwards from 1:
    // round to 4, then past 3 to 2. The walk ends on the edit box, which the typing below relies
    // on.
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, 1},   {Qt::Key_Tab, Qt::NoModifier, 2},
        {Qt::Key_Tab, Qt::NoModifier, 4},   {Qt::Key_Tab, Qt::NoModifier, 1},
        {Qt::Key_Backtab, Qt::ShiftModifier, 4}, {Qt::Key_Backtab, Qt::ShiftModifier, 2},
    };
    for (const Step& step : steps) {
        press(step.key, QStringLiteral("\t"), step.modifiers);
        // Has to stop the test here, since the next line reads the id through this pointer.
        ASSERT_NE(host->focusedControl(), nullptr);
        EXPECT_EQ(host->focusedControl()->id(), step.focusedId);
    }
    // Keys other than navigation go to the focused control.
    type(QStringLiteral("hi"));
    EXPECT_EQ(second->text(), QStringLiteral("hi"));
}

TEST_P(ControlsContractTest, DialogNavigationEnterClicksTheFocusedButtonAndEscGoesNowhere)
{
    std::unique_ptr<ButtonControl> back = host->createButton(5006, QStringLiteral("Back"), QRect(0, 0, 50, 20), false);
    std::unique_ptr<ButtonControl> next = host->createButton(5005, QStringLiteral("Next"), QRect(60, 0, 50, 20), false);
    std::vector<int> clicked;
    int hooked = 0;
    for (ButtonControl* button : {back.get(), next.get()}) {
        // The button is captured by value: the loop variable is gone by the time the handler runs,
        // while the button lives on.
        button->setClickHandler([&clicked, button] { clicked.push_back(button->id()); });
        button->setKeyHook([&hooked](const RunMessage&) {
            ++hooked;
            return false;
        });
    }
    host->setDialogMode(true);
    // Focuses the button created second, so Enter has to click the focused button and not simply
    // the first one.
    next->setFocus();
    press(Qt::Key_Return, QStringLiteral("\r"));
    // Enter is used up by the dialog navigation, so the button's key hook does not see it, unlike
    // Esc below.
    EXPECT_EQ(hooked, 0);
    // Esc goes nowhere but the focused control's own handling sees it (press and release).
    press(Qt::Key_Escape, QStringLiteral("\x1b"));
    // Still the one click from Enter: Esc added none.
    EXPECT_EQ(clicked, std::vector<int>{5005});
    EXPECT_EQ(hooked, 2);
    EXPECT_TRUE(next->hasFocus());
    // Out of dialog navigation the run sees the keys first.
    host->setDialogMode(false);
    press(Qt::Key_Escape, QStringLiteral("\x1b"));
    // One Esc, not two: the first was pressed in dialog mode, where the keys do not pass the run.
    // 0x1B is its virtual key code.
    EXPECT_EQ(keysSeen, std::vector<quint64>{0x1B});
    // Two more calls for the second Esc, down and up, on top of the two from dialog mode.
    EXPECT_EQ(hooked, 4);
}

TEST_P(ControlsContractTest, ABoxOfSeveralLinesKeepsTabAndEnterInDialogNavigation)
{
    std::unique_ptr<EditControl> line = host->createEdit(1, QRect(0, 0, 100, 20), false, false);
    std::unique_ptr<EditControl> lines = host->createEdit(2, QRect(0, 30, 100, 60), true, false);
    // Gives Tab somewhere to go, so that staying in the box is a real choice.
    std::unique_ptr<ButtonControl> button = host->createButton(3, QStringLiteral("B"), QRect(0, 100, 50, 20), false);
    host->setDialogMode(true);
    lines->setFocus();
    type(QStringLiteral("a"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    type(QStringLiteral("b"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    type(QStringLiteral("c"));
    EXPECT_TRUE(lines->hasFocus());
    // Enter becomes a line break and Tab a tab character inside the text, instead of a click or a
    // move of the focus.
    EXPECT_EQ(lines->text(), QStringLiteral("a\nb\tc"));
    // From a box of one line Tab moves on.
    line->setFocus();
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_TRUE(lines->hasFocus());
    EXPECT_EQ(line->text(), QString());
}

// ---- Option buttons, lists and sliders

TEST_P(ControlsContractTest, CheckBoxesToggleOnEveryClickAndTheProgramSetsThemSilently)
{
    std::unique_ptr<OptionButtonControl> box =
        host->createOptionButton(ControlKind::CheckBox, 5555, QStringLiteral("Tea "), QRect(10, 10, 120, 20), 0, false);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind(), ControlKind::CheckBox);
    EXPECT_EQ(box->text(), QStringLiteral("Tea "));
    EXPECT_FALSE(box->isChecked());
    std::vector<bool> seen;
    // Reads the state inside the handler, which shows that the box has toggled before the handler
    // runs.
    box->setClickHandler([&] { seen.push_back(box->isChecked()); });
    box->click();
    box->setFocus();
    press(Qt::Key_Space, QStringLiteral(" "));
    box->click();
    // The handler sees the state after each click.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    // The program's change runs no click handler, so the list keeps its three entries.
    box->setChecked(false);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(seen.size(), 3u);
    // A slider is no option button, and asking for one here yields null instead of a control.
    EXPECT_EQ(host->createOptionButton(ControlKind::Slider, 1, QString(), QRect(), 0, false), nullptr);
}

TEST_P(ControlsContractTest, RadioButtonsAreExclusiveWithinTheirGroupOnly)
{
    std::vector<std::unique_ptr<OptionButtonControl>> radios;
    // Two items of two options each, side by side on one page.
    for (int i = 0; i < 4; ++i)
        radios.push_back(host->createOptionButton(ControlKind::RadioButton, 5555 + i, QStringLiteral("o%1 ").arg(i),
                                                  QRect(10, 10 + 30 * i, 120, 20), i < 2 ? 1 : 2, false));
    // Reads all four states at once, so each check also covers the group that should not have
    // changed.
    auto checked = [&] {
        std::vector<bool> states;
        for (const auto& radio : radios)
            states.push_back(radio->isChecked());
        return states;
    };
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false, false}));
    // The first and the last button belong to different groups, so both stay checked.
    radios[0]->click();
    radios[3]->click();
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false, true}));
    // Checking the second button by key clears the first, its partner in group 1, and leaves group
    // 2 alone.
    radios[1]->setFocus();
    press(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false, true}));
    // A second click keeps a radio button checked.
    radios[1]->click();
    // Checking by program is exclusive as well: the third button clears the fourth.
    radios[2]->setChecked(true);
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, true, false}));
    // The program may clear a checked radio button (going back to an unanswered page).
    radios[1]->setChecked(false);
    // Group 1 is left with nothing checked, a state its buttons could not reach by clicks, as a
    // click keeps a checked button checked.
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true, false}));
}

// An option button keeps its caption as given; the toolkit's button shows it broken at spaces into
// lines that fit beside the glyph (25 px) in its font.
TEST_P(ControlsContractTest, OptionCaptionsWrapBesideTheGlyph)
{
    // The space at the end is part of the caption and has to survive both the wrapping and text().
    const QString caption = QStringLiteral("one two three four five six seven ");
    std::unique_ptr<OptionButtonControl> radio =
        host->createOptionButton(ControlKind::RadioButton, 5555, caption, QRect(10, 10, 125, 80), 1, false);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->text(), caption);
    if (GetParam() != Back::Qt)
        return;
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    // Kept across the move below, where the same widget has to be wrapped anew.
    const QAbstractButton* shown = buttons.front();
    const QStringList lines = shown->text().split(u'\n');
    EXPECT_GT(lines.size(), 1) << shown->text().toStdString();
    // Each break takes the place of exactly one space, so joining the lines with spaces gives the
    // caption back whole.
    EXPECT_EQ(lines.join(u' '), caption);
    // A width of 125 less the 25 for the glyph leaves 100 pixels for each line.
    for (const QString& line : lines)
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(line), 100) << line.toStdString();
    // Wider, fewer lines; the caption stays.
    ASSERT_TRUE(radio->moveToBottom(QRect(10, 10, 625, 80)));
    // Now 600 pixels are left, enough for one line. The breaks must go again, so the wrapping has
    // to start from the whole caption and not from the lines shown before.
    EXPECT_EQ(shown->text(), caption);
    EXPECT_EQ(radio->text(), caption);
}

TEST_P(ControlsContractTest, ListsAnswerOnlyFromTheirSelection)
{
    for (const ControlKind kind : {ControlKind::DropDown, ControlKind::ListBox}) {
        SCOPED_TRACE(controlKindName(kind).toStdString());
        // A stop in front of the list, so that Tab has a control to come from. Both are destroyed
        // at the end of the round, which frees their ids for the next kind.
        std::unique_ptr<ButtonControl> before = host->createButton(1, QStringLiteral("x"), QRect(0, 0, 40, 20), false);
        std::unique_ptr<ListControl> list = host->createList(kind, 5555, QRect(10, 40, 150, 80), false);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->kind(), kind);
        int userSelections = 0;
        list->setSelectionHandler([&] { ++userSelections; });
        const QStringList items{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
        list->setItems(items);
        EXPECT_EQ(list->items(), items);
        // Filling selects nothing, and neither does Tab into the list.
        EXPECT_EQ(list->selectedIndex(), -1);
        host->setDialogMode(true);
        before->setFocus();
        press(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(list->selectedIndex(), -1);
        // With nothing selected the text is empty; once there is a selection, it is that item's
        // text.
        EXPECT_EQ(list->text(), QString());

        // choose() acts for the participant: it runs the selection handler, which select() further
        // down does not.
        list->choose(2);
        EXPECT_EQ(list->selectedIndex(), 2);
        EXPECT_EQ(list->text(), QStringLiteral("blue"));
        press(Qt::Key_Up);
        EXPECT_EQ(list->selectedIndex(), 1);
        press(Qt::Key_Home);
        EXPECT_EQ(list->selectedIndex(), 0);
        // One run each for choose(), Up and Home. The keys select at once, in a list box and in a
        // closed drop-down alike.
        EXPECT_EQ(userSelections, 3);

        // The program's selections run no handler.
        EXPECT_TRUE(list->select(1));
        EXPECT_EQ(list->selectedIndex(), 1);
        // Index 3 is one past the last item: refused with false, and the selection stays. -1 below
        // is valid and clears it.
        EXPECT_FALSE(list->select(3));
        EXPECT_EQ(list->selectedIndex(), 1);
        EXPECT_TRUE(list->select(-1));
        EXPECT_EQ(list->selectedIndex(), -1);
        EXPECT_EQ(userSelections, 3);
        host->setDialogMode(false);
    }
}

// A drop-down's open list: its keys pass the run first (a key the run consumes never reaches it,
// hot keys stay the run's), dialog navigation waits until it closes, and every closing is a
// close-up.
TEST_P(ControlsContractTest, ADropDownsOpenListTakesItsKeysThroughTheRunAndClosesUp)
{
    std::unique_ptr<ButtonControl> before = host->createButton(1, QStringLiteral("x"), QRect(0, 0, 40, 20), false);
    std::unique_ptr<ListControl> list = host->createList(ControlKind::DropDown, 5555, QRect(10, 40, 150, 80), false);
    int selections = 0;
    int closeUps = 0;
    list->setSelectionHandler([&] { ++selections; });
    // The close-up comes when the list is already shut, so a handler that asks about it gets the
    // final state.
    list->setCloseUpHandler([&] {
        ++closeUps;
        EXPECT_FALSE(list->isListShown());
    });
    list->setItems({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
    list->setFocus();
    EXPECT_FALSE(list->isListShown());

    press(Qt::Key_F4);
    ASSERT_TRUE(list->isListShown());
    // The highlight (on the first item while nothing is selected) moves; the selection waits for
    // Enter.
    press(Qt::Key_Down);
    EXPECT_EQ(list->selectedIndex(), -1);
    // From here the run keeps Down to itself, so the second press must leave the highlight where
    // it is.
    runConsumes = [](const RunMessage& message) { return message.wParam == virtualKeyOfQtKey(Qt::Key_Down); };
    press(Qt::Key_Down);
    // Lifted again, because later steps open the list with Alt+Down, which has the same key code.
    runConsumes = nullptr;
    press(Qt::Key_Q, QString(), Qt::ControlModifier);
    EXPECT_EQ(hotKeysSeen, std::vector<quint64>{HotKeyId::CtrlQ});
    EXPECT_TRUE(list->isListShown());
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(list->isListShown());
    // The highlight starts on item 0, the first Down moves it to 1 and the second is consumed, so
    // Enter takes "green". Had the second one got through, it would be "blue".
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(list->text(), QStringLiteral("green"));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(closeUps, 1);
    // The run saw every key first.
    EXPECT_EQ(std::count(keysSeen.begin(), keysSeen.end(), virtualKeyOfQtKey(Qt::Key_Down)), 2);

    // Esc, F4 and Alt+Up close it and keep the selection.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::Key_F4),
                                      QKeyCombination(Qt::AltModifier, Qt::Key_Up)}) {
        // Alt+Down is the other way to open the list, besides F4.
        press(Qt::Key_Down, QString(), Qt::AltModifier);
        ASSERT_TRUE(list->isListShown());
        // Moves the highlight to the last item, so that closing without Enter has something to
        // discard; the selection must still be 1.
        press(Qt::Key_End);
        press(key.key(), key.key() == Qt::Key_Escape ? QStringLiteral("\x1b") : QString(), key.keyboardModifiers());
        EXPECT_FALSE(list->isListShown());
        EXPECT_EQ(list->selectedIndex(), 1);
    }
    // One from Enter and one for each of the three closing keys; the selection count stays at 1.
    EXPECT_EQ(closeUps, 4);
    EXPECT_EQ(selections, 1);

    // In dialog navigation the open list keeps Tab, Enter and Esc; closed, Tab moves on.
    host->setDialogMode(true);
    press(Qt::Key_F4);
    ASSERT_TRUE(list->isListShown());
    press(Qt::Key_Tab, QStringLiteral("\t"));
    // The open list keeps Tab to itself, so neither the focus nor the dialog navigation moves.
    EXPECT_TRUE(list->hasFocus());
    press(Qt::Key_Home);
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(closeUps, 5);
    // With the list closed, Tab is navigation again: the drop-down is the last control, so the
    // focus comes round to the button.
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_TRUE(before->hasFocus());
    host->setDialogMode(false);

    // The participant's choice opens and closes the list; the program's opening and closing close
    // up too, and a hidden box takes its list along.
    list->choose(2);
    EXPECT_EQ(list->selectedIndex(), 2);
    // Enter on "green", Enter on "red" and choose() make three selections. choose() also closes
    // the list it opened, the sixth close-up.
    EXPECT_EQ(selections, 3);
    EXPECT_EQ(closeUps, 6);
    // Opening by program fetches the focus, which the Tab above had left on the button.
    list->showList();
    EXPECT_TRUE(list->hasFocus());
    list->closeList();
    list->showList();
    list->hide();
    EXPECT_FALSE(list->isListShown());
    // closeList() makes the seventh close-up and hide() on the open list the eighth. Neither
    // changes the selection.
    EXPECT_EQ(closeUps, 8);
    EXPECT_EQ(list->selectedIndex(), 2);
}

TEST_P(ControlsContractTest, AListBoxHasNoListToOpen)
{
    std::unique_ptr<ListControl> list = host->createList(ControlKind::ListBox, 5555, QRect(10, 40, 150, 80), false);
    int closeUps = 0;
    list->setCloseUpHandler([&] { ++closeUps; });
    list->setItems({QStringLiteral("a"), QStringLiteral("b")});
    list->setFocus();
    // Opening by program and F4 both do nothing on a list box, and choosing an item closes
    // nothing, so no close-up is counted.
    list->showList();
    press(Qt::Key_F4);
    EXPECT_FALSE(list->isListShown());
    list->choose(1);
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(closeUps, 0);
}

// Every kind is made mirrored when asked (the script's bidirectional setting) and behaves the same
// to keys and clicks.
TEST_P(ControlsContractTest, ControlsMadeRightToLeftAreMirroredAndBehaveAlike)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        // Held as plain controls so that one loop can check them all. The casts further down rely
        // on the order in which they are added here.
        std::vector<std::unique_ptr<Control>> made;
        made.push_back(host->createOptionButton(ControlKind::CheckBox, 5555, QStringLiteral("c "), QRect(0, 0, 80, 20),
                                                0, rightToLeft));
        made.push_back(host->createOptionButton(ControlKind::RadioButton, 5556, QStringLiteral("r "),
                                                QRect(0, 30, 80, 20), 1, rightToLeft));
        made.push_back(host->createList(ControlKind::DropDown, 5557, QRect(0, 60, 80, 60), rightToLeft));
        made.push_back(host->createList(ControlKind::ListBox, 5558, QRect(0, 130, 80, 60), rightToLeft));
        made.push_back(host->createSlider(5559, QRect(0, 200, 200, 38), false, true, rightToLeft));
        for (const std::unique_ptr<Control>& control : made) {
            ASSERT_NE(control, nullptr);
            SCOPED_TRACE(controlKindName(control->kind()).toStdString());
            EXPECT_EQ(control->isRightToLeft(), rightToLeft);
            if (!sim()) {
                // This branch runs for the Qt back end alone, where SetUp made the host a
                // QtControlHost, so the cast holds.
                const auto* owner = static_cast<QtControlHost*>(host.get());
                bool found = false;
                for (QWidget* child : window->findChildren<QWidget*>()) {
                    // Looks just at direct children of the window: a widget may contain others
                    // that lead to the same control, and the outer one carries the direction.
                    if (owner->controlOf(child) == control.get() && child->parentWidget() == window.get()) {
                        found = true;
                        EXPECT_EQ(child->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
                    }
                }
                // Without this, a control whose widget was not found would pass with its direction
                // unchecked.
                EXPECT_TRUE(found);
            }
        }
        auto* box = static_cast<OptionButtonControl*>(made[0].get());
        auto* radio = static_cast<OptionButtonControl*>(made[1].get());
        auto* dropDown = static_cast<ListControl*>(made[2].get());
        auto* listBox = static_cast<ListControl*>(made[3].get());
        auto* slider = static_cast<SliderControl*>(made[4].get());
        box->click();
        radio->click();
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(radio->isChecked());
        for (ListControl* list : {dropDown, listBox}) {
            list->setItems({QStringLiteral("one"), QStringLiteral("two")});
            list->setFocus();
            press(Qt::Key_Down);
            press(Qt::Key_Down);
            // With nothing selected, the first Down selects item 0 and the second item 1, in the
            // closed drop-down as in the list box.
            EXPECT_EQ(list->selectedIndex(), 1);
        }
        // A mirrored slider keeps the track bar's keys: Left is one less.
        slider->setRange(0, 10, 2);
        // From 5, Left goes to 4 although the slider is mirrored, and Page Down adds the increment
        // of 2, giving 6.
        slider->setPosition(5);
        slider->setFocus();
        press(Qt::Key_Left);
        EXPECT_EQ(slider->position(), 4);
        press(Qt::Key_PageDown);
        EXPECT_EQ(slider->position(), 6);
    }
}

TEST_P(ControlsContractTest, SliderKeysMoveAsTheTrackBarsDoAndCountAsTheParticipants)
{
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        std::unique_ptr<SliderControl> slider = host->createSlider(5555, QRect(10, 10, 200, 38), vertical, true, false);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->isVertical(), vertical);
        EXPECT_TRUE(slider->hasTicks());
        // Minimum, maximum and increment. The increment is the step of Page Up and Page Down, and
        // in the Qt slider the distance of the ticks as well.
        slider->setRange(0, 20, 5);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 20);
        EXPECT_EQ(slider->increment(), 5);
        slider->setPosition(10);
        // A position set by the program does not count as the participant's answer.
        EXPECT_FALSE(slider->userChanged());
        slider->setFocus();

        struct Step
        {
            Qt::Key key;
            int position;
        };
        // Starts at 10. Up lowers and Down raises the value in both orientations; the page keys go
        // by 5, 10 to 5 and back. Left at 0 and Page Down at 20 stay put, because the range stops
        // them.
        const Step steps[] = {
            {Qt::Key_Left, 9},      {Qt::Key_Up, 8},   {Qt::Key_Right, 9},  {Qt::Key_Down, 10},
            {Qt::Key_PageUp, 5},    {Qt::Key_PageDown, 10}, {Qt::Key_Home, 0}, {Qt::Key_Left, 0},
            {Qt::Key_End, 20},      {Qt::Key_PageDown, 20},
        };
        for (const Step& step : steps) {
            press(step.key);
            EXPECT_EQ(slider->position(), step.position) << QKeySequence(step.key).toString().toStdString();
        }
        EXPECT_TRUE(slider->userChanged());
        // Setting a position also clears the mark of the participant's change, so a slider can be
        // put back to unanswered.
        slider->setPosition(3);
        EXPECT_EQ(slider->position(), 3);
        EXPECT_FALSE(slider->userChanged());
        // A key that cannot move it is no change.
        slider->setPosition(0);
        // The slider already stands at its minimum, so Home moves nothing and must not count as an
        // answer.
        press(Qt::Key_Home);
        EXPECT_FALSE(slider->userChanged());
        slider->drag(7);
        EXPECT_EQ(slider->position(), 7);
        EXPECT_TRUE(slider->userChanged());
        if (!sim()) {
            // The toolkit's own moves: the mouse's actions count, the program's setValue does not.
            auto* widget = window->findChild<QSlider*>();
            ASSERT_NE(widget, nullptr);
            // Qt puts the maximum of a vertical slider at the top. The inverted appearance puts it
            // at the bottom, where the mouse test below presses for it.
            EXPECT_EQ(widget->invertedAppearance(), vertical);
            EXPECT_EQ(widget->pageStep(), 5);
            EXPECT_EQ(widget->tickInterval(), 5);
            slider->setPosition(10);
            // Moves the widget behind the control's back, to 12 and without marking it. The page
            // action then adds 5, gives 17 and counts as the participant's.
            widget->setValue(12);
            EXPECT_FALSE(slider->userChanged());
            widget->triggerAction(QAbstractSlider::SliderPageStepAdd);
            EXPECT_EQ(slider->position(), 17);
            EXPECT_TRUE(slider->userChanged());
            // The mouse: the style's button that sets the slider where it is pressed, at the
            // maximum's end (the bottom of a vertical one); dragging the handle.
            const auto absolute =
                Qt::MouseButtons::fromInt(widget->style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons));
            // The style decides which button sets the slider directly, so the test asks it instead
            // of assuming one. With none named, the loop below would check nothing.
            EXPECT_NE(absolute, Qt::NoButton);
            for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
                if (!absolute.testFlag(button))
                    continue;
                // Back to the minimum with the mark cleared, so that both checks after the click
                // rest on the click alone.
                slider->setPosition(0);
                // The last pixel inside the widget, hence the 1 taken off; a point at the full
                // width or height would lie outside.
                const QPointF end = vertical ? QPointF(widget->width() / 2.0, widget->height() - 1.0)
                                             : QPointF(widget->width() - 1.0, widget->height() / 2.0);
                QMouseEvent down(QEvent::MouseButtonPress, end, widget->mapToGlobal(end), button, button,
                                 Qt::NoModifier);
                QMouseEvent up(QEvent::MouseButtonRelease, end, widget->mapToGlobal(end), button, Qt::NoButton,
                               Qt::NoModifier);
                QCoreApplication::sendEvent(widget, &down);
                QCoreApplication::sendEvent(widget, &up);
                // Asks for a move away from 0 and not for the exact maximum, since where a press
                // lands depends on the style's measures.
                EXPECT_GT(slider->position(), 0);
                EXPECT_TRUE(slider->userChanged());
                break;
            }
            slider->setPosition(10);
            // Pressing the handle, moving it and letting go, as a drag with the mouse does. The
            // position set in between counts as the participant's.
            widget->setSliderDown(true);
            widget->setSliderPosition(14);
            widget->setSliderDown(false);
            EXPECT_EQ(slider->position(), 14);
            EXPECT_TRUE(slider->userChanged());
        }
    }
}

TEST_P(ControlsContractTest, TheParticipantChoosesItemsPositionsAndOptions)
{
    std::unique_ptr<OptionButtonControl> box =
        host->createOptionButton(ControlKind::CheckBox, 5555, QStringLiteral("a "), QRect(0, 0, 80, 20), 0, false);
    std::unique_ptr<ListControl> list = host->createList(ControlKind::ListBox, 5556, QRect(0, 30, 80, 60), false);
    list->setItems({QStringLiteral("one"), QStringLiteral("two")});
    std::unique_ptr<SliderControl> slider = host->createSlider(5557, QRect(0, 100, 200, 38), false, false, false);
    slider->setRange(1, 10, 1);
    slider->setPosition(5);
    participant = std::make_unique<SimParticipant>(
        *host, *SimParticipant::parse(QStringLiteral("click 5555\nchoose 5556 1\nchoose 5557 9\n")));
    // The three actions come 100 ms apart, at 100, 200 and 300 ms, so 400 ms hold them all.
    runFor(400);
    EXPECT_TRUE(participant->isFinished());
    EXPECT_TRUE(box->isChecked());
    // The number after the id is an item's index for a list and a position for a slider.
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(slider->position(), 9);
    EXPECT_TRUE(slider->userChanged());
    // Acting on a control gives it the focus, and the slider was the last one.
    EXPECT_TRUE(slider->hasFocus());
}

// Keys the window system gives the drop-down's popup (a window of its own) become the run
// window's input like any other: posted, held back, and handed to the popup by the run.
class QtPopupTest : public ControlsContractTest
{
};

// A derived fixture needs its own instantiation. The simulated back end has no popup window, so Qt
// is the one value.
INSTANTIATE_TEST_SUITE_P(Qt, QtPopupTest, ::testing::Values(Back::Qt), backName);

TEST_P(QtPopupTest, KeysOfThePopupsOwnWindowGoThroughTheRunFirst)
{
    std::unique_ptr<ListControl> list = host->createList(ControlKind::DropDown, 5555, QRect(10, 40, 150, 80), false);
    list->setItems({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
    list->showList();
    ASSERT_TRUE(list->isListShown());
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QWindow* popupWindow = popup->windowHandle();
    ASSERT_NE(popupWindow, nullptr);
    // Were both the same window, the test would just repeat the ordinary key route.
    ASSERT_NE(popupWindow, window->windowHandle());
    // Sends the events to the popup's window itself, where the window system would, and not
    // through the host's pressKey(). Nothing is pumped here, so the test can look at the queue in
    // between.
    const auto sendToPopup = [&](QKeyCombination key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, int(key.key()), key.keyboardModifiers(), text);
        QKeyEvent release(QEvent::KeyRelease, int(key.key()), key.keyboardModifiers(), text);
        QCoreApplication::sendEvent(popupWindow, &press);
        QCoreApplication::sendEvent(popupWindow, &release);
    };

    sendToPopup(QKeyCombination(Qt::Key_Down), QString());
    // Down and up were turned into messages for the run instead of acting on the popup.
    EXPECT_EQ(runQueue().size(), 2);
    pump();
    sendToPopup(QKeyCombination(Qt::ControlModifier, Qt::Key_Q), QString());
    pump();
    EXPECT_EQ(hotKeysSeen, std::vector<quint64>{HotKeyId::CtrlQ});
    // The Down was pumped but moved just the highlight, from item 0 to 1. The selection waits for
    // Enter.
    EXPECT_EQ(list->selectedIndex(), -1);
    sendToPopup(QKeyCombination(Qt::Key_Return), QStringLiteral("\r"));
    // Nothing reached the popup before the run handed it on.
    EXPECT_TRUE(list->isListShown());
    pump();
    EXPECT_FALSE(list->isListShown());
    EXPECT_EQ(list->selectedIndex(), 1);
    // Down and Return passed the run as ordinary keys. Ctrl+Q is missing because it became a hot
    // key message.
    EXPECT_EQ(keysSeen, (std::vector<quint64>{virtualKeyOfQtKey(Qt::Key_Down), virtualKeyOfQtKey(Qt::Key_Return)}));
}

// ---- The simulated participant

TEST_P(ControlsContractTest, TheParticipantClicksTypesAndPressesOnVirtualTime)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(10, 10, 200, 24), false, false);
    edit->setFocus();
    const std::optional<QList<SimParticipant::Action>> actions =
        SimParticipant::parse(QStringLiteral("type Hi 2\nkey Backspace\nwait 500\nclick 6000\n"));
    ASSERT_TRUE(actions.has_value());
    std::vector<qint64> clickedAt;
    participant = std::make_unique<SimParticipant>(*host, *actions);
    const qint64 start = clock.counts();
    // Four characters and Backspace, 100 ms apart.
    runFor(550);
    // Everything after "type " is text, the inner space included: "Hi 2" takes four actions, and
    // Backspace then removes the "2". The fifth action falls at 500 ms, so 550 ms cover it.
    EXPECT_EQ(edit->text(), QStringLiteral("Hi "));
    EXPECT_FALSE(participant->isFinished());
    // The button appears late: the click comes 100 ms after it.
    runFor(1000);
    // The pause of 500 ms is long over, but control 6000 does not exist yet, and a click waits for
    // its control instead of being dropped.
    EXPECT_FALSE(participant->isFinished());
    std::unique_ptr<ButtonControl> button =
        host->createButton(6000, QStringLiteral("Continue"), QRect(10, 50, 80, 24), false);
    const qint64 shownAt = clock.counts();
    button->setClickHandler([&] { clickedAt.push_back(clock.counts()); });
    runFor(200);
    ASSERT_EQ(clickedAt.size(), 1u);
    // Exact to the count, because runFor() advances and pumps one millisecond at a time.
    EXPECT_EQ(clickedAt[0] - shownAt, 100 * CountsPerMs);
    EXPECT_TRUE(participant->isFinished());
    // 1550 ms had passed, more than typing and pause take together, so it was the missing button
    // that held the click back.
    EXPECT_GT(shownAt - start, 1000 * CountsPerMs);
}

TEST_P(ControlsContractTest, TheParticipantsClickWaitsTheGapAfterTheLastAction)
{
    std::unique_ptr<ButtonControl> button = host->createButton(6000, QStringLiteral("Go"), QRect(10, 50, 80, 24), false);
    std::vector<qint64> clickedAt;
    button->setClickHandler([&] { clickedAt.push_back(clock.counts()); });
    const qint64 start = clock.counts();
    participant = std::make_unique<SimParticipant>(*host, *SimParticipant::parse(QStringLiteral("wait 250\nclick 6000\nclick 6000")));
    runFor(600);
    ASSERT_EQ(clickedAt.size(), 2u);
    // The pause ends at 250 ms and the click adds its gap of 100, so 350; the second click follows
    // after another gap, at 450.
    EXPECT_EQ(clickedAt[0] - start, 350 * CountsPerMs);
    EXPECT_EQ(clickedAt[1] - start, 450 * CountsPerMs);
}

TEST(SimParticipantScript, WrongLinesAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"click next", "line 1: click needs a control id"},
        {"# comment\n\nkey NoSuchKey", "line 3: unknown key 'NoSuchKey'"},
        {"wait -5", "line 1: wait needs milliseconds"},
        {"jump 5", "line 1: unknown action 'jump'"},
        {"key", "line 1: unknown key ''"},
        {"choose 5555", "line 1: choose needs a control id and a number"},
        {"choose list 2", "line 1: choose needs a control id and a number"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(SimParticipant::parse(QString::fromUtf8(c.script), &error).has_value()) << c.script;
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

TEST(SimParticipantScript, KeysCarryTheirModifiersAndText)
{
    const std::optional<QList<SimParticipant::Action>> actions =
        SimParticipant::parse(QStringLiteral("key Ctrl+Return\nkey a\nkey Shift+a\nkey Tab\ntype A b\n"));
    ASSERT_TRUE(actions.has_value());
    // Four key lines give one action each, and "A b" gives three, one per character.
    ASSERT_EQ(actions->size(), 7);
    EXPECT_EQ((*actions)[0].key, QKeyCombination(Qt::ControlModifier, Qt::Key_Return));
    // A combination with Ctrl carries no text, so it cannot be taken for typing, whereas Shift+a
    // carries the capital.
    EXPECT_EQ((*actions)[0].text, QString());
    EXPECT_EQ((*actions)[1].key, QKeyCombination(Qt::Key_A));
    EXPECT_EQ((*actions)[1].text, QStringLiteral("a"));
    EXPECT_EQ((*actions)[2].text, QStringLiteral("A"));
    EXPECT_EQ((*actions)[3].text, QStringLiteral("\t"));
    // type: each character, spaces included.
    EXPECT_EQ((*actions)[4].key, QKeyCombination(Qt::ShiftModifier, Qt::Key_A));
    EXPECT_EQ((*actions)[5].key, QKeyCombination(Qt::Key_Space));
    EXPECT_EQ((*actions)[6].text, QStringLiteral("b"));
}

// ---- The control log of the simulated controls

class SimControlLogTest : public ControlsContractTest
{
};

// The log is written by the simulated controls alone, so the Qt back end is left out.
INSTANTIATE_TEST_SUITE_P(Sim, SimControlLogTest, ::testing::Values(Back::Sim), backName);

TEST_P(SimControlLogTest, EveryEventIsLoggedWithTheVirtualTimeAndGoesToTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("controls.log"));
    // Set after SetUp has built the host and before the first event. The file still gets that
    // event, so the name has not been settled by the time the host is made.
    qputenv(SimControlLogFileVariable, QFile::encodeName(path));
    {
        std::unique_ptr<ButtonControl> button =
            host->createButton(5005, QStringLiteral("Next"), QRect(10, 20, 80, 30), true);
        // 250 ms on top of the clock's 100, so the events from here on stand at 350 in the file.
        clock.advance(250 * CountsPerMs);
        button->moveToBottom(QRect(1, 2, 3, 4));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        font.setItalic(true);
        button->setFont(font);
        // A tab separates the file's fields, so the one in this text has to be written as a
        // backslash and a t.
        button->setText(QStringLiteral("A\tB"));
        button->setFocus();
        button->click();
        button->hide();
        host->beep();
    }
    // Removed again so that later tests do not write to a file in a folder that is gone.
    qunsetenv(SimControlLogFileVariable);

    const QList<SimControlRecord> records = simControlLog().records();
    QStringList events;
    for (const SimControlRecord& record : records)
        events.append(record.event);
    // The last event comes from the button's end with the block above, which is why the button is
    // made inside it.
    EXPECT_EQ(events.join(QLatin1Char(' ')),
              QStringLiteral("create move font text focus click hide beep destroy"));
    ASSERT_EQ(records.size(), 9);
    // Records in memory keep clock counts; the file gives the same instant in milliseconds, 100.
    EXPECT_EQ(records[0].time, 1'000'000);
    EXPECT_EQ(records[0].kind, QStringLiteral("button"));
    EXPECT_EQ(records[0].rect, QRect(10, 20, 80, 30));
    EXPECT_EQ(records[0].font, QStringLiteral("system"));
    // Family, pixel size, weight and style, where 400 is the normal weight. A button without a
    // font of its own says "system" instead.
    EXPECT_EQ(records[2].font, QStringLiteral("DejaVu Sans/16/400/italic"));
    // The beep is the host's and belongs to no control: id 0, and in the file an empty kind and a
    // rectangle of zeros.
    EXPECT_EQ(records[7].id, 0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 10); // and the empty rest after the last line break
    EXPECT_EQ(lines[0], QByteArray("100\tcreate\t5005\tbutton\t10,20,80,30\tNext\tsystem"));
    EXPECT_EQ(lines[3], QByteArray("350\ttext\t5005\tbutton\t1,2,3,4\tA\\tB\tDejaVu Sans/16/400/italic"));
    EXPECT_EQ(lines[7], QByteArray("350\tbeep\t0\t\t0,0,0,0\t\t"));
}

TEST_P(SimControlLogTest, TypedTextAndTheTypingBeepAreLogged)
{
    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(0, 0, 100, 60), true, false);
    edit->setMaxLength(1);
    edit->setFocus();
    type(QStringLiteral("ab"));
    const QList<SimControlRecord> texts = simControlLog().records(QStringLiteral("text"));
    // 'a' is taken and logged as a change of text. 'b' meets the limit of 1, changes nothing and
    // leaves a beep instead.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, QStringLiteral("a"));
    EXPECT_EQ(texts[0].kind, QStringLiteral("multiline"));
    EXPECT_EQ(simControlLog().records(QStringLiteral("beep")).size(), 1);
}

} // namespace
