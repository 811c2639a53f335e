/*
 * Stores the typed values of the expression language, follows references to the values behind
 * them, and turns values into numbers, extents, text and truth. The typed constructors hand over
 * to a setter, and the field setters begin with clearFields, so no number, pointer or text of an
 * earlier type survives. The numeric and truth conversions first take a local copy from resolved
 * and switch on its type, while toString switches on the stored type. Strings lose their outer
 * quotes before they are read as numbers. Two readers keep run-time text, which follows the
 * default locale, apart from script text, which does not.
 */
#include "engine/expressions/ExpressionValue.h"

#include "engine/host/NumberFormat.h"
#include "engine/model/Element.h"

#include <QLocale>

#include <charconv>

namespace arvella {

namespace {

// A selector whose selected value refers back to itself (directly or through properties) would
// otherwise be followed for ever.
constexpr int MaxReferenceHops = 64;

// Wide enough for any double in fixed notation with 19 decimals, so the text is never cut.
constexpr int DoubleTextWidth = 349;

} // namespace

ExpressionValue::ExpressionValue() = default;
ExpressionValue::ExpressionValue(const ExpressionValue& other) = default;
ExpressionValue& ExpressionValue::operator=(const ExpressionValue& other) = default;
// Moving hands over the text but merely copies the type and the pointers, so a moved-from value
// still carries its old type; set it again before reading it.
ExpressionValue::ExpressionValue(ExpressionValue&& other) noexcept = default;
ExpressionValue& ExpressionValue::operator=(ExpressionValue&& other) noexcept = default;
ExpressionValue::~ExpressionValue() = default;

ExpressionValue::ExpressionValue(double number)
{
    setDouble(number);
}

ExpressionValue::ExpressionValue(qint64 number)
{
    setInt64(number);
}

ExpressionValue::ExpressionValue(qint32 number)
{
    setInt(number);
}

ExpressionValue::ExpressionValue(const QString& text)
{
    setString(text);
}

ExpressionValue::ExpressionValue(const ARExtent& extent)
{
    setExtent(extent);
}

// The extent is left as it was, so extent() may still show an older one after a change of type;
// check type() before using it.
void ExpressionValue::clearFields(Type type)
{
    m_type = type;
    m_double = 0.0;
    m_integer = 0;
    m_source = nullptr;
    m_element = nullptr;
    m_text.clear();
}

ExpressionValue& ExpressionValue::assign(const ExpressionValue& other)
{
    *this = other;
    return *this;
}

ExpressionValue& ExpressionValue::setDouble(double number)
{
    clearFields(Type::Double);
    m_double = number;
    return *this;
}

ExpressionValue& ExpressionValue::setInt(qint32 number)
{
    return setInt64(number);
}

ExpressionValue& ExpressionValue::setBool(bool flag)
{
    return setInt64(flag ? 1 : 0);
}

ExpressionValue& ExpressionValue::setInt64(qint64 number)
{
    clearFields(Type::Integer);
    m_integer = number;
    return *this;
}

// The detour through qint64 keeps large numbers positive: 4294967295 stays 4294967295 instead of
// becoming -1.
ExpressionValue& ExpressionValue::setUnsigned(quint32 number)
{
    return setInt64(qint64(number));
}

ExpressionValue& ExpressionValue::setElement(Element* element)
{
    clearFields(Type::ElementReference);
    m_element = element;
    return *this;
}

ExpressionValue& ExpressionValue::setSelector(ValueSource* selector)
{
    clearFields(Type::SelectorReference);
    m_source = selector;
    return *this;
}

ExpressionValue& ExpressionValue::setProperty(ValueSource* property)
{
    clearFields(Type::PropertyReference);
    m_source = property;
    return *this;
}

ExpressionValue& ExpressionValue::setText(QByteArrayView utf8)
{
    return setString(QString::fromUtf8(utf8));
}

ExpressionValue& ExpressionValue::setString(const QString& text)
{
    clearFields(Type::String);
    m_text = text;
    return *this;
}

ExpressionValue& ExpressionValue::setExtent(const ARExtent& extent)
{
    clearFields(Type::Extent);
    m_extent = extent;
    return *this;
}

// Only the first character decides, so a text with an opening quote and no closing one is stored
// unchanged. Quotes inside are not escaped, unlike in ExpressionSetting::quotedLiteral: a"b
// becomes "a"b", from which stripQuotes gets a"b back because it removes just the outer pair.
ExpressionValue& ExpressionValue::setQuotedString(const QString& text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('"')))
        return setString(text);
    return setString(QLatin1Char('"') + text + QLatin1Char('"'));
}

ExpressionValue ExpressionValue::resolved() const
{
    if (!isReference())
        return *this;
    ExpressionValue value = *this;
    // The test comes before each hop, so a chain of 63 references still reaches its value, while
    // one of 64 uses up the loop and gives Empty, as a cycle does.
    for (int hop = 0; hop < MaxReferenceHops; ++hop) {
        if (!value.isReference())
            return value;
        ValueSource* source = value.m_source;
        value = source ? source->referencedValue() : ExpressionValue();
    }
    return ExpressionValue();
}

qint64 ExpressionValue::toInteger() const
{
    const ExpressionValue value = resolved();
    switch (value.type()) {
    case Type::Integer:
        return value.integerValue();
    case Type::Double:
        return roundHalfUp(value.doubleValue());
    case Type::String:
        return roundHalfUp(value.toDouble());
    case Type::Extent:
        return roundHalfUp(value.extent().value);
    default:
        return 0;
    }
}

quint32 ExpressionValue::toUnsigned() const
{
    // Conversion to unsigned wraps modulo 2^32 and does not clamp: -1 gives 4294967295 and
    // 4294967296 gives 0.
    return quint32(quint64(toInteger()));
}

double ExpressionValue::toDouble() const
{
    const ExpressionValue value = resolved();
    switch (value.type()) {
    case Type::Integer:
        return double(value.integerValue());
    case Type::Double:
        return value.doubleValue();
    case Type::String: {
        double number = 0.0;
        // The result can be ignored because readNumber sets the number to 0 when it fails.
        readNumber(stripQuotes(value.text()), number);
        return number;
    }
    case Type::Extent:
        return value.extent().value;
    default:
        return 0.0;
    }
}

ARExtent ExpressionValue::toExtent() const
{
    const ExpressionValue value = resolved();
    switch (value.type()) {
    case Type::Integer:
        return ARExtent(double(value.integerValue()));
    case Type::Double:
        return ARExtent(value.doubleValue());
    case Type::String: {
        // A number prefix that does not read still gives 0 with the unit found.
        ARExtent extent;
        ARExtent::parse(stripQuotes(value.text()), extent.value, extent.unit);
        return extent;
    }
    case Type::Extent:
        return value.extent();
    default:
        return ARExtent();
    }
}

QString ExpressionValue::toString() const
{
    switch (m_type) {
    case Type::Integer:
        return QString::number(m_integer);
    case Type::Double: {
        QString text;
        // The longest finite double needs a sign, 309 digits, a separator and 19 decimals, 330
        // characters in all, which fits the width.
        formatNumberToWidth(m_double, text, DoubleTextWidth);
        return text;
    }
    case Type::SelectorReference:
    case Type::PropertyReference:
        // A resolved value is no longer a reference, so this recursion ends after one step. A
        // string read through a reference loses its quotes here, whereas a string held directly
        // keeps them.
        return valueToString(resolved());
    case Type::ElementReference:
        return m_element ? m_element->qualifiedName() : QString();
    case Type::String:
        return m_text;
    case Type::Extent:
        return m_extent.toString();
    case Type::Empty:
        break;
    }
    return QString();
}

bool ExpressionValue::isTrue() const
{
    const ExpressionValue value = resolved();
    switch (value.type()) {
    case Type::Integer:
        return value.integerValue() != 0;
    case Type::Double:
        return value.doubleValue() != 0.0;
    case Type::ElementReference:
        return value.element() != nullptr;
    case Type::String:
        // The content is not read as a number, so the string "0" is true although the integer 0 is
        // false.
        return !value.text().isEmpty();
    case Type::Extent:
        return value.extent().value != 0.0;
    default:
        return false;
    }
}

bool ExpressionValue::isNumber() const
{
    const ExpressionValue value = resolved();
    switch (value.type()) {
    case Type::Integer:
    case Type::Double:
    case Type::Extent:
        return true;
    case Type::String: {
        double number = 0.0;
        // The whole text must read as a number: the string "12.5pct" is not one, although an
        // Extent of 12.5pct is.
        return readNumber(stripQuotes(value.text()), number);
    }
    default:
        return false;
    }
}

QString valueToString(const ExpressionValue& value)
{
    return stripQuotes(value.toString());
}

QString stripQuotes(const QString& text)
{
    // The size test keeps a lone quote character from counting as both ends of a pair.
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        return text.mid(1, text.size() - 2);
    return text;
}

bool readNumber(const QString& text, double& number)
{
    // Group separators are refused: "1,500" is not fifteen hundred, and in a region whose decimal
    // separator is the comma "1,5" still reads as one and a half.
    bool ok = false;
    QLocale regional;
    // The option is added to those already set, so the locale's other settings stay in force. With
    // a German default locale "1.500" is refused here, because the point is a group separator, and
    // the C locale below then reads it as 1.5.
    regional.setNumberOptions(regional.numberOptions() | QLocale::RejectGroupSeparator);
    number = regional.toDouble(text, &ok);
    if (ok)
        return true;
    QLocale c = QLocale::c();
    c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
    number = c.toDouble(text, &ok);
    if (ok)
        return true;
    // An overflowing text such as "1e999" can leave infinity in number although ok is false, so
    // the 0 promised on failure is set explicitly.
    number = 0.0;
    return false;
}

namespace {

// The plain decimals that settings and literals nearly always are ("33", "-0.5"): at most 40
// characters, an optional minus, digits, and at most one full stop between digits. These read
// the same (correctly rounded) through std::from_chars at a small part of the cost.
bool readPlainDecimal(const QString& text, double& number)
{
    constexpr qsizetype MaxLength = 40;
    const qsizetype size = text.size();
    if (size == 0 || size > MaxLength)
        return false;
    char ascii[MaxLength];
    qsizetype i = 0;
    if (text.at(0) == u'-')
        ascii[i++] = '-';
    const qsizetype firstDigit = i;
    qsizetype point = -1;
    for (; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        // A point is accepted once, after a digit and before another character, so ".5" and "5."
        // leave the fast path. A second point falls through to the digit test and fails there. In
        // "-0.5" firstDigit is 1 and the point stands at 2, so it passes.
        if (c == u'.' && point < 0 && i > firstDigit && i + 1 < size)
            point = i;
        else if (c < u'0' || c > u'9')
            return false;
        ascii[i] = char(c);
    }
    // Catches a lone minus, for which the loop never runs.
    if (i == firstDigit)
        return false;
    // std::from_chars ignores the locale and takes an explicit end, so the buffer needs no
    // terminating zero.
    const auto [end, error] = std::from_chars(ascii, ascii + size, number);
    return error == std::errc() && end == ascii + size;
}

} // namespace

bool readScriptNumber(const QString& text, double& number)
{
    // False here only means that the text is not in the plain form; "1e3" and "+5" are left to the
    // C locale below.
    if (readPlainDecimal(text, number))
        return true;
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
    number = c.toDouble(text, &ok);
    if (ok)
        return true;
    number = 0.0;
    return false;
}

} // namespace arvella
