// The indexed event list that Element::parseEventList fills.

#include "engine/attributes/EventList.h"

#include "engine/attributes/ItemSplitting.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/Frame.h"

namespace arvella {

namespace {

const QLatin1String NumberBelowOne{"Event number must be greater than 0"};
const QLatin1String NumberBeyondList{"Invalid reference to event %1: Element has only %2 events."};
const QLatin1String Redefinition{"Redefinition of event %1."};

bool isNameOrSequence(const ARSet& set)
{
    return set.kind() == 0 || set.kind() == 15;
}

} // namespace

EventList::EventList(bool frames) : m_frames(frames) {}

EventList::~EventList() = default;

bool EventList::resize(qint64 count)
{
    if (count < 1 || count > MaximumRangeItems)
        return false;
    // Replaces every old entry with null, even when the size stays the same, but leaves the
    // created sets and the members alone.
    m_entries.assign(std::size_t(count), nullptr);
    return true;
}

ARSet* EventList::entry(qint32 number) const
{
    if (number < 1 || number > size())
        return nullptr;
    return m_entries[std::size_t(number - 1)];
}

ARSet* EventList::createSet()
{
    std::unique_ptr<ARSet> set = m_frames ? std::make_unique<Frame>() : std::make_unique<ARSet>();
    // Taken before the move below, which empties the unique_ptr.
    ARSet* created = set.get();
    if (Script* script = Script::current())
        script->adoptSet(std::move(set));
    else
        m_ownSets.push_back(std::move(set));
    m_created.push_back(created);
    return created;
}

bool EventList::addMember(Element* member)
{
    if (memberFilter && !memberFilter(*member))
        return false;
    if (!m_members.contains(member))
        m_members.append(member);
    return true;
}

void EventList::placeAt(qint64 position, ARSet* set)
{
    if (position < 0)
        return;
    // Position 4 in a list of 2 grows it to 5 entries, with 2 and 3 null. Unlike setEntry, this
    // neither counts the position in the set's limit nor calls entryStored.
    if (position >= qint64(m_entries.size()))
        m_entries.resize(std::size_t(position + 1), nullptr);
    m_entries[std::size_t(position)] = set;
}

bool EventList::setEntry(Element& event, ARSet* set, qint64 number)
{
    // The mapping comes first, so the range checks and the numbers in the reports below refer to
    // the mapped position, not to the number as written.
    if (numberMap)
        number = numberMap(number);
    if (number < 1) {
        event.reportError(QString(NumberBelowOne));
        return false;
    }
    if (number > size()) {
        event.reportTwoIntegerError(QString(NumberBeyondList), number, size());
        return false;
    }
    // A reference into the vector, so the assignment below fills the entry itself.
    ARSet*& stored = m_entries[std::size_t(number - 1)];
    if (stored == nullptr) {
        stored = set;
        set->incrementLimit();
        if (entryStored)
            entryStored(*set);
        return true;
    }
    // With "1 = a; 1 = b" the set holding a becomes a sequence and also receives b. Storing the
    // same set twice at one number, as "1, 1 = a" does, falls through to the redefinition report.
    if (stored != set && isNameOrSequence(*stored) && isNameOrSequence(*set)) {
        stored->setKind(15);
        stored->copyMembers(*set);
        // Passes the incoming set, not the merged one, so members that were already counted are
        // not counted again.
        if (entryStored)
            entryStored(*set);
        return true;
    }
    event.reportIntegerError(QString(Redefinition), number);
    return false;
}

} // namespace arvella
