/*
 * Resolves lower-cased qualified names to properties from two tables: the entries that exist as
 * objects, and the indexed families, known only by stem, owner and code. A lookup tries the
 * entries first, then splits the key into stem and number and lets the owning bag make the member,
 * which becomes an ordinary entry from then on. Listings and the size make every member before
 * they read the entries.
 */
#include "engine/model/PropertyRegistry.h"

#include "engine/model/Property.h"
#include "engine/model/PropertyBag.h"

#include <QSet>

#include <algorithm>

namespace arvella {

PropertyRegistry::PropertyRegistry() = default;

PropertyRegistry::~PropertyRegistry()
{
    clear();
}

QString PropertyRegistry::keyOf(const QString& name)
{
    // Registry keys are nearly always lower-case ASCII already: spare them the Unicode case
    // mapping.
    for (const QChar c : name) {
        if (c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z'))
            return name.toLower();
    }
    return name;
}

// Const although it may add an entry: a member made here is found by findMade on the next lookup.
Property* PropertyRegistry::find(const QString& name) const
{
    const QString key = keyOf(name);
    if (Property* made = findMade(key))
        return made;
    Family family;
    int index = 0;
    if (!familyOf(key, family, index))
        return nullptr;
    return family.owner->makeIndexedMember(*this, family.code, index, family.alias);
}

bool PropertyRegistry::contains(const QString& name) const
{
    const QString key = keyOf(name);
    Family family;
    int index = 0;
    return m_entries.count(key) != 0 || familyOf(key, family, index);
}

Property* PropertyRegistry::insert(const QString& key, std::unique_ptr<Property> property)
{
    return insertLowerCase(keyOf(key), std::move(property));
}

Property* PropertyRegistry::insertLowerCase(const QString& key, std::unique_ptr<Property> property)
{
    if (!property)
        return nullptr;
    Family family;
    int index = 0;
    // A member not made yet has no entry, so try_emplace alone would accept its key and hide the
    // member. adopt leaves this test out, since it would refuse every member.
    if (familyOf(key, family, index))
        return nullptr;
    // When the key is in use, try_emplace leaves the argument unmoved, and the parameter deletes
    // the property on return.
    const auto [it, inserted] = m_entries.try_emplace(key, std::move(property));
    return inserted ? it->second.get() : nullptr;
}

std::unique_ptr<Property> PropertyRegistry::take(const QString& key)
{
    const auto it = m_entries.find(keyOf(key));
    if (it == m_entries.end())
        return nullptr;
    std::unique_ptr<Property> property = std::move(it->second);
    m_entries.erase(it);
    return property;
}

Property* PropertyRegistry::findMade(const QString& key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

void PropertyRegistry::clear()
{
    // Swapping first leaves the registry empty while the owners are told; the properties live in
    // the locals until the end, so owner() can still be read.
    Entries entries;
    entries.swap(m_entries);
    QHash<QString, Family> families;
    families.swap(m_families);
    // Each owner lets go of all its entries and families in one pass, rather than looking up each
    // in turn.
    QSet<PropertyBag*> owners;
    const auto forget = [&owners](PropertyBag* owner) {
        if (!owners.contains(owner)) {
            owners.insert(owner);
            owner->forgetRegisteredProperties();
        }
    };
    for (auto& [key, property] : entries)
        forget(property->owner());
    // An owner whose members were never made has no entry and is reached only here.
    for (const Family& family : std::as_const(families))
        forget(family.owner);
}

int PropertyRegistry::size() const
{
    makeEveryMember();
    return int(m_entries.size());
}

void PropertyRegistry::enterFamily(const QString& stem, PropertyBag* owner, PropertyCode code, bool alias)
{
    // QHash::insert would replace the family already there.
    if (!m_families.contains(stem))
        m_families.insert(stem, Family{owner, code, alias});
}

void PropertyRegistry::removeFamily(const QString& stem, const PropertyBag* owner)
{
    // The stem may belong to another bag that entered it first; its family must stay.
    const auto it = m_families.constFind(stem);
    if (it != m_families.cend() && it->owner == owner)
        m_families.erase(it);
}

bool PropertyRegistry::familyOf(const QString& key, Family& family, int& index) const
{
    // "stem.n" with n written as the bag writes it: decimal, from 1, without leading zeros.
    const qsizetype dot = key.lastIndexOf(u'.');
    if (dot <= 0 || dot + 1 >= key.size() || m_families.isEmpty())
        return false;
    const QStringView number = QStringView(key).mid(dot + 1);
    // Refuses "item.05" and "item.0", so one member has one key and the index is at least 1.
    if (number.front() < u'1' || number.front() > u'9')
        return false;
    bool ok = false;
    // Fails on trailing letters and on numbers beyond int, such as 2147483648.
    const int n = number.toInt(&ok);
    if (!ok)
        return false;
    // For "list.l.poolitems.12" the stem is "list.l.poolitems" and n is 12.
    const auto it = m_families.constFind(key.left(dot));
    if (it == m_families.cend() || !it->owner->hasIndexedMember(it->code, n))
        return false;
    family = *it;
    index = n;
    return true;
}

Property* PropertyRegistry::adopt(const QString& key, std::unique_ptr<Property> property) const
{
    const auto [it, inserted] = m_entries.try_emplace(key, std::move(property));
    return inserted ? it->second.get() : nullptr;
}

void PropertyRegistry::makeEveryMember() const
{
    for (auto it = m_families.cbegin(); it != m_families.cend(); ++it)
        it->owner->makeEveryIndexedMember(*this, it.key(), it->code, it->alias);
}

std::vector<PropertyRegistry::Entries::const_iterator> PropertyRegistry::ordered() const
{
    // Must come before the iterators are collected, as inserting can rehash the table and
    // invalidate them.
    makeEveryMember();
    std::vector<Entries::const_iterator> entries;
    entries.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        entries.push_back(it);
    // Keys compare as text, so "item.10" comes before "item.2".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a->first < b->first; });
    return entries;
}

QList<Property*> PropertyRegistry::properties() const
{
    QList<Property*> list;
    for (const auto& entry : ordered())
        list.append(entry->second.get());
    return list;
}

QList<QString> PropertyRegistry::keys() const
{
    QList<QString> list;
    for (const auto& entry : ordered())
        list.append(entry->first);
    return list;
}

} // namespace arvella
