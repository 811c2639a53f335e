#include "engine/model/PropertyRegistry.h"

#include "engine/model/Property.h"
#include "engine/model/PropertyBag.h"

#include <QSet>

namespace arvella {

PropertyRegistry::PropertyRegistry() = default;

PropertyRegistry::~PropertyRegistry()
{
    clear();
}

Property* PropertyRegistry::find(const QString& name) const
{
    const auto it = m_entries.find(name.toLower());
    return it == m_entries.end() ? nullptr : it->second.get();
}

bool PropertyRegistry::contains(const QString& name) const
{
    return m_entries.count(name.toLower()) != 0;
}

Property* PropertyRegistry::insert(const QString& key, std::unique_ptr<Property> property)
{
    if (!property)
        return nullptr;
    const auto [it, inserted] = m_entries.try_emplace(key.toLower(), std::move(property));
    return inserted ? it->second.get() : nullptr;
}

std::unique_ptr<Property> PropertyRegistry::take(const QString& key)
{
    const auto it = m_entries.find(key.toLower());
    if (it == m_entries.end())
        return nullptr;
    std::unique_ptr<Property> property = std::move(it->second);
    m_entries.erase(it);
    return property;
}

void PropertyRegistry::clear()
{
    std::map<QString, std::unique_ptr<Property>> entries;
    entries.swap(m_entries);
    // Each owner lets go of all its entries in one pass, rather than looking up each in turn.
    QSet<PropertyBag*> owners;
    for (auto& [key, property] : entries) {
        PropertyBag* owner = property->owner();
        if (!owners.contains(owner)) {
            owners.insert(owner);
            owner->forgetRegisteredProperties();
        }
    }
}

QList<Property*> PropertyRegistry::properties() const
{
    QList<Property*> list;
    list.reserve(qsizetype(m_entries.size()));
    for (const auto& [key, property] : m_entries)
        list.append(property.get());
    return list;
}

QList<QString> PropertyRegistry::keys() const
{
    QList<QString> list;
    list.reserve(qsizetype(m_entries.size()));
    for (const auto& [key, property] : m_entries)
        list.append(key);
    return list;
}

} // namespace arvella
