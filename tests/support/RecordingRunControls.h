/*
 * Implements the run's control interfaces as in-memory objects that share one owner,
 * RecordingRunControls. Each create call logs the new control and hands ownership to the caller,
 * while the control's constructor enters it in the owner's map by id, so a test can find it again
 * and act on it. Such an act moves the owner's focus, updates the control's state, adds log lines
 * and then runs the handler the engine installed. Destroying a control logs that too and takes it
 * out of the map. The controls hold a reference to their owner, so the owner must outlive them.
 */
#pragma once

// Run controls for engine tests that need no window system: buttons, edit boxes, check boxes,
// radio buttons, lists and sliders as plain objects that log what is done to them ("create 4001
// 325,290 30x30 "1"", "create 5555 10,10 100x20 radio 1 "a "", "pushed 4003", "focus 5000",
// "click 4002", "check 5555", "select 5556 2", "position 5557 4", "beep", "destroy 4001"...). A test clicks a button or types into a box
// through them as a participant would; keys that the run queue offers the trial first are the
// test's to send (SimTrialRun::keyAt).

#include "engine/survey/RunControls.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>

namespace arvella::testsupport {

class RecordingRunControls;

// State and behaviour common to all kinds of control; Base is the engine's interface for one kind,
// such as RunButton. Members that use the owner are only declared here, since RecordingRunControls
// is still incomplete at this point, and are defined at the end of the header.
template <class Base> class RecordedControl : public Base
{
public:
    RecordedControl(RecordingRunControls& owner, int id, const PixelRect& rect, const QString& text);
    ~RecordedControl() override;

    int id() const override { return m_id; }
    PixelRect rect() const override { return m_rect; }
    bool exists() const override { return true; }
    bool isVisible() const override { return m_visible; }
    void show() override { m_visible = true; }
    void hide() override { m_visible = false; }
    // Takes the rectangle as given and shows the control, even one that was hidden. Like show()
    // and hide(), it leaves no log line, so tests check it through rect() and isVisible().
    bool moveToBottom(const PixelRect& rect) override
    {
        m_rect = rect;
        m_visible = true;
        return true;
    }
    QString text() const override { return m_text; }
    void setText(const QString& text) override;
    void setFont(ARFont*) override {}
    void setFocus() override;
    bool hasFocus() const override;
    bool redraw() override { return true; }
    void setKeyHook(RunControl::KeyHook hook) override { m_keyHook = std::move(hook); }

protected:
    RecordingRunControls& m_owner;
    int m_id;
    PixelRect m_rect;
    QString m_text;
    bool m_visible = true;
    RunControl::KeyHook m_keyHook;
};

// A push button. Clicking does not change the pushed state by itself; that changes only through
// setPushed().
class RecordedButton final : public RecordedControl<RunButton>
{
public:
    using RecordedControl::RecordedControl;
    void setPushed(bool pushed) override;
    bool isPushed() const override { return m_pushed; }
    void click() override;
    void setClickHandler(std::function<void()> handler) override { m_clicked = std::move(handler); }

private:
    bool m_pushed = false;
    std::function<void()> m_clicked;
};

// An edit box without a window: text, selection, limit and enabled state are plain values, and
// type() applies them to each character.
class RecordedEdit final : public RecordedControl<RunEdit>
{
public:
    RecordedEdit(RecordingRunControls& owner, int id, const PixelRect& rect, bool multiline)
        : RecordedControl(owner, id, rect, QString()), m_multiline(multiline)
    {
    }
    bool isMultiline() const override { return m_multiline; }
    void setMaxLength(int characters) override { m_maxLength = characters; }
    int maxLength() const override { return m_maxLength; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isEnabled() const override { return m_enabled; }
    void selection(int& start, int& end) const override
    {
        start = m_selectionStart;
        end = m_selectionEnd;
    }
    // Stored without clamping. type() uses both as offsets into the text, end exclusive, so
    // callers keep 0 <= start <= end <= text length; equal values are a caret.
    void setSelection(int start, int end) override
    {
        m_selectionStart = start;
        m_selectionEnd = end;
    }
    void setTypingHook(TypingHook hook) override { m_typing = std::move(hook); }
    void setChangeHandler(std::function<void()> handler) override { m_changed = std::move(handler); }
    // One character typed as the box's default processing takes it: into the selection, unless
    // the box is disabled or its limit reached; then the typing hook and the change handler.
    void type(QChar character);
    void notifyChanged()
    {
        if (m_changed)
            m_changed();
    }

private:
    bool m_multiline;
    bool m_enabled = true;
    // 0 means no limit.
    int m_maxLength = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    TypingHook m_typing;
    std::function<void()> m_changed;
};

// A check box or a radio button, told apart by the group alone. Unlike RecordedButton, it does not
// log pushes.
class RecordedOptionButton final : public RecordedControl<RunOptionButton>
{
public:
    // group: 0 for a check box.
    RecordedOptionButton(RecordingRunControls& owner, int id, const PixelRect& rect, const QString& caption, int group)
        : RecordedControl(owner, id, rect, caption), m_group(group)
    {
    }
    int group() const { return m_group; }
    void setPushed(bool pushed) override { m_pushed = pushed; }
    bool isPushed() const override { return m_pushed; }
    // The participant's click: focus, the check (toggled, or a radio button chosen), the handler.
    void click() override;
    void setClickHandler(std::function<void()> handler) override { m_clicked = std::move(handler); }
    bool isChecked() const override { return m_checked; }
    void setChecked(bool checked) override;

private:
    int m_group;
    bool m_pushed = false;
    bool m_checked = false;
    std::function<void()> m_clicked;
};

class RecordedList final : public RecordedControl<RunList>
{
public:
    RecordedList(RecordingRunControls& owner, int id, const PixelRect& rect) : RecordedControl(owner, id, rect, QString()) {}
    // New items drop the selection, since the old index need not mean the same item. Nothing is
    // logged and the selection handler does not run.
    void setItems(const QStringList& items) override
    {
        m_items = items;
        m_selected = -1;
    }
    QStringList items() const { return m_items; }
    int selectedIndex() const override { return m_selected; }
    bool select(int index) override;
    void setSelectionHandler(std::function<void()> handler) override { m_selectionHandler = std::move(handler); }
    void setCloseUpHandler(std::function<void()> handler) override { m_closeUpHandler = std::move(handler); }
    // The participant's choice: focus, the selection, the handler.
    void choose(int index);
    // A drop-down's list closing.
    void closeUp()
    {
        if (m_closeUpHandler)
            m_closeUpHandler();
    }

private:
    QStringList m_items;
    int m_selected = -1;
    std::function<void()> m_selectionHandler;
    std::function<void()> m_closeUpHandler;
};

// A slider that tells the program's moves from the participant's: setPosition() clears the
// user-changed flag and drag() can set it.
class RecordedSlider final : public RecordedControl<RunSlider>
{
public:
    RecordedSlider(RecordingRunControls& owner, int id, const PixelRect& rect) : RecordedControl(owner, id, rect, QString()) {}
    // The maximum is raised to the minimum when it lies below, because std::clamp needs ordered
    // bounds: a range of 5 to 2 becomes 5 to 5. The position is then pulled into the new range
    // without a log line and without touching the user-changed flag.
    void setRange(int minimum, int maximum, int increment) override
    {
        rangeMinimum = minimum;
        rangeMaximum = std::max(minimum, maximum);
        rangeIncrement = increment;
        m_position = std::clamp(m_position, rangeMinimum, rangeMaximum);
    }
    int position() const override { return m_position; }
    void setPosition(int position) override;
    bool userChanged() const override { return m_userChanged; }
    // The participant moves the thumb: a change when the position differs.
    void drag(int position);

    int rangeMinimum = 0;
    int rangeMaximum = 100;
    // Kept for tests to read; positions are not rounded to it.
    int rangeIncrement = 1;

private:
    int m_position = 0;
    bool m_userChanged = false;
};

// The factory the engine is given in place of real controls, and the test's way to reach what it
// made.
class RecordingRunControls final : public RunControls
{
public:
    std::unique_ptr<RunButton> createButton(int id, const QString& caption, const PixelRect& rect,
                                            bool rightToLeft) override
    {
        // The caption goes in through the last arg() call, which fills all its markers in one
        // pass. A caption that itself holds "%4" therefore stays as written, where a further
        // chained arg() would replace it.
        log << QStringLiteral("create %1 %2 \"%3\"%4").arg(id).arg(rectText(rect), caption,
                                                                 rightToLeft ? QStringLiteral(" rtl") : QString());
        return std::make_unique<RecordedButton>(*this, id, rect, caption);
    }
    std::unique_ptr<RunEdit> createEdit(int id, const PixelRect& rect, bool multiline, bool rightToLeft) override
    {
        log << QStringLiteral("create %1 %2 edit%3%4")
                   .arg(id)
                   .arg(rectText(rect), multiline ? QStringLiteral(" multiline") : QString(),
                        rightToLeft ? QStringLiteral(" rtl") : QString());
        return std::make_unique<RecordedEdit>(*this, id, rect, multiline);
    }
    std::unique_ptr<RunOptionButton> createCheckBox(int id, const QString& caption, const PixelRect& rect,
                                                    bool rightToLeft) override
    {
        log << QStringLiteral("create %1 %2 checkbox \"%3\"%4")
                   .arg(id)
                   .arg(rectText(rect), caption, rightToLeft ? QStringLiteral(" rtl") : QString());
        // Group 0 is what makes the option button toggle on a click.
        return std::make_unique<RecordedOptionButton>(*this, id, rect, caption, 0);
    }
    std::unique_ptr<RunOptionButton> createRadioButton(int id, const QString& caption, const PixelRect& rect,
                                                       int group, bool rightToLeft) override
    {
        log << QStringLiteral("create %1 %2 radio %3 \"%4\"%5")
                   .arg(id)
                   .arg(rectText(rect))
                   .arg(group)
                   .arg(caption, rightToLeft ? QStringLiteral(" rtl") : QString());
        // The group must not be 0 here, or the button would behave as a check box and leave the
        // others checked.
        return std::make_unique<RecordedOptionButton>(*this, id, rect, caption, group);
    }
    std::unique_ptr<RunList> createList(int id, const PixelRect& rect, bool listBox, bool rightToLeft) override
    {
        log << QStringLiteral("create %1 %2 %3%4")
                   .arg(id)
                   .arg(rectText(rect), listBox ? QStringLiteral("listbox") : QStringLiteral("dropdown"),
                        rightToLeft ? QStringLiteral(" rtl") : QString());
        // List box and drop-down differ only in the log line; both become the same object.
        return std::make_unique<RecordedList>(*this, id, rect);
    }
    std::unique_ptr<RunSlider> createSlider(int id, const PixelRect& rect, bool vertical, bool ticks,
                                            bool rightToLeft) override
    {
        log << QStringLiteral("create %1 %2 slider%3%4%5")
                   .arg(id)
                   .arg(rectText(rect), vertical ? QStringLiteral(" vertical") : QString(),
                        ticks ? QStringLiteral(" ticks") : QString(), rightToLeft ? QStringLiteral(" rtl") : QString());
        return std::make_unique<RecordedSlider>(*this, id, rect);
    }
    bool dialogMode() const override { return m_dialogMode; }
    void setDialogMode(bool on) override { m_dialogMode = on; }
    void focusRunWindow() override { setFocus(0); }
    void beep() override { log << QStringLiteral("beep"); }

    static QString rectText(const PixelRect& rect)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.left).arg(rect.top).arg(rect.width).arg(rect.height);
    }
    // The control that has the focus: 0 for the run window.
    void setFocus(int id)
    {
        // Focusing what already has the focus logs nothing, so each "focus" line marks a real
        // change.
        if (id == focused)
            return;
        focused = id;
        log << QStringLiteral("focus %1").arg(id);
    }
    // Null both for an unknown id and for a control of another kind: asking for a button with an
    // edit box's id finds nothing.
    template <class T> T* control(int id) const
    {
        const auto found = controls.find(id);
        return found != controls.end() ? dynamic_cast<T*>(found->second) : nullptr;
    }
    RecordedButton* button(int id) const { return control<RecordedButton>(id); }
    RecordedEdit* edit(int id) const { return control<RecordedEdit>(id); }
    // Clicks the button when it exists; false otherwise.
    bool click(int id) const
    {
        RecordedButton* found = button(id);
        if (found == nullptr)
            return false;
        found->click();
        return true;
    }
    // Types the text into the box when it exists; false otherwise.
    bool type(int id, const QString& text) const
    {
        RecordedEdit* found = edit(id);
        if (found == nullptr)
            return false;
        // Each character runs the box's hooks before the next is typed, so they see the text grow
        // step by step. The box has to stay alive until the loop ends.
        for (QChar character : text)
            found->type(character);
        return true;
    }
    // The log lines that start with one of the prefixes.
    QStringList logOf(const QStringList& prefixes) const
    {
        QStringList lines;
        for (const QString& line : log) {
            for (const QString& prefix : prefixes) {
                if (line.startsWith(prefix)) {
                    lines << line;
                    // A line that matches several prefixes is listed once. Prefixes are plain
                    // text, so "click 1" also finds "click 12".
                    break;
                }
            }
        }
        return lines;
    }

    QStringList log;
    int focused = 0;
    // The live controls by id, not owned: the engine holds them. A later control with the same id
    // takes over the entry.
    std::map<int, RunControl*> controls;

private:
    bool m_dialogMode = false;
};

template <class Base>
RecordedControl<Base>::RecordedControl(RecordingRunControls& owner, int id, const PixelRect& rect, const QString& text)
    : m_owner(owner), m_id(id), m_rect(rect), m_text(text)
{
    m_owner.controls[id] = this;
}

template <class Base> RecordedControl<Base>::~RecordedControl()
{
    m_owner.log << QStringLiteral("destroy %1").arg(m_id);
    // Set directly rather than through setFocus(), so no "focus 0" line follows the "destroy"
    // line.
    if (m_owner.focused == m_id)
        m_owner.focused = 0;
    const auto found = m_owner.controls.find(m_id);
    // Only the control's own entry is removed. If a new control with this id was made before the
    // old one was destroyed, the entry already points to the new one and must stay.
    if (found != m_owner.controls.end() && found->second == this)
        m_owner.controls.erase(found);
}

template <class Base> void RecordedControl<Base>::setText(const QString& text)
{
    m_text = text;
    // Setting an edit box's text runs its change handler, even when the text is the same; other
    // kinds of control yield null here. The typing hook is not called and the selection stays, so
    // a test that empties the box resets the selection itself.
    if (auto* edit = dynamic_cast<RecordedEdit*>(this))
        edit->notifyChanged();
}

template <class Base> void RecordedControl<Base>::setFocus()
{
    m_owner.setFocus(m_id);
}

template <class Base> bool RecordedControl<Base>::hasFocus() const
{
    return m_owner.focused == m_id;
}

inline void RecordedButton::setPushed(bool pushed)
{
    // Only changes are logged, so setting the same state twice gives one line.
    if (pushed == m_pushed)
        return;
    m_pushed = pushed;
    m_owner.log << QStringLiteral("%1 %2").arg(pushed ? QStringLiteral("pushed") : QStringLiteral("released")).arg(m_id);
}

inline void RecordedButton::click()
{
    // A click takes the focus first, as the mouse's does.
    m_owner.setFocus(m_id);
    m_owner.log << QStringLiteral("click %1").arg(m_id);
    if (m_clicked)
        m_clicked();
}

inline void RecordedOptionButton::click()
{
    m_owner.setFocus(m_id);
    m_owner.log << QStringLiteral("click %1").arg(m_id);
    // A radio button is always set and a check box flips. Clicking a radio button that is already
    // checked logs no "check" line, yet its click handler still runs.
    setChecked(m_group != 0 || !m_checked);
    if (m_clicked)
        m_clicked();
}

inline void RecordedOptionButton::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_owner.log << QStringLiteral("%1 %2").arg(checked ? QStringLiteral("check") : QStringLiteral("uncheck")).arg(m_id);
    // Only a radio button being checked affects others. This return also ends the recursion below:
    // the buttons unchecked there stop here.
    if (!checked || m_group == 0)
        return;
    // The "check" line of the chosen button thus comes before the "uncheck" line of the one it
    // replaces. The click handlers of the unchecked buttons do not run.
    for (const auto& [id, control] : m_owner.controls) {
        auto* other = dynamic_cast<RecordedOptionButton*>(control);
        if (other != nullptr && other != this && other->group() == m_group)
            other->setChecked(false);
    }
}

inline bool RecordedList::select(int index)
{
    // -1 is accepted and clears the selection. With three items, -1 to 2 are valid; 3 returns
    // false, changes nothing and logs nothing.
    if (index < -1 || index >= m_items.size())
        return false;
    m_selected = index;
    m_owner.log << QStringLiteral("select %1 %2").arg(m_id).arg(index);
    return true;
}

inline void RecordedList::choose(int index)
{
    m_owner.setFocus(m_id);
    // The handler runs for the participant's choice only, not for a plain select(), and also when
    // the same item is chosen again.
    if (select(index) && m_selectionHandler)
        m_selectionHandler();
}

inline void RecordedSlider::setPosition(int position)
{
    m_position = std::clamp(position, rangeMinimum, rangeMaximum);
    m_userChanged = false;
    m_owner.log << QStringLiteral("position %1 %2").arg(m_id).arg(m_position);
}

inline void RecordedSlider::drag(int position)
{
    m_owner.setFocus(m_id);
    const int before = m_position;
    m_position = std::clamp(position, rangeMinimum, rangeMaximum);
    m_owner.log << QStringLiteral("drag %1 %2").arg(m_id).arg(m_position);
    // Compared after clamping: at 100 in a range of 0 to 100, a drag to 120 is logged as 100 and
    // is no change. Once set, the flag survives a drag back to the start.
    if (m_position != before)
        m_userChanged = true;
}

inline void RecordedEdit::type(QChar character)
{
    const QString before = m_text;
    const int start = m_selectionStart;
    const int end = m_selectionEnd;
    // The selected characters are about to be replaced, so they do not count towards the limit.
    // With "abcd" and a limit of 4, a caret refuses the character (4 - 0 >= 4), but with 1 to 3
    // selected (4 - 2 = 2) typing "x" gives "axd" with the caret at 2.
    if (!m_enabled || (m_maxLength > 0 && before.size() - (end - start) >= m_maxLength))
        return;
    m_text = before.left(start) + character + before.mid(end);
    m_selectionStart = m_selectionEnd = start + 1;
    // The hook gets the text and selection from before the character, while the box already holds
    // the new ones, so it can compare them or put the old text back.
    if (m_typing)
        m_typing(before, start, end);
    // Checked after the hook, which may have restored the text; typing "b" over a selected "b" is
    // no change either.
    if (m_text != before)
        notifyChanged();
}

} // namespace arvella::testsupport
