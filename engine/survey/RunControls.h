#pragma once

#include "engine/display/PixelRect.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella {

class ARFont;

namespace platform {
struct RunMessage;
}

// One window control on the run window: a push button, edit box, option button, list or slider that the engine places
// while a participant answers. The object owns its window: destroying it removes the window. All
// operations run on the run thread.
class RunControl
{
public:
    virtual ~RunControl() = default;

    virtual int id() const = 0;
    // The rectangle in window pixels.
    virtual PixelRect rect() const = 0;
    // Whether the window still exists (a window the host lost answers false).
    virtual bool exists() const = 0;
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Moves the window to rect, below its siblings, and shows it; false when that failed.
    virtual bool moveToBottom(const PixelRect& rect) = 0;
    // The window text: a button's caption, an edit box's contents.
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Sets the font (null: the system's font again), redrawing the control.
    virtual void setFont(ARFont* font) = 0;
    virtual void setFocus() = 0;
    virtual bool hasFocus() const = 0;
    // Repaints the window now; false when it could not.
    virtual bool redraw() = 0;

    // The control's own handling of a key message addressed to it (the message filters of the run
    // did not consume it), before its default processing: true swallows the message.
    using KeyHook = std::function<bool(const platform::RunMessage& message)>;
    virtual void setKeyHook(KeyHook hook) = 0;
};

class RunButton : public RunControl
{
public:
    // The pushed look of a button (kept until released), as keyboard navigation shows it.
    virtual void setPushed(bool pushed) = 0;
    virtual bool isPushed() const = 0;
    // Clicks the button as a mouse click would: the click handler runs at once.
    virtual void click() = 0;
    // Runs on every click, whether from the mouse, the keyboard's default processing or click().
    virtual void setClickHandler(std::function<void()> handler) = 0;
};

class RunEdit : public RunControl
{
public:
    virtual bool isMultiline() const = 0;
    // The most characters the box takes from typing (0: the control's own limit).
    virtual void setMaxLength(int characters) = 0;
    virtual int maxLength() const = 0;
    // A disabled box takes neither the focus nor typing (greyed).
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // The selection as character positions, start <= end (the caret where they are equal).
    virtual void selection(int& start, int& end) const = 0;
    virtual void setSelection(int start, int end) = 0;
    // Runs after each typed character went into the box, with the text and selection from before
    // it; the hook may put them back (setText, setSelection).
    using TypingHook = std::function<void(const QString& textBefore, int selectionStart, int selectionEnd)>;
    virtual void setTypingHook(TypingHook hook) = 0;
    // Runs on every change of the text, typed or set.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

// A check box or a radio button. A click checks a radio button and unchecks the others of its
// group (one group per item; groups never affect each other); a click toggles a check box. The
// click handler runs after the check changed.
class RunOptionButton : public RunButton
{
public:
    virtual bool isChecked() const = 0;
    // The program's check: no click handler runs.
    virtual void setChecked(bool checked) = 0;
};

// A drop-down list (not editable) or a list box of single selection, filled with nothing
// selected.
class RunList : public RunControl
{
public:
    virtual void setItems(const QStringList& items) = 0;
    // The selected index, or -1: never a row that only has the focus.
    virtual int selectedIndex() const = 0;
    // The program's selection (-1: none); false for an index out of range.
    virtual bool select(int index) = 0;
    // Runs on every selection the participant made.
    virtual void setSelectionHandler(std::function<void()> handler) = 0;
    // Runs each time a drop-down's list closed, whether an item was taken or not (a list box has
    // no list to close).
    virtual void setCloseUpHandler(std::function<void()> handler) = 0;
};

// A slider between a minimum and a maximum, the page and tick interval the increment; a vertical
// one has its minimum at the top.
class RunSlider : public RunControl
{
public:
    virtual void setRange(int minimum, int maximum, int increment) = 0;
    virtual int position() const = 0;
    // The program's position: clears userChanged.
    virtual void setPosition(int position) = 0;
    // Whether the participant moved it (keys, mouse) since it was made or last positioned.
    virtual bool userChanged() const = 0;
};

// The run window's controls, from its run context (RunContext::runControls; null without a run
// window). Keys typed while a control has the focus reach the run queue as window input first (the
// run's message filters, the trial's handleMessage); what they leave goes to the focused control's
// key hook and then its default processing.
class RunControls
{
public:
    virtual ~RunControls() = default;

    // A push button child of the run window, shown at rect with caption, right to left when asked;
    // null when it could not be made.
    virtual std::unique_ptr<RunButton> createButton(int id, const QString& caption, const PixelRect& rect,
                                                    bool rightToLeft) = 0;
    // An empty edit box (several lines when multiline), shown at rect; null when it could not be made.
    virtual std::unique_ptr<RunEdit> createEdit(int id, const PixelRect& rect, bool multiline, bool rightToLeft) = 0;
    // An unchecked check box with caption; null when it could not be made.
    virtual std::unique_ptr<RunOptionButton> createCheckBox(int id, const QString& caption, const PixelRect& rect,
                                                            bool rightToLeft) = 0;
    // An unchecked radio button of group (the buttons of one item share a number no other item's
    // live buttons use); null when it could not be made.
    virtual std::unique_ptr<RunOptionButton> createRadioButton(int id, const QString& caption, const PixelRect& rect,
                                                               int group, bool rightToLeft) = 0;
    // An empty drop-down list, or list box when listBox; null when it could not be made.
    virtual std::unique_ptr<RunList> createList(int id, const PixelRect& rect, bool listBox, bool rightToLeft) = 0;
    // A slider (tick marks when ticks); null when it could not be made.
    virtual std::unique_ptr<RunSlider> createSlider(int id, const PixelRect& rect, bool vertical, bool ticks,
                                                    bool rightToLeft) = 0;

    // Dialog navigation: while on, Tab moves the focus among the controls in creation order, Enter
    // clicks the focused button and Esc is swallowed; while off, the controls keep Tab to themselves.
    virtual bool dialogMode() const = 0;
    virtual void setDialogMode(bool on) = 0;
    // Gives the keyboard focus back to the run window.
    virtual void focusRunWindow() = 0;
    // The system's short warning sound.
    virtual void beep() = 0;

    // The numbering of the survey items' control windows, run-wide: a survey page starts it again
    // at FirstItemControlId before it lays out its items, and every item control made takes the
    // next number, so that the numbers follow the creation (and Tab) order.
    static constexpr int FirstItemControlId = 5555;
    void resetItemControlIds() { m_nextItemControlId = FirstItemControlId; }
    int takeItemControlId() { return m_nextItemControlId++; }

private:
    int m_nextItemControlId = FirstItemControlId;
};

} // namespace arvella
