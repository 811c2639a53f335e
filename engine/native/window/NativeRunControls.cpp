/*
 * Puts the platform's controls behind the engine's control interfaces. A create method converts
 * the rectangle, asks the ControlHost for a platform control and hands it to adapt, which wraps it
 * in an adapter owned by the caller, or passes null on. Calls on the adapter then go straight to
 * the platform control, with rectangles and fonts converted on the way. The adapters keep no state
 * of their own beyond that control, so what they report is whatever the platform control answers
 * at that moment. Dialog mode goes through the run window, focus and the beep through the host.
 */
#include "engine/native/window/NativeRunControls.h"

#include "engine/native/display/QtFont.h"
#include "engine/native/window/RunWindow.h"
#include "platform/controls/Controls.h"

namespace arvella {

namespace {

QRect toQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

// Reads width() rather than the right edge, as QRect::right() is left + width - 1: left 10 and
// width 100 give 109, and 109 - 10 would lose a pixel.
PixelRect toPixelRect(const QRect& rect)
{
    return PixelRect{rect.x(), rect.y(), rect.width(), rect.height()};
}

// A platform control behind the engine's interface of its kind.
template <typename Interface, typename Platform> class ControlAdapter : public Interface
{
public:
    // Takes sole ownership. The methods below use m_control unchecked, so it must not be null;
    // adapt sees to that.
    explicit ControlAdapter(std::unique_ptr<Platform> control) : m_control(std::move(control)) {}

    int id() const override { return m_control->id(); }
    PixelRect rect() const override { return toPixelRect(m_control->rect()); }
    // An adapter can outlive the run window's host, so a holder asks this before relying on the
    // control.
    bool exists() const override { return m_control->exists(); }
    bool isVisible() const override { return m_control->isVisible(); }
    void show() override { m_control->show(); }
    void hide() override { m_control->hide(); }
    bool moveToBottom(const PixelRect& rect) override { return m_control->moveToBottom(toQRect(rect)); }
    QString text() const override { return m_control->text(); }
    void setText(const QString& text) override { m_control->setText(text); }
    void setFont(ARFont* font) override
    {
        // No font travels as nullopt, distinct from a default-built QFont. The explicit optional
        // type is needed because QFont and nullopt share no common type for the conditional.
        m_control->setFont(font != nullptr ? std::optional<QFont>(toQFont(*font)) : std::nullopt);
    }
    void setFocus() override { m_control->setFocus(); }
    bool hasFocus() const override { return m_control->hasFocus(); }
    bool redraw() override { return m_control->redraw(); }
    void setKeyHook(RunControl::KeyHook hook) override { m_control->setKeyHook(std::move(hook)); }

protected:
    // Gives a mutable reference from a const method, as constness of the unique_ptr does not reach
    // its target; getters and setters both use it. Protected, so the engine's code sees just the
    // interface.
    Platform& control() const { return *m_control; }

private:
    std::unique_ptr<Platform> m_control;
};

// The base depends on template parameters, so control() has to be reached through this->; the
// plain classes below can call it directly.
template <typename Interface, typename Platform> class ButtonAdapter : public ControlAdapter<Interface, Platform>
{
public:
    using ControlAdapter<Interface, Platform>::ControlAdapter;

    void setPushed(bool pushed) override { this->control().setPushed(pushed); }
    bool isPushed() const override { return this->control().isPushed(); }
    void click() override { this->control().click(); }
    void setClickHandler(std::function<void()> handler) override
    {
        this->control().setClickHandler(std::move(handler));
    }
};

class NativeRunButton final : public ButtonAdapter<RunButton, platform::ButtonControl>
{
public:
    using ButtonAdapter::ButtonAdapter;
};

// Serves check boxes and radio buttons alike; the ControlKind given to the host at creation makes
// the difference.
class NativeRunOptionButton final : public ButtonAdapter<RunOptionButton, platform::OptionButtonControl>
{
public:
    using ButtonAdapter::ButtonAdapter;

    bool isChecked() const override { return control().isChecked(); }
    void setChecked(bool checked) override { control().setChecked(checked); }
};

// Covers both list boxes and drop-downs, so the close-up handler is set the same way for either
// kind.
class NativeRunList final : public ControlAdapter<RunList, platform::ListControl>
{
public:
    using ControlAdapter::ControlAdapter;

    void setItems(const QStringList& items) override { control().setItems(items); }
    int selectedIndex() const override { return control().selectedIndex(); }
    bool select(int index) override { return control().select(index); }
    void setSelectionHandler(std::function<void()> handler) override
    {
        control().setSelectionHandler(std::move(handler));
    }
    void setCloseUpHandler(std::function<void()> handler) override
    {
        control().setCloseUpHandler(std::move(handler));
    }
};

class NativeRunSlider final : public ControlAdapter<RunSlider, platform::SliderControl>
{
public:
    using ControlAdapter::ControlAdapter;

    void setRange(int minimum, int maximum, int increment) override
    {
        control().setRange(minimum, maximum, increment);
    }
    int position() const override { return control().position(); }
    void setPosition(int position) override { control().setPosition(position); }
    bool userChanged() const override { return control().userChanged(); }
};

// The engine's control of a platform control, or null when there is none.
template <typename Adapter, typename Platform> std::unique_ptr<Adapter> adapt(std::unique_ptr<Platform> control)
{
    // A null must stop here: wrapped, it would give callers a non-null adapter whose first call
    // goes through a null pointer.
    if (!control)
        return nullptr;
    return std::make_unique<Adapter>(std::move(control));
}

class NativeRunEdit final : public ControlAdapter<RunEdit, platform::EditControl>
{
public:
    using ControlAdapter::ControlAdapter;

    bool isMultiline() const override { return control().isMultiline(); }
    void setMaxLength(int characters) override { control().setMaxLength(characters); }
    int maxLength() const override { return control().maxLength(); }
    void setEnabled(bool enabled) override { control().setEnabled(enabled); }
    bool isEnabled() const override { return control().isEnabled(); }
    void selection(int& start, int& end) const override { control().selection(start, end); }
    void setSelection(int start, int end) override { control().setSelection(start, end); }
    void setTypingHook(TypingHook hook) override { control().setTypingHook(std::move(hook)); }
    void setChangeHandler(std::function<void()> handler) override
    {
        control().setChangeHandler(std::move(handler));
    }
};

} // namespace

// Both references must outlive this object; ~RunWindow keeps to this by resetting m_runControls
// before m_controlHost.
NativeRunControls::NativeRunControls(RunWindow& window, platform::ControlHost& host)
    : m_window(window), m_host(host)
{
}

std::unique_ptr<RunButton> NativeRunControls::createButton(int id, const QString& caption, const PixelRect& rect,
                                                           bool rightToLeft)
{
    return adapt<NativeRunButton>(m_host.createButton(id, caption, toQRect(rect), rightToLeft));
}

std::unique_ptr<RunEdit> NativeRunControls::createEdit(int id, const PixelRect& rect, bool multiline,
                                                       bool rightToLeft)
{
    return adapt<NativeRunEdit>(m_host.createEdit(id, toQRect(rect), multiline, rightToLeft));
}

std::unique_ptr<RunOptionButton> NativeRunControls::createCheckBox(int id, const QString& caption,
                                                                   const PixelRect& rect, bool rightToLeft)
{
    // A check box has no group parameter, so 0 is passed; radio buttons pass the caller's group.
    return adapt<NativeRunOptionButton>(
        m_host.createOptionButton(platform::ControlKind::CheckBox, id, caption, toQRect(rect), 0, rightToLeft));
}

std::unique_ptr<RunOptionButton> NativeRunControls::createRadioButton(int id, const QString& caption,
                                                                      const PixelRect& rect, int group,
                                                                      bool rightToLeft)
{
    return adapt<NativeRunOptionButton>(
        m_host.createOptionButton(platform::ControlKind::RadioButton, id, caption, toQRect(rect), group, rightToLeft));
}

std::unique_ptr<RunList> NativeRunControls::createList(int id, const PixelRect& rect, bool listBox, bool rightToLeft)
{
    return adapt<NativeRunList>(m_host.createList(listBox ? platform::ControlKind::ListBox
                                                          : platform::ControlKind::DropDown,
                                                  id, toQRect(rect), rightToLeft));
}

std::unique_ptr<RunSlider> NativeRunControls::createSlider(int id, const PixelRect& rect, bool vertical, bool ticks,
                                                           bool rightToLeft)
{
    return adapt<NativeRunSlider>(m_host.createSlider(id, toQRect(rect), vertical, ticks, rightToLeft));
}

bool NativeRunControls::dialogMode() const
{
    return m_window.dialogMode();
}

void NativeRunControls::setDialogMode(bool on)
{
    // Goes to the window, not straight to m_host: RunWindow::setDialogMode sets the flag
    // preTranslateMessage filters by and then tells the host. Telling the host alone would leave
    // that filter unchanged.
    m_window.setDialogMode(on);
}

void NativeRunControls::focusRunWindow()
{
    m_host.focusWindow();
}

void NativeRunControls::beep()
{
    m_host.beep();
}

} // namespace arvella
