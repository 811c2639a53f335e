/*
 * Stores and finds values under lower-cased keys, so a value set as "Color" is found as "COLOR";
 * each method that takes a name must fold it the same way.
 */
#include "engine/script/VariableList.h"

namespace arvella {

VariableList::VariableList() = default;

VariableList::~VariableList() = default;

void VariableList::setValue(const QString& name, const QString& value)
{
    m_values.insert(name.toLower(), value);
}

QString VariableList::value(const QString& name, bool* found) const
{
    const auto it = m_values.constFind(name.toLower());
    const bool present = it != m_values.cend();
    if (found)
        *found = present;
    // The end iterator must not be dereferenced, hence the test.
    return present ? it.value() : QString();
}

bool VariableList::contains(const QString& name) const
{
    return m_values.contains(name.toLower());
}

} // namespace arvella
