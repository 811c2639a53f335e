/*
 * Keeps a list of item expressions and selects values from a pool of entries built out of them.
 * m_items owns the items and m_pool points at them, or at m_poolSettings for values put straight
 * into the pool, while m_poolFlags marks by position the entries already selected. A changed
 * setting marks the pool outdated, and select rebuilds it before it picks an entry at random, in
 * sequence or by an index expression. The picked value is loaded into m_currentValue, which the
 * run-length and exclusion checks read, so loading has to come before checking.
 */
#include "engine/selection/List.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/host/NumberFormat.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String PoolSizeRequired{
    "The /itemsprobabilities command requires that /poolsize command is specified."};
const QLatin1String ProbabilityCountMismatch{
    "The number of /itemsprobabilities is not equal to the the number of /items."};
const QLatin1String ProbabilitySumNotOne{
    "The sum of the probabilities must be 1. The current sum is %1."};
const QLatin1String PoolSizeAdjusted{
    "In order to more precisely satisfy the probabilities specified in /itemsprobabilities, the "
    "size of the selection pool was adjusted from %1 to %2."};
const QLatin1String InvalidWithMode{"This attribute is invalid when selectionmode is set to '%1'."};
const QLatin1String ReplaceFalseWithMode{"Can not be 'false' when the selectionmode is '%1'."};

// The largest share of the probabilities' sum that still counts as 1.
constexpr double ProbabilitySumTolerance = 0.01;
// u x 32767 rounded half up gives the random number of a draw, reduced modulo the candidates.
constexpr qint32 RandomRange = 32767;

// The binomial weight of position i among n positions: C(n - 1, i) * 0.5^(n - 1), in doubles
// throughout, so that it stays exact in its leading digits for any number of items.
double binomialWeight(int i, int n)
{
    if (n <= 0 || i < 0 || i > n - 1)
        return 0.0;
    // The weights are symmetric, so the shorter side is enough: position 3 of 5 is computed as
    // position 1.
    const int k = std::min(i, n - 1 - i);
    double coefficient = 1.0;
    // For i = 2 of n = 5 the coefficient goes 1, 3, 6, and 6 * 0.5^4 gives 0.375. Multiplying
    // before dividing makes each partial result a binomial coefficient itself, hence a whole
    // number.
    for (int j = 1; j <= k; ++j)
        coefficient = coefficient * double(n - 1 - k + j) / double(j);
    return coefficient * std::pow(0.5, double(n - 1));
}

// The name of a list mode in the messages of the validation. Only sequence has a keyword of the
// list modes besides random; an index expression is named "expression" after the common selection
// mode it stands for, and a mode set from an unknown common code "invalid".
QString modeName(int mode)
{
    switch (mode) {
    case List::ModeRandom:
        return QStringLiteral("random");
    case List::ModeSequence:
        return QStringLiteral("sequence");
    case List::ModeExpression:
        return QStringLiteral("expression");
    default:
        return QStringLiteral("invalid");
    }
}

} // namespace

List::List(const QString& name, const QString& baseText)
    : Selector(name, baseText, element::list)
{
    initialize();
}

List::List(Element* owner, const QString& text, int creationKind)
    : Selector(owner, text, creationKind, element::list)
{
    initialize();
}

List::~List() = default;

void List::initialize()
{
    clearItems();
    // Select subtracts 1 from this expression, so the starting "0" points before the pool: a list
    // put into expression mode without an expression of its own yields an empty value.
    m_indexExpression = std::make_unique<ExpressionSetting>(this, QStringLiteral("0"));
    setDefaultPropertyCode(prop::items);
}

// ---- PropertyBag --------------------------------------------------------------------------------

void List::registerProperties()
{
    Selector::registerProperties();
    // Set before it is read below, because the same code goes with the registrations here and with
    // the removals in unregisterIndexed.
    setDefaultPropertyCode(prop::items);
    const PropertyCode code = defaultPropertyCode();
    addProperty(prop::selectedcount, true, -1, code);
    addProperty(prop::unselectedcount, true, -1, code);
    addProperty(prop::itemcount, true, -1, code);
    addProperty(prop::selectionrate, false, -1, code);
    addProperty(prop::selectionmode, false, -1, code);
    addProperty(prop::items, false, -1, code);
    // Covers the items present now. Later additions and removals adjust the highest index
    // themselves, in appendItemSetting, insertItemValue and removeItem.
    addIndexedProperties(prop::items, false, 1, int(m_items.size()), code);
    addProperty(prop::currentvalue, true, -1, code);
    addProperty(prop::nextvalue, true, -1, code);
    addProperty(prop::currentindex, true, -1, code);
    addProperty(prop::nextindex, true, -1, code);
    addProperty(prop::itemprobabilities, false, -1, code);
    addIndexedProperties(prop::itemprobabilities, false, 1, registeredProbabilityCount(), code);
    addProperty(prop::poolsize, false, -1, code);
    addProperty(prop::maxrunsize, false, -1, code);
    addProperty(prop::replace, false, -1, code);
    addIndexedProperties(prop::poolitems, true, 1, int(m_pool.size()), code);

    static constexpr FunctionCode Functions[] = {
        fn::appenditem, fn::clearitems, fn::insertitem, fn::item,
        fn::removeitem, fn::resetselection, fn::setitem, fn::reset,
    };
    for (const FunctionCode function : Functions)
        addFunction(std::make_unique<Function>(this, function));
}

bool List::getProperty(Property& property, ExpressionValue& value)
{
    checkResetInterval();
    const int index = property.index();
    switch (property.code()) {
    case prop::currentvalue:
        value = m_currentValue;
        return true;
    case prop::currentindex:
        value.setInt(m_currentIndex + 1);
        return true;
    case prop::nextvalue:
        // Reading this property can change the list: when a selection is due it is made here,
        // otherwise the current value is returned.
        value = select(false);
        return true;
    case prop::nextindex:
        // The selection comes first, so that the index belongs to the same selection whose value
        // nextvalue would give.
        select(false);
        value.setInt(m_currentIndex + 1);
        return true;
    case prop::items:
        // Without an index the property stands for the current value, not for the list of items.
        if (index < 1)
            value = m_currentValue;
        else
            value = valueAt(index - 1);
        return true;
    case prop::itemprobabilities:
        if (index >= 1 && index <= m_probabilities.size())
            value.setDouble(m_probabilities.at(index - 1));
        else
            value = ExpressionValue();
        return true;
    case prop::poolitems:
        // An index below 1 turns into a negative position, for which poolValue gives an empty
        // value.
        value = poolValue(index - 1);
        return true;
    case prop::itemcount:
        value.setInt(int(m_items.size()));
        return true;
    case prop::poolsize:
        value.setInt(int(m_pool.size()));
        return true;
    case prop::maxrunsize:
        value.setInt(m_maxRunSize);
        return true;
    case prop::replace:
        value.setInt(m_replace == ReplaceTrue ? 1 : 0);
        return true;
    case prop::selectionmode:
        // This is the list's own mode code, the one setProperty hands to setModeCode;
        // selectionMode() gives the common code instead.
        value.setInt(m_mode);
        return true;
    default:
        return Selector::getProperty(property, value);
    }
}

bool List::setProperty(Property& property, const ExpressionValue& value)
{
    checkResetInterval();
    const int index = property.index();
    switch (property.code()) {
    case prop::items:
        if (index < 1) {
            // Assigning without an index adds an item at the end and replaces none.
            appendItemSetting(makeConstant(value), true);
        } else if (index <= int(m_items.size())) {
            setItem(index - 1, value);
        } else {
            return false;
        }
        // The next selection therefore rebuilds the pool with no entry flagged. The setitem
        // function goes through setItem alone, which keeps the pool and its flags.
        markPoolOutdated();
        return true;
    case prop::itemprobabilities: {
        if (index < 1) {
            appendProbability(value.toDouble());
            return true;
        }
        if (index > m_probabilities.size())
            return false;
        const double probability = value.toDouble();
        // Assigning the same probability again must not cost the pool its flags, hence the
        // comparison.
        if (m_probabilities.at(index - 1) != probability) {
            m_probabilities[index - 1] = probability;
            markPoolOutdated();
        }
        return true;
    }
    case prop::poolsize:
        setPoolSizeSetting(int(value.toInteger()));
        return true;
    case prop::maxrunsize:
        setMaxRunSize(int(value.toInteger()));
        return true;
    case prop::replace:
        setReplaceSetting(value.isTrue() ? ReplaceTrue : ReplaceFalse);
        return true;
    case prop::selectionmode:
        setModeCode(int(value.toInteger()));
        return true;
    default:
        return Selector::setProperty(property, value);
    }
}

qint32 List::callFunction(FunctionCode code, const ExpressionValueList& arguments,
                          ExpressionValue& result)
{
    const int count = int(m_items.size());
    // A position argument within 1 to last, as an index from 0; -1 outside.
    auto indexOf = [](const ExpressionValue& position, int last) {
        const qint64 n = position.toInteger();
        return n >= 1 && n <= last ? int(n - 1) : -1;
    };
    switch (code) {
    case fn::appenditem:
        if (arguments.size() != 1)
            return exprerr::WrongArgumentCount;
        appendItemValue(arguments.at(0));
        return exprerr::NoError;
    case fn::clearitems:
        clearItems();
        return exprerr::NoError;
    case fn::insertitem: {
        if (arguments.size() != 2)
            return exprerr::WrongArgumentCount;
        // One position past the end is allowed: with 3 items, position 4 gives index 3, and
        // insertItemValue then appends.
        const int i = indexOf(arguments.at(1), count + 1);
        if (i < 0)
            return exprerr::OutOfRange;
        insertItemValue(i, arguments.at(0));
        return exprerr::NoError;
    }
    case fn::item: {
        if (arguments.size() != 1)
            return exprerr::WrongArgumentCount;
        const int i = indexOf(arguments.at(0), count);
        if (i < 0)
            return exprerr::OutOfRange;
        result = valueAt(i);
        return exprerr::NoError;
    }
    case fn::removeitem: {
        if (arguments.size() != 1)
            return exprerr::WrongArgumentCount;
        const int i = indexOf(arguments.at(0), count);
        if (i < 0)
            return exprerr::OutOfRange;
        removeItem(i);
        return exprerr::NoError;
    }
    case fn::reset:
        // Empties the items and exclusions and builds the list again, whereas resetselection below
        // keeps the items and only forgets what was selected.
        rebuild();
        return exprerr::NoError;
    case fn::resetselection:
        reset();
        return exprerr::NoError;
    case fn::setitem: {
        if (arguments.size() != 2)
            return exprerr::WrongArgumentCount;
        const int i = indexOf(arguments.at(1), count);
        if (i < 0)
            return exprerr::OutOfRange;
        setItem(i, arguments.at(0));
        return exprerr::NoError;
    }
    default:
        return Selector::callFunction(code, arguments, result);
    }
}

// ---- Element ------------------------------------------------------------------------------------

bool List::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    try {
        switch (command.code) {
        case attr::itemprobabilities:
            return parseItemProbabilities(this, text) >= 0;
        case attr::items:
            return parseListItems(this, text, false) >= 0;
        case attr::not_:
            return parseExcludedItems(this, text) >= 0;
        case attr::maxrunsize:
        case attr::poolsize: {
            // An integer setting: stored whatever the expression gives.
            ScalarAttributeValue value;
            // Starting from the stored setting means that a parse which leaves the integer alone
            // stores the same number again, and the pool is not marked outdated.
            value.integer = command.code == attr::maxrunsize ? m_maxRunSize : m_poolSize;
            const int result = parseScalarAttribute(command.code, text, value);
            if (command.code == attr::maxrunsize)
                setMaxRunSize(value.integer);
            else
                setPoolSizeSetting(value.integer);
            return result >= 0;
        }
        case attr::replace:
        case attr::selectionrate: {
            // A keyword: a refused word changes nothing.
            ScalarAttributeValue value;
            const int result = parseScalarAttribute(command.code, text, value);
            if (value.integer >= 0) {
                if (command.code == attr::replace)
                    setReplaceSetting(value.integer);
                else
                    setSelectionRate(value.integer);
            }
            return result >= 0;
        }
        case attr::selectionmode:
            return parseSelectionMode(this, text) >= 0;
        default:
            return Selector::setAttribute(command);
        }
    } catch (const std::exception&) {
        // Whatever was stored before the exception stays stored; only the rest of the attribute is
        // given up.
        reportError(UnableToParse);
        return false;
    }
}

void List::validate()
{
    if (m_mode == ModeSequence && m_maxRunSize > 0)
        reportOn(QStringLiteral("maxrunsize"), QString(InvalidWithMode).arg(modeName(m_mode)), false);
    if (m_replace == ReplaceFalse && m_mode != ModeRandom)
        reportOn(QStringLiteral("replace"), QString(ReplaceFalseWithMode).arg(modeName(m_mode)), false);
    // Building the pool here brings out errors in the probabilities and the pool size at
    // validation, ahead of the first selection.
    buildPool();
}

// ---- Selector -----------------------------------------------------------------------------------

int List::resetInterval() const
{
    return ownResetInterval() >= 0 ? ownResetInterval() : 0;
}

void List::setConstant(const ExpressionValue& value)
{
    setModeCode(ModeExpression);
    // The value becomes the index expression, so it is a pool position counted from 1 and not the
    // value that select returns: 3 selects the entry at position 2.
    m_indexExpression->setValue(value);
}

void List::reset()
{
    m_currentValue = ExpressionValue();
    // Without this, values from before the reset would still count towards a run.
    m_history.clear();
    // Sequence mode increments before it loads, so -1 makes the first entry the next one.
    m_currentIndex = -1;
    m_poolFlags.clearFlags();
}

int List::itemCount()
{
    return int(m_items.size());
}

ExpressionValue List::currentValue() const
{
    return m_currentValue;
}

int List::currentIndex() const
{
    return m_currentIndex;
}

bool List::itemAt(int i, ExpressionValue& out)
{
    if (i < 0 || i >= int(m_items.size())) {
        out = ExpressionValue();
        return false;
    }
    ExpressionValue value;
    m_items[std::size_t(i)]->evaluate(value);
    out = value;
    return true;
}

void List::setItem(int i, const ExpressionValue& value)
{
    if (i < 0 || i >= int(m_items.size()))
        return;
    std::unique_ptr<ExpressionSetting> replacement = makeConstant(value);
    ExpressionSetting* old = m_items[std::size_t(i)].get();
    // The pool's pointers have to move to the replacement before the assignment below destroys the
    // old setting. Positions and flags stay, so an entry already selected remains selected.
    std::replace(m_pool.begin(), m_pool.end(), old, replacement.get());
    m_items[std::size_t(i)] = std::move(replacement);
}

void List::removeItem(int i)
{
    if (i < 0 || i >= int(m_items.size()))
        return;
    const int oldItemCount = int(m_items.size());
    const int oldProbabilityCount = registeredProbabilityCount();
    // Held until the method ends, because the pool is filtered further down by comparing its
    // entries with this address.
    std::unique_ptr<ExpressionSetting> removed = std::move(m_items[std::size_t(i)]);
    m_items.erase(m_items.begin() + i);
    // There may be fewer probabilities than items, or none, so the index is checked against their
    // own count.
    if (i < m_probabilities.size())
        m_probabilities.removeAt(i);
    // The indexed properties follow the count: the last index goes, and item i is now read
    // under the index of its successor.
    unregisterIndexed(prop::items, int(m_items.size()) + 1, oldItemCount);
    // With 4 items and no probabilities the registered count falls from 4 to 3, and index 4 goes.
    // If the probabilities outnumber the items, their count decides.
    unregisterIndexed(prop::itemprobabilities, registeredProbabilityCount() + 1, oldProbabilityCount);
    // The item's pool entries go in one pass, as removing each (removeItemAt) would leave it: the
    // others keep their order and flags, and the poolitems properties beyond the new size go.
    const int oldPoolSize = int(m_pool.size());
    std::vector<ExpressionSetting*> kept;
    PoolFlags keptFlags;
    kept.reserve(m_pool.size());
    for (int p = 0; p < oldPoolSize; ++p) {
        if (m_pool[std::size_t(p)] == removed.get())
            continue;
        kept.push_back(m_pool[std::size_t(p)]);
        keptFlags.append(m_poolFlags.isFlagged(p));
    }
    m_pool.swap(kept);
    m_poolFlags = std::move(keptFlags);
    unregisterIndexed(prop::poolitems, int(m_pool.size()) + 1, oldPoolSize);
}

void List::appendItemValue(const ExpressionValue& value)
{
    appendItemSetting(makeConstant(value), true);
}

void List::insertItemValue(int i, const ExpressionValue& value)
{
    const int count = int(m_items.size());
    if (i < 0 || i > count)
        return;
    // An item added at the end puts its entries at the end of the pool; one inserted before that
    // puts them at pool position i.
    if (i == count) {
        appendItemValue(value);
        return;
    }
    m_items.insert(m_items.begin() + i, makeConstant(value));
    // Only the highest index is new. The items behind i move up by one and are read under the next
    // index from now on.
    const int n = int(m_items.size());
    const PropertyCode code = defaultPropertyCode();
    addIndexedProperties(prop::items, false, n, n, code);
    addIndexedProperties(prop::itemprobabilities, false, n, n, code);
    addPoolEntriesForItem(i, i);
}

void List::removeItemAt(int p)
{
    if (p < 0 || p >= int(m_pool.size()))
        return;
    const int oldSize = int(m_pool.size());
    // Remembered because the setting can be released only after its entry has left the pool:
    // releasePoolSetting searches the pool for remaining uses.
    ExpressionSetting* setting = m_pool[std::size_t(p)];
    m_pool.erase(m_pool.begin() + p);
    m_poolFlags.erase(p);
    // The entries behind p move down, so the index that goes is the last one, whichever entry was
    // removed.
    unregisterIndexed(prop::poolitems, oldSize, oldSize);
    releasePoolSetting(setting);
}

void List::insertItem(int p, const ExpressionValue& value)
{
    if (p < 0)
        return;
    std::unique_ptr<ExpressionSetting> setting = makeConstant(value);
    ExpressionSetting* entry = setting.get();
    // The pool holds plain pointers, so m_poolSettings has to own this value. The entry belongs to
    // no item and lasts no longer than the next clearPool, which a rebuild of the pool includes.
    m_poolSettings.push_back(std::move(setting));
    insertPoolEntries(p, 1, entry);
}

void List::appendItem(const ExpressionValue& value)
{
    insertItem(int(m_pool.size()), value);
}

ExpressionValue List::select(bool advance)
{
    // With advance set, a selection is made whatever the selection rate says and even while
    // selections are held.
    if (!advance && !selectionDue())
        return m_currentValue;
    // When the build fails, the earlier pool stays in use and stays outdated, so the next
    // selection tries again and reports again.
    if (m_poolOutdated)
        buildPool();
    switch (m_mode) {
    case ModeRandom:
        drawRandom();
        break;
    case ModeSequence:
        if (m_pool.empty()) {
            m_currentIndex = -1;
            m_currentValue = ExpressionValue();
        } else {
            ++m_currentIndex;
            // A pool of 3 is walked 0, 1, 2, 0. The test is not for equality because a rebuilt
            // pool can be smaller than the old index, and expression mode can leave a negative one
            // behind.
            if (m_currentIndex >= int(m_pool.size()) || m_currentIndex < 0)
                m_currentIndex = 0;
            loadCurrentValue(m_currentIndex);
            m_poolFlags.set(m_currentIndex, true);
        }
        break;
    case ModeExpression: {
        // The expression counts from 1, so 3 gives position 2. Outside the pool the value becomes
        // empty while the index keeps the computed number.
        m_currentIndex = int(m_indexExpression->evaluateInteger()) - 1;
        loadCurrentValue(m_currentIndex);
        // Flagged when inside the pool.
        m_poolFlags.set(m_currentIndex, true);
        break;
    }
    default:
        break;
    }
    // These three go to dueAtRate at the next select(false). They are recorded even when the mode
    // is invalid or the pool gave nothing.
    m_lastTrialCount = scriptTrialCount();
    m_lastBlockCount = scriptBlockCount();
    m_selectedOnce = true;
    return m_currentValue;
}

void List::setSelectionMode(int code)
{
    switch (code) {
    // A constant is kept as an index expression as well, so selectionMode() later answers
    // SelectionModeExpression for both.
    case SelectionModeConstant:
    case SelectionModeExpression:
        setModeCode(ModeExpression);
        break;
    case SelectionModeNoReplace:
        setModeCode(ModeRandom);
        setReplaceSetting(ReplaceFalse);
        break;
    case SelectionModeReplace:
        setModeCode(ModeRandom);
        setReplaceSetting(ReplaceTrue);
        break;
    case SelectionModeSequence:
        setModeCode(ModeSequence);
        break;
    default:
        // With any other code select leaves the current value as it is, and selectionMode()
        // answers -1.
        setModeCode(ModeInvalid);
        break;
    }
}

int List::selectionMode() const
{
    switch (m_mode) {
    case ModeRandom:
        // As in drawRandom, only ReplaceTrue means replacement; any other setting counts as
        // drawing without it.
        return m_replace == ReplaceTrue ? SelectionModeReplace : SelectionModeNoReplace;
    case ModeSequence:
        return SelectionModeSequence;
    case ModeExpression:
        return SelectionModeExpression;
    default:
        return -1;
    }
}

void List::unselect(int p)
{
    m_poolFlags.set(p, false);
}

void List::setSelectionRate(int rate)
{
    m_selectionRate = rate;
}

int List::selectionRate() const
{
    return m_selectionRate;
}

int List::selectedCount()
{
    // Draws with replacement set no flags and so do not raise this count.
    return m_poolFlags.flaggedCount();
}

int List::unselectedCount()
{
    return m_poolFlags.unflaggedCount();
}

void List::clearItems()
{
    // The pool goes first because its pointers lead to the items destroyed below. The indexed
    // properties are removed while the containers still have their old sizes, from which the last
    // index is taken.
    clearPool();
    unregisterIndexed(prop::items, 1, int(m_items.size()));
    unregisterIndexed(prop::itemprobabilities, 1, registeredProbabilityCount());
    m_items.clear();
    m_probabilities.clear();
    markPoolOutdated();
}

void List::setItemRange(qint64 first, qint64 last)
{
    // The numbers go straight into the pool and not into m_items, so itemCount() does not change.
    // Both ends are included: 2 to 5 adds four entries, and a first above last adds none.
    for (qint64 n = first; n <= last; ++n)
        appendItem(ExpressionValue(n));
}

Selector* List::linkedSelector() const
{
    return nullptr;
}

void List::setExpression(const QString& text)
{
    setModeCode(ModeExpression);
    m_indexExpression->setText(text);
}

// ---- The list's own operations -----------------------------------------------------------------

void List::setPoolItem(int p, const ExpressionValue& value)
{
    if (p < 0 || p >= int(m_pool.size()))
        return;
    std::unique_ptr<ExpressionSetting> setting = makeConstant(value);
    ExpressionSetting* old = m_pool[std::size_t(p)];
    // The new setting takes the position before the old one is released, and the old one goes only
    // if no other position uses it. The flag of the position is left alone.
    m_pool[std::size_t(p)] = setting.get();
    m_poolSettings.push_back(std::move(setting));
    releasePoolSetting(old);
}

void List::appendPoolItem(ExpressionSetting* setting)
{
    // A null setting is accepted: it takes up a position like any other entry, and poolValue reads
    // it as empty.
    insertPoolEntries(int(m_pool.size()), 1, setting);
}

void List::rebuild()
{
    clearItems();
    // The build applies /not again.
    m_exclusions.clear();
    build();
    reset();
    markPoolOutdated();
}

void List::setModeCode(int mode)
{
    // The pool's layout depends on the mode, since sequence and expression mode repeat the items
    // in turn and the others group them by share. Setting the same mode again keeps the pool and
    // its flags.
    if (m_mode != mode)
        markPoolOutdated();
    m_mode = mode;
}

void List::addNotExpression(std::unique_ptr<ExpressionSetting> setting)
{
    if (setting)
        m_exclusions.push_back(std::move(setting));
}

void List::appendProbability(double probability)
{
    m_probabilities.append(probability);
    const int n = int(m_probabilities.size());
    addIndexedProperties(prop::itemprobabilities, false, n, n, defaultPropertyCode());
    markPoolOutdated();
}

void List::setProbabilityKind(int kind)
{
    if (m_probabilityKind != kind)
        markPoolOutdated();
    m_probabilityKind = kind;
}

bool List::isExcluded()
{
    if (m_relaxExclusions)
        return false;
    for (const std::unique_ptr<ExpressionSetting>& exclusion : m_exclusions) {
        ExpressionValue value;
        // Evaluated anew at each check, so the same exclusion may refuse different values from one
        // draw to the next.
        exclusion->evaluate(value);
        if (value.equals(m_currentValue))
            return true;
    }
    return false;
}

void List::appendItemSetting(std::unique_ptr<ExpressionSetting> setting, bool updatePool)
{
    if (!setting)
        return;
    setting->setOwner(this);
    m_items.push_back(std::move(setting));
    const int n = int(m_items.size());
    const PropertyCode code = defaultPropertyCode();
    addIndexedProperties(prop::items, false, n, n, code);
    // An item gets a probability index even when it has no probability; reading that index gives
    // an empty value, and setting it is refused.
    addIndexedProperties(prop::itemprobabilities, false, n, n, code);
    // Updating extends the existing pool and keeps its flags. Otherwise the whole pool is built
    // again at the next selection, which suits adding many items in a row.
    if (updatePool)
        addPoolEntriesForItem(n - 1, int(m_pool.size()));
    else
        markPoolOutdated();
}

// ---- State --------------------------------------------------------------------------------------

void List::setPoolSizeSetting(int size)
{
    if (m_poolSize != size)
        markPoolOutdated();
    m_poolSize = size;
}

void List::setMaxRunSize(int size)
{
    if (m_maxRunSize != size)
        markPoolOutdated();
    m_maxRunSize = size;
}

void List::setReplaceSetting(int replace)
{
    if (m_replace != replace)
        markPoolOutdated();
    m_replace = replace;
}

ExpressionValue List::poolValue(int p)
{
    if (p < 0 || p >= int(m_pool.size()) || m_pool[std::size_t(p)] == nullptr)
        return ExpressionValue();
    ExpressionValue value;
    m_pool[std::size_t(p)]->evaluate(value);
    return value;
}

bool List::isPoolFlagged(int p) const
{
    return m_poolFlags.isFlagged(p);
}

const ExpressionSetting* List::item(int i) const
{
    return i >= 0 && i < int(m_items.size()) ? m_items[std::size_t(i)].get() : nullptr;
}

int List::itemShare(int i) const
{
    const int items = int(m_items.size());
    // Without items the pool size alone sets the number of positions, and buildPool fills them
    // with null entries.
    const int positions = items > 0 ? items : std::max(m_poolSize, 0);
    const double target = double(targetPoolSize());
    double share = 0.0;
    switch (m_probabilityKind) {
    case ProbabilityNormal:
        // With 4 items and a pool size of 16 the shares are 2, 6, 6 and 2.
        share = target * binomialWeight(i, positions);
        break;
    case ProbabilityUniform:
    case ProbabilityNone:
        // With no pool size set, the target equals the item count and the share is 1. A pool size
        // of 10 for 4 items gives 2.5, which rounds to 3.
        share = positions > 0 ? target / double(positions) : 0.0;
        break;
    case ProbabilityExplicit:
        // An item without a probability of its own (one added after the list was given) gets no
        // entry: the probabilities given already make up the whole pool.
        share = i >= 0 && i < m_probabilities.size() ? target * m_probabilities.at(i) : 0.0;
        break;
    default:
        return 1;
    }
    return int(roundHalfUp(share));
}

bool List::exceedsMaxRunSize() const
{
    if (m_relaxMaxRun || m_maxRunSize <= 0 || m_history.size() < m_maxRunSize)
        return false;
    // Looks at the last m_maxRunSize selections only. With a limit of 2 and a history of B, A, A,
    // another A is refused and a B is accepted.
    for (qsizetype k = m_history.size() - m_maxRunSize; k < m_history.size(); ++k) {
        if (!m_history.at(k).equals(m_currentValue))
            return false;
    }
    return true;
}

// ---- Selection ----------------------------------------------------------------------------------

bool List::selectionDue()
{
    if (selectionsHeld())
        return false;
    return dueAtRate(m_selectionRate, m_lastTrialCount, m_lastBlockCount, m_selectedOnce);
}

int List::drawRandom()
{
    const int result = m_replace == ReplaceTrue ? drawWithReplacement() : drawWithoutReplacement();
    // A selection is complete: its value joins the history once, and the relaxations end.
    if (result >= 0)
        m_history.append(m_currentValue);
    m_relaxMaxRun = false;
    m_relaxReplacement = false;
    m_relaxExclusions = false;
    return result;
}

int List::drawWithReplacement()
{
    const int n = int(m_pool.size());
    if (n <= 0)
        return -1;
    int position = randomPosition(n);
    m_currentIndex = position;
    loadCurrentValue(position);
    // The candidates are the positions not refused yet, in pool order; each refused position
    // leaves them, so the retries end with the pool. Flagged here means refused.
    PoolFlags refused;
    // The first draw uses the whole pool, and the set of refused positions is made only once a
    // value has been refused.
    while (exceedsMaxRunSize() || isExcluded()) {
        if (refused.empty())
            refused.insert(0, n);
        refused.set(position, true);
        if (refused.unflaggedCount() == 0)
            return -1;
        // With positions 1 and 3 of 5 refused, the candidates are 0, 2 and 4; a random number that
        // reduces to 1 picks position 2.
        position = refused.unflaggedPosition(randomPosition(refused.unflaggedCount()));
        m_currentIndex = position;
        loadCurrentValue(position);
    }
    return position;
}

int List::drawWithoutReplacement()
{
    // Positions refused while others were still in the pool: back into the pool once the
    // selection is made.
    QList<int> refused;
    int result = -1;
    // Every pass either flags one more entry or sets one more relaxation, and once replacement
    // is relaxed the pass ends in a draw with replacement: the loop ends.
    for (;;) {
        if (m_relaxReplacement) {
            // Draws from the whole pool, flagged entries included, and sets no flag, so this
            // selection uses up no entry.
            result = drawWithReplacement();
            break;
        }
        if (m_pool.empty())
            break;
        if (unselectedCount() == 0) {
            // Reached when earlier selections have used up the pool, so a refill happens only when
            // the next value is wanted and not with the last draw.
            refillPool();
            if (unselectedCount() == 0)
                break;
        }
        const int position = m_poolFlags.unflaggedPosition(randomPosition(unselectedCount()));
        m_currentIndex = position;
        loadCurrentValue(position);
        // Flagged before the checks, so that a refused position is not drawn a second time while
        // others are left.
        m_poolFlags.set(position, true);
        // Counted after the flag is set: 0 means that this was the last entry in the pool.
        const int left = unselectedCount();
        if (!exceedsMaxRunSize() && !isExcluded()) {
            result = position;
            break;
        }
        if (left > 0) {
            refused.append(position);
        } else if (!m_relaxMaxRun) {
            // The last entry is refused as well, so the run limit gives way first and the entry
            // goes back for the next pass. With only an A left, a limit of 2 and a history of A,
            // A, the A is refused, drawn again and then accepted unless it is excluded.
            m_relaxMaxRun = true;
            unselect(position);
        } else if (!m_relaxReplacement) {
            // With the run limit already lifted, only an exclusion can have refused the entry. The
            // next pass then looks through the whole pool for a value that is not excluded.
            m_relaxReplacement = true;
            unselect(position);
        } else if (!m_relaxExclusions) {
            m_relaxExclusions = true;
            unselect(position);
        } else {
            refillPool();
        }
    }
    // Only the accepted position stays flagged; the others were merely passed over and must remain
    // available to later selections.
    for (qsizetype k = refused.size() - 1; k >= 0; --k)
        unselect(refused.at(k));
    return result;
}

void List::refillPool()
{
    m_currentValue = ExpressionValue();
    m_currentIndex = -1;
    m_poolFlags.clearFlags();
    // The newest m_maxRunSize values are kept so that a run going on across the refill is still
    // noticed. Without a limit nothing compares against the history, and it is emptied.
    const qsizetype keep = std::max(m_maxRunSize, 0);
    if (m_history.size() > keep)
        m_history.remove(0, m_history.size() - keep);
}

int List::randomPosition(int count)
{
    if (count <= 0)
        return 0;
    // A random number of 17 with 5 candidates gives position 2.
    return int(randomIndex(m_generator, RandomRange) % count);
}

void List::loadCurrentValue(int p)
{
    // The value of the moment: a reference in the item (a counter, a property) is read now, so
    // that the selection and its history keep what was drawn.
    m_currentValue = poolValue(p).resolved();
}

// ---- The pool -----------------------------------------------------------------------------------

int List::targetPoolSize() const
{
    // A negative setting means that no size was given, and the pool then follows the number of
    // items. Zero counts as a given size.
    return m_poolSize >= 0 ? m_poolSize : int(m_items.size());
}

bool List::buildPool()
{
    // The checks all come before clearPool, so a build that fails here leaves the earlier pool and
    // its flags untouched.
    if (m_probabilityKind != ProbabilityNone && m_poolSize <= 0) {
        reportOn(QStringLiteral("itemprobabilities"), PoolSizeRequired, false);
        return false;
    }
    if (m_probabilityKind == ProbabilityExplicit) {
        if (m_probabilities.size() != qsizetype(m_items.size())) {
            reportOn(QStringLiteral("itemprobabilities"), ProbabilityCountMismatch, false);
            return false;
        }
        double sum = 0.0;
        for (const double probability : std::as_const(m_probabilities))
            sum += probability;
        // Leaves room for rounded input: three times 0.333 sums to 0.999 and passes, while 0.5 and
        // 0.4 are refused.
        if (std::fabs(sum - 1.0) > ProbabilitySumTolerance) {
            reportOn(QStringLiteral("itemprobabilities"),
                     QString(ProbabilitySumNotOne).arg(QString::number(sum, 'g', 6)), false);
            return false;
        }
    }

    clearPool();
    const int items = int(m_items.size());
    if (m_mode == ModeSequence || m_mode == ModeExpression) {
        const int target = targetPoolSize();
        // The items repeat in turn until the target is reached: 3 items and a pool size of 5 give
        // items 0, 1, 2, 0, 1. A pool size of 2 leaves the third item out.
        for (int p = 0; p < target; ++p)
            appendPoolItem(items > 0 ? m_items[std::size_t(p % items)].get() : nullptr);
    } else {
        const int positions = items > 0 ? items : std::max(m_poolSize, 0);
        // The entries of one item lie next to each other, which has no effect on the result
        // because positions are drawn at random.
        for (int i = 0; i < positions; ++i) {
            const int share = itemShare(i);
            ExpressionSetting* setting = i < items ? m_items[std::size_t(i)].get() : nullptr;
            for (int k = 0; k < share; ++k)
                appendPoolItem(setting);
        }
    }

    // Each share is rounded by itself, so the sum can miss the setting: 4 items at a pool size of
    // 10 get 3 entries each, and the warning names 10 and 12.
    if (m_poolSize >= 0 && m_poolSize != int(m_pool.size())) {
        reportOn(QStringLiteral("poolsize"),
                 QString(PoolSizeAdjusted).arg(QString::number(m_poolSize), QString::number(m_pool.size())),
                 true);
    }
    m_poolOutdated = false;
    return true;
}

void List::addPoolEntriesForItem(int i, int position)
{
    if (i < 0 || i >= int(m_items.size()))
        return;
    ExpressionSetting* setting = m_items[std::size_t(i)].get();
    // Here the new item only fills the gap up to the target. Without a pool size, a fourth item
    // raises the target to 4 against 3 entries and gets one; in a pool already at its given size
    // it gets none. In the other modes it gets its share, and the entries of the other items stay
    // as they are.
    if (m_mode == ModeSequence || m_mode == ModeExpression)
        insertPoolEntries(position, targetPoolSize() - int(m_pool.size()), setting);
    else
        insertPoolEntries(position, itemShare(i), setting);
}

void List::insertPoolEntries(int position, int count, ExpressionSetting* setting)
{
    if (count <= 0)
        return;
    const int at = std::clamp(position, 0, int(m_pool.size()));
    m_pool.insert(m_pool.begin() + at, std::size_t(count), setting);
    // The flags have to grow at the same place and by the same count, or they would describe the
    // wrong entries. New entries come in unflagged.
    m_poolFlags.insert(at, count);
    const int size = int(m_pool.size());
    // The new indexes are the highest ones, wherever the entries went: 2 entries that bring the
    // pool to 5 register 4 and 5.
    addIndexedProperties(prop::poolitems, true, size - count + 1, size, defaultPropertyCode());
}

void List::clearPool()
{
    // Has to run before the pool is emptied, since its size gives the last index to remove.
    unregisterIndexed(prop::poolitems, 1, int(m_pool.size()));
    m_pool.clear();
    m_poolFlags.clear();
    m_poolSettings.clear();
}

void List::releasePoolSetting(ExpressionSetting* setting)
{
    // One setting can fill several positions, so it is kept as long as any of them still points to
    // it.
    if (setting == nullptr || std::find(m_pool.begin(), m_pool.end(), setting) != m_pool.end())
        return;
    // The setting of an item is not found in m_poolSettings and therefore survives; m_items owns
    // it.
    const auto owned = std::find_if(m_poolSettings.begin(), m_poolSettings.end(),
                                    [setting](const auto& kept) { return kept.get() == setting; });
    if (owned != m_poolSettings.end())
        m_poolSettings.erase(owned);
}

void List::unregisterIndexed(PropertyCode code, int first, int last)
{
    removeIndexedProperties(code, first, last, defaultPropertyCode());
}

std::unique_ptr<ExpressionSetting> List::makeConstant(const ExpressionValue& value)
{
    // Resolving at this point fixes the value: an item given as a reference keeps what the
    // reference held now and does not follow it later.
    return std::make_unique<ExpressionSetting>(this, value.resolved());
}

int List::registeredProbabilityCount() const
{
    // Items and probabilities each register probability indexes up to their own count, so the
    // larger count is the last index in use.
    return std::max(int(m_items.size()), int(m_probabilities.size()));
}

void List::reportOn(const QString& attribute, const QString& text, bool warning)
{
    // The report is made with the given attribute as the current one, and the previous one is put
    // back afterwards, since a selection can trigger a pool build while another attribute is
    // current.
    const QString previous = currentAttribute();
    setCurrentAttribute(attribute);
    if (warning)
        reportWarning(text);
    else
        reportError(text);
    setCurrentAttribute(previous);
}

} // namespace arvella
