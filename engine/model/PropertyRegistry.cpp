#include "engine/model/PropertyRegistry.h"

#include "engine/model/Property.h"
#include "engine/model/PropertyBag.h"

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

Property* PropertyRegistry::find(const QString& name) const
{
    const auto it = m_entries.find(keyOf(name));
    return it == m_entries.end() ? nullptr : it->second.get();
}

bool PropertyRegistry::contains(const QString& name) const
{
    return m_entries.count(keyOf(name)) != 0;
}

Property* PropertyRegistry::insert(const QString& key, std::unique_ptr<Property> property)
{
    if (!property)
        return nullptr;
    const auto [it, inserted] = m_entries.try_emplace(keyOf(key), std::move(property));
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

void PropertyRegistry::clear()
{
    Entries entries;
    entries.swap(m_entries);
    for (auto& [key, property] : entries)
        property->owner()->forgetProperty(property.get());
}

std::vector<PropertyRegistry::Entries::const_iterator> PropertyRegistry::sortedEntries() const
{
    std::vector<Entries::const_iterator> sorted;
    sorted.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        sorted.push_back(it);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->first < b->first; });
    return sorted;
}

QList<Property*> PropertyRegistry::properties() const
{
    QList<Property*> list;
    list.reserve(qsizetype(m_entries.size()));
    for (const auto& entry : sortedEntries())
        list.append(entry->second.get());
    return list;
}

QList<QString> PropertyRegistry::keys() const
{
    QList<QString> list;
    list.reserve(qsizetype(m_entries.size()));
    for (const auto& entry : sortedEntries())
        list.append(entry->first);
    return list;
}

} // namespace arvella
