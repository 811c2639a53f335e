#pragma once

#include <QList>
#include <QString>

#include <map>
#include <memory>

namespace arvella {

class Property;

// A script's registry of script properties (Script::properties), through which its expressions
// resolve qualified names: lower-cased qualified name (or alias) to property, in key order. It owns
// the properties. A key in use keeps its first property. The script empties it when it goes away,
// so every script registers afresh. One thread builds and runs a script; nothing here is locked.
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

private:
    std::map<QString, std::unique_ptr<Property>> m_entries;
};

} // namespace arvella
