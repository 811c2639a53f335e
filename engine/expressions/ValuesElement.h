#pragma once

#include "engine/model/NamedAttributesElement.h"

#include <QString>

#include <map>
#include <memory>

namespace arvella {

class ExpressionSetting;
class Values;

// One named value of the <values> element (values.score): a plain value that keeps what was last
// assigned.
class Value
{
public:
    // An empty value of the values element; see setText for the text.
    explicit Value(Values* owner);
    virtual ~Value();
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    virtual ExpressionValue& value() { return m_value; }
    // The value as text, one pair of quotes stripped from a string.
    virtual QString toString();
    virtual double toDouble();
    // The double itself (type double), every other field cleared.
    virtual bool setDouble(double number);
    // Compiles the text as an expression of the values element and evaluates it once into the
    // value; false (and the failure reported through the element) when that fails. The value keeps
    // one setting for its texts: a new text replaces the old one's (and its compiled tree) instead
    // of adding a setting per call, and the same text runs the compiled tree again.
    virtual bool setText(const QString& text);
    // A copy of the value, type included. True.
    virtual bool set(const ExpressionValue& value);

    Values* owner() const { return m_owner; }

private:
    ExpressionValue m_value;
    Values* m_owner = nullptr;
    std::unique_ptr<ExpressionSetting> m_setting;
};

// The script's <values> element: each "/name = expression" defines the property values.name, a
// variable whose expression is evaluated once when the script is built (in script order, so a
// value may use those defined before it) and which afterwards changes only by assignment. One
// exists per script (a built-in element); every <values> declaration adds to it.
class Values : public NamedAttributesElement
{
public:
    Values();
    ~Values() override;

    // ---- PropertyBag: named values (code FirstNamedPropertyCode), name and typename.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // The value behind values.name (any case; the bare name or the qualified one), or null.
    Value* namedValue(const QString& name) const;
    int valueCount() const { return int(m_values.size()); }

protected:
    // Turns the command into a named value, evaluated now: a name defined twice draws the warning
    // "The value '%1' is defined more than once." and keeps its first definition.
    void defineNamed(const AttributeCommand& command, Property* property) override;

private:
    // Lower-cased qualified property name (values.name) to value.
    std::map<QString, std::unique_ptr<Value>> m_values;
};

} // namespace arvella
