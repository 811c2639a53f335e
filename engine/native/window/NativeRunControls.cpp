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

PixelRect toPixelRect(const QRect& rect)
{
    return PixelRect{rect.x(), rect.y(), rect.width(), rect.height()};
}

// A platform control behind the engine's interface of its kind.
template <typename Interface, typename Platform> class ControlAdapter : public Interface
{
public:
    explicit ControlAdapter(std::unique_ptr<Platform> control) : m_control(std::move(control)) {}

    int id() const override { return m_control->id(); }
    PixelRect rect() const override { return toPixelRect(m_control->rect()); }
    bool exists() const override { return m_control->exists(); }
    bool isVisible() const override { return m_control->isVisible(); }
    void show() override { m_control->show(); }
    void hide() override { m_control->hide(); }
    bool moveToBottom(const PixelRect& rect) override { return m_control->moveToBottom(toQRect(rect)); }
    QString text() const override { return m_control->text(); }
    void setText(const QString& text) override { m_control->setText(text); }
    void setFont(ARFont* font) override
    {
        m_control->setFont(font != nullptr ? std::optional<QFont>(toQFont(*font)) : std::nullopt);
    }
    void setFocus() override { m_control->setFocus(); }
    bool hasFocus() const override { return m_control->hasFocus(); }
    bool redraw() override { return m_control->redraw(); }
    void setKeyHook(RunControl::KeyHook hook) override { m_control->setKeyHook(std::move(hook)); }

protected:
    Platform& control() const { return *m_control; }

private:
    std::unique_ptr<Platform> m_control;
};

class NativeRunButton final : public ControlAdapter<RunButton, platform::ButtonControl>
{
public:
    using ControlAdapter::ControlAdapter;

    void setPushed(bool pushed) override { control().setPushed(pushed); }
    bool isPushed() const override { return control().isPushed(); }
    void click() override { control().click(); }
    void setClickHandler(std::function<void()> handler) override { control().setClickHandler(std::move(handler)); }
};

class NativeRunEdit final : public ControlAdapter<RunEdit, platform::EditControl>
{
public:
    using ControlAdapter::ControlAdapter;

    bool isMultiline() const override { return control().isMultiline(); }
    void setMaxLength(int characters) override { control().setMaxLength(characters); }
    int maxLength() const override { return control().maxLength(); }
    void selection(int& start, int& end) const override { control().selection(start, end); }
    void setSelection(int start, int end) override { control().setSelection(start, end); }
    void setTypingHook(TypingHook hook) override { control().setTypingHook(std::move(hook)); }
    void setChangeHandler(std::function<void()> handler) override
    {
        control().setChangeHandler(std::move(handler));
    }
};

} // namespace

NativeRunControls::NativeRunControls(RunWindow& window, platform::ControlHost& host)
    : m_window(window), m_host(host)
{
}

std::unique_ptr<RunButton> NativeRunControls::createButton(int id, const QString& caption, const PixelRect& rect,
                                                           bool rightToLeft)
{
    std::unique_ptr<platform::ButtonControl> button = m_host.createButton(id, caption, toQRect(rect), rightToLeft);
    if (!button)
        return nullptr;
    return std::make_unique<NativeRunButton>(std::move(button));
}

std::unique_ptr<RunEdit> NativeRunControls::createEdit(int id, const PixelRect& rect, bool multiline,
                                                       bool rightToLeft)
{
    std::unique_ptr<platform::EditControl> edit = m_host.createEdit(id, toQRect(rect), multiline, rightToLeft);
    if (!edit)
        return nullptr;
    return std::make_unique<NativeRunEdit>(std::move(edit));
}

bool NativeRunControls::dialogMode() const
{
    return m_window.dialogMode();
}

void NativeRunControls::setDialogMode(bool on)
{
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
