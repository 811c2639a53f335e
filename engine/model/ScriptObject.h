#pragma once

#include "engine/model/PropertyBag.h"

#include <QString>

namespace arvella {

// A built-in object that scripts reach by one fixed name ("computer", "display", "arvella"): it is
// no element, has no type of its own and was not named in the script. Its name stands for its
// qualified name, base name and type name alike.
class ScriptObject : public PropertyBag
{
public:
    explicit ScriptObject(const QString& objectName);

    QString name() const override;
    QString qualifiedName() const override;
    QString baseName() const override;
    QString typeName() const override;
    ElementTypeCode elementType() const override;
    bool isImplicit() const override;
    bool isElement() const override;
    bool isNamed() const override;

private:
    QString m_objectName;
};

} // namespace arvella
