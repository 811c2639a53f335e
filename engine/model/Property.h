#pragma once

#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordLookup.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

class PropertyBag;
struct QualifiedName;

// One script property of a bag (trial.mytrial.latency, values.score, counter.c1.item.3). It holds
// the last value its owner gave it; every read asks the owner again, every write goes to the owner.
// The registry of its owner's script owns it. A property reference in an ExpressionValue reads it
// as a ValueSource: its current value, as value() answers it.
class Property : public ValueSource
{
public:
    // A property of the code's keyword; index below 1 means none, 1 and up one member of an indexed
    // family (item.3).
    Property(PropertyBag* owner, PropertyCode code, bool readOnly, int index);
    // A property with a name of its own (codes from FirstNamedPropertyCode up): index -1, writable.
    Property(PropertyBag* owner, const QString& name, PropertyCode code);
    virtual ~Property();
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // The value read now (value()), converted.
    virtual qint64 toInteger();
    virtual QString toString();
    virtual double toDouble();
    // Asks the owner to fill the cached value and returns it. When the owner cannot answer it
    // reports "Failed to get the value of property '%1' on element '%2'." through reportIssue and
    // the cached value is returned as the owner left it.
    virtual const ExpressionValue& value();
    // Hands the value to the owner. A read-only property, or one the owner refuses, is reported as
    // an error attributed to this property and nothing changes; the result is true in every case.
    virtual bool setValue(const ExpressionValue& value);
    // ValueSource: value(), copied.
    ExpressionValue referencedValue() override;
    // The registry key before lower-casing.
    virtual QString qualifiedName() const;
    // The keyword, the author's name, or keyword and index joined by a full stop.
    virtual QString name() const;
    // Replaces the index; the names and the registry keys stay as they were.
    virtual void setIndex(int index);

    PropertyCode code() const { return m_code; }
    int index() const { return m_index; }
    PropertyBag* owner() const { return m_owner; }
    bool isReadOnly() const { return m_readOnly; }
    // The value as the owner last left it, without asking again.
    const ExpressionValue& cachedValue() const { return m_value; }

private:
    friend class PropertyBag;

    // A property of the code's keyword under names its bag formed already.
    Property(PropertyBag* owner, PropertyCode code, bool readOnly, int index, const QualifiedName& names);

    ExpressionValue m_value;
    PropertyCode m_code = -1;
    int m_index = -1;
    PropertyBag* m_owner = nullptr;
    QString m_qualifiedName;
    QString m_name;
    bool m_readOnly = false;
};

} // namespace arvella
