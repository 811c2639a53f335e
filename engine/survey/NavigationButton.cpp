/*
 * Keeps one page button usable across survey pages: create either moves the existing window or
 * makes a new one and hooks up its clicks and keys. A click is posted to the run with the control
 * id, and keys pass through onKey, where true means the key is consumed. The id and rectangle are
 * stored only once the window is in place.
 */
#include "engine/survey/NavigationButton.h"

#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/survey/ARButton.h"
#include "platform/window/RunMessage.h"
#include "platform/window/VirtualKeys.h"

namespace arvella {

namespace {

const QString Source = QStringLiteral("survey\\win\\NavigationButton");
constexpr qint32 MoveFailedLine = 58;

} // namespace

NavigationButton::NavigationButton(RunContext& context) : m_context(context) {}

NavigationButton::~NavigationButton() = default;

bool NavigationButton::exists() const
{
    return m_window && m_window->exists();
}

bool NavigationButton::hide()
{
    // A missing window also answers true, so false means that a window was there but already
    // invisible.
    if (!exists())
        return true;
    const bool wasVisible = m_window->isVisible();
    m_window->hide();
    return wasVisible;
}

bool NavigationButton::create(const QString& caption, const PixelRect& rect, ARFont* font, int controlId)
{
    if (exists()) {
        // The page's buttons outlive a page: the window moves instead of a second one being made.
        if (!m_window->moveToBottom(rect)) {
            reports::reportEngineError(MoveFailedLine, Source);
            return false;
        }
        m_window->setText(caption);
    } else {
        // A button object whose window is gone is dropped before a new one is made.
        m_window.reset();
        RunControls* controls = m_context.runControls();
        if (controls == nullptr)
            return false;
        m_window = controls->createButton(controlId, caption, rect, ARButton::scriptIsRightToLeft());
        if (!m_window)
            return false;
        // Both handlers capture this, so the window must not outlive the object, which owns it and
        // cannot be copied.
        m_window->setClickHandler([this] { onClicked(); });
        m_window->setKeyHook([this](const platform::RunMessage& message) { return onKey(message); });
    }
    m_controlId = controlId;
    if (font != nullptr)
        m_window->setFont(font);
    m_rect = rect;
    return true;
}

void NavigationButton::setCaption(const QString& caption)
{
    if (m_window)
        m_window->setText(caption);
}

void NavigationButton::onClicked()
{
    ARButton::postClick(m_context, platform::RunMessageId::SurveyButton, quint64(m_controlId));
}

bool NavigationButton::onKey(const platform::RunMessage& message)
{
    namespace RunMessageId = platform::RunMessageId;
    if (message.id == RunMessageId::KeyDown && message.wParam == platform::virtualKeyOfQtKey(Qt::Key_Escape))
        return true;
    if (message.id == RunMessageId::HotKey) {
        const RunContext::HotKeyHandler& handler = m_context.hotKeyHandler();
        // With no handler set, the answer is false and the hot key is not consumed.
        return handler && handler(message.wParam, message.lParam);
    }
    return false;
}

} // namespace arvella
