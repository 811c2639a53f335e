#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace arvella {

// One set of named values of the <variables> element: the default set, or the set of one /group
// attribute together with the group numbers it serves and the group total that attribute gave.
// Names are kept in lower case, so lookups are case-insensitive.
class VariableList
{
public:
    VariableList();
    virtual ~VariableList();
    VariableList(const VariableList&) = default;
    VariableList& operator=(const VariableList&) = default;

    // ---- Values
    // Enters the value under the lower-cased name; a name already present gets the new value.
    void setValue(const QString& name, const QString& value);
    // The value under the name (any case); found tells whether there is one (an empty value is a
    // value). Without one the result is empty.
    QString value(const QString& name, bool* found = nullptr) const;
    bool contains(const QString& name) const;
    int count() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.isEmpty(); }
    // Lower-cased name to value, in name order.
    const QMap<QString, QString>& values() const { return m_values; }

    // ---- Groups
    void appendGroupNumber(qint32 number) { m_groupNumbers.append(number); }
    const QList<qint32>& groupNumbers() const { return m_groupNumbers; }
    bool servesGroup(qint32 number) const { return m_groupNumbers.contains(number); }
    // 0 when no total was given (the default set).
    qint32 groupTotal() const { return m_groupTotal; }
    void setGroupTotal(qint32 total) { m_groupTotal = total; }

private:
    QMap<QString, QString> m_values;
    QList<qint32> m_groupNumbers;
    qint32 m_groupTotal = 0;
};

} // namespace arvella
