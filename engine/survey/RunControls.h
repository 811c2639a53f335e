#pragma once

#include "engine/display/PixelRect.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella {

class ARFont;

namespace platform {
struct RunMessage;
}

// One window control on the run window: a push button or an edit box that the engine places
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

    // Dialog navigation: while on, Tab moves the focus among the controls in creation order, Enter
    // clicks the focused button and Esc is swallowed; while off, the controls keep Tab to themselves.
    virtual bool dialogMode() const = 0;
    virtual void setDialogMode(bool on) = 0;
    // Gives the keyboard focus back to the run window.
    virtual void focusRunWindow() = 0;
    // The system's short warning sound.
    virtual void beep() = 0;
};

} // namespace arvella
