/*
 * Keeps one button window, made by the context's RunControls, and routes its clicks and keys to
 * the virtual onClicked and onKey. The window is owned here and may be absent, before create or
 * after destroy; the caption, show and hide calls then do nothing. postClick turns a click into a
 * posted message for the run thread.
 */
#include "engine/survey/ARButton.h"

#include "engine/host/ComputerBase.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

namespace arvella {

namespace {

const QString Source = QStringLiteral("win\\ARButton");
constexpr qint32 RedrawFailedLine = 70;

} // namespace

bool ARButton::scriptIsRightToLeft()
{
    // The script's defaults decide alone when present, even with false; the computer is asked only
    // without them, and with neither the answer is left to right.
    const Script* script = Script::current();
    if (const Defaults* defaults = script != nullptr ? script->defaults() : nullptr)
        return defaults->isBidirectional();
    ComputerBase* computer = ComputerBase::current();
    return computer != nullptr && computer->isRightToLeft();
}

ARButton::ARButton(RunContext& context) : m_context(context) {}

ARButton::~ARButton() = default;

bool ARButton::create(const QString& caption, const PixelRect& rect, int controlId)
{
    // The old window goes first, so a failed create leaves no button, though rect and controlId
    // already give the new values.
    m_window.reset();
    m_rect = rect;
    m_controlId = controlId;
    RunControls* controls = m_context.runControls();
    if (controls == nullptr)
        return false;
    m_window = controls->createButton(controlId, caption, rect, scriptIsRightToLeft());
    if (!m_window)
        return false;
    m_window->setClickHandler([this] { onClicked(); });
    m_window->setKeyHook([this](const platform::RunMessage& message) { return onKey(message); });
    return true;
}

bool ARButton::redraw()
{
    if (m_window && m_window->redraw())
        return true;
    reports::reportEngineError(RedrawFailedLine, Source);
    return false;
}

bool ARButton::exists() const
{
    return m_window && m_window->exists();
}

void ARButton::setCaption(const QString& caption)
{
    if (m_window)
        m_window->setText(caption);
}

void ARButton::show()
{
    if (m_window)
        m_window->show();
}

void ARButton::hide()
{
    if (m_window)
        m_window->hide();
}

void ARButton::destroy()
{
    m_window.reset();
}

bool ARButton::onKey(const platform::RunMessage& message)
{
    Q_UNUSED(message);
    return false;
}

void ARButton::postClick(RunContext& context, quint32 messageId, quint64 wParam)
{
    // The focus goes back to the run window first, so that the keys after the click reach the
    // run's hot keys and key polls.
    if (RunControls* controls = context.runControls())
        controls->focusRunWindow();
    // Posted even without run controls; only the focus change is left out then.
    platform::runQueue().post(messageId, wParam);
}

} // namespace arvella
