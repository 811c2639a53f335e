/*
 * Draws and starts the stimuli of a set, limited to the visual ones, to the others, or not limited
 * at all. The four public shortcuts only fix the arguments of drawMembers and startMembers, which
 * branch on the kind: a sequence handles its members one after another, other kinds just the
 * current one. Drawing a sequence moves the set's position through resolve, while starting walks
 * the member list instead.
 */
#include "engine/selection/Frame.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/model/Element.h"
#include "engine/stimuli/Stimulus.h"

namespace arvella {

namespace {

// Whether a pass over (all, visual) takes the stimulus.
bool passesFilter(const Stimulus& stimulus, bool all, bool visual)
{
    return all || stimulus.isVisual() == visual;
}

} // namespace

Frame::Frame(qint32 kind) : ARSet(kind) {}

Frame::~Frame() = default;

void Frame::incrementLimit() {}

bool Frame::resolve(Element*& member)
{
    const bool resolved = ARSet::resolve(member);
    if (resolved && member && member->isStimulus())
        m_lastStimulus = member;
    return resolved;
}

bool Frame::drawMembers(bool all, bool visual)
{
    if (kind() == SelectionModeSequence) {
        Element* member = currentMember();
        while (member) {
            Stimulus* stimulus = Stimulus::fromElement(member);
            if (!stimulus)
                return true;
            // A failed draw returns before resolve, so the loop leaves the position at the failing
            // member.
            if (passesFilter(*stimulus, all, visual) && !stimulus->draw())
                return false;
            // Runs for members the filter passed over too; without it the loop would stay on them.
            resolve(member);
        }
        return true;
    }
    Stimulus* stimulus = Stimulus::fromElement(currentMember());
    if (!stimulus || !passesFilter(*stimulus, all, visual))
        return true;
    return stimulus->draw();
}

bool Frame::drawVisual()
{
    return drawMembers(false, true);
}

bool Frame::drawNonVisual()
{
    return drawMembers(false, false);
}

bool Frame::startMembers(bool all, bool visual)
{
    if (kind() == SelectionModeSequence) {
        for (Element* member : members()) {
            Stimulus* stimulus = Stimulus::fromElement(member);
            if (stimulus && passesFilter(*stimulus, all, visual) && !stimulus->start())
                return false;
        }
        return true;
    }
    Stimulus* stimulus = Stimulus::fromElement(currentMember());
    if (!stimulus || !passesFilter(*stimulus, all, visual))
        return true;
    return stimulus->start();
}

bool Frame::startVisual()
{
    return startMembers(false, true);
}

bool Frame::startNonVisual()
{
    return startMembers(false, false);
}

} // namespace arvella
