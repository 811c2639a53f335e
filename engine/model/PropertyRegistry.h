#pragma once

#include "engine/language/KeywordLookup.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace arvella {

class Property;
class PropertyBag;

// A script's registry of script properties (Script::properties), through which its expressions
// resolve qualified names: lower-cased qualified name (or alias) to property. It owns the
// properties. A key in use keeps its first property. The script empties it when it goes away, so
// every script registers afresh. One thread builds and runs a script; nothing here is locked.
//
// The members of an indexed family (list.l.poolitems.1 to .1000000, and their default-property
// aliases list.l.1 and on) are registered with their bag (PropertyBag::addIndexedProperties)
// under the family's stem: the registry answers for each member as for any property, but the bag
// makes the member's Property object only when a lookup first reaches it, so that a list of a
// million entries neither builds nor frees a million objects it never uses. The listings make
// every member. Lookups take constant time: the entries are hashed, and the listings sort the keys
// when they are asked for.
class PropertyRegistry
{
public:
    PropertyRegistry();
    // Empties the registry (clear).
    ~PropertyRegistry();
    PropertyRegistry(const PropertyRegistry&) = delete;
    PropertyRegistry& operator=(const PropertyRegistry&) = delete;

    // The property under the name (any case), or null. A family member is made here when first
    // reached.
    Property* find(const QString& name) const;
    // Whether the name is registered (a family member is not made for it).
    bool contains(const QString& name) const;
    // Enters the property under the key (lower-cased here). Null, and the property deleted, when
    // the key is in use (a family member included).
    Property* insert(const QString& key, std::unique_ptr<Property> property);
    // The same for a key that is lower-case already (a bag forms its keys so).
    Property* insertLowerCase(const QString& key, std::unique_ptr<Property> property);
    // Takes the entry out (a member that was never made has none); null when there is none.
    std::unique_ptr<Property> take(const QString& key);
    // The property made under the key (lower-case), without making a family member.
    Property* findMade(const QString& key) const;
    // Deletes every property and forgets every family, each owner letting go of its entries first.
    void clear();

    // Every registration, family members included.
    int size() const;
    // Every property in key order (every family member made).
    QList<Property*> properties() const;
    // Every key in order.
    QList<QString> keys() const;

    // The indexed family of code in owner, under the stem (lower-case: the members' keys without
    // ".n", the alias stem for a default property's aliases). A stem in use keeps its first family.
    void enterFamily(const QString& stem, PropertyBag* owner, PropertyCode code, bool alias);
    // Forgets the family under the stem when owner's.
    void removeFamily(const QString& stem, const PropertyBag* owner);

    // The key of a name: lower-cased (the name itself when it has no upper-case letter).
    static QString keyOf(const QString& name);

private:
    friend class PropertyBag;

    struct Family
    {
        PropertyBag* owner = nullptr;
        PropertyCode code = -1;
        bool alias = false;
    };
    struct KeyHash
    {
        std::size_t operator()(const QString& key) const noexcept { return qHash(key); }
    };
    using Entries = std::unordered_map<QString, std::unique_ptr<Property>, KeyHash>;

    // The family and the member index that the key names; false when it names none.
    bool familyOf(const QString& key, Family& family, int& index) const;
    // Enters a family member that its owner has just made.
    Property* adopt(const QString& key, std::unique_ptr<Property> property) const;
    // Makes every member of every family that is not made yet.
    void makeEveryMember() const;
    // The entries in key order.
    std::vector<Entries::const_iterator> ordered() const;

    // Mutable: a lookup makes the family member it reaches.
    mutable Entries m_entries;
    QHash<QString, Family> m_families;
};

} // namespace arvella
