/*
 * Selects one item after another from a list of values, by a mode that draws at random, steps in
 * order, evaluates an expression or follows another selector. A selection enters through select,
 * which returns the standing value unless a new one is due or forced, and leaves its result in
 * m_currentIndex and m_currentValue for properties and other counters to read. m_selectionCounts
 * runs parallel to m_items, and an item with count 0 is still in the pool for drawing without
 * replacement. In the link modes the counts are not used and questions about the pool go to the
 * linked selector, under a guard that ends circular chains.
 */
#include "engine/selection/Counter.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/NumberFormat.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"

#include <QSet>

#include <cmath>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String InvalidSelectionMode{"Invalid selection mode."};
const QLatin1String LinksBack{"Can not link to an element that links back to this element."};
const QLatin1String PoolTooSmall{"Selection pool size must be greater than number of excluded items."};
const QLatin1String RepeatsNotAllowedInMode{
    "/allowrepeats = false has no meaning with the selection mode '%1'."};

// The rule round(u * 32767) mod n reaches every index only while n is at most this.
constexpr int IndexRange = 32767;

QString selectionModeKeyword(int code)
{
    // A code outside the keyword table appears as its number in the error text.
    constexpr int count = int(std::size(SelectionModeKeywords));
    return code >= 0 && code < count ? QString::fromLatin1(SelectionModeKeywords[code])
                                     : QString::number(code);
}

// Sets a flag for the lifetime of the guard; a counter that is already following its links (a
// chain of links that comes back to it) answers without following them again.
class VisitGuard
{
public:
    explicit VisitGuard(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~VisitGuard()
    {
        // Only the guard that set the flag clears it. If an inner guard on the same counter
        // cleared it, a third visit could follow the links while the outer one still runs.
        if (m_entered)
            m_flag = false;
    }
    VisitGuard(const VisitGuard&) = delete;
    VisitGuard& operator=(const VisitGuard&) = delete;
    // False when the flag was set already.
    bool entered() const { return m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

} // namespace

Counter::Counter(const QString& name, const QString& baseText)
    : Selector(name, baseText, element::counter)
{
}

Counter::Counter(Element* owner, const QString& text, int creationKind)
    : Selector(owner, text, creationKind, element::counter)
{
}

Counter::~Counter() = default;

// ---- PropertyBag -------------------------------------------------------------------------------

void Counter::registerProperties()
{
    Selector::registerProperties();
    setDefaultPropertyCode(prop::item);
    const PropertyCode item = prop::item;
    addProperty(prop::currentitemnumber, true, -1, item);
    addProperty(prop::currentitem, true, -1, item);
    addProperty(prop::selectedcount, true, -1, item);
    addProperty(prop::unselectedcount, true, -1, item);
    addProperty(prop::selectedvalue, true, -1, item);
    addProperty(prop::selectedindex, true, -1, item);
    addProperty(prop::itemcount, true, -1, item);
    addProperty(prop::selectionrate, false, -1, item);
    addProperty(prop::selectionmode, false, -1, item);
    // The unindexed item gets no alias: it would take the counter's own qualified name.
    addProperty(prop::item, false, -1, -1);
    // Indexes of the item property start at 1. Items present now are covered here; appendItem and
    // insertItem add the property for a later one.
    addIndexedProperties(prop::item, false, 1, int(m_items.size()), item);
}

bool Counter::getProperty(Property& property, ExpressionValue& value)
{
    checkResetInterval();
    switch (property.code()) {
    case prop::currentitem:
        value = m_currentValue;
        return true;
    case prop::currentitemnumber:
    case prop::selectedindex:
        // Turns the index from 0 into a number from 1; a sequence that has not started stands at
        // -1 and reads as 0.
        value.setInt(m_currentIndex + 1);
        return true;
    case prop::item:
        if (property.index() < 1)
            value = m_currentValue;
        else
            value = valueAt(property.index() - 1);
        return true;
    case prop::itemcount:
        value.setInt(effectiveItemCount());
        return true;
    // Unlike currentitem, reading this property can make a new selection when one is due.
    case prop::selectedvalue:
        value = select(false);
        return true;
    case prop::selectionmode:
        value.setInt(m_selectionMode);
        return true;
    default:
        return Selector::getProperty(property, value);
    }
}

bool Counter::setProperty(Property& property, const ExpressionValue& value)
{
    checkResetInterval();
    switch (property.code()) {
    case prop::item: {
        // An index below 1 is the unindexed property: reading it gives the current value, but
        // writing it appends an item.
        if (property.index() < 1) {
            appendItem(value);
            return true;
        }
        const int i = property.index() - 1;
        // Checked here as well because setItem ignores a bad index silently, while the caller must
        // get false.
        if (i >= effectiveItemCount() || i >= m_items.size())
            return false;
        setItem(i, value);
        return true;
    }
    case prop::selectionmode:
        // The code alone: the replacement and repeat flags stay as the mode set them.
        m_selectionMode = int(value.toInteger());
        return true;
    default:
        return Selector::setProperty(property, value);
    }
}

// ---- Element -----------------------------------------------------------------------------------

bool Counter::setAttribute(AttributeCommand& command)
{
    try {
        const QString& text = command.value;
        switch (command.code) {
        case attr::allowrepeats: {
            ScalarAttributeValue value;
            // The present flag is loaded first because the field is written back even after a
            // failed parse.
            value.flag = m_allowRepeats;
            const int result = parseScalarAttribute(command.code, text, value);
            m_allowRepeats = value.flag;
            return result >= 0;
        }
        case attr::items:
            return parseCounterItems(this, text) >= 0;
        case attr::not_:
            return parseCounterExclusions(this, text, 0) >= 0;
        case attr::select:
            return parseSelect(this, nullptr, text) >= 0;
        case attr::selectionrate: {
            ScalarAttributeValue value;
            value.integer = m_selectionRate;
            const int result = parseScalarAttribute(command.code, text, value);
            // Only a parsed rate is stored, and through the setter, because a block rate can also
            // change the own reset interval.
            if (result >= 0)
                setSelectionRate(value.integer);
            return result >= 0;
        }
        default:
            return Selector::setAttribute(command);
        }
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

void Counter::validate()
{
    Selector::validate();
    // The checks below change the current attribute so that each error names its setting; the old
    // one is saved here and put back at the end.
    const QString attribute = currentAttribute();

    switch (m_selectionMode) {
    case SelectionModeConstant:
    case SelectionModeCurrent:
    case SelectionModeLinked:
    case SelectionModeNext:
    case SelectionModeSequence:
        if (!m_allowRepeats) {
            setCurrentAttribute(QStringLiteral("allowrepeats"));
            formatSettingError(RepeatsNotAllowedInMode, selectionModeKeyword(m_selectionMode));
        }
        break;
    default:
        break;
    }

    const int exclusions = int(m_notCounters.size() + m_notElements.size());
    // With 3 items, 3 exclusions are an error and 2 are not: each exclusion can rule out a value,
    // and something must remain to select. Without exclusions an empty list passes.
    if (exclusions > 0 && exclusions >= itemCount()) {
        setCurrentAttribute(QStringLiteral("not"));
        reportError(PoolTooSmall);
    }

    if (isLinkMode()) {
        QSet<const Selector*> visited;
        // Reaching this counter again is an error, while a loop further along the chain only stops
        // the walk. For a chain A, B, C, B seen from A, the second B is found in visited; without
        // that set the loop would not end.
        for (Selector* next = linkedSelector(); next != nullptr; next = next->linkedSelector()) {
            if (next == this) {
                setCurrentAttribute(QStringLiteral("select"));
                reportError(LinksBack);
                break;
            }
            if (visited.contains(next))
                break;
            visited.insert(next);
        }
    }
    setCurrentAttribute(attribute);
}

// ---- Selector ----------------------------------------------------------------------------------

int Counter::resetInterval() const
{
    // A negative own interval means that none is set; 0 is a value of its own and hides the
    // default.
    return ownResetInterval() >= 0 ? ownResetInterval() : defaultResetInterval();
}

void Counter::setConstant(const ExpressionValue& value)
{
    clearItems();
    // Resets mode, index and value, so it must run before they are assigned. It also drops the
    // exclusions and links.
    restoreStartState();
    m_selectionMode = SelectionModeConstant;
    m_currentIndex = 0;
    m_currentValue = value;
    appendItem(value);
}

// Setting the counts to 0 puts all items back into the pool. m_selectedOnce stays set, so a ban on
// repeats also holds for the first draw after a refill.
void Counter::reset()
{
    if (isLinkMode())
        return;
    m_currentValue = ExpressionValue(qint32(1));
    // A sequence starts at -1 because select raises the index before it reads the item, so the
    // first one read is item 0.
    m_currentIndex = m_selectionMode == SelectionModeSequence ? -1 : 0;
    for (qint32& count : m_selectionCounts)
        count = 0;
}

int Counter::itemCount()
{
    return effectiveItemCount();
}

bool Counter::itemAt(int i, ExpressionValue& out)
{
    if (i < 0 || i >= m_items.size())
        return false;
    out = m_items.at(i);
    return true;
}

void Counter::setItem(int i, const ExpressionValue& value)
{
    // Bounded by the counter's own items: in a linked mode the linked selector's count may be
    // larger.
    if (i >= 0 && i < effectiveItemCount() && i < m_items.size())
        m_items[i] = value;
}

void Counter::removeItem(int i)
{
    if (i < 0 || i >= m_items.size())
        return;
    const int oldCount = int(m_items.size());
    m_items.removeAt(i);
    // The items behind i move down, so the property that no longer has an item is the last one.
    removeProperty(prop::item, oldCount, prop::item);
    // The count leaves with its item, or the counts behind it would describe the wrong items: 1,
    // 0, 1 becomes 0, 1 after removing item 0.
    if (!isLinkMode() && i < m_selectionCounts.size())
        m_selectionCounts.removeAt(i);
}

void Counter::appendItemValue(const ExpressionValue& value)
{
    appendItem(value);
}

void Counter::insertItemValue(int i, const ExpressionValue& value)
{
    insertItem(i, value);
}

void Counter::removeItemAt(int i)
{
    removeItem(i);
}

void Counter::insertItem(int i, const ExpressionValue& value)
{
    if (i < 0 || i > m_items.size())
        return;
    m_items.insert(i, value);
    // There can be fewer counts than items, since items added in a link mode get none; the bound
    // keeps the insertion inside the list.
    if (!isLinkMode())
        m_selectionCounts.insert(qMin(i, int(m_selectionCounts.size())), 0);
    // Only the highest index is new: inserting at 0 into three items adds property 4, and
    // properties 1 to 4 then read the list in its new order.
    addIndexedProperties(prop::item, false, int(m_items.size()), int(m_items.size()), prop::item);
}

void Counter::appendItem(const ExpressionValue& value)
{
    m_items.append(value);
    // Outside the link modes the number of counts is the item count that selection uses, so an
    // append without a count would leave the last item out of the draw.
    if (!isLinkMode())
        m_selectionCounts.append(0);
    addIndexedProperties(prop::item, false, int(m_items.size()), int(m_items.size()), prop::item);
}

bool Counter::selectionDue()
{
    if (scriptPendingStepCount() != 0)
        return false;
    // A link counter looks again each time, because the linked selector may have moved on in the
    // meantime.
    if (isLinkMode())
        return true;
    if (selectionsHeld())
        return false;
    return dueAtRate(m_selectionRate, m_lastTrialCount, m_lastBlockCount, m_selectedOnce);
}

ExpressionValue Counter::select(bool advance)
{
    checkResetInterval();
    // With advance true the pending steps, the hold and the rate are all passed over.
    if (!advance && !selectionDue())
        return m_currentValue;

    switch (m_selectionMode) {
    case SelectionModeConstant:
        m_currentIndex = 0;
        if (!m_items.isEmpty()) {
            if (!m_selectionCounts.isEmpty())
                ++m_selectionCounts[0];
            refreshCurrentValue();
        } else {
            m_currentValue = ExpressionValue(qint32(1));
        }
        break;

    case SelectionModeCurrent: {
        VisitGuard guard(m_followingLink);
        Selector* linked = guard.entered() ? linkedSelector() : nullptr;
        if (linked == nullptr)
            break;
        // The linked selector is only read here, not asked to select. Its index picks from this
        // counter's own items where it can: index 2 takes the third of three own items, but with
        // only two own items the linked value itself is used.
        const int i = linked->currentIndex();
        m_currentIndex = i;
        if (i == -1)
            m_currentValue = ExpressionValue();
        else if (i < -1 || i >= m_items.size())
            m_currentValue = linked->currentValue();
        else
            m_currentValue = m_items.at(i);
        break;
    }

    case SelectionModeExpression:
        m_currentIndex = 0;
        // Cleared first, so a counter without an expression yields an empty value and not the
        // previous one.
        m_currentValue = ExpressionValue();
        if (m_expression) {
            ExpressionValue result;
            m_expression->evaluate(result);
            // The value of the moment: a property or selector it names is read now.
            m_currentValue = result.isReference() ? result.resolved() : result;
        }
        break;

    case SelectionModeLinked:
    case SelectionModeNext: {
        VisitGuard guard(m_followingLink);
        Selector* linked = guard.entered() ? linkedSelector() : nullptr;
        if (linked == nullptr)
            break;
        // This select must precede the reading of the index, which it may move. The linked value
        // stands only when this counter has no item of its own at that index.
        m_currentValue = linked->select(false);
        const int i = linked->currentIndex();
        m_currentIndex = i;
        if (i >= 0 && i < m_items.size())
            m_currentValue = m_items.at(i);
        break;
    }

    case SelectionModeNoReplace:
    case SelectionModeNoReplaceCorrect:
    case SelectionModeNoReplaceError:
    case SelectionModeNoReplaceNoRepeat:
    case SelectionModeNoReplaceNot:
    case SelectionModeReplace:
    case SelectionModeReplaceNoRepeat:
    case SelectionModeReplaceNot:
        drawItem();
        break;

    case SelectionModeSequence: {
        const int n = effectiveItemCount();
        if (n > 0) {
            // With three items the index runs from -1 to 0, 1, 2 and then 3, which wraps to 0.
            ++m_currentIndex;
            if (m_currentIndex >= n || m_currentIndex < 0)
                m_currentIndex = 0;
            if (m_currentIndex < m_selectionCounts.size())
                ++m_selectionCounts[m_currentIndex];
            refreshCurrentValue();
        } else {
            m_currentIndex = 0;
            m_currentValue = ExpressionValue(qint32(1));
        }
        break;
    }

    default:
        break;
    }

    m_lastTrialCount = scriptTrialCount();
    m_lastBlockCount = scriptBlockCount();
    // Set after the selection, not before: during the first one m_currentValue has not been
    // selected yet, and the repeat checks must not compare with it.
    m_selectedOnce = true;
    return m_currentValue;
}

void Counter::drawItem()
{
    const int n = effectiveItemCount();
    if (n == 0) {
        m_currentIndex = 0;
        m_currentValue = ExpressionValue(qint32(1));
        return;
    }

    // A refused draw is followed by another. Each draw compares with the value that stood before
    // it, the refused one included; refused indices stay out of the pool until the selection ends
    // and then go back into it. Without replacement the pool bounds the draws: once it is empty
    // the last value drawn stays, refused or not. With replacement the draws go on while some
    // item could be accepted; when none can (a single item that must not repeat, every item
    // excluded) the n-th draw is accepted.
    QList<int> refused;
    int draws = 0;
    for (;;) {
        // Copied before the draw because drawing from an empty pool calls reset, which sets
        // m_currentValue to 1; the copy still holds the last value for the comparison.
        const ExpressionValue previous = m_currentValue;
        const int i = m_replace ? drawWithReplacement() : drawWithoutReplacement();
        ++draws;
        m_currentIndex = i;
        if (i >= 0 && i < m_selectionCounts.size())
            ++m_selectionCounts[i];
        refreshCurrentValue();

        if (!isRejected(m_currentValue, previous))
            break;
        if (!m_replace && unselectedCount() == 0)
            break;
        // For a single item that must not repeat, n is 1: the first draw already meets draws >= n,
        // anyAcceptable finds nothing, and the repeat is taken instead of looping forever.
        if (m_replace && draws >= n && !anyAcceptable(m_currentValue))
            break;
        refused.append(i);
    }
    if (!m_replace) {
        // Takes back the count that the refused draw added. With replacement the counts do not
        // limit the draws, so they stay.
        for (const int i : refused)
            unselect(i);
    }
}

int Counter::drawWithReplacement()
{
    const int n = effectiveItemCount();
    if (n <= 0)
        return 0;
    // There is one redraw at most, so the same index can come twice; drawItem then compares the
    // values and can refuse it.
    int i = drawIndex(n);
    // Before the first selection there is nothing to repeat.
    if (!m_allowRepeats && m_selectedOnce && i == m_currentIndex)
        i = drawIndex(n);
    return i;
}

int Counter::drawWithoutReplacement()
{
    // With items present this takes two passes at most: reset sets the counts to 0, so the second
    // pass finds an item.
    while (effectiveItemCount() > 0) {
        const int m = unselectedCount();
        if (m > 0) {
            // k picks among the items with count 0, numbered from 0. With counts 1, 0, 1, 0 there
            // are two of them, and k = 1 passes over item 1 and returns item 3.
            int k = drawIndex(m);
            const int n = qMin(effectiveItemCount(), int(m_selectionCounts.size()));
            for (int i = 0; i < n; ++i) {
                if (m_selectionCounts.at(i) != 0)
                    continue;
                if (k == 0)
                    return i;
                --k;
            }
            return 0;
        }
        // The pool is empty: refill it and draw from the full pool.
        reset();
    }
    return 0;
}

int Counter::indexForUniform(double u, int n)
{
    if (n <= 0)
        return 0;
    // Larger lists scale u directly; u = 1 would give n, hence the bound to n - 1.
    if (n > IndexRange) {
        const qint64 index = qint64(std::floor(u * double(n)));
        return int(qBound(qint64(0), index, qint64(n - 1)));
    }
    // With u = 0.25 and n = 3, 8191.75 rounds to 8192, and 8192 mod 3 gives index 2.
    const qint64 r = roundHalfUp(u * double(IndexRange));
    const qint64 index = r % n;
    return int(index < 0 ? index + n : index);
}

int Counter::drawIndex(int n)
{
    return indexForUniform(m_generator.uniform(), n);
}

bool Counter::isRejected(const ExpressionValue& value, const ExpressionValue& previous)
{
    // Values are compared, not indexes, so drawing a different item with an equal value is a
    // repeat too.
    if (!m_allowRepeats && m_selectedOnce && value.equals(previous))
        return true;
    return isExcluded(value);
}

bool Counter::anyAcceptable(const ExpressionValue& previous)
{
    const int n = qMin(effectiveItemCount(), int(m_items.size()));
    for (int i = 0; i < n; ++i) {
        if (!isRejected(m_items.at(i), previous))
            return true;
    }
    return false;
}

// Stores the code and derives the flags that drawing reads. The mode can forbid repeats but does
// not allow them again; restoreStartState and the allowrepeats attribute do. An unknown code is
// reported yet stored, and select then leaves the current value as it is.
void Counter::setSelectionMode(int code)
{
    m_selectionMode = code;
    switch (code) {
    case SelectionModeConstant:
    case SelectionModeCurrent:
    case SelectionModeExpression:
    case SelectionModeLinked:
    case SelectionModeNext:
    case SelectionModeReplace:
    case SelectionModeReplaceNot:
        m_replace = true;
        break;
    case SelectionModeNoReplace:
    case SelectionModeNoReplaceCorrect:
    case SelectionModeNoReplaceError:
    case SelectionModeNoReplaceNot:
        m_replace = false;
        break;
    case SelectionModeNoReplaceNoRepeat:
        m_replace = false;
        m_allowRepeats = false;
        break;
    case SelectionModeReplaceNoRepeat:
        m_replace = true;
        m_allowRepeats = false;
        break;
    case SelectionModeSequence:
        m_replace = true;
        m_currentIndex = -1;
        break;
    default:
        reportError(InvalidSelectionMode);
        break;
    }
}

void Counter::unselect(int i)
{
    if (isLinkMode())
        return;
    if (i >= 0 && i < m_selectionCounts.size())
        --m_selectionCounts[i];
}

void Counter::setSelectionRate(int rate)
{
    m_selectionRate = rate;
    // An own interval of 0 makes resetInterval answer 0 in place of the default 1; one that was
    // set before is kept.
    if (rate == SelectionRateBlock && ownResetInterval() < 0 && defaultResetInterval() == 1)
        setOwnResetInterval(0);
}

int Counter::selectedCount()
{
    if (isLinkMode()) {
        VisitGuard guard(m_followingLink);
        Selector* linked = guard.entered() ? linkedSelector() : nullptr;
        return linked != nullptr ? linked->selectedCount() : 0;
    }
    const int n = qMin(effectiveItemCount(), int(m_selectionCounts.size()));
    int selected = 0;
    for (int i = 0; i < n; ++i) {
        // Counts items, not draws: selection counts of 2, 0, 1 give 2.
        if (m_selectionCounts.at(i) > 0)
            ++selected;
    }
    return selected;
}

int Counter::unselectedCount()
{
    if (isLinkMode()) {
        VisitGuard guard(m_followingLink);
        Selector* linked = guard.entered() ? linkedSelector() : nullptr;
        return linked != nullptr ? linked->unselectedCount() : 0;
    }
    const int n = qMin(effectiveItemCount(), int(m_selectionCounts.size()));
    int unselected = 0;
    for (int i = 0; i < n; ++i) {
        if (m_selectionCounts.at(i) == 0)
            ++unselected;
    }
    return unselected;
}

void Counter::clearItems()
{
    // Must run while m_items still has its size, which gives the last property index to remove.
    removeIndexedProperties(prop::item, 1, int(m_items.size()), prop::item);
    m_items.clear();
    m_selectionCounts.clear();
}

void Counter::setItemRange(qint64 first, qint64 last)
{
    // A constant keeps its item, and the range is ignored.
    if (m_selectionMode == SelectionModeConstant)
        return;
    clearItems();
    // The range 1 to 3 gives the items 1, 2 and 3; a first above last leaves the list empty. The
    // values are stored as doubles, which hold whole numbers exactly up to 2 to the power 53.
    for (qint64 v = first; v <= last; ++v) {
        appendItem(ExpressionValue(double(v)));
        if (v == last) // no overflow past the largest 64-bit integer
            break;
    }
}

Selector* Counter::linkedSelector() const
{
    // A selector set directly wins over a stimulus. The stimulus is asked at each call, so a
    // change of its item selector takes effect; the cast yields null when that is not a Selector.
    if (m_linkedSelector != nullptr)
        return m_linkedSelector;
    if (m_linkedStimulus != nullptr)
        return dynamic_cast<Selector*>(m_linkedStimulus->itemSelector());
    return nullptr;
}

void Counter::setExpression(const QString& text)
{
    clearItems();
    restoreStartState();
    // Mode and expression are set after restoreStartState because it resets both.
    m_selectionMode = SelectionModeExpression;
    m_expression = std::make_unique<ExpressionSetting>(this, text);
}

// ---- Counter's own -----------------------------------------------------------------------------

int Counter::effectiveItemCount()
{
    if (isLinkMode()) {
        // If A links to B and B back to A, the question returns to A while its flag is set, and A
        // answers 0 instead of recursing without end.
        VisitGuard guard(m_followingLink);
        Selector* linked = guard.entered() ? linkedSelector() : nullptr;
        return linked != nullptr ? linked->itemCount() : 0;
    }
    return int(m_selectionCounts.size());
}

void Counter::setCurrentValue(const ExpressionValue& value)
{
    m_currentValue = value;
}

void Counter::refreshCurrentValue()
{
    m_currentValue = valueAt(m_currentIndex);
}

ExpressionValue Counter::selectNext()
{
    // Read before select, which overwrites m_currentIndex.
    const int previousIndex = m_currentIndex;
    select(true);
    if (!m_replace)
        unselect(previousIndex);
    return m_currentValue;
}

void Counter::linkToStimulus(Element* stimulus)
{
    m_linkedStimulus = stimulus;
}

// Sets only the target; select follows it once the mode is one of the link modes.
void Counter::linkToSelector(Selector* selector)
{
    m_linkedSelector = selector;
}

void Counter::addNotElement(Element* element)
{
    m_notElements.append(element);
}

void Counter::addNotCounter(Counter* counter)
{
    m_notCounters.append(counter);
}

// The other selectors' standing values are read without making them select, so the answer depends
// on what they chose last. Null entries are skipped.
bool Counter::isExcluded(const ExpressionValue& value)
{
    for (Counter* counter : std::as_const(m_notCounters)) {
        if (counter != nullptr && value.equals(counter->currentValue()))
            return true;
    }
    for (Element* element : std::as_const(m_notElements)) {
        const auto* selector = element ? dynamic_cast<Selector*>(element->itemSelector()) : nullptr;
        if (selector != nullptr && value.equals(selector->currentValue()))
            return true;
    }
    return false;
}

// Clears the counts but leaves m_items and its properties alone, so setConstant and setExpression
// call clearItems first. The own reset interval stays as well.
void Counter::restoreStartState()
{
    m_selectionMode = SelectionModeNoReplace;
    m_currentValue = ExpressionValue(qint32(1));
    m_currentIndex = 0;
    m_replace = false;
    m_notCounters.clear();
    m_notElements.clear();
    m_linkedSelector = nullptr;
    m_linkedStimulus = nullptr;
    m_selectionCounts.clear();
    m_expression.reset();
    m_allowRepeats = true;
    m_lastTrialCount = -1;
    m_lastBlockCount = -1;
    m_selectedOnce = false;
    m_selectionRate = -1;
}

// In these three modes reset and unselect do nothing and added items get no count, so code that
// edits m_selectionCounts item by item asks here first.
bool Counter::isLinkMode() const
{
    return m_selectionMode == SelectionModeCurrent || m_selectionMode == SelectionModeLinked
           || m_selectionMode == SelectionModeNext;
}

} // namespace arvella
