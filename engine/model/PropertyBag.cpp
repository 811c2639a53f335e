/*
 * Registers the properties and functions of a bag and takes them out again. Each is entered twice:
 * under its lower-cased qualified name in the current script's registry, or in the bag's own held
 * maps when there is no script, and under its simple name in a map of plain pointers. Members of
 * an indexed family are mostly just flags, and their Property objects are made when a lookup asks
 * for them. Removal therefore has to keep the registry, the key sets, the simple-name maps and the
 * family flags in step, and it touches only entries that this bag owns.
 */
#include "engine/model/PropertyBag.h"

#include "engine/expressions/ExpressionError.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Function.h"
#include "engine/model/FunctionRegistry.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace arvella {

namespace {

// The registry key of a default property's alias: the qualified name without the last occurrence
// of the keyword and the full stop before it (counter.c1.item.3 -> counter.c1.3). Empty when the
// keyword does not stand behind a full stop.
QString defaultPropertyAlias(const QString& qualifiedName, const QString& keyword)
{
    if (keyword.isEmpty())
        return QString();
    const qsizetype at = qualifiedName.lastIndexOf(keyword);
    // A position below 1 covers both a keyword that is missing and one with nothing before it. In
    // counter.c1.item.3 the keyword starts at 11, so the 5 characters from 10 on, the stop and
    // item, are cut and counter.c1.3 is left.
    if (at < 1 || qualifiedName.at(at - 1) != u'.')
        return QString();
    QString alias = qualifiedName;
    alias.remove(at - 1, keyword.size() + 1);
    return alias;
}

// The parts joined by full stops, in one allocation: every property of every element is named here.
QString dotted(std::initializer_list<QStringView> parts)
{
    // One stop fewer than there are parts, plus their lengths: counter, c1 and item need 2 + 7 + 2
    // + 4 = 15 characters.
    qsizetype size = qsizetype(parts.size()) - 1;
    for (QStringView part : parts)
        size += part.size();
    QString joined;
    joined.reserve(size);
    for (const QStringView* part = parts.begin(); part != parts.end(); ++part) {
        if (part != parts.begin())
            joined += u'.';
        joined += *part;
    }
    return joined;
}

// Removes the entry of target, which a bag keeps under its lower-cased simple name; an entry
// under that name that refers to another object stays.
template <typename T>
void eraseEntry(QHash<QString, T*>& map, T* target)
{
    // The key is read from target itself, so target must still be alive when this is called.
    const auto it = map.constFind(PropertyRegistry::keyOf(target->name()));
    if (it != map.cend() && it.value() == target)
        map.erase(it);
}

// The registries of the current script, where bags register; null without a script. Only one
// script lives at a time and it empties its registries when it goes, so whatever a bag still has
// registered is in these.
PropertyRegistry* currentProperties()
{
    Script* script = Script::current();
    return script ? &script->properties() : nullptr;
}

FunctionRegistry* currentFunctions()
{
    Script* script = Script::current();
    return script ? &script->functions() : nullptr;
}

// Keeps only the entries of the map that the bag holds itself (held): the others were registered.
template <typename T>
void keepHeld(QHash<QString, T*>& map, const std::map<QString, std::unique_ptr<T>>& held)
{
    if (held.empty()) {
        map.clear();
        return;
    }
    // Matched by address because the keys differ: held uses qualified names, map uses simple ones.
    // Entries are not dereferenced, so their objects may be gone already.
    QSet<const T*> kept;
    for (const auto& [key, object] : held)
        kept.insert(object.get());
    map.removeIf([&kept](const auto& entry) { return !kept.contains(entry.value()); });
}

} // namespace

PropertyBag::PropertyBag() = default;

PropertyBag::~PropertyBag()
{
    // Registrations of a bag that is gone would leave the registries pointing at it.
    if (PropertyRegistry* properties = currentProperties()) {
        // The families go first, so that the registry no longer has a stem that leads back to this
        // bag while its made properties are taken out.
        for (const auto& [code, family] : m_families) {
            properties->removeFamily(family.stem, this);
            if (!family.aliasStem.isEmpty())
                properties->removeFamily(family.aliasStem, this);
        }
        for (const QString& key : std::as_const(m_propertyKeys)) {
            // findMade looks only at objects that exist, so the teardown does not create family
            // members. The owner is compared because another bag may hold the key by now; dropping
            // what take returns deletes the property.
            Property* property = properties->findMade(key);
            if (property && property->owner() == this)
                properties->take(key);
        }
    }
    if (FunctionRegistry* functions = currentFunctions()) {
        for (const QString& key : std::as_const(m_functionKeys)) {
            Function* function = functions->find(key);
            if (function && function->owner() == this)
                functions->take(key);
        }
    }
}

// The default for bags without functions: the error code is returned and the result argument is
// left as it was.
qint32 PropertyBag::callFunction(FunctionCode, const ExpressionValueList&, ExpressionValue&)
{
    return exprerr::NotSupported;
}

bool PropertyBag::isImplicit() const
{
    return false;
}

// A bag that answers true must really be an Element, since Property casts its owner to Element on
// the strength of this answer.
bool PropertyBag::isElement() const
{
    return false;
}

void PropertyBag::reportError(const QString& text)
{
    notify(RuntimeMessageKind::ExecutionError, text, -1, QString(), QString());
}

void PropertyBag::reportWarning(const QString& text)
{
    notify(RuntimeMessageKind::ScriptWarning, text, -1, QString(), QString());
}

void PropertyBag::reportIssue(const QString& text)
{
    // The same failure is an error while the script is being built and only a warning later, or
    // when there is no script at all.
    const Script* script = Script::current();
    if (script && script->isBuilding())
        reportError(text);
    else
        reportWarning(text);
}

// Enters a property under its lower-cased qualified name and returns the object that ends up
// registered, which may be an older one rather than the one passed in. Null means that the key was
// taken; the new property is then deleted with its unique_ptr.
Property* PropertyBag::enterProperty(const QString& key, std::unique_ptr<Property> property)
{
    PropertyRegistry* registry = currentProperties();
    Property* entered = nullptr;
    if (!registry) {
        if (m_heldProperties.count(key))
            return nullptr;
        entered = property.get();
        m_heldProperties.emplace(key, std::move(property));
    } else {
        const auto held = m_heldProperties.find(key);
        if (held != m_heldProperties.end()) {
            // Checked before the held object is moved out, so that a refusal leaves the bag's held
            // entry untouched.
            if (registry->contains(key))
                return nullptr;
            std::unique_ptr<Property> kept = std::move(held->second);
            m_heldProperties.erase(held);
            // With the same code the older object is kept, so pointers handed out before the
            // script existed stay valid. It takes over the read-only flag of the new one, which is
            // deleted by the assignment.
            if (kept->code() == property->code()) {
                // The same property: the script takes over the object already handed out.
                kept->m_readOnly = property->isReadOnly();
                property = std::move(kept);
            } else {
                // The old object dies at the end of this block, so the simple-name map has to drop
                // its pointer to it now.
                forgetProperty(kept.get());
            }
        }
        // Null, the property deleted, when the key is taken.
        entered = registry->insertLowerCase(key, std::move(property));
        if (!entered)
            return nullptr;
        m_propertyKeys.insert(key);
    }
    const QString simpleKey = PropertyRegistry::keyOf(entered->name());
    // The first property with a simple name keeps it; a later one of the same simple name can be
    // found only by its qualified key.
    if (!m_properties.contains(simpleKey))
        m_properties.insert(simpleKey, entered);
    return entered;
}

Property* PropertyBag::addProperty(PropertyCode code, bool readOnly, int index,
                                   PropertyCode defaultCode)
{
    PropertyRegistry* registry = currentProperties();
    // The flag alone marks a member as present, so a duplicate is refused even if the object for
    // that index was not made yet.
    if (registry && index >= 1 && hasIndexedMember(code, index))
        return nullptr;
    const QString keyword = propertyKeyword(code);
    const QualifiedName names = qualifiedPropertyName(*this, keyword, index);
    // Uses new rather than make_unique because this constructor is private and only PropertyBag,
    // as a friend, may call it.
    Property* property = enterProperty(PropertyRegistry::keyOf(names.qualified),
                                       std::unique_ptr<Property>(new Property(this, code, readOnly, index, names)));
    if (!property)
        return nullptr;

    // A member of an indexed family whose property is made at once; its alias waits for a
    // lookup, as the other members do.
    if (registry && index >= 1) {
        // Index n is stored at position n - 1 and gaps are filled with false: adding index 3 to an
        // empty family gives false, false, true. The entry in made records that an object exists,
        // so that removal knows there is more to undo than a flag.
        IndexedFamily& family = indexedFamily(*registry, code, readOnly, defaultCode);
        if (family.members.size() < std::size_t(index))
            family.members.resize(std::size_t(index), false);
        family.members[std::size_t(index - 1)] = true;
        family.made.insert(index);
        return property;
    }

    // The alias lives in a registry only: a bag without a script has no use for it.
    if (registry && code == defaultCode) {
        const QString alias = defaultPropertyAlias(names.qualified, keyword);
        const QString aliasKey = PropertyRegistry::keyOf(alias);
        if (!alias.isEmpty() && !registry->contains(aliasKey)) {
            // The alias is a second object with its own cached value, but the same owner, code and
            // index, so reading either asks the owner the same question. It is left out of the
            // simple-name map, where the first object already stands. An alias key that is taken
            // is skipped without failing the call.
            auto second = std::unique_ptr<Property>(new Property(this, code, readOnly, index, names));
            second->m_qualifiedName = alias;
            registry->insertLowerCase(aliasKey, std::move(second));
            // Remembered like any other key, so that the destructor takes the alias out too.
            m_propertyKeys.insert(aliasKey);
        }
    }
    return property;
}

Property* PropertyBag::addNamedProperty(const QString& name, PropertyCode code)
{
    // With index -1 no number is added. The constructor forms the same names again from the same
    // arguments, so the key and the property's own name agree.
    const QualifiedName names = qualifiedPropertyName(*this, name, -1);
    return enterProperty(PropertyRegistry::keyOf(names.qualified), std::make_unique<Property>(this, name, code));
}

// Takes out one property and, for the default code, its alias. The result says whether an alias
// went along: a property removed without one answers false.
bool PropertyBag::removeProperty(PropertyCode code, int index, PropertyCode defaultCode)
{
    PropertyRegistry* registry = currentProperties();
    // A member of an indexed family: registered, and an alias with it when the family has one,
    // whether or not its properties were made.
    bool wasMember = false;
    bool hadAlias = false;
    if (IndexedFamily* family = registry && index >= 1 ? findIndexedFamily(code) : nullptr) {
        // Read before the flag is cleared, since both answers depend on it.
        wasMember = hasIndexedMember(code, index);
        hadAlias = wasMember && !family->aliasStem.isEmpty();
        if (wasMember)
            family->members[std::size_t(index - 1)] = false;
        // Nothing made (and nothing held from before the script): nothing more to go.
        if (!family->made.remove(index) && m_heldProperties.empty())
            return hadAlias && code == defaultCode;
    }

    const QString keyword = propertyKeyword(code);
    const QualifiedName names = qualifiedPropertyName(*this, keyword, index);

    // Only this bag's own registrations: a key that another bag holds stays with it.
    auto removeOwn = [&](const QString& key) {
        // Holds the object until the lambda returns, because forgetProperty reads its names. The
        // registry is tried first, then the properties held from a time without a script.
        std::unique_ptr<Property> taken;
        Property* registered = registry ? registry->findMade(key) : nullptr;
        if (registered && registered->owner() == this) {
            taken = registry->take(key);
        } else {
            const auto held = m_heldProperties.find(key);
            if (held == m_heldProperties.end())
                return false;
            taken = std::move(held->second);
            m_heldProperties.erase(held);
        }
        forgetProperty(taken.get());
        return true;
    };

    // A former member goes on even if its main object was not found: a script may have looked up
    // only counter.c1.3, so that the alias exists while counter.c1.item.3 was not made.
    if (!removeOwn(PropertyRegistry::keyOf(names.qualified)) && !wasMember)
        return false;
    if (code == defaultCode) {
        const QString alias = defaultPropertyAlias(names.qualified, keyword);
        const bool aliasWent = !alias.isEmpty() && removeOwn(PropertyRegistry::keyOf(alias));
        if (aliasWent || hadAlias)
            return true;
    }
    return false;
}

// Declares a whole range of members by setting flags, so a large range costs no Property objects
// until they are asked for. Members that were present already stay as they are.
void PropertyBag::addIndexedProperties(PropertyCode code, bool readOnly, int first, int last,
                                       PropertyCode defaultCode)
{
    PropertyRegistry* registry = currentProperties();
    if (!registry || first < 1) {
        // Without a registry no lookup could make the members later, so they are made now. An
        // index below 1 names the property without a number: a range from 0 to 2 gives item,
        // item.1 and item.2.
        for (int index = first; index <= last; ++index)
            addProperty(code, readOnly, index, defaultCode);
        return;
    }
    // An empty range returns before indexedFamily, which would enter the family in the registry.
    if (last < first)
        return;
    IndexedFamily& family = indexedFamily(*registry, code, readOnly, defaultCode);
    if (family.members.size() < std::size_t(last))
        family.members.resize(std::size_t(last), false);
    // The range is inclusive and counts from 1, the vector from 0: first 2 and last 4 set
    // positions 1 to 3.
    std::fill(family.members.begin() + (first - 1), family.members.begin() + last, true);
}

void PropertyBag::removeIndexedProperties(PropertyCode code, int first, int last, PropertyCode defaultCode)
{
    IndexedFamily* family = currentProperties() ? findIndexedFamily(code) : nullptr;
    // Without a script or a family of this code there are no flags to clear, so each index is
    // removed singly, the highest first.
    if (!family) {
        for (int index = last; index >= first; --index)
            removeProperty(code, index, defaultCode);
        return;
    }
    // Clamped to the flags that exist: with 4 members, a range from 0 to 10 becomes 1 to 4 and
    // clears positions 0 to 3.
    const int from = std::max(first, 1);
    const int to = std::min(last, int(family->members.size()));
    if (from <= to)
        std::fill(family->members.begin() + (from - 1), family->members.begin() + to, false);
    // What was made goes as removeProperty takes it; the rest had nothing but the flag.
    QList<int> made;
    // Collected in a list of its own because removeProperty takes indices out of family->made,
    // which must not change while this loop walks it.
    for (const int index : std::as_const(family->made)) {
        if (index >= first && index <= last)
            made.append(index);
    }
    // Highest first, the same order as the loop used without a family.
    std::sort(made.begin(), made.end(), std::greater<int>());
    for (const int index : std::as_const(made))
        removeProperty(code, index, defaultCode);
}

Function* PropertyBag::addFunction(std::unique_ptr<Function> function)
{
    if (!function)
        return nullptr;
    const QString key = function->qualifiedName().toLower();
    FunctionRegistry* registry = currentFunctions();
    Function* entered = nullptr;
    if (!registry) {
        if (m_heldFunctions.count(key))
            return nullptr; // the unique_ptr deletes it
        entered = function.get();
        m_heldFunctions.emplace(key, std::move(function));
    } else {
        // Tested before the held function is touched, so a refused registration leaves it in
        // place.
        if (registry->contains(key))
            return nullptr; // the unique_ptr deletes it
        // One registered in a script replaces what the bag held without one.
        const auto held = m_heldFunctions.find(key);
        if (held != m_heldFunctions.end()) {
            // Has to come before the erase, which deletes the function whose names are read here.
            // Unlike enterProperty, the old object is not reused, so pointers to it end here.
            forgetFunction(held->second.get());
            m_heldFunctions.erase(held);
        }
        entered = registry->insert(key, std::move(function));
        m_functionKeys.insert(key);
    }
    const QString simpleKey = entered->name().toLower();
    if (!m_functions.contains(simpleKey))
        m_functions.insert(simpleKey, entered);
    return entered;
}

// Finds a property by its simple name in any case. The map answers for objects that exist; a name
// such as item.3 may still be a family member without one.
Property* PropertyBag::ownProperty(const QString& name) const
{
    const QString key = name.toLower();
    if (Property* property = m_properties.value(key, nullptr))
        return property;
    // A member of an indexed family ("keyword.n") is made by the registry's lookup.
    PropertyRegistry* registry = currentProperties();
    const qsizetype dot = key.lastIndexOf(u'.');
    // A stop at position 0 or none at all means that there is no keyword with a number behind it,
    // so no family can match.
    if (!registry || m_families.empty() || dot <= 0)
        return nullptr;
    for (const auto& [code, family] : m_families) {
        if (QStringView(key).left(dot) != family.keyword)
            continue;
        // For item.3 the stop is at 4: item is compared with the family's keyword, and .3 is added
        // to the stem, giving counter.c1.item.3. The owner is checked below because the registry
        // is shared by all bags.
        Property* member = registry->find(family.stem + key.mid(dot));
        return member && member->owner() == this ? member : nullptr;
    }
    return nullptr;
}

Function* PropertyBag::ownFunction(const QString& name) const
{
    return m_functions.value(name.toLower(), nullptr);
}

void PropertyBag::dumpProperties(Property& property, QString& text)
{
    PropertyBag* owner = property.owner();
    // Reads the value anew, so a dump asks each owner and may bring up its messages.
    const QString value = property.toString();
    // All six values go into one arg call, which fills the places in a single pass, so a percent
    // sign and digit inside a value are not taken for a place.
    text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                .arg(owner->typeName(), owner->baseName(), property.name(), value,
                     QString::number(property.index()), QString::number(property.code()));
}

// The column order has to match the line that dumpProperties writes.
QString PropertyBag::propertyDumpHeader()
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
        .arg(QStringLiteral("parenttype"), QStringLiteral("parentname"), QStringLiteral("name"),
             QStringLiteral("value"), QStringLiteral("index"), QStringLiteral("id"));
}

// Drops the bag's own references to a property, without deleting it. The property must still be
// alive, since both keys come from its names.
void PropertyBag::forgetProperty(Property* property)
{
    eraseEntry(m_properties, property);
    m_propertyKeys.remove(PropertyRegistry::keyOf(property->qualifiedName()));
}

void PropertyBag::forgetFunction(Function* function)
{
    eraseEntry(m_functions, function);
    m_functionKeys.remove(function->qualifiedName().toLower());
}

// Clears only the bag's side and leaves the registry alone. With the families gone, their flags go
// too, so no index counts as a member until it is added again.
void PropertyBag::forgetRegisteredProperties()
{
    m_propertyKeys.clear();
    m_families.clear();
    keepHeld(m_properties, m_heldProperties);
}

PropertyBag::IndexedFamily& PropertyBag::indexedFamily(PropertyRegistry& registry, PropertyCode code,
                                                       bool readOnly, PropertyCode defaultCode)
{
    // The first call decides: a later one with another read-only flag or default code gets the
    // family as it was first made.
    const auto found = m_families.find(code);
    if (found != m_families.end())
        return found->second;
    IndexedFamily& family = m_families[code];
    family.keyword = propertyKeyword(code).toLower();
    family.readOnly = readOnly;
    family.defaultCode = defaultCode;
    // The stem is the qualified name without a number, such as counter.c1.item. For the default
    // code the alias stem counter.c1 is entered as well, so that counter.c1.3 leads to the same
    // family.
    const QString qualifiedStem = qualifiedPropertyName(*this, propertyKeyword(code), -1).qualified;
    family.stem = qualifiedStem.toLower();
    registry.enterFamily(family.stem, this, code, false);
    if (code == defaultCode) {
        family.aliasStem = defaultPropertyAlias(qualifiedStem, propertyKeyword(code)).toLower();
        if (!family.aliasStem.isEmpty())
            registry.enterFamily(family.aliasStem, this, code, true);
    }
    return family;
}

PropertyBag::IndexedFamily* PropertyBag::findIndexedFamily(PropertyCode code)
{
    const auto found = m_families.find(code);
    return found == m_families.end() ? nullptr : &found->second;
}

bool PropertyBag::hasIndexedMember(PropertyCode code, int index) const
{
    // The order of the tests matters: index must be at least 1 and within the vector before index
    // - 1 is used as a position.
    const auto found = m_families.find(code);
    return found != m_families.end() && index >= 1 && std::size_t(index) <= found->second.members.size()
           && found->second.members[std::size_t(index - 1)];
}

// Makes the object of a member that so far is only a flag, either under its full name or under the
// alias. Null when the index is not a member or the registry does not adopt the object.
Property* PropertyBag::makeIndexedMember(const PropertyRegistry& registry, PropertyCode code, int index,
                                         bool alias)
{
    if (!hasIndexedMember(code, index))
        return nullptr;
    IndexedFamily& family = m_families.at(code);
    const QString keyword = propertyKeyword(code);
    const QualifiedName names = qualifiedPropertyName(*this, keyword, index);
    auto property = std::unique_ptr<Property>(new Property(this, code, family.readOnly, index, names));
    if (alias)
        property->m_qualifiedName = defaultPropertyAlias(names.qualified, keyword);
    const QString key = PropertyRegistry::keyOf(property->m_qualifiedName);
    Property* made = registry.adopt(key, std::move(property));
    if (!made)
        return nullptr;
    m_propertyKeys.insert(key);
    // Recorded for the main object and the alias alike, so an index in made means that at least
    // one of the two was made.
    family.made.insert(index);
    // An alias has the same simple name as the main object, so only the main one is entered here.
    if (!alias) {
        const QString simpleKey = PropertyRegistry::keyOf(names.simple);
        if (!m_properties.contains(simpleKey))
            m_properties.insert(simpleKey, made);
    }
    return made;
}

void PropertyBag::makeEveryIndexedMember(const PropertyRegistry& registry, const QString& stem,
                                         PropertyCode code, bool alias)
{
    const auto found = m_families.find(code);
    if (found == m_families.end())
        return;
    const std::vector<bool>& members = found->second.members;
    for (std::size_t n = 1; n <= members.size(); ++n) {
        // Skips members whose object exists under this stem. The stem and alias must belong
        // together, since the stem is used for the check and alias decides which name is made.
        if (members[n - 1] && !registry.findMade(stem + u'.' + QString::number(n)))
            makeIndexedMember(registry, code, int(n), alias);
    }
}

void PropertyBag::forgetRegisteredFunctions()
{
    m_functionKeys.clear();
    keepHeld(m_functions, m_heldFunctions);
}

// Forms the full name that becomes the registry key once lower-cased, and the short name used
// within the bag. An index below 1 adds no number to either.
QualifiedName qualifiedPropertyName(const PropertyBag& bag, const QString& propertyName,
                                    int index)
{
    const QString type = bag.typeName();
    const QString name = bag.name();
    QString stem;
    // A named bag gives type.name.property, as in counter.c1.item. A bag without a name of its own
    // gives type.property, as in values.score, except that expt keeps its name in any case. An
    // empty property name stands for the bag itself and must not leave a stop at the end.
    if (bag.isNamed() && name != type) {
        stem = propertyName.isEmpty() ? dotted({type, name}) : dotted({type, name, propertyName});
    } else if (bag.elementType() == element::expt) {
        stem = dotted({type, name, propertyName});
    } else {
        stem = dotted({type, propertyName});
    }

    const QString simpleStem = propertyName.isEmpty() ? name : propertyName;
    if (index < 1)
        return {stem, simpleStem};
    // The number goes behind both names, so index 3 turns counter.c1.item and item into
    // counter.c1.item.3 and item.3.
    const QString number = QString::number(index);
    return {dotted({stem, number}), dotted({simpleStem, number})};
}

QualifiedName qualifiedFunctionName(const PropertyBag& bag, const QString& functionName,
                                    bool global)
{
    const QString simple = functionName.isEmpty() ? bag.name() : functionName;
    // A global function is registered under its bare name, without the type or name of its bag.
    if (global)
        return {functionName, simple};
    const QString type = bag.typeName();
    const QString name = bag.name();
    if (bag.isNamed() && name != type) {
        if (functionName.isEmpty())
            return {QStringLiteral("%1.%2").arg(type, name), simple};
        return {QStringLiteral("%1.%2.%3").arg(type, name, functionName), simple};
    }
    // For a bag without a name of its own. There is no separate case for expt here, as there is
    // for properties.
    return {QStringLiteral("%1.%2").arg(type, functionName), simple};
}

} // namespace arvella
