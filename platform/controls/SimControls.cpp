/*
 * Models buttons, option buttons, lists, sliders and edit boxes without native windows: their look
 * and content are plain fields, and changes to them end up as records in the shared log. A host
 * makes the controls, holds the one focus pointer and stamps the records with the clock. Keys
 * arrive at defaultKey, which decides by the control's own state and then uses the program's
 * setters or the inner steps they share. New values are stored first and logged after, because a
 * record is read from the control's current state. Once a control no longer exists for its host,
 * the setters of the common base do nothing.
 */
#include "platform/controls/SimControls.h"

#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "platform/core/PerformanceCounter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace arvella::platform {

// The model's side of a control: what the host needs of every simulated control.
class SimControlModel
{
public:
    static void destroyed(SimControlHost* host, Control& control)
    {
        if (host != nullptr)
            host->forget(control);
    }
};

namespace {

// The state every simulated control keeps, over the kind's own base.
template <typename Base> class SimControl : public Base
{
public:
    template <typename... Args>
    SimControl(SimControlHost& host, const QRect& rect, Args&&... args)
        : Base(host, std::forward<Args>(args)...), m_rect(rect)
    {
    }
    // The event is logged at this level because rect, text and font are still answered by this
    // class here, while in the base's destructor these overrides would be gone. The parts of the
    // derived class are already destroyed, so only state kept here or in Base can go into the
    // record.
    ~SimControl() override
    {
        if (this->exists()) {
            this->log(QStringLiteral("destroy"));
            SimControlModel::destroyed(simHost(), *this);
        }
    }

    QRect rect() const override { return m_rect; }
    bool isVisible() const override { return this->exists() && m_visible; }
    void show() override { setVisible(true); }
    void hide() override { setVisible(false); }
    // A hidden control comes back at its new place: the log has move, then show. A visible one
    // logs only move, even when the rectangle is the same, and false tells the caller that nothing
    // was placed.
    bool moveToBottom(const QRect& rect) override
    {
        if (!this->exists())
            return false;
        m_rect = rect;
        this->log(QStringLiteral("move"));
        setVisible(true);
        return true;
    }
    QString text() const override { return m_text; }
    void setText(const QString& text) override
    {
        if (!this->exists())
            return;
        m_text = text;
        this->log(QStringLiteral("text"));
        textSet();
    }
    void setFont(const std::optional<QFont>& font) override
    {
        if (!this->exists())
            return;
        m_font = font;
        this->log(QStringLiteral("font"));
    }
    std::optional<QFont> font() const override { return m_font; }
    void setFocus() override
    {
        SimControlHost* host = simHost();
        if (host != nullptr && m_enabled)
            host->setFocusTo(this);
    }
    void setEnabled(bool enabled) override
    {
        if (!this->exists() || m_enabled == enabled)
            return;
        m_enabled = enabled;
        this->log(enabled ? QStringLiteral("enable") : QStringLiteral("disable"));
        if (!enabled && hasFocus())
            simHost()->setFocusTo(nullptr);
    }
    bool isEnabled() const override { return this->exists() && m_enabled; }
    bool hasFocus() const override
    {
        const SimControlHost* host = simHost();
        return host != nullptr && host->focusedControl() == this;
    }
    bool redraw() override { return this->exists(); }

protected:
    SimControlHost* simHost() const { return static_cast<SimControlHost*>(this->host()); }
    // The text changed (typed or set).
    virtual void textSet() {}
    // Changes the text without the "text" event of setText (typing logs its own).
    void replaceText(const QString& text) { m_text = text; }

private:
    void setVisible(bool visible)
    {
        if (!this->exists() || m_visible == visible)
            return;
        m_visible = visible;
        this->log(visible ? QStringLiteral("show") : QStringLiteral("hide"));
        if (visible)
            this->host()->controlShown(*this);
    }

    QRect m_rect;
    bool m_visible = true;
    bool m_enabled = true;
    QString m_text;
    std::optional<QFont> m_font;
};

template <typename Base> class SimButtonBase : public SimControl<Base>
{
public:
    template <typename... Args>
    SimButtonBase(SimControlHost& host, const QString& caption, const QRect& rect, Args&&... args)
        : SimControl<Base>(host, rect, std::forward<Args>(args)...)
    {
        this->replaceText(caption);
    }

    void setPushed(bool pushed) override
    {
        if (!this->exists() || m_pushed == pushed)
            return;
        m_pushed = pushed;
        this->log(pushed ? QStringLiteral("pushed") : QStringLiteral("released"));
    }
    bool isPushed() const override { return m_pushed; }

protected:
    // Space pushes the button and clicks it when released, as the system's buttons do.
    void defaultKey(const RunMessage& message) override
    {
        if (keyOfMessage(message).key() != Qt::Key_Space)
            return;
        // Held down, Space repeats its key message, but setPushed ignores the state it already
        // has, so one pushed event results. A release counts only after a press seen here: if the
        // press went to another control, m_pushed is false and nothing is clicked.
        if (isKeyDown(message)) {
            setPushed(true);
        } else if (m_pushed) {
            setPushed(false);
            this->click();
        }
    }

private:
    bool m_pushed = false;
};

class SimButton final : public SimButtonBase<ButtonControl>
{
public:
    SimButton(SimControlHost& host, int id, const QString& caption, const QRect& rect, bool rightToLeft)
        : SimButtonBase(host, caption, rect, ControlKind::Button, id, rightToLeft)
    {
    }
};

// A check box or radio button; the host unchecks a radio button's group.
class SimOptionButton final : public SimButtonBase<OptionButtonControl>
{
public:
    // Only a radio button keeps the group it is given; a check box gets 0.
    SimOptionButton(SimControlHost& host, ControlKind kind, int id, const QString& caption, const QRect& rect,
                    int group, bool rightToLeft)
        : SimButtonBase(host, caption, rect, kind, id, kind == ControlKind::RadioButton ? group : 0, rightToLeft)
    {
    }

    bool isChecked() const override { return m_checked; }
    void setChecked(bool checked) override
    {
        if (!exists() || m_checked == checked)
            return;
        // Storing the state before the loop ends the recursion: the inner calls pass false and
        // skip the group search. With A checked, checking B logs check for B and then uncheck for
        // A; buttons already unchecked return early without an event.
        m_checked = checked;
        log(checked ? QStringLiteral("check") : QStringLiteral("uncheck"));
        if (checked && kind() == ControlKind::RadioButton) {
            for (Control* other : host()->controls()) {
                if (other != this && other->kind() == ControlKind::RadioButton &&
                    static_cast<OptionButtonControl*>(other)->group() == group())
                    static_cast<OptionButtonControl*>(other)->setChecked(false);
            }
        }
    }

protected:
    void clickState() override
    {
        if (exists())
            setChecked(kind() == ControlKind::RadioButton || !m_checked);
    }

private:
    bool m_checked = false;
};

// A drop-down or list box: Up and Down (and Home, End) move the selection, as the system's do;
// the text is the selected item's. A drop-down's open list has a highlight of its own (the
// selection, else the first item), which Enter makes the selection.
class SimList final : public SimControl<ListControl>
{
public:
    SimList(SimControlHost& host, ControlKind kind, int id, const QRect& rect, bool rightToLeft)
        : SimControl(host, rect, kind, id, rightToLeft)
    {
    }

    // The old selection goes with the old items, since its index could lie past the end of the new
    // ones. The log has items only, no select.
    void setItems(const QStringList& items) override
    {
        if (!exists())
            return;
        m_items = items;
        m_selected = -1;
        m_highlight = -1;
        replaceText(QString());
        log(QStringLiteral("items"));
    }
    QStringList items() const override { return m_items; }
    int selectedIndex() const override { return m_selected; }
    bool select(int index) override { return exists() && selectIndex(index); }
    bool isListShown() const override { return exists() && m_listShown; }
    void hide() override
    {
        // A hidden box takes its list with it.
        closeList();
        SimControl::hide();
    }

protected:
    // With three items, -1 to 2 are accepted: -1 clears the selection and the text, and 3 returns
    // false with nothing changed. The highlight follows, so an open list stays in step. Choosing
    // the index already selected logs select again.
    bool selectIndex(int index) override
    {
        if (index < -1 || index >= m_items.size())
            return false;
        m_selected = index;
        m_highlight = index;
        replaceText(index >= 0 ? m_items[index] : QString());
        log(QStringLiteral("select"));
        return true;
    }

    // With a selection of 2 the highlight is 2, with none it is 0, and in an empty list it stays
    // -1, which Enter takes as no item.
    void openList() override
    {
        m_listShown = true;
        // With nothing selected the first item is highlighted, as the toolkit's list does.
        m_highlight = m_selected >= 0 || m_items.isEmpty() ? m_selected : 0;
    }

    void shutList() override
    {
        m_listShown = false;
        closedUp();
    }

    void defaultKey(const RunMessage& message) override
    {
        if (!isKeyDown(message))
            return;
        const QKeyCombination key = keyOfMessage(message);
        if (isDropDown() && isListToggleKey(key)) {
            if (m_listShown)
                closeList();
            else
                showList();
            return;
        }
        if (m_listShown) {
            listKey(key.key());
            return;
        }
        const int target = moved(key.key(), m_selected, false);
        if (target != m_selected)
            choose(target);
    }

private:
    // Where a key moves the selection or highlight from index (index itself for other keys);
    // Page Up and Down only in an open list, where they go a page of items at a time.
    int moved(int key, int index, bool paging) const
    {
        if (m_items.isEmpty())
            return index;
        const int last = int(m_items.size()) - 1;
        switch (key) {
        case Qt::Key_Up:
            // Nothing selected is -1: Up gives max(0, -2) and Down gives min(last, 0), so both
            // land on the first item.
            return std::max(0, index - 1);
        case Qt::Key_Down:
            return std::min(last, index + 1);
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return last;
        case Qt::Key_PageUp:
            return paging ? std::max(0, index - PageItems) : index;
        case Qt::Key_PageDown:
            // The inner max makes a page from nothing start at the first item: with 25 items, -1
            // goes to 10, not 9, and 20 stops at 24.
            return paging ? std::min(last, std::max(0, index) + PageItems) : index;
        default:
            return index;
        }
    }

    void listKey(int key)
    {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The index is copied so that the later test does not depend on what closing does to
            // m_highlight. The selection is made before the list closes, and userSelected comes
            // last, only if the control still exists after closing.
            const int taken = m_highlight;
            if (taken >= 0)
                selectIndex(taken);
            closeList();
            if (taken >= 0 && exists())
                userSelected();
            break;
        }
        case Qt::Key_Escape:
            closeList();
            break;
        default:
            m_highlight = moved(key, m_highlight, true);
            break;
        }
    }

    // The items of one page of an open list.
    static constexpr int PageItems = 10;

    QStringList m_items;
    int m_selected = -1;
    int m_highlight = -1;
    bool m_listShown = false;
};

class SimSlider final : public SimControl<SliderControl>
{
public:
    SimSlider(SimControlHost& host, int id, const QRect& rect, bool vertical, bool ticks, bool rightToLeft)
        : SimControl(host, rect, id, vertical, ticks, rightToLeft)
    {
        replaceText(QString::number(m_position));
    }

    void setRange(int minimum, int maximum, int increment) override
    {
        if (!exists())
            return;
        m_minimum = minimum;
        // std::clamp needs a lower bound not above the upper one, so the maximum is raised to the
        // minimum before the position is fitted: a range of 10 to 5 becomes 10 to 10 and the
        // position 10. The fitted position makes no position event, only range.
        m_maximum = std::max(minimum, maximum);
        m_increment = std::max(1, increment);
        setPositionText(std::clamp(m_position, m_minimum, m_maximum));
        log(QStringLiteral("range"));
    }
    int minimum() const override { return m_minimum; }
    int maximum() const override { return m_maximum; }
    int increment() const override { return m_increment; }
    int position() const override { return m_position; }
    void setPosition(int position) override
    {
        if (!exists())
            return;
        movePosition(std::clamp(position, m_minimum, m_maximum));
        setUserChanged(false);
    }

protected:
    void movePosition(int position) override
    {
        setPositionText(position);
        log(QStringLiteral("position"));
    }

    void defaultKey(const RunMessage& message) override
    {
        if (!isKeyDown(message))
            return;
        const int target = keyTarget(keyOfMessage(message).key(), m_position, m_minimum, m_maximum, m_increment);
        if (target != m_position)
            drag(target);
    }

private:
    void setPositionText(int position)
    {
        m_position = position;
        replaceText(QString::number(position));
    }

    int m_minimum = 0;
    int m_maximum = 100;
    int m_increment = 1;
    int m_position = 0;
};

class SimEdit final : public SimControl<EditControl>
{
public:
    SimEdit(SimControlHost& host, int id, const QRect& rect, bool multiline, bool rightToLeft)
        : SimControl(host, rect, id, multiline, rightToLeft)
    {
    }

    // Zero means no limit, and negative values become zero. Text already longer is not cut; the
    // limit is applied in type.
    void setMaxLength(int characters) override { m_maxLength = std::max(0, characters); }
    int maxLength() const override { return m_maxLength; }
    void selection(int& start, int& end) const override
    {
        start = m_start;
        end = m_end;
    }
    void setSelection(int start, int end) override
    {
        const int length = int(text().size());
        start = std::clamp(start, 0, length);
        // A negative end stands for the end of the text, and the two are put in order afterwards:
        // in hello, 4 and 1 give 1 to 4, and 2 and -1 give 2 to 5. The editing code relies on the
        // start never lying behind the end.
        end = end < 0 ? length : std::clamp(end, 0, length);
        m_start = std::min(start, end);
        m_end = std::max(start, end);
    }

protected:
    void textSet() override
    {
        // The old selection is fitted to the new text before changed() runs: 3 to 8 becomes 3 to 5
        // when the new text has five characters.
        setSelection(m_start, m_end);
        changed();
    }

    void defaultKey(const RunMessage& message) override
    {
        if (!isKeyDown(message))
            return;
        const QString before = text();
        const int start = m_start;
        const int end = m_end;
        QString typedText = textOfMessage(message);
        const int key = keyOfMessage(message).key();
        if (typedText.isEmpty() && isMultiline() && (key == Qt::Key_Return || key == Qt::Key_Enter))
            typedText = QStringLiteral("\n");
        if (typedText.isEmpty() && isMultiline() && key == Qt::Key_Tab)
            typedText = QStringLiteral("\t");
        if (typedText.isEmpty() && isPasteKey(message))
            typedText = pastedText();
        if (!typedText.isEmpty()) {
            type(before, start, end, typedText);
            return;
        }
        switch (key) {
        case Qt::Key_Backspace:
            // An empty selection is widened by one character to the left: in abc with the caret at
            // 2, b goes and the caret ends at 1. At 0 nothing happens and nothing is logged.
            // Deletions call edit directly, since the limits in type concern added text.
            if (start == end && start > 0)
                edit(before, start - 1, end, QString());
            else if (start != end)
                edit(before, start, end, QString());
            break;
        case Qt::Key_Delete:
            if (start == end && end < before.size())
                edit(before, start, end + 1, QString());
            else if (start != end)
                edit(before, start, end, QString());
            break;
        case Qt::Key_Left:
            // With a selection of 2 to 5, Left goes to 2 and Right to 5 without a further step;
            // only a bare caret moves by one.
            m_start = m_end = std::max(0, start == end ? start - 1 : start);
            break;
        case Qt::Key_Right:
            m_start = m_end = std::min(int(before.size()), start == end ? end + 1 : end);
            break;
        case Qt::Key_Home:
            m_start = m_end = 0;
            break;
        case Qt::Key_End:
            m_start = m_end = int(before.size());
            break;
        default:
            break;
        }
    }

private:
    // Typing: the characters replace the selection, as far as the box's limit lets them.
    void type(const QString& before, int start, int end, QString typedText)
    {
        // Characters about to be replaced count as free: a limit of 10, eight in the box and three
        // selected leave 10 - (8 - 3) = 5. Without a limit the room is the typed length, so
        // truncate cuts nothing.
        const int room = m_maxLength > 0 ? m_maxLength - int(before.size() - (end - start)) : int(typedText.size());
        if (room <= 0) {
            simHost()->beep();
            return;
        }
        typedText.truncate(room);
        if (!fitsWidth(before.left(start) + typedText + before.mid(end))) {
            simHost()->beep();
            return;
        }
        edit(before, start, end, typedText);
        typed(before, start, end);
    }

    // The clipboard's text as the box takes it: a box of one line up to the first line break.
    QString pastedText() const
    {
        const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        QString text = application != nullptr ? QGuiApplication::clipboard()->text() : QString();
        if (!isMultiline()) {
            // A carriage return or line feed ends the paste, whichever comes first; a text that
            // begins with one pastes nothing.
            const qsizetype lineBreak = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
            if (lineBreak >= 0)
                text.truncate(lineBreak);
        }
        return text;
    }

    // Text and caret are both stored before the event and changed(), so whoever asks in response
    // finds them in agreement. The caret lands behind the insertion: two characters put in at 3
    // leave it at 5, and an empty insert leaves it at start.
    void edit(const QString& before, int start, int end, const QString& insert)
    {
        replaceText(before.left(start) + insert + before.mid(end));
        m_start = m_end = start + int(insert.size());
        log(QStringLiteral("text"));
        changed();
    }

    int m_maxLength = 0;
    int m_start = 0;
    int m_end = 0;
};

} // namespace

QString fontDescription(const std::optional<QFont>& font)
{
    if (!font)
        return QStringLiteral("system");
    // An italic font of family Sans, 16 pixels and weight 700 gives Sans/16/700/italic. A font
    // sized in points has -1 as its pixel size in Qt, and that goes into the text.
    QString text = QStringLiteral("%1/%2/%3").arg(font->family()).arg(font->pixelSize()).arg(font->weight());
    if (font->italic())
        text += QStringLiteral("/italic");
    if (font->underline())
        text += QStringLiteral("/underline");
    if (font->strikeOut())
        text += QStringLiteral("/strikeout");
    return text;
}

SimControlHost::SimControlHost(QWidget* window) : ControlHost(window)
{
    m_participant = SimParticipant::forHost(*this);
}

SimControlHost::~SimControlHost()
{
    // The participant was made for this host, so it goes first, while the controls are still
    // there. The destroy events are logged before detachAll, as the loop needs the host's list of
    // controls intact.
    m_participant.reset();
    for (Control* control : controls())
        logEvent(control, QStringLiteral("destroy"));
    m_focused = nullptr;
    detachAll();
}

std::unique_ptr<ButtonControl> SimControlHost::createButton(int id, const QString& caption, const QRect& rect,
                                                            bool rightToLeft)
{
    return made(std::make_unique<SimButton>(*this, id, caption, rect, rightToLeft));
}

std::unique_ptr<EditControl> SimControlHost::createEdit(int id, const QRect& rect, bool multiline, bool rightToLeft)
{
    return made(std::make_unique<SimEdit>(*this, id, rect, multiline, rightToLeft));
}

std::unique_ptr<OptionButtonControl> SimControlHost::createOptionButton(ControlKind kind, int id,
                                                                       const QString& caption, const QRect& rect,
                                                                       int group, bool rightToLeft)
{
    if (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton)
        return nullptr;
    return made(std::make_unique<SimOptionButton>(*this, kind, id, caption, rect, group, rightToLeft));
}

std::unique_ptr<ListControl> SimControlHost::createList(ControlKind kind, int id, const QRect& rect, bool rightToLeft)
{
    if (kind != ControlKind::DropDown && kind != ControlKind::ListBox)
        return nullptr;
    return made(std::make_unique<SimList>(*this, kind, id, rect, rightToLeft));
}

std::unique_ptr<SliderControl> SimControlHost::createSlider(int id, const QRect& rect, bool vertical, bool ticks,
                                                            bool rightToLeft)
{
    return made(std::make_unique<SimSlider>(*this, id, rect, vertical, ticks, rightToLeft));
}

void SimControlHost::focusWindow()
{
    setFocusTo(nullptr);
}

void SimControlHost::beep()
{
    record(nullptr, QStringLiteral("beep"), QRect(), QString(), QString());
}

void SimControlHost::setFocusTo(Control* control)
{
    // Focusing the holder again logs nothing. A focus record without a control (id 0, empty kind)
    // means the focus went to the window.
    if (m_focused == control)
        return;
    m_focused = control;
    if (control != nullptr)
        logEvent(control, QStringLiteral("focus"));
    else
        record(nullptr, QStringLiteral("focus"), QRect(), QString(), QString());
}

void SimControlHost::forget(Control& control)
{
    if (m_focused == &control)
        m_focused = nullptr;
}

// The rectangle, text and font come from the control at this moment, so a change has to be stored
// before its event is logged.
void SimControlHost::logEvent(const Control* control, const QString& event)
{
    record(control, event, control->rect(), control->text(), fontDescription(control->font()));
}

void SimControlHost::record(const Control* control, const QString& event, const QRect& rect, const QString& text,
                            const QString& font)
{
    SimControlRecord record;
    record.time = clock().counts();
    record.event = event;
    if (control != nullptr) {
        record.id = control->id();
        record.kind = controlKindName(control->kind());
        // The kind is tested before each cast, since only then is the static_cast valid. An edit
        // box of several lines gets a name of its own, while a slider's name is extended by its
        // direction.
        if (control->kind() == ControlKind::Edit && static_cast<const EditControl*>(control)->isMultiline())
            record.kind = QStringLiteral("multiline");
        else if (control->kind() == ControlKind::Slider)
            record.kind += static_cast<const SliderControl*>(control)->isVertical() ? QStringLiteral("/vertical")
                                                                                    : QStringLiteral("/horizontal");
    }
    record.rect = rect;
    record.text = text;
    record.font = font;
    simControlLog().append(record);
}

} // namespace arvella::platform
