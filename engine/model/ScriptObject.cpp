/*
 * Supplies the identity answers of a script object that is no element: the one string given at
 * construction serves for each kind of name.
 */
#include "engine/model/ScriptObject.h"

namespace arvella {

ScriptObject::ScriptObject(const QString& objectName) : m_objectName(objectName) {}

QString ScriptObject::name() const
{
    return m_objectName;
}

QString ScriptObject::qualifiedName() const
{
    return m_objectName;
}

QString ScriptObject::baseName() const
{
    return m_objectName;
}

QString ScriptObject::typeName() const
{
    return m_objectName;
}

ElementTypeCode ScriptObject::elementType() const
{
    // A negative code lies outside the schema types, so lookups by type refuse it.
    return -1;
}

bool ScriptObject::isImplicit() const
{
    return false;
}

bool ScriptObject::isElement() const
{
    return false;
}

bool ScriptObject::isNamed() const
{
    return false;
}

} // namespace arvella
