#pragma once

#include "platform/window/RunMessage.h"

#include <QFont>
#include <QKeyCombination>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace arvella::platform {

class ControlHost;

// The kinds of window control the run window carries.
enum class ControlKind
{
    Button,
    Edit,
    CheckBox,
    RadioButton,
    DropDown,
    ListBox,
    Slider,
};

// The name of a kind in the control log ("button", "edit", "checkbox", "radio", "dropdown",
// "listbox", "slider").
QString controlKindName(ControlKind kind);

// One window control on the run window, in device pixels of the window's client area. The object
// owns its window: destroying it removes the window. When its host goes first (the run window
// closed) the control stays as an object whose window no longer exists. Run thread only.
class Control
{
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return m_kind; }
    int id() const { return m_id; }
    bool isRightToLeft() const { return m_rightToLeft; }
    // The host while it lives; null after it closed.
    ControlHost* host() const { return m_host; }

    virtual QRect rect() const = 0;
    virtual bool exists() const { return m_host != nullptr; }
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Moves the window to rect below its siblings and shows it; false when it has no window.
    virtual bool moveToBottom(const QRect& rect) = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Null: the system's font again.
    virtual void setFont(const std::optional<QFont>& font) = 0;
    virtual std::optional<QFont> font() const = 0;
    virtual void setFocus() = 0;
    virtual bool hasFocus() const = 0;
    // A disabled control is greyed: it takes neither the focus (a focused one loses it to the run
    // window) nor keys nor clicks.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Repaints now; false without a window.
    virtual bool redraw() = 0;

    // The control's own handling of a key message (or a hot key nobody took) addressed to it,
    // before its default processing: true swallows the message.
    using KeyHook = std::function<bool(const RunMessage& message)>;
    void setKeyHook(KeyHook hook) { m_keyHook = std::move(hook); }

    // A key message that reached the control: its key hook, then, unless swallowed, its default
    // processing.
    void deliverKey(const RunMessage& message);
    // A key message offered to the control's key hook alone (a key that dialog navigation keeps
    // from the control, such as Esc).
    void offerKey(const RunMessage& message);

protected:
    Control(ControlHost& host, ControlKind kind, int id, bool rightToLeft);
    // What the control does with a key by itself (typing into an edit box, Space clicking a
    // button).
    virtual void defaultKey(const RunMessage& message) = 0;
    // The host closes: the window goes, the object stays.
    virtual void detach();
    // Logs an event of this control on its host.
    void log(const QString& event) const;

private:
    friend class ControlHost;

    ControlHost* m_host;
    ControlKind m_kind;
    int m_id;
    bool m_rightToLeft;
    KeyHook m_keyHook;
    // Expires with the control: a hook that ended the control's life is noticed.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class ButtonControl : public Control
{
public:
    virtual void setPushed(bool pushed) = 0;
    virtual bool isPushed() const = 0;
    // Clicks as the mouse would: an option button changes its check first, then the click handler
    // runs at once.
    void click();
    void setClickHandler(std::function<void()> handler) { m_clickHandler = std::move(handler); }

protected:
    using Control::Control;
    // What a click does to the button's own state before the handler runs (an option button
    // checks or toggles itself); nothing for a push button.
    virtual void clickState() {}
    // The handler alone: a click whose state the toolkit already changed.
    void clicked() const;

private:
    std::function<void()> m_clickHandler;
};

class EditControl : public Control
{
public:
    bool isMultiline() const { return m_multiline; }
    // The most characters typing puts in the box (0: the control's own limit).
    virtual void setMaxLength(int characters) = 0;
    virtual int maxLength() const = 0;
    virtual void selection(int& start, int& end) const = 0;
    virtual void setSelection(int start, int end) = 0;
    // Runs after each typed character went into the box, with the text and selection from before.
    using TypingHook = std::function<void(const QString& textBefore, int selectionStart, int selectionEnd)>;
    void setTypingHook(TypingHook hook) { m_typingHook = std::move(hook); }
    // Runs on every change of the text, typed or set.
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

    // Whether a box of one line shows text whole: its width in the box's font within the box
    // less its frame and margins (EditFrameMargin a side). A box of one line never scrolls: typing
    // or pasting that would make its text wider is refused with a beep. Always true for a box of
    // several lines, which wraps.
    bool fitsWidth(const QString& text) const;
    static constexpr int EditFrameMargin = 4;

protected:
    EditControl(ControlHost& host, int id, bool multiline, bool rightToLeft)
        : Control(host, ControlKind::Edit, id, rightToLeft), m_multiline(multiline)
    {
    }
    void typed(const QString& textBefore, int selectionStart, int selectionEnd) const;
    void changed() const;

private:
    bool m_multiline;
    TypingHook m_typingHook;
    std::function<void()> m_changeHandler;
};

// A check box or a radio button: a button with a check mark. A click on a check box toggles it; a
// click on a radio button checks it and unchecks the other radio buttons of its group (only
// those: the groups of different items never affect each other). setChecked is the program's
// and runs no click handler.
class OptionButtonControl : public ButtonControl
{
public:
    // The radio group (0 for a check box).
    int group() const { return m_group; }
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool checked) = 0;

protected:
    OptionButtonControl(ControlHost& host, ControlKind kind, int id, int group, bool rightToLeft)
        : ButtonControl(host, kind, id, rightToLeft), m_group(group)
    {
    }

private:
    int m_group;
};

// A drop-down list (not editable) or a list box taking one selection. Made empty; setItems fills
// it with nothing selected. The answer is the selection alone: a list box row that only has the
// focus frame (Tab into the list) is no selection.
//
// Keys while it has the focus: Up and Down one item, Home and End the first and last, each a
// selection of the participant's. A drop-down's list opens with F4 or Alt+Down (or Alt+Up), or
// showList; while it is open, its keys pass through the run as every key of the run window does
// (hot keys included) and reach it only when the run leaves them: Up, Down, Home, End, Page Up and
// Page Down move the highlight, Enter takes the highlighted item as the participant's selection
// and closes the list, Esc, F4 and Alt+Up or Alt+Down close it and keep the selection. Every
// closing of the list (taken or not, by a key, a click or closeList) runs the close-up handler.
class ListControl : public Control
{
public:
    virtual void setItems(const QStringList& items) = 0;
    virtual QStringList items() const = 0;
    // The selected index, or -1.
    virtual int selectedIndex() const = 0;
    // The program's selection (-1: none); runs no selection handler. False for an index out of
    // range.
    virtual bool select(int index) = 0;
    // Selects as the participant would (a click on an item; a drop-down's list is opened for it
    // and closes again before the selection handler runs): the selection handler runs.
    void choose(int index);
    // Runs on every selection the participant made (keys, mouse, choose).
    void setSelectionHandler(std::function<void()> handler) { m_selectionHandler = std::move(handler); }

    bool isDropDown() const { return kind() == ControlKind::DropDown; }
    // Whether a drop-down's list is open (a list box: never).
    virtual bool isListShown() const = 0;
    // Opens a drop-down's list as a click on the box does (the box takes the focus); nothing for a
    // list box or a list open already.
    void showList();
    // Closes an open list, keeping the selection.
    void closeList();
    // Runs each time a drop-down's list closed.
    void setCloseUpHandler(std::function<void()> handler) { m_closeUpHandler = std::move(handler); }

protected:
    using Control::Control;
    virtual bool selectIndex(int index) = 0;
    void userSelected() const;
    // The back end's list opening and closing (called with the list closed and open respectively).
    virtual void openList() = 0;
    virtual void shutList() = 0;
    // The back ends say so whenever the list closed.
    void closedUp();
    // Whether a key opens (closed) or closes (open) a drop-down's list.
    static bool isListToggleKey(QKeyCombination key);

private:
    std::function<void()> m_selectionHandler;
    std::function<void()> m_closeUpHandler;
};

// A slider (track bar) between a minimum and a maximum. Keys while it has the focus: Left and Up
// one less, Right and Down one more, Page Up a page less, Page Down a page more, Home the
// minimum, End the maximum; a vertical slider has its minimum at the top. userChanged tells
// whether the participant moved it since it was made or last positioned by setPosition.
class SliderControl : public Control
{
public:
    bool isVertical() const { return m_vertical; }
    bool hasTicks() const { return m_ticks; }
    // The range; the page (Page Up and Down) and the tick interval are increment.
    virtual void setRange(int minimum, int maximum, int increment) = 0;
    virtual int minimum() const = 0;
    virtual int maximum() const = 0;
    virtual int increment() const = 0;
    virtual int position() const = 0;
    // The program's position: clears the user-changed flag.
    virtual void setPosition(int position) = 0;
    bool userChanged() const { return m_userChanged; }
    // Moves as the participant would (dragging the thumb): sets the user-changed flag when the
    // position changes.
    void drag(int position);

    // Where a key takes the slider from its position (the position itself for other keys).
    static int keyTarget(int key, int position, int minimum, int maximum, int increment);

protected:
    SliderControl(ControlHost& host, int id, bool vertical, bool ticks, bool rightToLeft)
        : Control(host, ControlKind::Slider, id, rightToLeft), m_vertical(vertical), m_ticks(ticks)
    {
    }
    virtual void movePosition(int position) = 0;
    void setUserChanged(bool changed) { m_userChanged = changed; }

private:
    bool m_vertical;
    bool m_ticks;
    bool m_userChanged = false;
};

// The controls of one run window, the same for both back ends in what they decide: which control
// has the focus, dialog navigation (Tab and Shift+Tab move the focus among the visible controls in
// creation order, Enter clicks the focused button, Esc is swallowed) and where a key message that
// the run left goes (the focused control's key hook, then its default processing). A control's
// window is a child of the run window. Run thread only.
class ControlHost
{
public:
    virtual ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    // Null when the window could not be made.
    virtual std::unique_ptr<ButtonControl> createButton(int id, const QString& caption, const QRect& rect,
                                                        bool rightToLeft) = 0;
    virtual std::unique_ptr<EditControl> createEdit(int id, const QRect& rect, bool multiline, bool rightToLeft) = 0;
    // A check box (kind CheckBox, group ignored) or a radio button (kind RadioButton) of group,
    // unchecked, with caption.
    virtual std::unique_ptr<OptionButtonControl> createOptionButton(ControlKind kind, int id, const QString& caption,
                                                                    const QRect& rect, int group,
                                                                    bool rightToLeft) = 0;
    // An empty drop-down (kind DropDown) or list box (kind ListBox).
    virtual std::unique_ptr<ListControl> createList(ControlKind kind, int id, const QRect& rect, bool rightToLeft) = 0;
    // A slider over 0..100 at 0, with tick marks when ticks.
    virtual std::unique_ptr<SliderControl> createSlider(int id, const QRect& rect, bool vertical, bool ticks,
                                                        bool rightToLeft) = 0;

    bool dialogMode() const { return m_dialogMode; }
    void setDialogMode(bool on) { m_dialogMode = on; }
    // The keyboard focus goes back to the run window.
    virtual void focusWindow() = 0;
    virtual void beep() = 0;

    // The control with the keyboard focus, or null (the run window has it).
    virtual Control* focusedControl() const = 0;
    // Whether the window's key input is held back from the toolkit's own delivery (a control of
    // the toolkit has the focus): the pump gives it to the control through deliverKey.
    virtual bool holdsKeys() const { return false; }
    // The live controls in creation order.
    const QList<Control*>& controls() const { return m_controls; }
    // The first visible control with id, or null.
    Control* visibleControl(int id) const;

    // Dialog navigation of one message of window input while dialog mode is on: Tab moves the
    // focus, Enter clicks the focused button, Esc goes nowhere, other keys go to the focused
    // control. Always true: dialog handling takes every message it is given.
    bool dialogMessage(const RunMessage& message);
    // A key message (or a hot key) that nothing of the run consumed: to the focused control. False
    // when no control has the focus.
    bool deliverKey(const RunMessage& message);

    // A key pressed and released on the run window, as the keyboard would: through the run's
    // hot keys and the window's input to the run queue (the simulated participant types so).
    void pressKey(QKeyCombination key, const QString& text);

    // Told of every control that was made or shown (the simulated participant waits for them).
    void setControlShownObserver(std::function<void(Control&)> observer) { m_shownObserver = std::move(observer); }
    // The back ends' controls say so when they appear.
    void controlShown(Control& control);

    // The run window (may be null in tests of a host without one).
    QWidget* window() const { return m_window; }

protected:
    explicit ControlHost(QWidget* window);
    void add(Control& control);
    void remove(Control& control);
    // The events of the control log; the Qt back end keeps none.
    virtual void logEvent(const Control* control, const QString& event) { Q_UNUSED(control) Q_UNUSED(event) }
    // Takes every control's window (the run window closes).
    void detachAll();

private:
    friend class Control;

    void moveFocus(bool forward);

    QWidget* m_window;
    QList<Control*> m_controls;
    bool m_dialogMode = false;
    std::function<void(Control&)> m_shownObserver;
};

// The window controls of the run window: the simulated model when selectedBackend() is Sim, else
// Qt Widgets children of window.
std::unique_ptr<ControlHost> makeControlHost(QWidget* window);

// The Qt key of a key message's payload, with its modifiers; a key without one gives an empty
// combination.
QKeyCombination keyOfMessage(const RunMessage& message);
// The text a key message types (empty for keys that type nothing).
QString textOfMessage(const RunMessage& message);
// Whether a key message is the system's paste key (Ctrl+V, Shift+Insert) pressed.
bool isPasteKey(const RunMessage& message);
bool isKeyDown(const RunMessage& message);

} // namespace arvella::platform
