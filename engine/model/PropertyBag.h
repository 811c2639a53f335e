#pragma once

#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordLookup.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>
#include <vector>

namespace arvella {

class Function;
class Property;
class PropertyRegistry;

// The evaluated arguments of a function call, in call order.
using ExpressionValueList = QList<ExpressionValue>;

// Root of every object a script can address by name: every element and the built-in objects
// (script, display, computer, mouse, joystick, run manager). A bag publishes its script properties
// and functions as Property and Function objects, each registered twice: in the current script's
// registries under its lower-cased qualified name (Script::properties, Script::functions, which
// own it) and here under its lower-cased simple name. Reads, writes and calls are forwarded back to
// the bag, which switches over the codes it knows.
//
// Without a script there is no registry: what a bag registers then it holds itself. Such
// properties and functions are the bag's own (ownProperty, ownFunction; the default-property alias
// is left out), no expression reaches them by qualified name, and the bag deletes them when it
// goes. When the bag registers the same property again while a script exists, that script's
// registry takes over the very object. Objects that outlive scripts (the computer, the display)
// are registered again by each new script (Script::create); what they had registered in a script
// that has gone is gone with it.
//
// The bag's name maps never own anything. A bag that goes away takes its registrations out of the
// registries (deleting them), and emptying a registry takes the entries out of their owners' maps,
// so neither side ever holds a dangling pointer: a bag that outlives a script (the computer object)
// can register its properties again for the next one. Every one of these steps costs the same for
// each property however many the bag has (a list of a million entries has a million of them).
//
// The members of an indexed family (item.1, item.2, ... and their aliases) are registered as a
// family in the script's registry; each member's Property object is made when a lookup first
// reaches it (PropertyRegistry), so that registering and dropping a large family costs little
// more than its flags.
class PropertyBag
{
public:
    PropertyBag();
    virtual ~PropertyBag();
    PropertyBag(const PropertyBag&) = delete;
    PropertyBag& operator=(const PropertyBag&) = delete;

    // Fills value for the property's code; false when the code is not handled.
    virtual bool getProperty(Property& property, ExpressionValue& value) = 0;
    // Stores value for the property's code; false when not handled or not settable.
    virtual bool setProperty(Property& property, const ExpressionValue& value) = 0;
    // An expression error code, 0 on success. The base answers 3 ("Item not found.") for every
    // code.
    virtual qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                                ExpressionValue& result);

    virtual QString name() const = 0;
    virtual QString qualifiedName() const = 0;
    // The stem for names of objects created inside this one.
    virtual QString baseName() const = 0;
    // The element-type keyword.
    virtual QString typeName() const = 0;
    // -1 for objects that are not elements.
    virtual ElementTypeCode elementType() const = 0;
    virtual bool isImplicit() const;
    virtual bool isElement() const;
    // Whether the object was given a name of its own.
    virtual bool isNamed() const = 0;
    // Registers the object's properties and functions. Called once by whoever creates the object,
    // after construction (for elements makeElement or Script::createElement), never from a
    // constructor, where a derived class's override would not run. An override registers its base
    // class's first (calling it), then what its own class adds.
    virtual void registerProperties() = 0;

    // The base sends an ExecutionError runtime message without element.
    virtual void reportError(const QString& text);
    // The base sends a ScriptWarning runtime message without element.
    virtual void reportWarning(const QString& text);
    // An error while the current script is being built, else (and without a script) a warning: a
    // problem found while building fails the build, the same problem at run time does not.
    void reportIssue(const QString& text);

    // Registers the property of the code's keyword (index below 1: no index) in the current
    // script, or holds it (see above). Nothing (null) when the qualified name is registered
    // already (or held already, without a script). When code is the class's default property, the
    // property is also reachable without its keyword (counter.c1.item.3 as counter.c1.3) through
    // a second, registry-only property, made when a lookup first reaches it.
    Property* addProperty(PropertyCode code, bool readOnly, int index, PropertyCode defaultCode);
    // Registers the members first to last (from 1) of the indexed family of code, as addProperty
    // does each, but makes none of their Property objects: a member is made when a lookup first
    // reaches it, by qualified name, alias or simple name (PropertyRegistry). So a list of a million
    // entries registers them in a moment. Without a script, addProperty for each.
    void addIndexedProperties(PropertyCode code, bool readOnly, int first, int last, PropertyCode defaultCode);
    // A property with an author-chosen name (codes from FirstNamedPropertyCode up); not read-only.
    Property* addNamedProperty(const QString& name, PropertyCode code);
    // Unregisters (or lets go of, when held) and deletes the property of code and index. True only
    // when the default property's alias went too; false after an ordinary removal and when nothing
    // was registered.
    bool removeProperty(PropertyCode code, int index, PropertyCode defaultCode);
    // removeProperty for the members first to last of the family of code, last first; the cost
    // follows the members that were made, not the range.
    void removeIndexedProperties(PropertyCode code, int first, int last, PropertyCode defaultCode);
    // Registers the function in the current script, or holds it without one (deleted when its
    // qualified name is in use, which yields null).
    Function* addFunction(std::unique_ptr<Function> function);

    // The bag's own property or function under the simple name (any case), or null.
    Property* ownProperty(const QString& name) const;
    Function* ownFunction(const QString& name) const;
    // Keyed by lower-cased simple name.
    const QHash<QString, Property*>& ownProperties() const { return m_properties; }
    const QHash<QString, Function*>& ownFunctions() const { return m_functions; }

    // Appends the property's line of the property dump, "%1\t%2\t%3\t%4\t%5\t%6\n": the owner's
    // type name and base name, the property's simple name, its value read now as text, its index
    // and its code.
    static void dumpProperties(Property& property, QString& text);
    // The dump's header line, the same format with the column names.
    static QString propertyDumpHeader();

private:
    friend class PropertyRegistry;
    friend class FunctionRegistry;

    // Called by the registries when they drop an entry this bag owns.
    void forgetProperty(Property* property);
    void forgetFunction(Function* function);
    // Called by a registry that drops every entry at once: the bag lets go of all it registered
    // there in one pass, keeping what it holds itself.
    void forgetRegisteredProperties();
    void forgetRegisteredFunctions();
    // Enters the property under the registry key (lower-case): into the current script's
    // registry, taking over a held property of the same key and code, or without a script into
    // the held ones. Null (the property deleted) when the key is taken there.
    Property* enterProperty(const QString& key, std::unique_ptr<Property> property);

    // The members of one indexed family registered in the current script (addIndexedProperties).
    struct IndexedFamily
    {
        QString keyword;
        bool readOnly = false;
        PropertyCode defaultCode = -1;
        // Registry stems, lower-case: of the members and of their aliases (empty without).
        QString stem;
        QString aliasStem;
        // Member n registered at n - 1.
        std::vector<bool> members;
        // The members whose property (or alias) was made.
        QSet<int> made;
    };
    // The family of code, entered in the registry when new.
    IndexedFamily& indexedFamily(PropertyRegistry& registry, PropertyCode code, bool readOnly,
                                 PropertyCode defaultCode);
    IndexedFamily* findIndexedFamily(PropertyCode code);
    // For the registry: whether member index of code is registered; makes (and enters in
    // registry) the member's property or its alias, null when it is not registered; makes every
    // member not made yet under the stem.
    bool hasIndexedMember(PropertyCode code, int index) const;
    Property* makeIndexedMember(const PropertyRegistry& registry, PropertyCode code, int index, bool alias);
    void makeEveryIndexedMember(const PropertyRegistry& registry, const QString& stem, PropertyCode code,
                                bool alias);

    QHash<QString, Property*> m_properties;
    QHash<QString, Function*> m_functions;
    // Registry keys of everything this bag registered (aliases included), for the destructor.
    // Sets, so that a bag of many indexed properties lets go of each in constant time.
    QSet<QString> m_propertyKeys;
    QSet<QString> m_functionKeys;
    // Registrations made while no script existed, by registry key; owned here.
    std::map<QString, std::unique_ptr<Property>> m_heldProperties;
    std::map<QString, std::unique_ptr<Function>> m_heldFunctions;
    // By code.
    std::map<PropertyCode, IndexedFamily> m_families;
};

// The qualified and simple name of a bag's property. Named bags whose name differs from their type
// name (case-sensitively) get "type.name.property", expt elements always do, every other bag
// "type.property"; an index of 1 or more is appended as ".index" to both names. An empty property
// name stands for the bag itself.
struct QualifiedName
{
    QString qualified;
    QString simple;
};
QualifiedName qualifiedPropertyName(const PropertyBag& bag, const QString& propertyName,
                                    int index);
// The same for functions, without the expt rule; with the global flag the qualified name is the
// bare function name.
QualifiedName qualifiedFunctionName(const PropertyBag& bag, const QString& functionName,
                                    bool global);

} // namespace arvella
