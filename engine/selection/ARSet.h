#pragma once

#include <QList>
#include <QtGlobal>

#include <vector>

namespace arvella {

class Element;
class Selector;

// The small set of elements that stands at one position of an event list: one entry of a block's
// trial list, an expt's block list, a survey's page list ("/trials = [1-10 = noreplace(a, b)]").
// Each time the event reaches the position it asks the set for its member (resolve), and the set
// answers by its kind:
//
//   0  constant                                always the first member
//   5  noreplace, 6 noreplacecorrect,          a member from a balanced random order of limit
//   7  noreplaceerror, 8 noreplacenorepeat,    draws, rebuilt whenever it is used up; with
//   9  noreplacenot, 12 replace,               limit = k x members each member comes k times per
//   13 replacenorepeat, 14 replacenot          order in the no-replacement kinds
//   15 sequence                                the members in order, then no member once, then
//                                              the first again (a frame shows them all together)
//   17 (ListSelected)                          the element that a list element selects
//
// The set observes its members and its list; it owns only its random order. The script owns the
// sets: whoever makes one hands it to Script::adoptSet at once (a set does not register itself, so
// that one can also live on its own, owned by a std::unique_ptr). The script destroys its sets
// before its elements.
class ARSet
{
public:
    // The kind of a set whose member a list element chooses.
    static constexpr qint32 ListSelected = 17;

    explicit ARSet(qint32 kind = 0);
    // Frees the random order and the member list, not the members.
    virtual ~ARSet();
    ARSet(const ARSet&) = delete;
    ARSet& operator=(const ARSet&) = delete;

    // ---- Operations
    // Appends a member (not owned).
    virtual void appendMember(Element* member);
    // One more event position shares this set: limit + 1.
    virtual void incrementLimit();
    // Advances and yields the member for the next use (see the kinds above; none is yielded as
    // null). Stamps the set with the script's trial count. False only for a list-selected set
    // whose list selects no element; member is then null.
    virtual bool resolve(Element*& member);
    // Steps back one use, so that the next resolve yields the member again (random kinds) or the
    // previous member in order (sequence, wrapping to the last). False for random kinds with
    // nothing drawn and for kinds that cannot step back. Stamps the set.
    virtual bool previousMember();
    // The members in the order given.
    virtual const QList<Element*>& members() const;

    // Appends every member of other, in order.
    void copyMembers(const ARSet& other);
    // Starts the selection anew, as when the event that uses the set begins: no random order, no
    // draw used, no current member, the sequence at its start. The members and the limit stay.
    void resetSelection();
    // Builds a new random order of limit entries (limit becomes the member count when it is 0),
    // drawn by a counter of the set's kind over the member numbers. Without members no order is
    // built.
    void setRandomArray();
    // Erases the members when a response interrupts the trial; mode is the trial's response
    // interrupt (ResponseInterrupt: with ResponseInterruptTrial a member still playing is left
    // running). False as soon as an erase fails. Members that are not stimuli are left alone.
    bool eraseMembers(int mode);
    // Hands the onset (ms) to addOnset of every member (sequence) or of the current member (other
    // kinds); members that are not stimuli are skipped.
    void forEachMember(qint64 onset);

    // ---- State
    // The member last yielded, or null.
    Element* currentMember() const { return m_current; }
    // Puts the selection back where it stood: the member position and the current member (a
    // survey's Back and forward moves).
    void restoreSelection(qint32 position, Element* current)
    {
        m_position = position;
        m_current = current;
    }
    qint32 kind() const { return m_kind; }
    void setKind(qint32 kind) { m_kind = kind; }
    // Draws covered by one random order: 0 until set, then the member count when the first order
    // is built (unless event positions raised it first).
    qint32 limit() const { return m_limit; }
    void setLimit(qint32 limit) { m_limit = limit; }
    // The random order: limit member indexes; empty (hasRandomOrder false) until first needed.
    bool hasRandomOrder() const { return m_hasOrder; }
    const std::vector<qint32>& randomOrder() const { return m_order; }
    // Entries of the random order used so far.
    qint32 drawn() const { return m_drawn; }
    // The sequence position (kind 15).
    qint32 position() const { return m_position; }
    // The script's trial count at the last resolve or previousMember; -1 until then. The set does
    // not read it; the flow may, to tell whether the set was used in the current trial.
    qint32 stamp() const { return m_stamp; }
    // The list element of a list-selected set; null until set. Observed.
    Selector* selector() const { return m_selector; }
    void setSelector(Selector* selector) { m_selector = selector; }
    // A number the set's user may keep with it; -1 until set. The set does not read it.
    qint32 mark() const { return m_mark; }
    void setMark(qint32 mark) { m_mark = mark; }

    // Kinds 5 to 9 and 12 to 14: the kinds with a random order.
    static bool isRandomKind(qint32 kind);
    // How a noreplacenorepeat order loses its adjacent repeats: walking the entries, one equal to
    // its predecessor is swapped with the first entry that differs from it and whose neighbours
    // differ from it too; without such an entry the repeat stays.
    static void removeAdjacentRepeats(std::vector<qint32>& order);

protected:
    void setCurrentMember(Element* member) { m_current = member; }

private:
    // Takes one entry of the random order (building one first when there is none or all are
    // used); none without members.
    void resolveRandom();
    void discardRandomOrder();
    void stampWithTrialCount();

    Element* m_current = nullptr;
    QList<Element*> m_members;
    qint32 m_kind = 0;
    qint32 m_limit = 0;
    std::vector<qint32> m_order;
    bool m_hasOrder = false;
    qint32 m_drawn = 0;
    qint32 m_position = 0;
    qint32 m_stamp = -1;
    Selector* m_selector = nullptr;
    qint32 m_mark = -1;
};

} // namespace arvella
