/*
 * Keeps one child window for a survey control, from the moment a kind hands it over until the
 * control is deleted. adopt stores the window and routes its keys to onKey; later showings go
 * through reshow, which moves that same window. Until a window is adopted, exists answers false
 * and hide does nothing.
 */
#include "engine/survey/SurveyControl.h"

#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "platform/window/RunMessage.h"
#include "platform/window/VirtualKeys.h"

namespace arvella {

SurveyControl::SurveyControl(RunContext& context) : m_context(context) {}

SurveyControl::~SurveyControl() = default;

bool SurveyControl::exists() const
{
    return m_window && m_window->exists();
}

void SurveyControl::hide()
{
    if (exists())
        m_window->hide();
}

int SurveyControl::controlId() const
{
    return m_window ? m_window->id() : 0;
}

RunControls* SurveyControl::runControls() const
{
    return m_context.runControls();
}

int SurveyControl::takeControlId() const
{
    RunControls* controls = runControls();
    return controls != nullptr ? controls->takeItemControlId() : 0;
}

bool SurveyControl::adopt(std::unique_ptr<RunControl> window, ARFont* font)
{
    m_window = std::move(window);
    if (!m_window)
        return false;
    // The hook captures this, which works because the control owns the window through m_window.
    m_window->setKeyHook([this](const platform::RunMessage& message) { return onKey(message); });
    // The response font always; without one the control keeps the system's.
    if (font != nullptr)
        m_window->setFont(font);
    return true;
}

bool SurveyControl::reshow(const PixelRect& rect, qint32 failureLine, const QString& source)
{
    if (!m_window || !m_window->moveToBottom(rect)) {
        reports::reportEngineError(failureLine, source);
        return false;
    }
    // Stored only after the move worked, so a failed reshow leaves the earlier rectangle.
    m_rect = rect;
    return true;
}

bool SurveyControl::onKey(const platform::RunMessage& message)
{
    namespace RunMessageId = platform::RunMessageId;
    if (message.id == RunMessageId::HotKey) {
        // Without a handler, or when it declines, the hot key is not consumed.
        const RunContext::HotKeyHandler& handler = m_context.hotKeyHandler();
        return handler && handler(message.wParam, message.lParam);
    }
    return message.id == RunMessageId::KeyDown && message.wParam == platform::virtualKeyOfQtKey(Qt::Key_Escape);
}

} // namespace arvella
