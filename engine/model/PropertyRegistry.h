#pragma once

#include <QList>
#include <QHashFunctions>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace arvella {

class Property;

// A script's registry of script properties (Script::properties), through which its expressions
// resolve qualified names: lower-cased qualified name (or alias) to property, listed in key order.
// It owns the properties. A key in use keeps its first property. The script empties it when it
// goes away, so every script registers afresh. Lookups take constant time: a large script
// registers hundreds of thousands of properties. One thread builds and runs a script; nothing
// here is locked.
class PropertyRegistry
{
public:
    PropertyRegistry();
    // Empties the registry (clear).
    ~PropertyRegistry();
    PropertyRegistry(const PropertyRegistry&) = delete;
    PropertyRegistry& operator=(const PropertyRegistry&) = delete;

    // The property under the name (any case), or null.
    Property* find(const QString& name) const;
    bool contains(const QString& name) const;
    // Enters the property under the key (lower-cased here). Null, and the property deleted, when
    // the key is in use.
    Property* insert(const QString& key, std::unique_ptr<Property> property);
    // Takes the entry out; null when there is none.
    std::unique_ptr<Property> take(const QString& key);
    // Deletes every property, taking each out of its owner's map first.
    void clear();

    int size() const { return int(m_entries.size()); }
    // Every property in key order.
    QList<Property*> properties() const;
    // Every key in order.
    QList<QString> keys() const;

    // The key of a name: lower-cased (the name itself when it has no upper-case letter).
    static QString keyOf(const QString& name);

private:
    struct KeyHash
    {
        std::size_t operator()(const QString& key) const noexcept { return qHash(key); }
    };
    using Entries = std::unordered_map<QString, std::unique_ptr<Property>, KeyHash>;

    // The entries sorted by key.
    std::vector<Entries::const_iterator> sortedEntries() const;

    Entries m_entries;
};

} // namespace arvella
