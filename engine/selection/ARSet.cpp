/*
 * Keeps a list of members and picks one for each use, by a rule that depends on the set's kind. A
 * use enters through resolve, which stamps the set, moves the selection on and leaves the result
 * in m_current. The random kinds draw nothing at that moment: a Counter made for the purpose draws
 * a whole order of member indexes beforehand and m_drawn walks through it, which is what lets
 * previousMember step back. The order, its flag and m_drawn belong together and are cleared
 * together.
 */
#include "engine/selection/ARSet.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "engine/selection/Selector.h"
#include "engine/stimuli/Stimulus.h"

#include <memory>
#include <utility>

namespace arvella {

namespace {

const QString RandomOrderCounterPrefix = QStringLiteral("ARSet::setRandomArray");

// The counter that draws a random order. It belongs to the current script like every element;
// without a script it lives only while the order is drawn (held).
Counter* makeOrderCounter(std::unique_ptr<Counter>& held)
{
    Element* const noOwner = nullptr;
    if (Script* script = Script::current())
        return script->createElement<Counter>(noOwner, RandomOrderCounterPrefix,
                                              int(Element::Generated));
    held = makeElement<Counter>(noOwner, RandomOrderCounterPrefix, int(Element::Generated));
    return held.get();
}

} // namespace

ARSet::ARSet(qint32 kind) : m_kind(kind) {}

ARSet::~ARSet() = default;

void ARSet::appendMember(Element* member)
{
    m_members.append(member);
}

// Called while the limit is still 0, this makes it 1, and setRandomArray then no longer takes the
// member count as the limit.
void ARSet::incrementLimit()
{
    ++m_limit;
}

bool ARSet::resolve(Element*& member)
{
    stampWithTrialCount();
    switch (m_kind) {
    case SelectionModeConstant:
        m_current = m_members.isEmpty() ? nullptr : m_members.first();
        break;
    case SelectionModeSequence:
        // With members a and b the calls yield a, b, null, a. A null m_current tells the next use
        // to start a pass at position 0.
        if (m_current) {
            ++m_position;
            if (m_position < 0 || m_position >= m_members.size()) {
                // One use with no member between two passes.
                m_position = 0;
                m_current = nullptr;
            } else {
                m_current = m_members.at(m_position);
            }
        } else {
            m_position = 0;
            m_current = m_members.isEmpty() ? nullptr : m_members.first();
        }
        break;
    case ListSelected: {
        const ExpressionValue selected = m_selector ? m_selector->select(false) : ExpressionValue();
        Element* element = selected.type() == ExpressionValue::Type::ElementReference
                               ? selected.element()
                               : nullptr;
        if (!element || !element->isElement()) {
            m_current = nullptr;
            member = nullptr;
            return false;
        }
        m_current = element;
        break;
    }
    default:
        if (isRandomKind(m_kind))
            resolveRandom();
        break;
    }
    member = m_current;
    return true;
}

// m_drawn is the index of the next entry to use. With two members and a limit of 4, four calls use
// entries 0 to 3; the fifth finds m_drawn equal to the limit and has a new order built.
void ARSet::resolveRandom()
{
    // No members: no order to draw from (an order of no entries would be read past its end).
    if (m_members.isEmpty()) {
        m_current = nullptr;
        return;
    }
    if (!m_hasOrder)
        setRandomArray();
    // All draws used (or the limit raised past the order since it was built): a new order.
    if (m_drawn >= m_limit || m_drawn >= qint32(m_order.size())) {
        // The discard must come first: setRandomArray does not touch m_drawn, which could
        // otherwise point behind the last entry of the new order.
        discardRandomOrder();
        setRandomArray();
    }
    const qint32 index = m_order[std::size_t(m_drawn)];
    m_current = index >= 0 && index < m_members.size() ? m_members.at(index) : nullptr;
    ++m_drawn;
}

bool ARSet::previousMember()
{
    stampWithTrialCount();
    switch (m_kind) {
    case SelectionModeConstant:
        m_current = m_members.isEmpty() ? nullptr : m_members.first();
        return true;
    case SelectionModeSequence:
        // From position 2 of a, b, c the step goes to b, and the next resolve moves on to c.
        // Position 0 wraps to the last member.
        if (m_position < 1) {
            if (!m_members.isEmpty()) {
                m_position = qint32(m_members.size()) - 1;
                m_current = m_members.last();
            } else {
                m_position = 0;
                m_current = nullptr;
            }
        } else {
            --m_position;
            m_current = m_position < m_members.size() ? m_members.at(m_position) : nullptr;
        }
        return true;
    default:
        if (!isRandomKind(m_kind) || m_drawn <= 0 || m_drawn > qint32(m_order.size()))
            return false;
        {
            // With m_drawn at 3 the last entry used is entry 2. Its member becomes current and
            // m_drawn falls to 2, so the next resolve reads entry 2 again.
            const qint32 index = m_order[std::size_t(m_drawn - 1)];
            m_current = index >= 0 && index < m_members.size() ? m_members.at(index) : nullptr;
        }
        --m_drawn;
        return true;
    }
}

const QList<Element*>& ARSet::members() const
{
    return m_members;
}

void ARSet::copyMembers(const ARSet& other)
{
    // A copy first: other may be this set.
    const QList<Element*> members = other.m_members;
    // Each member goes through the virtual appendMember, so an override sees the copied members
    // too.
    for (Element* member : members)
        appendMember(member);
}

void ARSet::setRandomArray()
{
    const qint32 memberCount = qint32(m_members.size());
    if (memberCount == 0)
        return;
    if (m_limit == 0)
        m_limit = memberCount;
    m_order.assign(std::size_t(m_limit), 0);
    m_hasOrder = true;

    std::unique_ptr<Counter> held;
    Counter* counter = makeOrderCounter(held);
    counter->setSelectionMode(m_kind);
    counter->setSelectionRate(SelectionRateAlways);

    // The member numbers 1 to n, as often as it takes to fill the limit: with limit = k x n a
    // drawing without replacement yields each member k times.
    qint32 items = 0;
    // Only whole passes are appended, so the pool may exceed the limit: 2 members and a limit of 5
    // give 6 numbers, of which 5 are drawn.
    while (items < m_limit) {
        for (qint32 number = 1; number <= memberCount; ++number) {
            ExpressionValue value;
            value.setInt(number);
            counter->appendItem(value);
        }
        items += memberCount;
    }

    // select(true) draws without asking whether a selection is due, as this loop needs. The values
    // are member numbers from 1, the entries are indexes from 0.
    for (qint32 entry = 0; entry < m_limit; ++entry)
        m_order[std::size_t(entry)] = qint32(counter->select(true).toInteger()) - 1;

    // The counter refuses repeats too, but keeps the last value of an emptied pool even when it
    // repeats. Three members and a limit of 6 can thus give 0, 1, 0, 1, 2, 2, which the swap turns
    // into 2, 1, 0, 1, 2, 0.
    if (m_kind == SelectionModeNoReplaceNoRepeat)
        removeAdjacentRepeats(m_order);
}

void ARSet::removeAdjacentRepeats(std::vector<qint32>& order)
{
    const qint32 count = qint32(order.size());
    bool havePrevious = false;
    qint32 previous = 0;
    for (qint32 i = 0; i < count; ++i) {
        const qint32 value = order[std::size_t(i)];
        if (havePrevious && value == previous) {
            for (qint32 j = 0; j < count; ++j) {
                const bool differs = order[std::size_t(j)] != value;
                const bool beforeDiffers = j == 0 || order[std::size_t(j - 1)] != value;
                const bool afterDiffers = j + 1 >= count || order[std::size_t(j + 1)] != value;
                // The neighbours must differ because the value moves to j and would form a new
                // repeat there. The entry that comes to i differs from its predecessor; if it
                // equals its successor, the walk meets that pair at i + 1.
                if (differs && beforeDiffers && afterDiffers) {
                    std::swap(order[std::size_t(i)], order[std::size_t(j)]);
                    break;
                }
            }
        }
        previous = order[std::size_t(i)];
        havePrevious = true;
    }
}

bool ARSet::eraseMembers(int mode)
{
    if (m_kind == SelectionModeConstant || m_kind == SelectionModeSequence) {
        for (Element* member : std::as_const(m_members)) {
            Stimulus* stimulus = Stimulus::fromElement(member);
            if (!stimulus)
                continue;
            if (mode == ResponseInterruptTrial && stimulus->isPlaying())
                continue;
            if (!stimulus->erase())
                return false;
        }
        return true;
    }
    if (isRandomKind(m_kind) || m_kind == ListSelected) {
        // No current member: nothing to erase.
        Stimulus* stimulus = Stimulus::fromElement(m_current);
        if (!stimulus)
            return true;
        if (mode != ResponseInterruptTrial || !stimulus->isPlaying())
            return stimulus->erase();
        return true;
    }
    return true;
}

void ARSet::forEachMember(qint64 onset)
{
    if (m_kind == SelectionModeSequence) {
        for (Element* member : std::as_const(m_members)) {
            if (Stimulus* stimulus = Stimulus::fromElement(member))
                stimulus->addOnset(onset);
        }
        return;
    }
    if (Stimulus* stimulus = Stimulus::fromElement(m_current))
        stimulus->addOnset(onset);
}

bool ARSet::isRandomKind(qint32 kind)
{
    // The ranges rest on the numeric order of the codes.
    return (kind >= SelectionModeNoReplace && kind <= SelectionModeNoReplaceNot)
           || (kind >= SelectionModeReplace && kind <= SelectionModeReplaceNot);
}

void ARSet::resetSelection()
{
    discardRandomOrder();
    m_current = nullptr;
    m_position = 0;
}

void ARSet::discardRandomOrder()
{
    m_order.clear();
    m_hasOrder = false;
    m_drawn = 0;
}

void ARSet::stampWithTrialCount()
{
    const Script* script = Script::current();
    // Without a script the stamp is 0, which still differs from the -1 of an unused set.
    m_stamp = script ? script->trialCount() : 0;
}

} // namespace arvella
