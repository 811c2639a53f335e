#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>

namespace arvella {

class Function;

// A script's registry of script functions (Script::functions): lower-cased qualified name to
// function, in key order, and beside it the order in which the functions were entered. It owns the
// functions; a key in use keeps its first function; the script empties it when it goes away. One
// thread only; nothing here is locked.
class FunctionRegistry
{
public:
    FunctionRegistry();
    // Empties the registry (clear).
    ~FunctionRegistry();
    FunctionRegistry(const FunctionRegistry&) = delete;
    FunctionRegistry& operator=(const FunctionRegistry&) = delete;

    // The function under the name (any case), or null.
    Function* find(const QString& name) const;
    bool contains(const QString& name) const;
    // Enters the function under the key (lower-cased here). Null, and the function deleted, when
    // the key is in use.
    Function* insert(const QString& key, std::unique_ptr<Function> function);
    // Takes the function out; its owner still names it (a bag that goes away takes its own).
    std::unique_ptr<Function> take(const QString& key);
    // Takes the function out, makes its owner forget it and deletes it (to put another function
    // under the key); false when the key is not in use.
    bool remove(const QString& key);
    // Deletes every function, taking each out of its owner's map first.
    void clear();

    int size() const { return int(m_entries.size()); }
    // Every function, in key order.
    QList<Function*> functions() const;
    // Every function, in the order entered (a function taken out leaves it).
    QList<Function*> inRegistrationOrder() const;

private:
    struct Entry
    {
        std::unique_ptr<Function> function;
        // The place in the order of entry.
        quint64 serial = 0;
    };

    std::map<QString, Entry> m_entries;
    // Serial to function: the order of entry, which a function taken out leaves in log time.
    std::map<quint64, Function*> m_order;
    quint64 m_nextSerial = 0;
};

} // namespace arvella
