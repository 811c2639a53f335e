/*
 * Tests the expression value type: arithmetic, comparison, conversion to numbers, text and
 * extents, the setters, and the resolving of references. Most tests hold a table of cases, build
 * the operands with the small helpers below, and compare the result as one text made by describe,
 * so a wrong type fails just like a wrong number. References point to FakeTarget objects, whose
 * read counter shows when a value is really fetched and whose content can change in the middle of
 * a test. The fixture sets the decimal separator before each test and replaces it afterwards,
 * because number texts depend on it.
 */
#include "engine/expressions/ExpressionValue.h"

#include "engine/host/NumberFormat.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

using namespace arvella;

namespace {

using Type = ExpressionValue::Type;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();

// A stand-in for the target of a reference (a selector or a property): a value source that answers
// the value the test gives it and counts the reads. Values read it through ValueSource alone.
class FakeTarget : public ValueSource
{
public:
    // The default is an Empty value, which lets a test create the target first and assign its
    // content later, as the self-referencing loop does.
    explicit FakeTarget(const ExpressionValue& initial = ExpressionValue()) : value(initial) {}
    ExpressionValue referencedValue() override
    {
        // Counted here because a reference asks its source through this method, so the counter
        // shows both missing reads and extra ones.
        ++reads;
        return value;
    }

    // Public so that a test can change the target after a reference to it was made and check that
    // the reference sees the new content.
    ExpressionValue value;
    int reads = 0;
};

// Returns the base pointer that setSelector takes, and selector() is later compared with the same
// pointer. The fake is not copied, so it must outlive the values that refer to it.
ValueSource* asSelector(FakeTarget& fake)
{
    return &fake;
}

ValueSource* asProperty(FakeTarget& fake)
{
    return &fake;
}

// The qint64 parameter widens plain int literals before the constructor is chosen, so the 64-bit
// constructor is used for small and large numbers alike.
ExpressionValue integer(qint64 n)
{
    return ExpressionValue(n);
}

ExpressionValue number(double d)
{
    return ExpressionValue(d);
}

// A string as a literal leaves it: with its quotes.
ExpressionValue literal(const char* text)
{
    // The bytes are read as UTF-8, which the umlaut and sigma cases rely on. setQuotedString adds
    // the quotes, except that an empty text stays empty: literal("abc") stores five characters,
    // literal("") none.
    return ExpressionValue().setQuotedString(QString::fromUtf8(text));
}

ExpressionValue extent(double value, qint32 unit)
{
    return ExpressionValue(ARExtent(value, unit));
}

ExpressionValue element(Element* target)
{
    return ExpressionValue().setElement(target);
}

ExpressionValue selectorOf(FakeTarget& fake)
{
    return ExpressionValue().setSelector(asSelector(fake));
}

ExpressionValue propertyOf(FakeTarget& fake)
{
    return ExpressionValue().setProperty(asProperty(fake));
}

// Type and stored field in one text, so a table states both at once.
QString describe(const ExpressionValue& v)
{
    // Looks at the stored type and does not resolve references, so describing a reference leaves
    // its read counter alone. A test that wants the target's content calls resolved() first.
    switch (v.type()) {
    case Type::Empty:
        return QStringLiteral("empty");
    case Type::Integer:
        return QStringLiteral("int ") + QString::number(v.integerValue());
    case Type::Double:
        // Seventeen significant digits tell any two different doubles apart, so a result that is
        // off by one last bit gives another text. toString() is not used here, since it has rules
        // of its own that are tested separately.
        return QStringLiteral("double ") + QString::number(v.doubleValue(), 'g', 17);
    case Type::SelectorReference:
        return QStringLiteral("selector");
    case Type::PropertyReference:
        return QStringLiteral("property");
    case Type::ElementReference:
        return QStringLiteral("element");
    case Type::String:
        return QStringLiteral("string ") + v.text();
    case Type::Extent:
        return QStringLiteral("extent ") + QString::number(v.extent().value, 'g', 17)
            + ARExtent::unitName(v.extent().unit);
    }
    // Reached only for a type value outside the cases above. With no default label, a compiler can
    // warn when an enumerator is added and not handled here.
    return QStringLiteral("?");
}

class ExpressionValueTest : public ::testing::Test
{
protected:
    // Number texts such as "2.5" in the tables need a point, whatever regional setting the machine
    // has.
    void SetUp() override { setRegionalDecimalSeparatorForTesting(QLatin1Char('.')); }

    // Runs after failed tests as well, so a separator set inside a test, such as the comma in the
    // test of double texts, does not carry over into the next one.
    void TearDown() override { setRegionalDecimalSeparatorForTesting(QChar()); }

    // Two elements of no script; element references show their qualified names.
    Element trialA{QStringLiteral("a"), QString(), element::trial};
    // A second element with its own address, needed because element references are compared and
    // ordered by identity.
    Element trialB{QStringLiteral("b"), QString(), element::trial};
};

ExpressionValue apply(const ExpressionValue& left, char op, const ExpressionValue& right)
{
    // Pass only these four characters. Any other falls through to an Empty value, which a table
    // row expecting "empty" could not tell from a real result.
    switch (op) {
    case '+':
        return left.add(right);
    case '-':
        return left.subtract(right);
    case '*':
        return left.multiply(right);
    case '/':
        return left.divide(right);
    }
    return ExpressionValue();
}

bool compare(const ExpressionValue& left, const QString& op, const ExpressionValue& right)
{
    if (op == u"==")
        return left.equals(right);
    if (op == u"!=")
        return left.notEquals(right);
    if (op == u">")
        return left.greaterThan(right);
    if (op == u"<")
        return left.lessThan(right);
    if (op == u">=")
        return left.greaterOrEqual(right);
    if (op == u"<=")
        return left.lessOrEqual(right);
    // ADD_FAILURE records the failure without ending the test, so the remaining rows of the table
    // still run.
    ADD_FAILURE() << "unknown operator " << op.toStdString();
    return false;
}

// The left operand decides the kind of result. Two integers stay an integer and wrap around on
// overflow: 2^62 times 4 is 2^64, of which the low 64 bits are 0. An extent on the left gives an
// extent in its own unit, so 3px plus 2cm is 5px without any unit conversion. Other numeric mixes
// give a double.
TEST_F(ExpressionValueTest, ArithmeticPromotion)
{
    struct Case
    {
        ExpressionValue left;
        char op;
        ExpressionValue right;
        const char* expected;
    };
    // In division the divisor's type matters too. An integer divisor turns a whole quotient into
    // an integer, so 9.0 / 3 is int 3, while 6 / 3.0 stays double 2. An extent on the left remains
    // an extent in both cases. A divisor of zero, negative zero included, gives Empty, but NaN is
    // not zero and passes through as NaN.
    const std::vector<Case> cases = {
        {integer(2), '+', integer(3), "int 5"},
        {integer(Int64Max), '+', integer(1), "int -9223372036854775808"},
        {integer(Int64Min), '-', integer(1), "int 9223372036854775807"},
        {integer(qint64(1) << 62), '*', integer(4), "int 0"},
        {integer(3), '*', number(0.5), "double 1.5"},
        {number(1.5), '-', integer(1), "double 0.5"},
        {number(0.25), '+', number(0.5), "double 0.75"},
        // No concatenation: strings add as their numbers, non-numeric text as 0.
        {literal("2"), '+', literal("3"), "double 5"},
        {literal("abc"), '+', integer(1), "double 1"},
        {integer(1), '+', literal("abc"), "double 1"},
        // The left extent keeps its unit, a right extent is only its number.
        {extent(3, ARExtent::Px), '+', integer(2), "extent 5px"},
        {integer(2), '+', extent(3, ARExtent::Px), "double 5"},
        {extent(3, ARExtent::Px), '+', extent(2, ARExtent::Cm), "extent 5px"},
        {extent(3, ARExtent::Pct), '*', number(2.5), "extent 7.5pct"},
        {extent(3, ARExtent::Mm), '-', literal("1"), "extent 2mm"},
        // Empty and element operands make the result empty, on either side.
        {ExpressionValue(), '+', integer(1), "empty"},
        {integer(1), '+', ExpressionValue(), "empty"},
        {element(&trialA), '*', integer(2), "empty"},
        {integer(2), '-', element(&trialA), "empty"},
        {literal("1"), '+', element(nullptr), "empty"},
        // Division.
        {integer(6), '/', integer(3), "int 2"},
        {integer(7), '/', integer(2), "double 3.5"},
        {integer(-7), '/', integer(2), "double -3.5"},
        {integer(6), '/', number(3.0), "double 2"},
        {number(9.0), '/', integer(3), "int 3"},
        {number(7.5), '/', integer(3), "double 2.5"},
        {literal("6"), '/', integer(2), "int 3"},
        {integer(6), '/', literal("3"), "double 2"},
        {integer(6), '/', extent(3, ARExtent::Px), "double 2"},
        {extent(6, ARExtent::Px), '/', integer(4), "extent 1.5px"},
        {extent(6, ARExtent::Pt), '/', number(0.5), "extent 12pt"},
        {integer(1), '/', integer(0), "empty"},
        {integer(1), '/', number(0.0), "empty"},
        {integer(1), '/', number(-0.0), "empty"},
        {extent(6, ARExtent::Px), '/', integer(0), "empty"},
        {integer(1), '/', number(Nan), "double nan"},
        {ExpressionValue(), '/', integer(2), "empty"},
        {element(&trialA), '/', number(2.0), "empty"},
        // Integer division is exact: no trip through a double above 2^53.
        {integer(Int64Max), '/', integer(1), "int 9223372036854775807"},
        {integer(9007199254740993), '/', integer(1), "int 9007199254740993"},
        {integer(Int64Min), '/', integer(2), "int -4611686018427387904"},
        {integer((qint64(1) << 60) + 1), '/', integer(2), "double 5.7646075230342349e+17"},
        // A whole quotient at or beyond 2^63 stays a double rather than converting out of range.
        {integer(Int64Min), '/', integer(-1), "double 9.2233720368547758e+18"},
        {number(1e19), '/', integer(1), "double 1e+19"},
        {number(-9223372036854775808.0), '/', integer(1), "int -9223372036854775808"},
        {number(Inf), '/', integer(2), "double inf"},
    };
    for (const Case& c : cases) {
        const ExpressionValue result = apply(c.left, c.op, c.right);
        // Both sides are compared as UTF-8 text, type word included. The message adds the
        // operands, since a failure inside the loop would otherwise not show which row it came
        // from.
        EXPECT_EQ(describe(result).toStdString(), c.expected)
            << describe(c.left).toStdString() << " " << c.op << " " << describe(c.right).toStdString();
    }
}

// The overloads that take a plain number must give the same type and value as wrapping that number
// first. The expected side therefore comes from the value overload and not from a table, and the
// rules themselves are checked in the arithmetic test.
TEST_F(ExpressionValueTest, NumberOverloadsMatchValueOverloads)
{
    // One operand of each kind that follows its own rule on the left side: integer, double,
    // numeric string, extent, and the Empty and element values that make a result empty.
    const ExpressionValue values[] = {integer(7), number(7.5), literal("7"), extent(7, ARExtent::In),
                                      ExpressionValue(), element(&trialA)};
    for (const ExpressionValue& v : values) {
        // Zero takes divide through its Empty result, and -3 covers a negative operand and
        // quotients that are not whole.
        for (qint64 n : {qint64(2), qint64(0), qint64(-3)}) {
            EXPECT_EQ(describe(v.add(n)), describe(v.add(integer(n))));
            EXPECT_EQ(describe(v.subtract(n)), describe(v.subtract(integer(n))));
            EXPECT_EQ(describe(v.multiply(n)), describe(v.multiply(integer(n))));
            EXPECT_EQ(describe(v.divide(n)), describe(v.divide(integer(n))));
        }
        for (double d : {2.0, 0.0, -0.5}) {
            EXPECT_EQ(describe(v.add(d)), describe(v.add(number(d))));
            EXPECT_EQ(describe(v.divide(d)), describe(v.divide(number(d))));
        }
    }
}

TEST_F(ExpressionValueTest, Comparisons)
{
    // Holds the text with its quotes, as a literal does. The last rows of the table compare
    // against it through a reference.
    FakeTarget counter{literal("abc")};
    struct Case
    {
        ExpressionValue left;
        const char* op;
        ExpressionValue right;
        bool expected;
    };
    // The order of the operands matters, since left and right follow different rules. An Empty on
    // the left counts as 0 and equals 0, while an Empty on the right makes even != false. The
    // integers 9007199254740992 and 9007199254740993 count as equal because they are compared as
    // doubles, and above 2^53 both round to the same one.
    const std::vector<Case> cases = {
        // Not a number, so compared by toInteger with the integer: kept as the language defines it.
        {literal("abc"), "==", integer(0), true},
        {literal("abc"), ">=", integer(0), true},
        {literal("abc"), "<", integer(1), true},
        // Numeric strings compare as numbers.
        {literal("10"), "==", literal("10.0"), true},
        {literal("10"), "==", number(10.0), true},
        {literal("9"), "<", literal("10"), true},
        {integer(9007199254740992), "==", integer(9007199254740993), true},
        // Texts compare case-insensitively by case folding.
        {literal("ABC"), "==", literal("abc"), true},
        {literal("abc"), "<", literal("abd"), true},
        {literal("abd"), ">", literal("ABC"), true},
        {literal("ÄÖÜ"), "==", literal("äöü"), true},
        {literal("Σ"), "==", literal("ς"), true},
        {integer(5), "==", literal("five"), false},
        {integer(5), "!=", literal("five"), true},
        {number(2.5), "<", literal("x"), true},
        // Extents: numbers when both sides are numbers, units ignored.
        {extent(3, ARExtent::Px), "==", extent(3, ARExtent::Px), true},
        {extent(3, ARExtent::Px), "==", integer(3), true},
        {extent(3, ARExtent::Px), "==", extent(3, ARExtent::Cm), true},
        {extent(2, ARExtent::Px), "<", extent(3, ARExtent::Cm), true},
        // An extent on the right of a non-number: number and unit, and no ordering.
        {literal("3px"), "==", extent(3, ARExtent::Px), true},
        {literal("3cm"), "==", extent(3, ARExtent::Px), false},
        {literal("3cm"), "!=", extent(3, ARExtent::Px), true},
        {literal("3px"), ">=", extent(3, ARExtent::Px), false},
        {literal("abc"), "==", extent(0, ARExtent::NoUnit), true},
        // Empty on the right: everything false, != included; empty on the left counts as 0.
        {integer(1), "==", ExpressionValue(), false},
        {integer(1), "!=", ExpressionValue(), false},
        {ExpressionValue(), "==", ExpressionValue(), false},
        {ExpressionValue(), "==", integer(0), true},
        {ExpressionValue(), "==", number(0.0), true},
        {ExpressionValue(), "<", integer(1), true},
        // IEEE: NaN makes everything false but !=.
        {number(Nan), "==", number(Nan), false},
        {number(Nan), "!=", number(Nan), true},
        {number(Nan), "<", integer(1), false},
        {number(Nan), ">=", integer(1), false},
        // Element references compare identities; a left that is no element names none.
        {element(&trialA), "==", element(&trialA), true},
        {element(&trialA), "==", element(&trialB), false},
        {element(&trialA), "!=", element(&trialB), true},
        {literal("trial.a"), "==", element(&trialA), false},
        {integer(0), "==", element(nullptr), true},
        {element(nullptr), "==", element(nullptr), true},
        // References on the right are resolved and compared again: by the text they hold, so this
        // is not the same as "abc" == 0.
        {literal("ABC"), "==", selectorOf(counter), true},
        {integer(0), "==", selectorOf(counter), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.left, QString::fromLatin1(c.op), c.right), c.expected)
            << describe(c.left).toStdString() << " " << c.op << " " << describe(c.right).toStdString();
    }
}

TEST_F(ExpressionValueTest, ElementOrderingFollowsAddresses)
{
    // std::less gives a consistent order for pointers to unrelated objects, which the built-in <
    // does not promise. Which element comes first depends on their placement, so the test computes
    // the expected order and does not assume one.
    const bool aFirst = std::less<const void*>{}(&trialA, &trialB);
    const ExpressionValue a = element(&trialA);
    const ExpressionValue b = element(&trialB);
    EXPECT_EQ(a.lessThan(b), aFirst);
    EXPECT_EQ(a.greaterThan(b), !aFirst);
    // The two elements differ, so b <= a can only mean b < a, which is the opposite of a < b.
    EXPECT_EQ(b.lessOrEqual(a), !aFirst);
    EXPECT_TRUE(a.greaterOrEqual(a));
    EXPECT_FALSE(a.lessThan(a));
}

TEST_F(ExpressionValueTest, DoubleToStringIsFixedWith19Decimals)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    // The number is rounded to 19 decimals, then trailing zeros and a bare separator are dropped.
    // So 0.1 shows the digits 56 at its end, the rounded start of the double's real remainder,
    // while 1e-20 rounds away to "0". Negative zero loses its sign, and no exponent is used even
    // for 1e20.
    const Case cases[] = {
        {0.1, "0.1000000000000000056"},
        {1.0 / 3.0, "0.3333333333333333148"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.5, "0.5"},
        {-0.0, "0"},
        {1e-20, "0"},
        {1e-5, "0.00001"},
        {1e20, "100000000000000000000"},
        {123456789012.25, "123456789012.25"},
        {Nan, "nan"},
        {Inf, "inf"},
        {-Inf, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpressionValue(c.value).toString().toStdString(), c.expected) << c.value;

    // The largest double keeps all its 309 digits.
    const QString largest = ExpressionValue(std::numeric_limits<double>::max()).toString();
    // The largest double is about 1.8 times 10^308, which has 309 digits before the separator. A
    // fixed buffer sized for ordinary numbers would cut it short.
    EXPECT_EQ(largest.size(), 309);
    EXPECT_TRUE(largest.startsWith(u"17976931348623157"));

    // The comma stays in force until TearDown, so rows that expect a point must come before this
    // line. The extent text below uses the same separator as a plain double.
    setRegionalDecimalSeparatorForTesting(QLatin1Char(','));
    EXPECT_EQ(ExpressionValue(0.5).toString(), u"0,5");
    EXPECT_EQ(extent(12.5, ARExtent::Pct).toString(), u"12,5pct");
}

TEST_F(ExpressionValueTest, ConversionsOfEveryType)
{
    FakeTarget selected{number(2.5)};
    // Stored with quotes and with a unit, so its row shows three things at once: the text loses
    // its quotes, the extent is parsed, and the value does not count as a number.
    FakeTarget property{literal("12.5pct")};
    struct Case
    {
        ExpressionValue value;
        qint64 integer;
        double number;
        const char* text;      // toString
        const char* plainText; // valueToString
        ARExtent extent;
        bool isTrue;
        bool isNumber;
    };
    // Halves round upwards, not away from zero: 2.5 becomes 3 but -2.5 becomes -2, as with the
    // floor of x + 0.5. Extents are parsed by stricter rules than numbers. The text " 7 " is the
    // number 7 but gives a default extent, and "1e3" is 1000 as a number but 1 as an extent. The
    // other way round, "50%" is no number but gives an extent of 50 percent.
    const std::vector<Case> cases = {
        {ExpressionValue(), 0, 0.0, "", "", ARExtent(), false, false},
        {integer(-42), -42, -42.0, "-42", "-42", ARExtent(-42), true, true},
        {integer(0), 0, 0.0, "0", "0", ARExtent(0), false, true},
        {number(2.5), 3, 2.5, "2.5", "2.5", ARExtent(2.5), true, true},
        {number(-2.5), -2, -2.5, "-2.5", "-2.5", ARExtent(-2.5), true, true},
        {number(-2.6), -3, -2.6, "-2.6000000000000000888", "-2.6000000000000000888", ARExtent(-2.6), true, true},
        {number(0.0), 0, 0.0, "0", "0", ARExtent(0), false, true},
        {literal("abc"), 0, 0.0, "\"abc\"", "abc", ARExtent(), true, false},
        {literal(""), 0, 0.0, "", "", ARExtent(), false, false},
        {ExpressionValue().setString(QStringLiteral("\"\"")), 0, 0.0, "\"\"", "", ARExtent(), true, false},
        {literal("2.5"), 3, 2.5, "\"2.5\"", "2.5", ARExtent(2.5), true, true},
        {literal(" 7 "), 7, 7.0, "\" 7 \"", " 7 ", ARExtent(), true, true},
        {literal("1e3"), 1000, 1000.0, "\"1e3\"", "1e3", ARExtent(1), true, true},
        {literal("50%"), 0, 0.0, "\"50%\"", "50%", ARExtent(50, ARExtent::Pct), true, false},
        {literal("1.2.3px"), 0, 0.0, "\"1.2.3px\"", "1.2.3px", ARExtent(0, ARExtent::Px), true, false},
        {ExpressionValue(QStringLiteral("5")), 5, 5.0, "5", "5", ARExtent(5), true, true},
        {extent(3.5, ARExtent::Px), 4, 3.5, "3.5px", "3.5px", ARExtent(3.5, ARExtent::Px), true, true},
        {extent(0, ARExtent::Cm), 0, 0.0, "0cm", "0cm", ARExtent(0, ARExtent::Cm), false, true},
        {element(&trialA), 0, 0.0, "trial.a", "trial.a", ARExtent(), true, false},
        {element(nullptr), 0, 0.0, "", "", ARExtent(), false, false},
        {selectorOf(selected), 3, 2.5, "2.5", "2.5", ARExtent(2.5), true, true},
        // A reference's text is its target's without quotes.
        {propertyOf(property), 0, 0.0, "12.5pct", "12.5pct", ARExtent(12.5, ARExtent::Pct), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.value).toStdString());
        EXPECT_EQ(c.value.toInteger(), c.integer);
        EXPECT_EQ(c.value.toDouble(), c.number);
        // toString keeps the quotes of a string, while valueToString on the next line removes
        // them. The two columns differ just for strings stored with quotes.
        EXPECT_EQ(c.value.toString().toStdString(), c.text);
        EXPECT_EQ(valueToString(c.value).toStdString(), c.plainText);
        EXPECT_EQ(c.value.toExtent().value, c.extent.value);
        EXPECT_EQ(c.value.toExtent().unit, c.extent.unit);
        EXPECT_EQ(c.value.isTrue(), c.isTrue);
        EXPECT_EQ(c.value.isNumber(), c.isNumber);
    }
}

TEST_F(ExpressionValueTest, IntegerConversionLimits)
{
    struct Case
    {
        ExpressionValue value;
        qint64 integer;
        quint32 unsignedValue;
    };
    // Doubles beyond the 64-bit range stop at its ends and NaN becomes 0, where a plain cast would
    // be undefined. In each row the unsigned number equals the low 32 bits of the integer one:
    // 0x123456789 gives 0x23456789, the largest integer gives 0xFFFFFFFF and the smallest gives 0.
    const std::vector<Case> cases = {
        {number(Nan), 0, 0},
        {number(Inf), Int64Max, 0xFFFFFFFFu},
        {number(-Inf), Int64Min, 0},
        {number(1e300), Int64Max, 0xFFFFFFFFu},
        {literal("nan"), 0, 0},
        {literal("-inf"), Int64Min, 0},
        {integer(-1), -1, 0xFFFFFFFFu},
        {integer(0x1'2345'6789), 0x1'2345'6789, 0x2345'6789u},
        {extent(-0.5, ARExtent::Px), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.value).toStdString());
        EXPECT_EQ(c.value.toInteger(), c.integer);
        EXPECT_EQ(c.value.toUnsigned(), c.unsignedValue);
    }
    // A NaN counts as true.
    EXPECT_TRUE(number(Nan).isTrue());
}

TEST_F(ExpressionValueTest, SettersReplaceTheWholeValue)
{
    FakeTarget counter{integer(1)};
    struct Case
    {
        std::function<void(ExpressionValue&)> set;
        const char* expected;
    };
    // setUnsigned must widen without a sign, so 0xFFFFFFFF is 4294967295 and not -1.
    // setQuotedString looks only at the first character: a text that starts with a quote is kept
    // as it is, even without a closing one, and x" still gets a full pair around it. Empty text
    // gets none.
    const std::vector<Case> cases = {
        {[](ExpressionValue& v) { v.setDouble(0.5); }, "double 0.5"},
        {[](ExpressionValue& v) { v.setInt(-1); }, "int -1"},
        {[](ExpressionValue& v) { v.setBool(true); }, "int 1"},
        {[](ExpressionValue& v) { v.setBool(false); }, "int 0"},
        {[](ExpressionValue& v) { v.setInt64(Int64Min); }, "int -9223372036854775808"},
        {[](ExpressionValue& v) { v.setUnsigned(0xFFFFFFFFu); }, "int 4294967295"},
        {[](ExpressionValue& v) { v.setText("gr\xc3\xbc\xc3\x9f"); }, "string grüß"},
        {[](ExpressionValue& v) { v.setString(QStringLiteral("\"x")); }, "string \"x"},
        {[](ExpressionValue& v) { v.setQuotedString(QString()); }, "string "},
        {[](ExpressionValue& v) { v.setQuotedString(QStringLiteral("x")); }, "string \"x\""},
        {[](ExpressionValue& v) { v.setQuotedString(QStringLiteral("\"x")); }, "string \"x"},
        {[](ExpressionValue& v) { v.setQuotedString(QStringLiteral("x\"")); }, "string \"x\"\""},
        {[](ExpressionValue& v) { v.setExtent(ARExtent(2, ARExtent::Pt)); }, "extent 2pt"},
        {[&](ExpressionValue& v) { v.setSelector(asSelector(counter)); }, "selector"},
        {[&](ExpressionValue& v) { v.setProperty(asProperty(counter)); }, "property"},
        {[](ExpressionValue& v) { v.setElement(nullptr); }, "element"},
    };
    // Each start value fills a different field, so a setter that forgets to clear one of them is
    // caught by the checks after the call.
    const ExpressionValue starts[] = {literal("old"), integer(9), number(9.5), element(&trialA), selectorOf(counter)};
    for (const ExpressionValue& start : starts) {
        for (const Case& c : cases) {
            // A fresh copy for each setter. Otherwise a setter would start from the result of the
            // one before it and not from the listed start value.
            ExpressionValue v = start;
            c.set(v);
            SCOPED_TRACE(describe(start).toStdString() + " then " + c.expected);
            EXPECT_EQ(describe(v).toStdString(), c.expected);
            // Nothing of the old value remains in the other fields.
            EXPECT_TRUE(v.type() == Type::String || v.text().isEmpty());
            // Each check passes if the type owns the field or if the field is back at its blank
            // value. The accessors return the raw fields here, so nothing is converted or
            // resolved.
            EXPECT_TRUE(v.type() == Type::Integer || v.integerValue() == 0);
            EXPECT_TRUE(v.type() == Type::Double || v.doubleValue() == 0.0);
            EXPECT_TRUE(v.type() == Type::ElementReference || v.element() == nullptr);
            EXPECT_TRUE(v.type() == Type::SelectorReference || v.selector() == nullptr);
            EXPECT_TRUE(v.type() == Type::PropertyReference || v.property() == nullptr);
        }
    }
}

TEST_F(ExpressionValueTest, AssignKeepsReferences)
{
    FakeTarget counter{integer(4)};
    ExpressionValue copy;
    // assign takes over the reference itself and not the value behind it. The read count of 0
    // below proves that the target was not asked.
    copy.assign(selectorOf(counter));
    EXPECT_EQ(copy.type(), Type::SelectorReference);
    EXPECT_EQ(copy.selector(), asSelector(counter));
    EXPECT_EQ(counter.reads, 0);

    // Changed after the copy was made. A copy that had stored the content would still give 4.
    counter.value = integer(5);
    EXPECT_EQ(copy.toInteger(), 5);
}

TEST_F(ExpressionValueTest, ReferencesAreReadOnEveryUseAndFollowed)
{
    FakeTarget inner{literal("7")};
    FakeTarget outer{selectorOf(inner)};
    FakeTarget property{selectorOf(outer)};
    // The chain runs from the property to outer, from there to inner, and ends at the string "7".
    // Resolving must follow all three steps, not just the first.
    const ExpressionValue value = propertyOf(property);

    EXPECT_EQ(describe(value.resolved()).toStdString(), "string \"7\"");
    EXPECT_EQ(value.toInteger(), 7);
    // resolved() and toInteger() each walked the chain once, and each walk reads each target once.
    // That gives two reads at both ends.
    EXPECT_EQ(property.reads, 2);
    EXPECT_EQ(inner.reads, 2);

    // Both sides of an operator read their reference; nothing is cached between reads.
    const ExpressionValue sum = value.add(value);
    // Both operands resolve to the string "7", and strings add as numbers, so the result is the
    // double 14. The two walks raise the counter from 2 to 4.
    EXPECT_EQ(describe(sum).toStdString(), "double 14");
    EXPECT_EQ(inner.reads, 4);
    // With an integer at the end of the chain the same expression follows integer rules: 1 + 1 is
    // int 2, and 1 / 2 is not whole and becomes double 0.5.
    inner.value = integer(1);
    EXPECT_EQ(describe(value.add(value)).toStdString(), "int 2");
    EXPECT_EQ(describe(value.divide(integer(2))).toStdString(), "double 0.5");

    // The left reference takes the rules of what it resolves to, an extent keeping its unit.
    inner.value = extent(10, ARExtent::Pct);
    EXPECT_EQ(describe(value.divide(integer(4))).toStdString(), "extent 2.5pct");
    EXPECT_EQ(describe(value.multiply(value)).toStdString(), "extent 100pct");
}

TEST_F(ExpressionValueTest, ReferenceCyclesAndNullTargetsReadEmpty)
{
    FakeTarget loop;
    // The target's content is a reference to the target itself. Resolving must notice this and end
    // with Empty, since following it blindly would never finish.
    loop.value = selectorOf(loop);
    const ExpressionValue cyclic = selectorOf(loop);
    EXPECT_TRUE(cyclic.resolved().isEmpty());
    EXPECT_FALSE(cyclic.isTrue());
    EXPECT_EQ(cyclic.toString(), QString());

    const ExpressionValue nullSelector = ExpressionValue().setSelector(nullptr);
    EXPECT_TRUE(nullSelector.resolved().isEmpty());
    // The null reference resolves to Empty, and an Empty operand empties the whole sum, as it does
    // when written directly.
    EXPECT_TRUE(integer(1).add(nullSelector).isEmpty());
}

// A real property and a selector stand-in resolve through ValueSource as soon as they exist:
// nothing is installed, and nothing depends on what else the program contains.
TEST_F(ExpressionValueTest, ReferencesResolveThroughTheirSourceWithoutInstallation)
{
    Property name(&trialA, prop::name, true, -1);
    const ExpressionValue property = ExpressionValue().setProperty(&name);
    // The accessor gives back the source that was set, and selector() stays null. The type decides
    // which of the two accessors answers, although both kinds of source share one base class.
    EXPECT_EQ(property.property(), &name);
    EXPECT_EQ(property.selector(), nullptr);
    EXPECT_EQ(describe(property.resolved()).toStdString(), "string \"a\"");
    // Read through the reference, the text has no quotes. The property's own value, checked next,
    // is a string that still has them.
    EXPECT_EQ(property.toString(), QStringLiteral("a"));
    EXPECT_EQ(name.referencedValue().toString(), QStringLiteral("\"a\""));

    FakeTarget counter{integer(3)};
    const ExpressionValue selector = selectorOf(counter);
    EXPECT_EQ(selector.selector(), &counter);
    EXPECT_EQ(selector.property(), nullptr);
    EXPECT_EQ(selector.toInteger(), 3);
    // Only toInteger() fetched the value. Asking for the source pointer with selector() does not
    // count as a read.
    EXPECT_EQ(counter.reads, 1);

    // A reference without a source reads as Empty and reads nothing.
    EXPECT_TRUE(ExpressionValue().setProperty(nullptr).resolved().isEmpty());
    EXPECT_EQ(element(nullptr).toString(), QString());
    EXPECT_FALSE(element(nullptr).isTrue());
    EXPECT_EQ(element(&trialA).toString(), QStringLiteral("trial.a"));
    EXPECT_TRUE(element(&trialA).isTrue());
}

TEST_F(ExpressionValueTest, ConstructorsAndDefault)
{
    const ExpressionValue empty;
    EXPECT_EQ(empty.type(), Type::Empty);
    // The extent field of an Empty value is a real zero without a unit, so it can be read without
    // checking the type first.
    EXPECT_EQ(empty.extent().value, 0.0);
    EXPECT_EQ(empty.extent().unit, ARExtent::NoUnit);

    // A 32-bit integer is widened and stored as the same Integer type as a 64-bit one, with its
    // sign kept.
    EXPECT_EQ(describe(ExpressionValue(qint32(-5))).toStdString(), "int -5");
    EXPECT_EQ(describe(ExpressionValue(qint64(1) << 40)).toStdString(), "int 1099511627776");
    EXPECT_EQ(describe(ExpressionValue(0.25)).toStdString(), "double 0.25");
    // A string from a constructor is taken as it is, without quotes added.
    EXPECT_EQ(describe(ExpressionValue(QStringLiteral("x"))).toStdString(), "string x");
    EXPECT_EQ(describe(ExpressionValue(ARExtent(4, ARExtent::In))).toStdString(), "extent 4in");
}

TEST_F(ExpressionValueTest, StripQuotesAndReadNumber)
{
    // Quotes go only as a pair, one at each end, and only one pair goes: ""x"" becomes "x". A
    // single quote character stays, because it cannot be both the opening and the closing one.
    const std::map<QString, QString> strip = {
        {QStringLiteral("\"abc\""), QStringLiteral("abc")}, {QStringLiteral("\"\""), QString()},
        {QStringLiteral("\""), QStringLiteral("\"")},       {QStringLiteral("\"a"), QStringLiteral("\"a")},
        {QStringLiteral("\"\"x\"\""), QStringLiteral("\"x\"")}, {QStringLiteral("a\"b"), QStringLiteral("a\"b")},
    };
    for (const auto& [text, expected] : strip)
        EXPECT_EQ(stripQuotes(text), expected) << text.toStdString();

    struct Case
    {
        const char* text;
        bool ok;
        double number;
    };
    // The whole text must be a number, with spaces around it allowed. A comma is refused both as a
    // group separator and as a decimal one, and a unit at the end makes the reading fail.
    const Case cases[] = {
        {"12.5", true, 12.5}, {"-3", true, -3.0}, {"1e3", true, 1000.0}, {" 4 ", true, 4.0},
        {"1,500", false, 0.0}, {"1,5", false, 0.0}, {"1.2.3", false, 0.0}, {"", false, 0.0},
        {"abc", false, 0.0},  {"5px", false, 0.0},
    };
    for (const Case& c : cases) {
        // No row expects -99, so the second check also shows that a failed reading writes 0 to the
        // output and does not leave it untouched.
        double number = -99.0;
        EXPECT_EQ(readNumber(QString::fromLatin1(c.text), number), c.ok) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

} // namespace
