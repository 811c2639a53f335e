/*
 * Keeps two maps in step: lower-cased key to owned function, and a rising serial to the same
 * function unowned. insert fills both; take uses the serial stored in the entry to erase the
 * matching place in the order, and remove builds on take. Serials are not handed out twice, so a
 * function taken out and entered again goes to the end of the order.
 */
#include "engine/model/FunctionRegistry.h"

#include "engine/model/Function.h"
#include "engine/model/PropertyBag.h"

#include <QSet>

namespace arvella {

FunctionRegistry::FunctionRegistry() = default;

FunctionRegistry::~FunctionRegistry()
{
    clear();
}

Function* FunctionRegistry::find(const QString& name) const
{
    const auto it = m_entries.find(name.toLower());
    return it == m_entries.end() ? nullptr : it->second.function.get();
}

bool FunctionRegistry::contains(const QString& name) const
{
    return m_entries.count(name.toLower()) != 0;
}

Function* FunctionRegistry::insert(const QString& key, std::unique_ptr<Function> function)
{
    if (!function)
        return nullptr;
    const QString lowered = key.toLower();
    if (m_entries.count(lowered) != 0)
        return nullptr; // the unique_ptr deletes it
    // Read before the move below, which leaves the unique_ptr empty.
    Function* entered = function.get();
    const quint64 serial = m_nextSerial++;
    m_entries.emplace(lowered, Entry{std::move(function), serial});
    m_order.emplace(serial, entered);
    return entered;
}

std::unique_ptr<Function> FunctionRegistry::take(const QString& key)
{
    const auto it = m_entries.find(key.toLower());
    if (it == m_entries.end())
        return nullptr;
    std::unique_ptr<Function> function = std::move(it->second.function);
    m_order.erase(it->second.serial);
    m_entries.erase(it);
    return function;
}

bool FunctionRegistry::remove(const QString& key)
{
    std::unique_ptr<Function> function = take(key);
    if (!function)
        return false;
    // The local unique_ptr keeps the function alive while its owner forgets it; it is deleted on
    // return.
    function->owner()->forgetFunction(function.get());
    return true;
}

void FunctionRegistry::clear()
{
    // Swapping first empties the registry before the owners are called, while the functions stay
    // alive in the local map. They are deleted at the end of the scope, after the owners have let
    // go of them.
    std::map<QString, Entry> entries;
    entries.swap(m_entries);
    m_order.clear();
    // Each owner lets go of all its entries in one pass, rather than looking up each in turn.
    QSet<PropertyBag*> owners;
    for (auto& [key, entry] : entries) {
        PropertyBag* owner = entry.function->owner();
        if (!owners.contains(owner)) {
            owners.insert(owner);
            owner->forgetRegisteredFunctions();
        }
    }
}

QList<Function*> FunctionRegistry::functions() const
{
    QList<Function*> list;
    list.reserve(qsizetype(m_entries.size()));
    for (const auto& [key, entry] : m_entries)
        list.append(entry.function.get());
    return list;
}

QList<Function*> FunctionRegistry::inRegistrationOrder() const
{
    QList<Function*> list;
    list.reserve(qsizetype(m_order.size()));
    for (const auto& [serial, function] : m_order)
        list.append(function);
    return list;
}

} // namespace arvella
