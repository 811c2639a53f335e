#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace arvella {

class ARSet;
class Element;

// The indexed event list of one event element: the trial list of a block, the block list of an
// expt, the page list of a survey, the question list of a survey page, the frame list of a trial.
// Entry n (1-based) holds the set of elements chosen at event n, or nothing. Element::parseEventList
// fills it through the three operations below, which are the seam an event class implements:
//
//   createSet   a new, empty entry set (a Frame for a trial's frame lists), owned by the script
//   addMember   the event takes the element as one of its members (false: it refuses it)
//   setEntry    stores a set at one position, counting the position in the set's limit
//
// The event classes keep one of these per list and size it with resize before the parser runs.
// The list observes its sets and members; the script owns the sets (Script::adoptSet), and without
// a current script the list keeps the sets it created itself.
class EventList
{
public:
    // Frames: createSet makes Frame sets (the lists of a trial).
    explicit EventList(bool frames = false);
    ~EventList();
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Empties the list and gives it count empty entries. False, leaving it as it was, for fewer
    // than 1 entry or more than MaximumRangeItems.
    bool resize(qint64 count);
    qint32 size() const { return qint32(m_entries.size()); }
    // The set at event number (1-based); null when the entry is empty or outside the list.
    ARSet* entry(qint32 number) const;

    // A new, empty entry set, handed to the current script at once (or kept by the list without
    // one). Sets created for an entry that fails to parse stay, without a position.
    ARSet* createSet();
    // Every set created, in order.
    const std::vector<ARSet*>& createdSets() const { return m_created; }

    // Takes the element as a member of the event unless it is one already; true. With a member
    // filter, an element that the filter refuses is not taken and the result is false (a survey
    // takes only survey pages).
    bool addMember(Element* member);
    const QList<Element*>& members() const { return m_members; }
    std::function<bool(const Element&)> memberFilter;
    // Converts the number an entry is written with into the list position it is stored at, before
    // setEntry checks it (a trial's /stimulustimes are times in ms, stored at their frame). None:
    // stored as written.
    std::function<qint64(qint64)> numberMap;
    // Called with the set of every entry that setEntry stored or merged: the members it lists are
    // now listed once more (a block counts the uses of its trials' frames). None: nothing.
    std::function<void(ARSet& set)> entryStored;
    // Drops every entry (the list becomes empty) without touching the members.
    void clear() { m_entries.clear(); }
    // Stores set at the 0-based position unchecked, growing the list with empty entries up to it;
    // null empties the entry. A negative position does nothing.
    void placeAt(qint64 position, ARSet* set);

    // Stores set at event number, reporting through event (the element that owns the list; all
    // reports are script errors):
    //   number below 1       "Event number must be greater than 0"
    //   number beyond size   "Invalid reference to event %1: Element has only %2 events."
    //   empty entry          the set becomes the entry and counts one more position (incrementLimit)
    //   entry holding a set  merged when both sets are single names or sequences (kinds 0 and 15)
    //                        and differ: the stored set becomes a sequence and receives the other
    //                        set's members; otherwise "Redefinition of event %1."
    // False after a report.
    bool setEntry(Element& event, ARSet* set, qint64 number);

private:
    bool m_frames = false;
    std::vector<ARSet*> m_entries;
    std::vector<ARSet*> m_created;
    std::vector<std::unique_ptr<ARSet>> m_ownSets;
    QList<Element*> m_members;
};

} // namespace arvella
