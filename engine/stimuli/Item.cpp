/*
 * Keeps an ordered list of item texts and tells the stimuli sharing it when it grows, shrinks or
 * is emptied. Texts arrive from the element's body through applyAttributes, from scripts through
 * properties and functions, and from trials that took the list as a recipient. appendItem and
 * insertItem store the text, compile its expressions, register its position and then notify the
 * listeners. The scripted texts are also kept in m_definedItems, from which rebuildItems restores
 * the list.
 */
#include "engine/stimuli/Item.h"

#include "engine/attributes/ItemLists.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/stimuli/IItemRecipients.h"
#include "engine/stimuli/ItemFunctionCalls.h"
#include "engine/stimuli/Stimulus.h"

namespace arvella {

namespace {

const QLatin1String ExpressionOpen{"<%"};
const QLatin1String ExpressionClose{"%>"};

} // namespace

Item::Item(const QString& name) : Element(name, QString(), element::item) {}

Item::Item(Element* owner, const QString& text)
    : Element(owner, text, int(Element::NamedAfterOwner), element::item)
{
}

Item::~Item() = default;

// ---- PropertyBag -------------------------------------------------------------------------------

void Item::registerProperties()
{
    Element::registerProperties();
    addProperty(prop::itemcount, true, -1, -1);
    addProperty(prop::item, false, -1, -1);
    addProperty(prop::items, false, -1, -1);
    // Covers items already held; positions added later are registered by appendItem and
    // insertItem.
    for (int n = 1; n <= itemCount(); ++n)
        registerItemProperties(n);

    static constexpr FunctionCode Functions[] = {
        fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::reset, fn::setitem,
    };
    for (const FunctionCode function : Functions)
        addFunction(std::make_unique<Function>(this, function));
}

void Item::registerItemProperties(int n)
{
    // Registered once per position: a position that was held before (the list shrank and grew
    // again) keeps its properties.
    addIndexedProperties(prop::item, false, n, n, -1);
    addIndexedProperties(prop::items, false, n, n, -1);
}

bool Item::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::itemcount:
        value.setInt(itemCount());
        return true;
    case prop::item:
    case prop::items: {
        QString text;
        // Index 1 reads the first stored text. An index outside the items still counts as a
        // successful read, with the empty value as its result.
        if (property.index() >= 1 && item(property.index() - 1, text))
            value.setQuotedString(text);
        else
            value = ExpressionValue();
        return true;
    }
    default:
        return Element::getProperty(property, value);
    }
}

bool Item::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::item:
    case prop::items:
        if (property.index() < 1) {
            appendItem(valueToString(value));
            // Set after the append, so the listeners it notifies still see the former state of the
            // flag.
            m_dynamic = true;
            return true;
        }
        return setItem(property.index() - 1, valueToString(value));
    default:
        return Element::setProperty(property, value);
    }
}

qint32 Item::callFunction(FunctionCode code, const ExpressionValueList& arguments, ExpressionValue& result)
{
    // callItemFunction checks positions against the count before it uses these callbacks, so the
    // unchecked m_items.at gets a valid index and the result of setItem can be ignored.
    const ItemEditing editing{
        [this] { return itemCount(); },
        [this](const QString& text) { appendItem(text); },
        [this] { clearItems(); },
        [this](int index, const QString& text) { insertItem(index, text); },
        [this](int index) { return m_items.at(index); },
        [this](int index) { removeItem(index); },
        [this](int index, const QString& text) { setItem(index, text); },
    };
    // A value, NoError included, means the call was dealt with. Only an empty optional goes on to
    // reset and then to the base class.
    if (const std::optional<qint32> error = callItemFunction(editing, code, arguments, result))
        return *error;
    if (code == fn::reset) {
        if (!arguments.isEmpty())
            return exprerr::WrongArgumentCount;
        rebuildItems();
        return exprerr::NoError;
    }
    return Element::callFunction(code, arguments, result);
}

// ---- Element -----------------------------------------------------------------------------------

bool Item::applyAttributes()
{
    std::vector<AttributeCommand>& commands = attributeCommandList();
    m_definedItems.clear();

    bool ok = true;
    bool fedByTrials = false;
    for (AttributeCommand& command : commands) {
        if (command.code == attr::items) {
            // Only the first /items counts, and then nothing else in the body does.
            ok = readSourceTrials(command);
            fedByTrials = true;
            break;
        }
    }
    if (!fedByTrials) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            // Messages name the definition by its place in the body.
            setCurrentAttribute(QString::number(i + 1));
            // The read stands before "&& ok" so that it runs even after a failure: one bad
            // definition does not keep the later ones from being read and reported.
            ok = readItemDefinition(commands[i]) && ok;
        }
    }
    // Includes the commands passed over because an /items was found.
    for (AttributeCommand& command : commands)
        command.applied = true;
    setCurrentAttribute(QString());

    if (const RunContext* context = RunContext::current())
        context->pumpMessage();
    return ok;
}

bool Item::readSourceTrials(AttributeCommand& command)
{
    setCurrentAttribute(QStringLiteral("items"));
    ItemElementList list;
    const bool ok = parseItemSource(command.value, list) >= 0;
    // The trials found before a name that is no trial are kept: the error already fails the build.
    for (Element* trial : list.trials) {
        // A trial registered twice would append each response twice. Naming t1, t2, t1 therefore
        // registers t1 and t2 once each.
        if (m_sourceTrials.contains(trial))
            continue;
        m_sourceTrials.append(trial);
        // A trial without this interface stays among the sources but feeds nothing.
        if (auto* recipients = dynamic_cast<IItemRecipients*>(trial))
            recipients->addItemRecipient(this);
    }
    m_dynamic = true;
    return ok;
}

bool Item::readItemDefinition(AttributeCommand& command)
{
    ItemElementList list;
    const bool ok = parseItemStrings(command.value, list) >= 0;
    // Runs even when the parse failed, so texts read before the error are kept. Each goes both
    // into the definition, for rebuildItems, and into the live list.
    for (const QString& text : list.items) {
        m_definedItems.append(text);
        appendItem(text);
    }
    return ok;
}

bool Item::isStimulus() const
{
    return false;
}

bool Item::setAttribute(AttributeCommand&)
{
    return true;
}

void Item::validate() {}

// ---- The list ----------------------------------------------------------------------------------

void Item::appendItem(const QString& text)
{
    // Stored first, because the steps below take the new count as the new 1-based position:
    // appending to two items registers position 3 and hands 3 to the listeners.
    m_items.append(text);
    registerExpressions(text);
    registerItemProperties(itemCount());
    const int count = itemCount();
    // A listener may change the list of listeners (a stimulus taking another list): work on a copy.
    const QList<Stimulus*> listeners = m_listeners;
    for (Stimulus* listener : listeners) {
        listener->registerItemProperties();
        listener->appendSelectorItem(count);
    }
}

void Item::insertItem(int index, const QString& text)
{
    if (index < 0 || index > itemCount())
        return;
    m_items.insert(index, text);
    registerExpressions(text);
    // Properties belong to positions, not texts, so only the new last one needs registering.
    // Inserting at index 0 of three items registers position 4, and positions 1 to 3 now read the
    // shifted texts. Listeners likewise get the count 4, not the place of insertion.
    registerItemProperties(itemCount());
    const int count = itemCount();
    const QList<Stimulus*> listeners = m_listeners;
    for (Stimulus* listener : listeners) {
        listener->registerItemProperties();
        listener->appendSelectorItem(count);
    }
}

void Item::removeItem(int index)
{
    if (index < 0 || index >= itemCount())
        return;
    m_items.removeAt(index);
    // The copy also means that a listener taken off the list during the round is still called in
    // it.
    const QList<Stimulus*> listeners = m_listeners;
    for (Stimulus* listener : listeners)
        listener->removeSelectorItem(index);
}

bool Item::setItem(int index, const QString& text)
{
    if (index < 0 || index >= itemCount())
        return false;
    m_items[index] = text;
    return true;
}

void Item::clearItems()
{
    if (m_items.isEmpty())
        return;
    // Emptied before the listeners hear of it: a listener that clears its list (this one) in
    // turn finds nothing left to clear.
    m_items.clear();
    m_expressionCache.clear();
    const QList<Stimulus*> listeners = m_listeners;
    for (Stimulus* listener : listeners)
        listener->clearItems();
}

bool Item::item(int index, QString& text) const
{
    if (index < 0 || index >= itemCount())
        return false;
    text = m_items.at(index);
    return true;
}

void Item::rebuildItems()
{
    // A list with no definitions of its own, such as one fed by trials, ends up empty here.
    clearItems();
    // A copy: appendItem never touches the definition, but the loop must not depend on that.
    const QStringList defined = m_definedItems;
    for (const QString& text : defined)
        appendItem(text);
}

void Item::registerExpressions(const QString& text)
{
    qsizetype position = 0;
    while (true) {
        // In "Score <% a %>" the opening mark is at 6, the expression starts at 8 and the closing
        // mark is at 11, so " a " is trimmed to "a" and the search resumes at 13. An opening mark
        // that is never closed ends the scan.
        const qsizetype open = text.indexOf(ExpressionOpen, position);
        if (open < 0)
            return;
        const qsizetype start = open + ExpressionOpen.size();
        const qsizetype close = text.indexOf(ExpressionClose, start);
        if (close < 0)
            return;
        const QString expression = text.mid(start, close - start).trimmed();
        const QString key = expression.toLower();
        // Expressions differing only in case share one setting, compiled from the spelling met
        // first.
        if (!m_expressionCache.find(key)) {
            m_expressionCache.insert(key, std::make_unique<ExpressionSetting>(
                                              this, expression, ExpressionSetting::NoAxis, ARExtent::NoUnit));
        }
        position = close + ExpressionClose.size();
    }
}

// ---- Sharing -----------------------------------------------------------------------------------

void Item::addListener(Stimulus* stimulus)
{
    // The list holds bare pointers, so a stimulus must be removed before it is destroyed if the
    // list can still change afterwards.
    if (stimulus && !m_listeners.contains(stimulus))
        m_listeners.append(stimulus);
}

void Item::removeListener(Stimulus* stimulus)
{
    m_listeners.removeAll(stimulus);
}

} // namespace arvella
