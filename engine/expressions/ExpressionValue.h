#pragma once

#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ValueSource.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace arvella {

class Element;

// The one typed value of the expression language: literals, constants, property reads, counter and
// list selections, function results and operator results are all ExpressionValues. A plain
// copyable value; it owns only its text. Referenced selectors, properties and elements belong to
// the script and its elements: a value never frees them and must not outlive the run that made it.
// Selector and property references are held as value sources (ValueSource.h) and read through
// that interface; an element reference shows its qualified name (Element::qualifiedName).
//
// Strings keep the double quotes of the literal they came from; every conversion that reads a
// string as text or number first strips one pair of surrounding quotes (stripQuotes).
//
// References (selector, property) are read afresh on every conversion, operator and comparison,
// as often as the operation reads them; nothing is cached.
class ExpressionValue
{
public:
    enum class Type : quint32
    {
        Empty = 0,
        Integer = 1,            // signed 64-bit
        Double = 2,
        SelectorReference = 3,  // stands for the counter's or list's selected value
        PropertyReference = 4,  // stands for the property's current value; target of assignments
        ElementReference = 5,   // may be null
        String = 6,
        Extent = 7,
    };

    // Empty, with a zero extent without unit.
    ExpressionValue();
    ExpressionValue(const ExpressionValue& other);
    ExpressionValue& operator=(const ExpressionValue& other);
    ExpressionValue(ExpressionValue&& other) noexcept;
    ExpressionValue& operator=(ExpressionValue&& other) noexcept;
    virtual ~ExpressionValue();

    ExpressionValue(double number);             // Double
    ExpressionValue(qint64 number);             // Integer
    ExpressionValue(qint32 number);             // Integer, sign-extended
    ExpressionValue(const QString& text);       // String, text as given (quotes are not added)
    ExpressionValue(const ARExtent& extent);    // Extent

    // ---- The stored fields. Only the one that belongs to type() is meaningful; none of these
    // resolves a reference.
    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    // A selector or property reference.
    bool isReference() const { return m_type == Type::SelectorReference || m_type == Type::PropertyReference; }
    double doubleValue() const { return m_double; }
    qint64 integerValue() const { return m_integer; }
    // The source behind a selector reference (the selector), else null.
    ValueSource* selector() const { return m_type == Type::SelectorReference ? m_source : nullptr; }
    // The source behind a property reference (the Property), else null.
    ValueSource* property() const { return m_type == Type::PropertyReference ? m_source : nullptr; }
    Element* element() const { return m_element; }
    const QString& text() const { return m_text; }
    const ARExtent& extent() const { return m_extent; }

    // ---- Setters. Each clears the text and zeroes the number and reference fields, then sets the
    // type and its one field; only setExtent (and copies) write the extent. Each returns *this.
    ExpressionValue& assign(const ExpressionValue& other); // every field, references included
    ExpressionValue& setDouble(double number);
    ExpressionValue& setInt(qint32 number);
    ExpressionValue& setBool(bool flag);                   // Integer 1 or 0
    ExpressionValue& setInt64(qint64 number);
    ExpressionValue& setUnsigned(quint32 number);          // Integer, zero-extended
    ExpressionValue& setElement(Element* element);         // null allowed
    ExpressionValue& setSelector(ValueSource* selector);   // null allowed: reads as Empty
    ExpressionValue& setProperty(ValueSource* property);   // null allowed: reads as Empty
    ExpressionValue& setText(QByteArrayView utf8);         // String from 8-bit (UTF-8) text
    ExpressionValue& setString(const QString& text);       // String, text unchanged
    ExpressionValue& setExtent(const ARExtent& extent);
    // String: an empty text stays empty, a text starting with a double quote is kept, any other
    // text is wrapped in double quotes.
    ExpressionValue& setQuotedString(const QString& text);

    // The value a reference stands for (its source's referencedValue), followed through references
    // until the result is none (a cycle of references gives Empty, a null source too); any other
    // value is returned as it is.
    ExpressionValue resolved() const;

    // ---- Conversions; none changes the value.
    // Empty, element: 0. Double, string, extent: roundHalfUp of the number (NaN gives 0, values
    // beyond the 64-bit range the nearest limit).
    qint64 toInteger() const;
    // toInteger, low 32 bits.
    quint32 toUnsigned() const;
    // Empty, element: 0. String: the unquoted text read by readNumber, 0 when it does not read.
    double toDouble() const;
    // Integer, double: the number without unit. String: the unquoted text read by ARExtent::parse
    // (0 without unit when it has no number prefix). Empty, element: 0 without unit.
    ARExtent toExtent() const;
    // Integer: decimal digits. Double: fixed notation with up to 19 decimals and the regional
    // separator, trailing zeros stripped (0.1 -> "0.1000000000000000056"). String: the stored
    // text, quotes kept. Element: its qualified name ("trial.mytrial"), empty for null. Extent: its
    // own text ("12.5pct"). References: valueToString of the resolved value. Empty: empty text.
    QString toString() const;
    // Integer, double, extent: not 0 (a NaN is true). String: the stored text is not empty (so
    // even the empty literal "" is true). Element: not null. Empty: false.
    bool isTrue() const;
    // Integers, doubles and extents; a string whose unquoted text reads as a number. Empty values
    // and element references are not numbers.
    bool isNumber() const;

    // ---- Arithmetic; a new value, both operands unchanged. The right value is resolved, a string
    // or extent on the right becomes its toDouble (so 2 + 3px is the double 5), and an empty or
    // element right operand makes the result empty. Then, by the (resolved) left operand:
    // integer with integer: 64-bit, wrapping; integer with double: double; double: double;
    // string: double from its toDouble; extent: extent, its unit kept; empty or element: empty.
    // There is no concatenation: two strings add as numbers.
    ExpressionValue add(qint64 n) const;
    ExpressionValue add(double d) const;
    ExpressionValue add(const ExpressionValue& right) const;
    ExpressionValue subtract(qint64 n) const;
    ExpressionValue subtract(double d) const;
    ExpressionValue subtract(const ExpressionValue& right) const;
    ExpressionValue multiply(qint64 n) const;
    ExpressionValue multiply(double d) const;
    ExpressionValue multiply(const ExpressionValue& right) const;
    // A zero divisor gives Empty (a NaN divisor is not zero). An extent keeps its unit; empty or
    // element left operands give Empty. Integer by integer without remainder is exact (6 / 3 is
    // the integer 2), with a remainder a double (7 / 2 is 3.5). Other left operands by an integer
    // give their toDouble divided by it: an integer when that quotient is whole and inside the
    // 64-bit range, else a double. By a double the result is always a double (6 / 3.0 is 2.0).
    ExpressionValue divide(qint64 n) const;
    ExpressionValue divide(double d) const;
    ExpressionValue divide(const ExpressionValue& right) const;

    // ---- Comparisons. When both sides are numbers (isNumber) their toDouble values are compared
    // (IEEE: NaN makes all false but !=). Otherwise by the right operand: an integer compares with
    // the left's toInteger (so "abc" == 0 holds), a double with the left's toDouble, a string
    // compares both unquoted texts case-insensitively, an element reference compares identities
    // (a non-element left names no element; ordering by address), an extent supports only == and
    // != (the left's toExtent, number and unit), and an empty right operand makes every
    // comparison false, != included. References on the right are resolved and compared again.
    bool equals(const ExpressionValue& right) const;
    bool notEquals(const ExpressionValue& right) const;
    bool greaterThan(const ExpressionValue& right) const;
    bool lessThan(const ExpressionValue& right) const;
    bool greaterOrEqual(const ExpressionValue& right) const;
    bool lessOrEqual(const ExpressionValue& right) const;

private:
    void clearFields(Type type);

    Type m_type = Type::Empty;
    double m_double = 0.0;
    qint64 m_integer = 0;
    ValueSource* m_source = nullptr; // selector and property references
    Element* m_element = nullptr;
    QString m_text;
    ARExtent m_extent;
};

// toString with one pair of surrounding quotes stripped.
QString valueToString(const ExpressionValue& value);

// text without one pair of surrounding double quotes: removed when the text has at least two
// characters and both its first and last are '"'.
QString stripQuotes(const QString& text);

// The language's text-to-number rule for values met at run time (texts typed, read or assigned):
// the text read as a floating-point number by the default locale, then by the C locale (no group
// separators either way). False and 0 when it reads by neither.
bool readNumber(const QString& text, double& number);

// A number as the script itself writes it (literals, extents, sizes, positions, font heights):
// "." is the decimal separator and nothing else is, whatever the region, so that a script means
// the same on every machine. An optional sign and exponent; no group separators ("1,5" and
// "1,500" do not read). False and 0 when the text does not read.
bool readScriptNumber(const QString& text, double& number);

} // namespace arvella
