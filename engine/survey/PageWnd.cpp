/*
 * Draws a page: its text is refreshed, then drawn in the page rectangle with the instruct
 * element's settings, and presented. Without those settings nothing happens.
 */
#include "engine/survey/PageWnd.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/GraphicsBase.h"
#include "engine/flow/InstructSettings.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/survey/Page.h"

namespace arvella {

void PageWnd::showPage(Page& page)
{
    InstructSettings* instruct = settings();
    if (!instruct)
        return;
    setBusy(true);
    page.refreshText();

    GraphicsBase* display = GraphicsBase::current();
    Script* script = Script::current();
    Defaults* defaults = script ? script->defaults() : nullptr;
    ARFont* font = instruct->font();
    if (!font && defaults)
        font = defaults->font();
    // The script's defaults decide the direction when there are any; the display is asked only
    // without them.
    const bool rightToLeft = defaults ? defaults->isBidirectional() : display && display->isRightToLeft();
    const QRect rect = pageRect();

    if (display && display->drawText(page.displayedText(), instruct->textColor(), instruct->screenColor(), false,
                                     HorizontalLeft, font, rect, &rect, rightToLeft, nullptr)) {
        if (!display->present(true, false) && !display->primaryRecreated())
            return;
        // Reached only once the text was drawn; after a failed drawText the displayed text is
        // kept.
        page.clearDisplayedText();
    }
    setBusy(false);
}

} // namespace arvella
