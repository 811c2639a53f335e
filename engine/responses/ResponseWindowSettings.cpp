/*
 * Maps a window property code to the ExpressionSetting that the given window holds for it, through
 * a single switch. The pointer is borrowed from the window, so a caller must neither delete it nor
 * keep it longer than the window keeps that setting.
 */
#include "engine/responses/ResponseWindowSettings.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/responses/Response.h"

namespace arvella {

ExpressionSetting* responseWindowSetting(ResponseWindow& window, PropertyCode code)
{
    switch (code) {
    case prop::windowcenter:
        return window.centerSetting.get();
    case prop::windowwidth:
        return window.width.get();
    case prop::windowonset:
        return window.onset.get();
    case prop::windowoffset:
        return window.offset.get();
    case prop::windowhitduration:
        return window.hitDuration.get();
    case prop::windowmincenter:
        return window.minimumCenter.get();
    case prop::windowmaxcenter:
        return window.maximumCenter.get();
    case prop::windowincunit:
        return window.incrementUnit.get();
    case prop::windowdecunit:
        return window.decrementUnit.get();
    case prop::windowincthreshold:
        return window.incrementThreshold.get();
    case prop::windowdecthreshold:
        return window.decrementThreshold.get();
    default:
        // A caller has to test for null before use; that is how it tells other codes apart.
        return nullptr;
    }
}

} // namespace arvella
