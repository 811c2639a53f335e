/*
 * Shows HTML instruction pages in a browser laid over the page rectangle. create() has to run the
 * base class first, because that computes the rectangle. showPage() navigates and only then lets
 * the page refresh its text, which reaches refreshContent() of the current view through the
 * instruct settings.
 */
#include "engine/survey/HtmlPageWnd.h"

#include "engine/devices/InputDevice.h"
#include "engine/display/PixelRect.h"
#include "engine/flow/InstructSettings.h"
#include "engine/host/RunContext.h"
#include "engine/stimuli/WebBrowser.h"
#include "engine/survey/HtmlPage.h"

namespace arvella {

namespace {

// Mouse messages to the run window on or off, the cursor hidden.
void setMouseMode(bool mouseInput)
{
    RunContext* context = RunContext::current();
    if (context != nullptr && context->mouseModeHandler())
        context->mouseModeHandler()(mouseInput, false, false);
}

} // namespace

HtmlPageWnd::HtmlPageWnd() : m_browser(std::make_unique<WebBrowser>()) {}

HtmlPageWnd::~HtmlPageWnd() = default;

bool HtmlPageWnd::create()
{
    if (!InstructWnd::create())
        return false;
    const QRect rect = pageRect();
    return m_browser->create(PixelRect{rect.x(), rect.y(), rect.width(), rect.height()}, true, true);
}

void HtmlPageWnd::showPage(Page& page)
{
    InstructSettings* instruct = settings();
    if (instruct == nullptr)
        return;
    // The return for missing settings comes before this, so the busy flag cannot stay set by it.
    setBusy(true);
    const qint32 device = instruct->inputDeviceKind();
    const bool hideCursor = device != InputDeviceMouse && device != InputDeviceInstruct;
    // Mouse input is on only during the navigation and off again before the expressions are
    // substituted.
    if (hideCursor) {
        setMouseMode(true);
        m_browser->setCursorHidden(true);
    }
    const auto* htmlPage = dynamic_cast<const HtmlPage*>(&page);
    m_browser->navigate(htmlPage != nullptr ? htmlPage->file() : QString());
    if (hideCursor)
        setMouseMode(false);
    page.refreshText();
    setBusy(false);
}

bool HtmlPageWnd::refreshContent(Element& page, EmbeddedExpressionCache& expressions)
{
    return m_browser->refreshContent(&page, expressions);
}

} // namespace arvella
