// Arithmetic and comparisons of expression values: the rules the operator nodes apply.

#include "engine/expressions/ExpressionValue.h"

#include <cmath>
#include <compare>
#include <limits>
#include <type_traits>

namespace arvella {

namespace {

using Type = ExpressionValue::Type;

// Computes sums, differences, products, quotients and comparisons of expression values. For
// arithmetic, the right operand is reduced to one number, integer or double, and the left
// operand's resolved type then chooses integer, double or extent math. An operand type with no
// rule gives an empty value instead of an error. A comparison takes two numbers as doubles;
// otherwise the right operand's type decides how the left is converted, so swapping the operands
// can change the answer. The public members at the end pass on to these helpers, except that
// division has its own rules for zero and whole quotients.
enum class Arithmetic { Add, Subtract, Multiply };
enum class Comparison { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };

// Exactly representable as a double, while the largest qint64, 2^63 - 1, is not. Range tests
// therefore use it as an exclusive upper bound.
constexpr double TwoPow63 = 9223372036854775808.0;

// Integers wrap modulo 2^64, as the language defines, without signed overflow.
qint64 combine(Arithmetic op, qint64 a, qint64 b)
{
    // Unsigned overflow is well defined, so 9223372036854775807 + 1 comes back as
    // -9223372036854775808.
    const auto ua = quint64(a);
    const auto ub = quint64(b);
    switch (op) {
    case Arithmetic::Add:
        return qint64(ua + ub);
    case Arithmetic::Subtract:
        return qint64(ua - ub);
    case Arithmetic::Multiply:
        return qint64(ua * ub);
    }
    return 0;
}

double combine(Arithmetic op, double a, double b)
{
    switch (op) {
    case Arithmetic::Add:
        return a + b;
    case Arithmetic::Subtract:
        return a - b;
    case Arithmetic::Multiply:
        return a * b;
    }
    return 0.0;
}

// The extent stays on the left, and n keeps the caller's type, so ARExtent's own operators see the
// integer or double unchanged.
template <typename Number>
ARExtent combine(Arithmetic op, const ARExtent& extent, Number n)
{
    switch (op) {
    case Arithmetic::Add:
        return extent + n;
    case Arithmetic::Subtract:
        return extent - n;
    case Arithmetic::Multiply:
        return extent * n;
    }
    return extent;
}

// Left operand by type, right operand an integer or a double.
template <typename Number>
ExpressionValue arithmetic(const ExpressionValue& left, Arithmetic op, Number right)
{
    // A reference counts as the value it stands for. Whatever is still not a number, string or
    // extent after this ends in the empty result.
    const ExpressionValue value = left.resolved();
    switch (value.type()) {
    case Type::Integer:
        // Decided at compile time by the overload used: integer 7 plus integer 2 is the integer 9,
        // but 7 plus 2.0 is the double 9.0.
        if constexpr (std::is_same_v<Number, qint64>)
            return ExpressionValue(combine(op, value.integerValue(), right));
        else
            return ExpressionValue(combine(op, double(value.integerValue()), right));
    case Type::Double:
    // A string takes part as a number and is never joined as text. The result is a double even
    // when the right operand is an integer.
    case Type::String:
        return ExpressionValue(combine(op, value.toDouble(), double(right)));
    case Type::Extent:
        return ExpressionValue(combine(op, value.extent(), right));
    default:
        return ExpressionValue();
    }
}

// The right operand as the number it counts as in arithmetic: strings and extents give their
// toDouble (an extent's unit is dropped). False when it makes the result empty.
struct RightNumber
{
    // Tells which field below holds the operand; the other keeps its zero.
    bool isInteger = false;
    qint64 integer = 0;
    double number = 0.0;
};

bool reduceRight(const ExpressionValue& right, RightNumber& out)
{
    const ExpressionValue value = right.resolved();
    switch (value.type()) {
    case Type::Integer:
        out.isInteger = true;
        out.integer = value.integerValue();
        return true;
    case Type::Double:
        out.number = value.doubleValue();
        return true;
    case Type::String:
    case Type::Extent:
        // isInteger stays false, so a string of digits still counts as a double: integer 6 minus
        // the string "2" gives 4.0, not the integer 4.
        out.number = value.toDouble();
        return true;
    default:
        return false;
    }
}

ExpressionValue arithmetic(const ExpressionValue& left, Arithmetic op, const ExpressionValue& right)
{
    RightNumber n;
    if (!reduceRight(right, n))
        return ExpressionValue();
    // Two separate calls, because a single argument chosen with ?: would convert the integer to
    // double and lose the exact integer path.
    return n.isInteger ? arithmetic(left, op, n.integer) : arithmetic(left, op, n.number);
}

// A quotient by an integer is an integer when it is whole and representable, else a double: a
// whole quotient of 2^63 or more would not convert.
ExpressionValue wholeOrDouble(double q)
{
    // The lower bound is inclusive because -2^63 fits a qint64. An infinity or NaN has a NaN
    // remainder, fails the first test and stays a double, so the cast below never sees it.
    if (std::fmod(q, 1.0) == 0.0 && q >= -TwoPow63 && q < TwoPow63)
        return ExpressionValue(qint64(q));
    return ExpressionValue(q);
}

template <typename T>
bool compareOrdered(Comparison op, const T& a, const T& b)
{
    switch (op) {
    case Comparison::Equal:
        return a == b;
    case Comparison::NotEqual:
        return a != b;
    case Comparison::Greater:
        return a > b;
    case Comparison::Less:
        return a < b;
    case Comparison::GreaterOrEqual:
        return a >= b;
    case Comparison::LessOrEqual:
        return a <= b;
    }
    return false;
}

// Turns the ordering into -1, 0 or 1 and compares that with 0, so "less" becomes -1 < 0 and the
// operator switch is not repeated.
bool compareOrdering(Comparison op, std::strong_ordering order)
{
    const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return compareOrdered(op, sign, 0);
}

// Step two of a comparison: by the right operand's type, once both sides are known not to be
// numbers together. right must not be a reference.
bool compareByRight(const ExpressionValue& left, Comparison op, const ExpressionValue& right)
{
    switch (right.type()) {
    case Type::Integer:
        return compareOrdered(op, left.toInteger(), right.integerValue());
    case Type::Double:
        return compareOrdered(op, left.toDouble(), right.doubleValue());
    case Type::String: {
        // Only the sign of the result matters. Both sides are compared as text without regard to
        // case, so "Red" equals "red".
        const int order = QString::compare(valueToString(left), valueToString(right), Qt::CaseInsensitive);
        return compareOrdered(op, order, 0);
    }
    case Type::ElementReference: {
        // Identity: a left operand that is not an element reference names no element.
        const ExpressionValue value = left.resolved();
        const Element* const l = value.type() == Type::ElementReference ? value.element() : nullptr;
        // The built-in < on unrelated pointers has no specified result; compare_three_way gives a
        // consistent total order. A left operand that is no element reference equals a right
        // reference to no element, since both are null here.
        return compareOrdering(op, std::compare_three_way{}(l, right.element()));
    }
    case Type::Extent:
        // Extents know only equality. The four ordering operators return false, so "less or equal"
        // is false even for two equal extents.
        if (op == Comparison::Equal)
            return left.toExtent() == right.extent();
        if (op == Comparison::NotEqual)
            return !(left.toExtent() == right.extent());
        return false;
    // False for every operator, NotEqual included.
    case Type::SelectorReference:
    case Type::PropertyReference:
    case Type::Empty:
        break;
    }
    return false;
}

bool compare(const ExpressionValue& left, Comparison op, const ExpressionValue& right)
{
    // Numbers are compared by value whatever their types: integer 2 equals 2.0.
    if (left.isNumber() && right.isNumber())
        return compareOrdered(op, left.toDouble(), right.toDouble());
    // Meets compareByRight's precondition. The left operand goes in as it is, because the
    // conversion it needs depends on the right type.
    if (right.isReference())
        return compareByRight(left, op, right.resolved());
    return compareByRight(left, op, right);
}

} // namespace

// This value is the left operand and is not changed. The qint64 overload keeps an integer left
// operand in integer math, which the double overload cannot.
ExpressionValue ExpressionValue::add(qint64 n) const
{
    return arithmetic(*this, Arithmetic::Add, n);
}

ExpressionValue ExpressionValue::add(double d) const
{
    return arithmetic(*this, Arithmetic::Add, d);
}

ExpressionValue ExpressionValue::add(const ExpressionValue& right) const
{
    return arithmetic(*this, Arithmetic::Add, right);
}

ExpressionValue ExpressionValue::subtract(qint64 n) const
{
    return arithmetic(*this, Arithmetic::Subtract, n);
}

ExpressionValue ExpressionValue::subtract(double d) const
{
    return arithmetic(*this, Arithmetic::Subtract, d);
}

ExpressionValue ExpressionValue::subtract(const ExpressionValue& right) const
{
    return arithmetic(*this, Arithmetic::Subtract, right);
}

ExpressionValue ExpressionValue::multiply(qint64 n) const
{
    return arithmetic(*this, Arithmetic::Multiply, n);
}

ExpressionValue ExpressionValue::multiply(double d) const
{
    return arithmetic(*this, Arithmetic::Multiply, d);
}

ExpressionValue ExpressionValue::multiply(const ExpressionValue& right) const
{
    return arithmetic(*this, Arithmetic::Multiply, right);
}

ExpressionValue ExpressionValue::divide(qint64 n) const
{
    // Must come before the switch: a % 0 below would be undefined behaviour.
    if (n == 0)
        return ExpressionValue();
    const ExpressionValue value = resolved();
    switch (value.type()) {
    case Type::Extent:
        return ExpressionValue(value.extent() / double(n));
    case Type::Integer: {
        // Exact in 64 bits: going through a double would lose digits above 2^53.
        const qint64 a = value.integerValue();
        // The quotient 2^63 does not fit a qint64, and the % below would overflow too, so this
        // case is answered first, as a double.
        if (a == std::numeric_limits<qint64>::min() && n == -1)
            return ExpressionValue(TwoPow63);
        // 6 by 3 leaves no remainder and gives the integer 2; 7 by 2 leaves 1 and gives the double
        // 3.5.
        if (a % n == 0)
            return ExpressionValue(qint64(a / n));
        return ExpressionValue(double(a) / double(n));
    }
    case Type::Double:
    case Type::String:
        return wholeOrDouble(value.toDouble() / double(n));
    default:
        return ExpressionValue();
    }
}

// Never turns a whole quotient into an integer: 6 divided by 2.0 is the double 3.0.
ExpressionValue ExpressionValue::divide(double d) const
{
    // Catches -0.0 as well, which compares equal to 0.0.
    if (d == 0.0)
        return ExpressionValue();
    const ExpressionValue value = resolved();
    switch (value.type()) {
    case Type::Extent:
        return ExpressionValue(value.extent() / d);
    case Type::Integer:
    case Type::Double:
    case Type::String:
        return ExpressionValue(value.toDouble() / d);
    default:
        return ExpressionValue();
    }
}

ExpressionValue ExpressionValue::divide(const ExpressionValue& right) const
{
    RightNumber n;
    if (!reduceRight(right, n))
        return ExpressionValue();
    // The chosen overload makes the zero check. Integer 6 by integer 3 gives the integer 2, while
    // 6 by the string "3" takes the double path and gives 2.0.
    return n.isInteger ? divide(n.integer) : divide(n.number);
}

bool ExpressionValue::equals(const ExpressionValue& right) const
{
    return compare(*this, Comparison::Equal, right);
}

// Not the negation of equals: with an empty right operand both return false.
bool ExpressionValue::notEquals(const ExpressionValue& right) const
{
    return compare(*this, Comparison::NotEqual, right);
}

bool ExpressionValue::greaterThan(const ExpressionValue& right) const
{
    return compare(*this, Comparison::Greater, right);
}

bool ExpressionValue::lessThan(const ExpressionValue& right) const
{
    return compare(*this, Comparison::Less, right);
}

// Not the negation of lessThan: when one of two numbers is NaN, both return false.
bool ExpressionValue::greaterOrEqual(const ExpressionValue& right) const
{
    return compare(*this, Comparison::GreaterOrEqual, right);
}

bool ExpressionValue::lessOrEqual(const ExpressionValue& right) const
{
    return compare(*this, Comparison::LessOrEqual, right);
}

} // namespace arvella
