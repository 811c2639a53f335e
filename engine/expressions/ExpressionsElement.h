#pragma once

#include "engine/model/NamedAttributesElement.h"

#include <QString>

#include <map>
#include <memory>

namespace arvella {

class ExpressionSetting;

// The script's <expressions> element: each "/name = expression" defines the property
// expressions.name, whose value is the expression evaluated afresh at every read, until a script
// assignment turns it into a constant. One exists per script (a built-in element); every
// <expressions> declaration adds to it. Its attribute names are the author's own.
class Expressions : public NamedAttributesElement
{
public:
    Expressions();
    ~Expressions() override;

    // ---- PropertyBag: named expressions (code FirstNamedPropertyCode), name and typename.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // The setting behind expressions.name (any case; the bare name or the qualified one), or null.
    ExpressionSetting* expression(const QString& name) const;
    int expressionCount() const { return int(m_expressions.size()); }

protected:
    // Turns the command into a named expression: a name defined twice keeps its first definition
    // silently.
    void defineNamed(const AttributeCommand& command, Property* property) override;

private:
    // Lower-cased qualified property name (expressions.name) to setting.
    std::map<QString, std::unique_ptr<ExpressionSetting>> m_expressions;
};

} // namespace arvella
