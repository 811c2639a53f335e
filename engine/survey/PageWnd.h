#pragma once

#include "engine/survey/InstructWnd.h"

namespace arvella {

// The view of text pages: the page's text, its expressions substituted, drawn by the renderer in
// the page rectangle, wrapped and aligned to the reading direction's leading edge, in the
// instruct element's font and colours.
class PageWnd final : public InstructWnd
{
public:
    void showPage(Page& page) override;
};

} // namespace arvella
