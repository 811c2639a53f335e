#pragma once

#include "engine/selection/ARSet.h"

namespace arvella {

class Stimulus;

// The set of stimuli that a trial shows at one frame (or time point). It chooses its member as
// every set does, and it also draws and starts its members: a sequence frame (kind 15) all of
// them together, any other kind its current member. The visual stimuli (clock, html, picture,
// shape, text, video) and the others are drawn and started in separate passes.
//
// A frame serves one position only: its limit is not raised by the positions that share it, so a
// random frame draws orders of one pass over its members.
class Frame : public ARSet
{
public:
    explicit Frame(qint32 kind = 0);
    ~Frame() override;

    // ---- ARSet
    // Does nothing.
    void incrementLimit() override;
    // ARSet::resolve; a stimulus yielded becomes the last stimulus.
    bool resolve(Element*& member) override;

    // ---- Drawing and starting. all takes every member; otherwise only those whose visual test
    // (Stimulus::isVisual) equals visual. False when a draw or start failed.
    // Sequence: from the current member on, advancing with resolve until no member is left (the
    // next resolve starts again at the first); stops at the first member that is not a stimulus.
    // Other kinds: the current member.
    virtual bool drawMembers(bool all, bool visual);
    virtual bool drawVisual();
    virtual bool drawNonVisual();
    // Sequence: every member of the list; other kinds: the current member.
    virtual bool startMembers(bool all, bool visual);
    virtual bool startVisual();
    virtual bool startNonVisual();

    // The last member that resolve yielded and that is a stimulus; null until then.
    Element* lastStimulus() const { return m_lastStimulus; }

private:
    Element* m_lastStimulus = nullptr;
};

} // namespace arvella
