#include "engine/model/FunctionRegistry.h"

#include "engine/model/Function.h"
#include "engine/model/PropertyBag.h"

namespace arvella {

FunctionRegistry::FunctionRegistry() = default;

FunctionRegistry::~FunctionRegistry()
{
    clear();
}

Function* FunctionRegistry::find(const QString& name) const
{
    const auto it = m_entries.find(name.toLower());
    return it == m_entries.end() ? nullptr : it->second.get();
}

bool FunctionRegistry::contains(const QString& name) const
{
    return m_entries.count(name.toLower()) != 0;
}

Function* FunctionRegistry::insert(const QString& key, std::unique_ptr<Function> function)
{
    if (!function)
        return nullptr;
    const auto [it, inserted] = m_entries.try_emplace(key.toLower(), std::move(function));
    if (!inserted)
        return nullptr;
    m_order.append(it->second.get());
    return it->second.get();
}

std::unique_ptr<Function> FunctionRegistry::take(const QString& key)
{
    const auto it = m_entries.find(key.toLower());
    if (it == m_entries.end())
        return nullptr;
    std::unique_ptr<Function> function = std::move(it->second);
    m_entries.erase(it);
    m_order.removeOne(function.get());
    return function;
}

bool FunctionRegistry::remove(const QString& key)
{
    std::unique_ptr<Function> function = take(key);
    if (!function)
        return false;
    function->owner()->forgetFunction(function.get());
    return true;
}

void FunctionRegistry::clear()
{
    std::map<QString, std::unique_ptr<Function>> entries;
    entries.swap(m_entries);
    m_order.clear();
    for (auto& [key, function] : entries)
        function->owner()->forgetFunction(function.get());
}

QList<Function*> FunctionRegistry::functions() const
{
    QList<Function*> list;
    list.reserve(qsizetype(m_entries.size()));
    for (const auto& [key, function] : m_entries)
        list.append(function.get());
    return list;
}

} // namespace arvella
