#pragma once

#include "engine/survey/ARButton.h"

namespace arvella {

class Likert;

// One point button of a rating scale (ids 4001 and up). The buttons of a scale form a ring: each
// knows the next and the previous one, the last's next being the first. A click releases the
// pushed look, gives the focus to the run window and posts 1125 with the 1-based point to the run
// thread.
class LikertButton final : public ARButton
{
public:
    static constexpr int FirstId = 4001;

    LikertButton(RunContext& context, Likert& owner);

    Likert& owner() const { return m_owner; }
    LikertButton* next() const { return m_next; }
    LikertButton* previous() const { return m_previous; }
    void setNext(LikertButton* next) { m_next = next; }
    void setPrevious(LikertButton* previous) { m_previous = previous; }

    // The pushed look of keyboard navigation, and the focus with it.
    void select();
    void release();
    // A click as the mouse gives it (nothing while the window does not exist).
    void click();

protected:
    void onClicked() override;

private:
    Likert& m_owner;
    LikertButton* m_next = nullptr;
    LikertButton* m_previous = nullptr;
};

} // namespace arvella
