/*
 * Keeps a stimulus's item texts, the selector that chooses among them and the state of its current
 * display. /items fills an own list or attaches a shared one, and fillSelector then gives the own
 * selector the numbers 1 to count. prepare runs the /onprepare statements, refreshes the items and
 * asks the selector for the next number, which the item readers turn into expanded text or a path.
 * m_items and m_selector are plain pointers that may refer to the stimulus's own objects or to
 * others, so code that edits the items or the selector first checks which it is. Derived classes
 * hook in through virtual methods such as loadItem.
 */
#include "engine/stimuli/Stimulus.h"

#include "engine/attributes/ItemLists.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/files/Path.h"
#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "engine/stimuli/Item.h"
#include "engine/stimuli/ItemFunctionCalls.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};

} // namespace

Stimulus::Stimulus(const QString& name, const QString& baseText, ElementTypeCode type)
    : PlainElement(name, baseText, type)
{
    initialize();
}

Stimulus::Stimulus(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : PlainElement(owner, text, creationKind, type)
{
    initialize();
}

Stimulus::~Stimulus()
{
    // A shared list must not tell a stimulus that is gone. While the script goes away its maps are
    // empty and the list may be gone already: it tells nobody any more then.
    if (m_items && !ownsItemList()) {
        const Script* script = Script::current();
        // Only the address is compared, so m_items is not dereferenced until the script has
        // confirmed that the list of that name is still this one.
        if (script && script->findElement(ElementFamily::Items, m_sharedListName) == m_items)
            m_items->removeListener(this);
    }
}

void Stimulus::initialize()
{
    // A new counter selects without replacement (noreplace).
    m_ownSelector = makeElement<Counter>(this, QStringLiteral("counter"), int(Element::NamedAfterOwner));
    // From here on m_selector is used without null checks; it starts at the own counter, and
    // /select puts that counter back if parsing leaves no selector.
    m_selector = m_ownSelector.get();
    m_hposition =
        std::make_unique<ExpressionSetting>(this, 50.0, ExpressionSetting::Horizontal, ARExtent::Pct);
    m_vposition = std::make_unique<ExpressionSetting>(this, 50.0, ExpressionSetting::Vertical, ARExtent::Pct);
}

// ---- PropertyBag -------------------------------------------------------------------------------

void Stimulus::registerProperties()
{
    PlainElement::registerProperties();
    struct Registration
    {
        PropertyCode code;
        bool readOnly;
    };
    static constexpr Registration Properties[] = {
        {prop::currentitem, false},  {prop::currentitemnumber, false},
        {prop::selectedcount, true}, {prop::unselectedcount, true},
        {prop::selectedvalue, true}, {prop::selectedindex, true},
        {prop::item, false},         {prop::items, false},
        {prop::itemcount, true},     {prop::playthrough, false},
        {prop::erase, false},        {prop::stimulusonset, true},
        {prop::currentvalue, true},  {prop::nextvalue, true},
        {prop::currentindex, true},  {prop::nextindex, true},
        {prop::skip, false},
    };
    for (const Registration& p : Properties)
        addProperty(p.code, p.readOnly, -1, -1);

    static constexpr FunctionCode Functions[] = {
        fn::appenditem, fn::clearitems,     fn::insertitem, fn::item,
        fn::removeitem, fn::resetselection, fn::setitem,
    };
    for (const FunctionCode function : Functions)
        addFunction(std::make_unique<Function>(this, function));
    registerItemProperties();
}

bool Stimulus::getProperty(Property& property, ExpressionValue& value)
{
    const int index = property.index();
    switch (property.code()) {
    case prop::currentitem: {
        QString text;
        currentItem(text);
        value.setQuotedString(text);
        return true;
    }
    case prop::currentitemnumber:
        value.setInt(m_currentItemNumber);
        return true;
    case prop::currentvalue:
        value = m_selector->currentValue();
        return true;
    // The selector counts positions from 0 and scripts count from 1, so position 2 is reported as
    // 3. Neither property makes a selection.
    case prop::currentindex:
    case prop::selectedindex:
        value.setInt(m_selector->currentIndex() + 1);
        return true;
    case prop::nextindex:
        // Reading this property can change the selection: select(false) may draw a new entry if
        // the selection rate allows it, and the position is read only afterwards.
        m_selector->select(false);
        value.setInt(m_selector->currentIndex() + 1);
        return true;
    // Both go through select, so like nextindex they can draw a new entry; currentvalue is the one
    // that reads without selecting.
    case prop::nextvalue:
    case prop::selectedvalue:
        value = m_selector->select(false);
        return true;
    case prop::selectedcount:
        value.setInt(m_selector->selectedCount());
        return true;
    case prop::unselectedcount:
        value.setInt(m_selector->unselectedCount());
        return true;
    case prop::item:
    case prop::items: {
        QString text;
        // A position below 1 means the script gave none, so the current item is meant.
        if (index < 1) {
            currentItem(text);
            value.setQuotedString(text);
        } else if (index <= itemCount() && expandedItem(index - 1, text)) {
            value.setQuotedString(text);
        } else {
            // A position past the end yields a default value and still returns true, so the read
            // itself does not fail.
            value = ExpressionValue();
        }
        return true;
    }
    case prop::itemcount:
        value.setInt(itemCount());
        return true;
    case prop::erase:
        value.setInt(m_eraseMode);
        return true;
    case prop::playthrough:
        value.setBool(m_playthrough);
        return true;
    case prop::skip:
        value.setBool(m_skip);
        return true;
    case prop::stimulusonset:
        // Onset 3 in a script is entry 2 of the list; without a position the first onset is read,
        // and -1 comes back when it has not been recorded.
        value.setInt64(onsetAt(index < 1 ? 0 : index - 1));
        return true;
    default:
        return PlainElement::getProperty(property, value);
    }
}

bool Stimulus::setProperty(Property& property, const ExpressionValue& value)
{
    const int index = property.index();
    switch (property.code()) {
    case prop::currentitem:
        // Only an empty text changes anything: it removes the current item, never the first.
        if (valueToString(value).isEmpty() && m_currentItemNumber >= 2 && m_currentItemNumber <= itemCount())
            removeItem(m_currentItemNumber - 1);
        return true;
    case prop::currentitemnumber:
        // Sets the number alone: the selector is not moved and the range is not checked. The next
        // prepare that does its work overwrites it with the selector's choice.
        m_currentItemNumber = qint32(value.toInteger());
        return true;
    case prop::erase:
        m_eraseMode = qint32(value.toInteger());
        return true;
    case prop::item:
    case prop::items:
        if (index < 1) {
            appendItemText(valueToString(value));
            // A dynamic list is loaded again at each prepare by refreshItem, which is how a text
            // added during the run gets its file or picture loaded.
            ensureItemList().setDynamic(true);
            return true;
        }
        // Besides refusing positions past the end, this protects the next line: with no item list
        // the count is 0, so any position of 1 or more stops here before m_items is used.
        if (index > itemCount())
            return false;
        return m_items->setItem(index - 1, valueToString(value));
    case prop::playthrough:
        m_playthrough = value.isTrue();
        return true;
    case prop::skip:
        m_skip = value.isTrue();
        return true;
    default:
        return PlainElement::setProperty(property, value);
    }
}

qint32 Stimulus::callFunction(FunctionCode code, const ExpressionValueList& arguments,
                              ExpressionValue& result)
{
    // The editing calls go through the virtual item methods, so a derived class's override also
    // governs what scripts can do; a sound, for one, ignores clearitems. Positions passed in are
    // 0-based.
    const ItemEditing editing{
        [this] { return itemCount(); },
        [this](const QString& text) { appendItemText(text); },
        [this] { clearItems(); },
        [this](int index, const QString& text) { insertItemText(index, text); },
        [this](int index) {
            QString text;
            expandedItem(index, text);
            return text;
        },
        [this](int index) { removeItem(index); },
        [this](int index, const QString& text) { setItemText(index, text); },
    };
    // No value means the code is not an item function, so the search goes on below; a value, even
    // the one for no error, ends the call.
    if (const std::optional<qint32> error = callItemFunction(editing, code, arguments, result))
        return *error;
    if (code == fn::resetselection) {
        if (!arguments.isEmpty())
            return exprerr::WrongArgumentCount;
        resetSelection();
        return exprerr::NoError;
    }
    return PlainElement::callFunction(code, arguments, result);
}

// ---- Element -----------------------------------------------------------------------------------

bool Stimulus::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    const QString& text = command.value;
    // A result still at -2 after the switch means the attribute was not handled here, and it goes
    // to the plain element. Otherwise 0 or more is success and a negative value is failure.
    int result = -2;
    try {
        switch (code) {
        case attr::items:
            setCurrentAttribute(attributeKeyword(code));
            return applyItems(text);
        case attr::onprepare:
            setCurrentAttribute(attributeKeyword(code));
            result = parseExpressionAttribute(text, m_onPrepare);
            break;
        case attr::resetinterval: {
            setCurrentAttribute(attributeKeyword(code));
            int interval = 0;
            result = checkAttributeEnd(text, parseIntegerInRange(text, 0, 0, INT_MAX, interval), 0);
            // Applied only after the whole text has parsed, so a bad value leaves the earlier
            // interval in force.
            if (result >= 0)
                m_selector->setResetInterval(interval);
            break;
        }
        case attr::select:
            setCurrentAttribute(attributeKeyword(code));
            // The parser gets the own counter to configure and the address of m_selector, so it
            // can point the stimulus at another selector instead.
            result = parseSelect(m_ownSelector.get(), &m_selector, text);
            if (!m_selector)
                m_selector = m_ownSelector.get();
            break;
        case attr::selectionrate: {
            setCurrentAttribute(attributeKeyword(code));
            // The first rate given counts.
            if (m_selector->selectionRate() != SelectionRateUnset) {
                // A later rate is accepted without being parsed, so it neither changes the
                // selector nor reports an error.
                result = 0;
                break;
            }
            int rate = -1;
            result = checkAttributeEnd(text, parseKeyword(text, 0, SelectionRateKeywords, rate), 0);
            if (result >= 0)
                m_selector->setSelectionRate(rate);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
    if (result == -2)
        return PlainElement::setAttribute(command);
    return result >= 0;
}

bool Stimulus::applyItems(const QString& text)
{
    StimulusItemList list;
    const ElementTypeCode type = elementType();
    // Ports and xid devices have their own item syntax, and only their parser's format is kept in
    // m_itemFormat.
    const bool bytes = type == element::port || type == element::xid;
    const int result = bytes ? parseItems(text, list) : parseStimulusItems(text, list);
    if (bytes)
        m_itemFormat = list.format;
    if (auto* shared = dynamic_cast<Item*>(list.source)) {
        // The list of an <item> element: the stimulus uses it (the parser made it a listener).
        if (m_items != shared) {
            // The old shared list has to drop this listener before m_items moves on, since the
            // destructor only signs off from the list in use at that time.
            if (m_items && !ownsItemList())
                m_items->removeListener(this);
            m_items = shared;
            m_sharedListName = shared->name();
            shared->addListener(this);
        }
    } else {
        for (const QString& item : std::as_const(list.texts))
            appendItemText(item);
    }
    registerItemProperties();
    // Appending has already put each new number into the own selector; fillSelector empties it
    // first, so three texts end as 1, 2, 3 and not as doubles. For a shared list this is where the
    // existing items reach the selector.
    fillSelector();
    return result >= 0;
}

void Stimulus::collectSelectors(QList<Selector*>& selectors)
{
    addSelector(m_selector);
    // Several stimuli may use one selector, and the check keeps it from being listed, and so
    // handled, twice.
    if (!selectors.contains(m_selector))
        selectors.append(m_selector);
}

bool Stimulus::isStimulus() const
{
    return true;
}

ValueSource* Stimulus::itemSelector()
{
    return m_selector;
}

// ---- The display lifecycle ---------------------------------------------------------------------

bool Stimulus::prepare()
{
    if (m_prepared || m_skip)
        return true;
    // The statements run for their effects and their values are dropped. They come before the
    // refresh and the selection, so items or settings they change already count for this display.
    for (const std::unique_ptr<ExpressionSetting>& statement : m_onPrepare) {
        ExpressionValue ignored;
        statement->evaluate(ignored);
    }
    m_onsets.clear();
    refreshItem();
    // The selector's value is taken as a 1-based item number and held within 0 to INT_MAX: -3
    // becomes 0, meaning no item chosen. It is not checked against the item count here; the item
    // readers do that.
    m_currentItemNumber = qint32(std::clamp<qint64>(m_selector->select(false).toInteger(), 0, INT_MAX));
    m_prepared = true;
    return true;
}

void Stimulus::release()
{
    if (m_prepared && !m_skip)
        m_prepared = false;
}

bool Stimulus::draw()
{
    return true;
}

bool Stimulus::start()
{
    return true;
}

bool Stimulus::erase()
{
    return true;
}

bool Stimulus::isPlaying() const
{
    return false;
}

void Stimulus::addOnset(qint64 onset)
{
    m_onsets.append(onset);
    // The size after appending is the 1-based position, so the first onset registers as
    // stimulusonset 1 and matches the index getProperty reads.
    addProperty(prop::stimulusonset, true, int(m_onsets.size()), -1);
    markStarted();
}

qint64 Stimulus::onsetAt(int index) const
{
    return index >= 0 && index < m_onsets.size() ? m_onsets.at(index) : -1;
}

bool Stimulus::cycleItems(qint32 blockNumber)
{
    // A trial of its own: the stimulus in its one frame until the space bar is pressed, once per
    // item, each run choosing the next item.
    std::unique_ptr<Trial> preview = makeElement<Trial>(this, QStringLiteral("temp"), NamedAfterOwner);
    preview->applyDefaults();
    if (!preview->resizeEventList(preview->frames(), 1))
        return false;
    preview->setResponseMode(ResponseModeFree);
    InputDeviceSetting keyboard;
    keyboard.kind = InputDeviceKeyboard;
    preview->setInputDevice(keyboard);
    preview->createResponseValues(QStringLiteral(" "));
    if (!preview->setFirstEvent(this))
        return false;
    preview->setPauses(0, 0);
    // The count is taken once, so items added while the previews run do not lengthen the loop.
    const int count = itemCount();
    for (int index = 0; index < count; ++index) {
        if (!preview->run(blockNumber, index + 1))
            return false;
        const RunContext* context = RunContext::current();
        // A requested stop ends the loop but is not a failure, so the method still returns true.
        if (context != nullptr && context->stopFlags().anyRequested())
            break;
    }
    return true;
}

// ---- Items -------------------------------------------------------------------------------------

Item& Stimulus::ensureItemList()
{
    // The list is made on demand, and a shared list already in use is returned as it is, so edits
    // made through the result reach every stimulus that shares it.
    if (!m_items) {
        m_ownItems = makeElement<Item>(this, QStringLiteral("items"));
        m_items = m_ownItems.get();
    }
    return *m_items;
}

bool Stimulus::ownsItemList() const
{
    return m_items && m_items == m_ownItems.get();
}

void Stimulus::clearItems()
{
    if (m_registeredItemCount <= 0)
        return;
    m_registeredItemCount = 0;
    // A shared list tells its listeners (this one too), which then find nothing left to clear.
    if (m_items)
        m_items->clearItems();
    m_itemPaths.clear();
    // A selector named by /select may serve others and holds its own values, so only the own
    // counter is emptied.
    if (m_selector == m_ownSelector.get()) {
        m_ownSelector->reset();
        m_ownSelector->clearItems();
    }
}

void Stimulus::resetSelection()
{
    m_selector->reset();
}

void Stimulus::removeItem(int index)
{
    if (!m_items || index < 0 || index >= m_items->itemCount())
        return;
    // A shared list tells its listeners, this one among them.
    const bool own = ownsItemList();
    m_items->removeItem(index);
    if (own)
        removeSelectorItem(index);
}

void Stimulus::appendItemText(const QString& text)
{
    Item& list = ensureItemList();
    list.appendItem(text);
    // The count after appending is the new item's number: a fourth text adds 4 to the selector. A
    // shared list passes the number to its listeners itself, so adding it here would enter it
    // twice.
    if (ownsItemList())
        appendSelectorItem(list.itemCount());
    registerItemProperties();
}

void Stimulus::insertItemText(int index, const QString& text)
{
    Item& list = ensureItemList();
    // An index equal to the count is allowed and appends; anything beyond it changes no items,
    // although an empty list may just have been made.
    if (index < 0 || index > list.itemCount())
        return;
    list.insertItem(index, text);
    // The new item at position index has number index + 1, so an insert at position 0 brings in
    // number 1 and moves the old numbers up.
    if (ownsItemList())
        insertSelectorItem(index, index + 1);
    registerItemProperties();
}

bool Stimulus::setItemText(int index, const QString& text)
{
    return m_items && m_items->setItem(index, text);
}

int Stimulus::itemCount() const
{
    return m_items ? m_items->itemCount() : 0;
}

bool Stimulus::item(int index, QString& text) const
{
    return m_items && m_items->item(index, text);
}

bool Stimulus::expandedItem(int index, QString& text)
{
    QString stored;
    // On failure text is left as the caller had it, so callers that use it regardless should start
    // with an empty string.
    if (!item(index, stored))
        return false;
    text = expandText(stored);
    return true;
}

bool Stimulus::currentItem(QString& text)
{
    // Number 0, before any selection, and number 1 both read position 0, so there is a text to
    // show before the first prepare.
    const int index = m_currentItemNumber <= 0 ? 0 : m_currentItemNumber - 1;
    return expandedItem(index, text);
}

bool Stimulus::currentItemText(QString& text) const
{
    // Expanding the item's expressions evaluates them, which changes nothing of the stimulus.
    QString current;
    if (!const_cast<Stimulus*>(this)->currentItem(current))
        return false;
    // Characters are replaced one for one before trimming, so a tab, "cat", a line feed and "dog"
    // become "cat dog", the leading blank going with the trim.
    for (QChar& c : current) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x1A))
            c = u' ';
    }
    text = current.trimmed();
    return true;
}

bool Stimulus::itemPath(int index, QString& path)
{
    QString text;
    if (!expandedItem(index, text))
        return false;
    const Script* script = Script::current();
    // The text is trimmed because blanks around an item would become part of the file name.
    // Without a current script the base folder is empty.
    return Path::resolve(text.trimmed(), script ? script->baseFolder() : QString(), path);
}

QString Stimulus::expandText(const QString& source)
{
    // The expression cache belongs to the item list, so without a list there is nothing to expand
    // with and the source is returned unchanged.
    if (!m_items || !hasEmbeddedExpressions(source))
        return source;
    QString out;
    expandEmbeddedExpressions(this, source, out, m_items->expressionCache());
    return out;
}

void Stimulus::registerItemProperties()
{
    // Only positions beyond those already registered are added: with 3 registered and 5 items, 4
    // and 5 are. The count does not drop when an item is removed, so going from 5 items to 4 and
    // back to 5 registers nothing twice.
    const int first = m_registeredItemCount + 1;
    const int last = itemCount();
    if (last < first)
        return;
    addIndexedProperties(prop::item, false, first, last, -1);
    addIndexedProperties(prop::items, false, first, last, -1);
    m_registeredItemCount = last;
}

void Stimulus::appendSelectorItem(int value)
{
    // After /select has put another selector in place, its values are not this list's item numbers
    // and must not be edited. The other selector methods below keep the same rule.
    if (m_selector != m_ownSelector.get())
        return;
    m_ownSelector->appendItem(ExpressionValue(qint64(value)));
}

void Stimulus::insertSelectorItem(int index, int value)
{
    if (m_selector != m_ownSelector.get())
        return;
    const QList<ExpressionValue> values = m_ownSelector->items();
    // Values move up before the new one goes in, or the new one would be moved too. Inserting 2 at
    // position 1 into 1, 2, 3 first gives 1, 3, 4 and then 1, 2, 3, 4. Values are compared rather
    // than positions, since the two need not agree.
    for (int i = 0; i < values.size(); ++i) {
        const qint64 v = values.at(i).toInteger();
        if (v >= index + 1)
            m_ownSelector->setItem(i, ExpressionValue(v + 1));
    }
    m_ownSelector->insertItem(index, ExpressionValue(qint64(value)));
}

void Stimulus::removeSelectorItem(int index)
{
    if (m_selector != m_ownSelector.get())
        return;
    m_ownSelector->removeItem(index);
}

void Stimulus::fillSelector()
{
    // A dynamic list is left alone here because its loading is done by refreshItem at prepare.
    if (!m_items || m_items->isDynamic())
        return;
    if (m_selector == m_ownSelector.get()) {
        m_ownSelector->clearItems();
        for (int n = 1; n <= m_items->itemCount(); ++n)
            m_ownSelector->appendItem(ExpressionValue(qint64(n)));
    }
    // Runs even when /select replaced the selector, since the items need their files or pictures
    // whoever chooses among them.
    loadItem();
}

void Stimulus::loadItem() {}

void Stimulus::refreshItem()
{
    // Loading again is limited to dynamic lists; a fixed list was loaded by fillSelector, and
    // repeating that before each display would cost time for nothing.
    if (m_items && m_items->isDynamic())
        loadItem();
    registerItemProperties();
}

bool Stimulus::isVisual() const
{
    return isVisualStimulusType(elementType());
}

bool Stimulus::contains(qint32 x, qint32 y) const
{
    const PixelRect area = rect();
    // The right and bottom edges are outside: with left 10 and width 5, x from 10 to 14 is in and
    // 15 is not, so adjoining stimuli do not both claim a point.
    return area.width > 0 && area.height > 0 && x >= area.left && x < area.left + area.width &&
           y >= area.top && y < area.top + area.height;
}

bool Stimulus::hasArea() const
{
    const PixelRect area = rect();
    return area.width > 0 && area.height > 0;
}

Stimulus* Stimulus::fromElement(Element* element)
{
    if (!element || !element->isStimulus())
        return nullptr;
    // The cast still gives null for an element that calls itself a stimulus without being of this
    // class, so callers have to test the result.
    return dynamic_cast<Stimulus*>(element);
}

} // namespace arvella
