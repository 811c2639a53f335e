#pragma once

#include "engine/model/Element.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

// The free-answer entry of an option item (/other): the textbox item that collects the answer and
// the index of the "other" entry in the item's option list.
struct OtherOption
{
    // Observed: an existing textbox item, or ownTextbox.
    Element* textbox = nullptr;
    // The textbox the option item made for itself, when its /other gave a caption.
    std::unique_ptr<Element> ownTextbox;
    // The caption of ownTextbox (empty for an existing textbox).
    QString caption;
    qint32 index = -1;
};

} // namespace arvella
