#pragma once

#include "engine/survey/ARButton.h"

namespace arvella {

// A button of the instruction pages (next 5003, previous 5004). A click gives the focus to the
// run window and posts 1127 with the control id to the run thread. While a stop is pending, any
// message to the button acts as a click, so a page waiting for it ends at once; Esc gives the
// focus to the run window, and a hot key the run consumes acts as a click.
class InstructButton final : public ARButton
{
public:
    static constexpr int NextId = 5003;
    static constexpr int PreviousId = 5004;

    using ARButton::ARButton;

protected:
    void onClicked() override;
    bool onKey(const platform::RunMessage& message) override;
};

} // namespace arvella
