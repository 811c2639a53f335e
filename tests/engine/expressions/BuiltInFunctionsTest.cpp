/*
 * Runs the built-in functions of the expression language, mostly by evaluating short expression
 * texts as settings of a trial element and comparing success, error code and typed value with
 * tables. A few tests call a callback or helper directly, where the evaluated text could not show
 * the result or fix the random draw. The later tests look at what evaluation leaves behind:
 * messages, stop flags, registered functions, and the settings and inline selector counters that
 * the script keeps. The last two fix the order in which a setting, its element and the script may
 * be destroyed.
 */
#include "engine/expressions/BuiltInFunctions.h"

#include "engine/expressions/BuiltInCallbacks.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/host/RunContext.h"
#include "engine/host/RunStopFlags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <vector>

using namespace arvella;

namespace {

// Gives each test a script and one trial that serves as the owner of the evaluated settings. The
// script and its context are not made here but come from the base fixture.
class BuiltInFunctionsTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        // Must come first, because the next line already uses the script.
        MessageCaptureTest::SetUp();
        trial = script->createElement<Element>(QStringLiteral("t1"), QString(), element::trial);
    }

    // The value stays Empty when the evaluation writes nothing, which is how a successful call
    // without a result is told from one that returned something.
    struct Outcome
    {
        bool ok = false;
        ExpressionError code = exprerr::NoError;
        ExpressionValue value;
    };

    // One evaluation of the text as a setting of the trial.
    Outcome run(const QString& text)
    {
        // The setting lives for this one call, so each text is compiled afresh and nothing cached
        // in a setting carries over to the next case. The error code is read before the setting
        // goes away.
        ExpressionSetting setting(trial, text);
        Outcome outcome;
        outcome.ok = setting.evaluate(outcome.value);
        outcome.code = setting.lastError();
        return outcome;
    }

    // The body holds just the attributes; the closing tag is added here because the definition is
    // parsed from offset 0 up to it. The list is built at once, so its items can be used by the
    // expressions that follow.
    List* declareList(const QString& name, const QString& body)
    {
        List* list = script->createElement<List>(name, QString());
        list->parseDefinition(body + QStringLiteral("</list>"), 0);
        list->build();
        return list;
    }

    Element* trial = nullptr;
};

// What a case expects: a value of a type (numbers compared to 1e-12, texts exactly), nothing
// written (Empty), or an error code.
struct Expected
{
    // The defaults together mean success with nothing written, which is what nothing() returns.
    ExpressionError code = exprerr::NoError;
    ExpressionValue::Type type = ExpressionValue::Type::Empty;
    double number = 0.0;
    QString text;
};

// The number travels as a double and is cast back when compared, which is exact for integers up to
// 2 to the power of 53, far beyond those in the tables.
Expected integer(qint64 n)
{
    return {exprerr::NoError, ExpressionValue::Type::Integer, double(n), {}};
}
Expected real(double x)
{
    return {exprerr::NoError, ExpressionValue::Type::Double, x, {}};
}
Expected string(const char* text)
{
    return {exprerr::NoError, ExpressionValue::Type::String, 0.0, QString::fromUtf8(text)};
}
Expected nothing()
{
    return {};
}
// The Empty type is just a filler here: expectOutcome returns after comparing the code and does
// not look at the value.
Expected error(ExpressionError code)
{
    return {code, ExpressionValue::Type::Empty, 0.0, {}};
}

struct Case
{
    const char* text;
    Expected expected;
};

// Compares one outcome with its row. The checks on success and type are assertions, so a wrong
// type ends this helper before an accessor for another type is called; the loop of the caller
// still goes on to the next row.
void expectOutcome(const Case& c, bool ok, ExpressionError code, const ExpressionValue& value)
{
    SCOPED_TRACE(c.text);
    const Expected& e = c.expected;
    // An expected error settles the case, whatever the failed call may have written to the value.
    if (e.code != exprerr::NoError) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(code, e.code);
        return;
    }
    ASSERT_TRUE(ok) << "code " << code;
    ASSERT_EQ(value.type(), e.type);
    switch (e.type) {
    case ExpressionValue::Type::Integer:
        EXPECT_EQ(value.integerValue(), qint64(e.number));
        break;
    case ExpressionValue::Type::Double:
        // The tolerance is needed for results such as fpart(-2.7), whose last digits carry
        // rounding from the subtraction.
        EXPECT_NEAR(value.doubleValue(), e.number, 1e-12);
        break;
    case ExpressionValue::Type::String:
        EXPECT_EQ(valueToString(value), e.text);
        break;
    // An Empty value has no content to compare, so the type check above is the whole test.
    default:
        break;
    }
}

// Each row goes through the whole path from text to value, so the type of a result counts as much
// as its size: abs(-3) must give a Double although its argument is an integer.
TEST_F(BuiltInFunctionsTest, MathematicsTextAndControlGiveTheirValues)
{
    const double pi = 3.141592653589793;
    // Some rows fix choices that are easy to change by accident. Halves round upwards, so -2.5
    // gives -2, and mod takes the sign of the dividend. A negative start in substring eats into
    // the length: start -2 and length 4 cover positions -2 to 1, which leaves "he", while length
    // -1 reads to the end. select picks by sign: negative the first choice, zero the second,
    // positive the third. startswith and endswith ignore case, whereas contains, search and the
    // trims do not.
    const std::vector<Case> cases = {
        // Rounding and the parts of a number.
        {"round(2.5)", integer(3)},
        {"round(-2.5)", integer(-2)},
        {"round(2.4999)", integer(2)},
        {"ipart(-2.7)", real(-2.0)},
        {"fpart(-2.7)", real(-0.7000000000000002)},
        {"ceil(1.2)", real(2.0)},
        {"floor(-1.2)", real(-2.0)},
        {"abs(-3)", real(3.0)},
        {"abs(4)", real(4.0)},
        // Logarithms and powers.
        {"log(100)", real(2.0)},
        {"ln(0)", error(exprerr::OutOfRange)},
        {"ln(-1)", error(exprerr::OutOfRange)},
        {"logn(8, 2)", real(3.0)},
        {"logn(8, 1)", error(exprerr::OutOfRange)},
        {"logn(-8, 2)", error(exprerr::OutOfRange)},
        {"exp(0)", real(1.0)},
        {"exp(1000)", error(exprerr::OutOfRange)},
        {"pow(2, 10)", real(1024.0)},
        {"pow(10, 400)", error(exprerr::OutOfRange)},
        {"pow(0, -1)", error(exprerr::OutOfRange)},
        {"sqrt(16)", real(4.0)},
        {"sqrt(-1)", error(exprerr::OutOfRange)},
        {"mod(7, 3)", real(1.0)},
        {"mod(-7, 3)", real(-1.0)},
        {"mod(1, 0)", error(exprerr::OutOfRange)},
        // Angles.
        {"sin(0)", real(0.0)},
        {"cos(0)", real(1.0)},
        {"tan(0)", real(0.0)},
        {"asin(1)", real(pi / 2)},
        {"acos(2)", error(exprerr::OutOfRange)},
        {"atan(1)", real(pi / 4)},
        {"atan2(1, 1)", real(pi / 4)},
        {"atan2(1, -1)", real(3 * pi / 4)},
        {"sinh(0)", real(0.0)},
        {"cosh(0)", real(1.0)},
        {"tanh(0)", real(0.0)},
        {"deg(1)", real(57.29577951308232)},
        {"rad(180)", real(pi)},
        // The least and greatest: a copy, the first of equal ones.
        {"min(3, 1.5)", real(1.5)},
        {"min(2, 2.0)", integer(2)},
        {"max(2.0, 2)", real(2.0)},
        {"max(1, 5, 3)", integer(5)},
        {"min(7)", integer(7)},
        {"min()", error(exprerr::WrongArgumentCount)},
        {"max()", error(exprerr::WrongArgumentCount)},
        // Texts.
        {R"(length("hello"))", integer(5)},
        {R"(length(""))", integer(0)},
        {R"(tolower("AbC"))", string("abc")},
        {R"(toupper("AbC"))", string("ABC")},
        {R"(concat("ab", 12))", string("ab12")},
        {R"(capitalize("hello big  world"))", string("Hello Big  World")},
        {R"(capitalize("1st place is mINE"))", string("1st Place Is MINE")},
        {R"(search("abcabc", "ca"))", integer(2)},
        {R"(search("abc", "x"))", integer(-1)},
        {R"(search("abc", "B"))", integer(-1)},
        {R"(replaceall("a-b-c", "-", "+"))", string("a+b+c")},
        {R"(replaceall("aAa", "a", "x"))", string("xAx")},
        {R"(replaceall("abc", "", "x"))", string("abc")},
        {R"(contains("ABC", "b"))", integer(0)},
        {R"(contains("ABC", "B"))", integer(1)},
        {R"(startswith("ABC", "ab"))", integer(1)},
        {R"(startswith("ABC", "bc"))", integer(0)},
        {R"(endswith("ABC", "bC"))", integer(1)},
        {R"(substring("hello", 1, 10))", string("ello")},
        {R"(substring("hello", 1, 3))", string("ell")},
        {R"(substring("hello", 2, -1))", string("llo")},
        {R"(substring("hello", -2, 4))", string("he")},
        {R"(substring("hello", -9, 3))", string("")},
        {R"(substring("hello", -1, -1))", string("hello")},
        {R"(substring("hello", 5, 1))", nothing()},
        {R"(substring("hello", 99, 1))", nothing()},
        {R"(trim("xxAbxX", "x"))", string("Ab")},
        {R"(trimleft("xxAbxX", "X"))", string("AbxX")},
        {R"(trimright("xxAbxX", "x"))", string("xxAb")},
        {R"(trim("  a b  ", " "))", string("a b")},
        {R"(trim("xxx", "x"))", string("")},
        // Control.
        {"ifelse(1, 2, 3)", integer(2)},
        {"ifelse(0, 2, 3)", integer(3)},
        {"ifelse(0, 2)", nothing()},
        {"ifelse(1, 2.5)", real(2.5)},
        {"select(-1, 1, 2)", integer(1)},
        {"select(0, 1, 2)", integer(2)},
        {"select(0, 1, 2, 3)", integer(2)},
        {"select(-0.5, 1, 2, 3)", integer(1)},
        {"select(4, 1, 2, 3)", integer(3)},
        {"clip(5, 1, 3)", integer(3)},
        {"clip(0, 1, 3)", integer(1)},
        {"clip(2, 1, 3.5)", integer(2)},
        {"clip(2.5, 1, 3)", real(2.5)},
        {R"(evaluate("2*3"))", integer(6)},
        {R"(evaluate("max(1, 4) + 1"))", integer(5)},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text));
        expectOutcome(c, outcome.ok, outcome.code, outcome.value);
    }
}

// Calls each listed function with counts outside its accepted range. min and max are absent here,
// as their empty calls stand in the table of values above.
TEST_F(BuiltInFunctionsTest, EveryBuiltInChecksItsNumberOfArguments)
{
    struct Arity
    {
        const char* name;
        // The counts are mostly the nearest ones outside the range: ifelse takes two or three
        // arguments, so 1 and 4 are listed.
        QList<int> wrong;
    };
    const std::vector<Arity> arities = {
        {"abs", {0, 2}},       {"mod", {1, 3}},       {"ipart", {0, 2}},   {"fpart", {0, 2}},
        {"pow", {1, 3}},       {"sqrt", {0, 2}},      {"sin", {0, 2}},     {"sinh", {2}},
        {"asin", {2}},         {"cos", {2}},          {"cosh", {2}},       {"acos", {2}},
        {"tan", {2}},          {"tanh", {2}},         {"atan", {2}},       {"atan2", {1, 3}},
        {"log", {0, 2}},       {"ln", {2}},           {"exp", {2}},        {"logn", {1, 3}},
        {"round", {0, 2}},     {"ceil", {2}},         {"floor", {2}},      {"rand", {1, 3}},
        {"deg", {2}},          {"rad", {2}},          {"ifelse", {1, 4}},  {"select", {2, 5}},
        {"clip", {2, 4}},      {"length", {0, 2}},    {"tolower", {2}},    {"toupper", {2}},
        {"concat", {1, 3}},    {"capitalize", {2}},   {"search", {1, 3}},  {"replaceall", {2, 4}},
        {"contains", {1, 3}},  {"substring", {2, 4}}, {"startswith", {1}}, {"endswith", {3}},
        {"trim", {1, 3}},      {"trimright", {1}},    {"trimleft", {3}},   {"format", {1, 3}},
        {"evaluate", {0, 2}},  {"script.abort", {2}}, {"clear", {0, 2}},   {"reset", {2}},
        {"insert", {2, 4}},    {"remove", {1, 3}},    {"getitem", {1, 3}}, {"setitem", {2, 4}},
    };
    for (const Arity& arity : arities) {
        for (int count : arity.wrong) {
            QStringList arguments;
            // Builds the arguments 1, 2, 3 and so on, so pow with a count of 3 becomes
            // "pow(1,2,3)" and a count of 0 leaves the brackets empty. The numbers are passed even
            // where a text or a list is wanted, so the count has to be judged before the kinds of
            // the arguments.
            for (int i = 0; i < count; ++i)
                arguments << QString::number(i + 1);
            const QString text =
                QStringLiteral("%1(%2)").arg(QString::fromLatin1(arity.name), arguments.join(u','));
            const Outcome outcome = run(text);
            EXPECT_FALSE(outcome.ok) << text.toStdString();
            EXPECT_EQ(outcome.code, exprerr::WrongArgumentCount) << text.toStdString();
        }
    }
    // A wrong count changes nothing: abort with two arguments stops nothing.
    EXPECT_FALSE(script->runContext().stopFlags().anyRequested());
}

TEST_F(BuiltInFunctionsTest, AFailedCallIsReportedWithTheExpressionAndTheErrorText)
{
    // The list of sent messages is global; clearing it keeps the search below to what this one
    // call reports.
    arvella::testing::g_sent.clear();
    const Outcome outcome = run(QStringLiteral("sqrt(-1)"));
    EXPECT_EQ(outcome.code, exprerr::OutOfRange);
    QStringList texts;
    for (const RuntimeMessage& message : arvella::testing::g_sent)
        texts << message.text();
    // Looks for the message among all that were sent, so further messages beside it do not matter.
    // On failure the whole list is printed.
    EXPECT_TRUE(texts.contains(QStringLiteral("Error evaluating function 'sqrt(-1)': %1")
                                   .arg(expressionErrorText(exprerr::OutOfRange))))
        << texts.join(u'\n').toStdString();
}

// A mathematical built-in that fails still writes its result.
TEST_F(BuiltInFunctionsTest, AFailedComputationStillWritesItsResult)
{
    // The callbacks are called directly because a failed evaluation is judged by its code alone in
    // the tables, which would hide what was written to the result.
    struct Failure
    {
        FunctionCallback callback;
        ExpressionValueList arguments;
        double expected; // NaN: the result is NaN
    };
    const double nan = std::nan("");
    // The expected results are those of floating-point arithmetic: the logarithm of 0 is minus
    // infinity, e to the power of 1000 exceeds the largest double and becomes infinity, and a root
    // of -1 or a remainder by 0 is no number.
    const std::vector<Failure> failures = {
        {&builtin::sqrt, {ExpressionValue(-1.0)}, nan},
        {&builtin::ln, {ExpressionValue(qint64(0))}, -HUGE_VAL},
        {&builtin::exp, {ExpressionValue(1000.0)}, HUGE_VAL},
        {&builtin::mod, {ExpressionValue(1.0), ExpressionValue(0.0)}, nan},
    };
    for (const Failure& failure : failures) {
        ExpressionValue result;
        // Both leading pointers are null, so these callbacks have to manage with their arguments
        // alone.
        EXPECT_EQ(failure.callback(nullptr, nullptr, failure.arguments, result),
                  exprerr::OutOfRange);
        ASSERT_EQ(result.type(), ExpressionValue::Type::Double);
        // NaN compares unequal even to itself, so it needs a check of its own.
        if (std::isnan(failure.expected))
            EXPECT_TRUE(std::isnan(result.doubleValue()));
        else
            EXPECT_EQ(result.doubleValue(), failure.expected);
    }
}

// The draw is a parameter of randomBetween, which lets the two ends be tested exactly instead of
// waiting for a rare random number.
TEST_F(BuiltInFunctionsTest, RandReachesBothEndsAndStaysBetweenThem)
{
    ExpressionValue out;
    EXPECT_EQ(randomBetween(ExpressionValue(0.0), ExpressionValue(10.0), 0u, out), 0);
    EXPECT_EQ(out.doubleValue(), 0.0);
    // The greatest 32-bit draw must give the upper end itself. Scaling by 2 to the power of 32
    // instead of by the greatest draw would stop just short of 7. The result is a Double even
    // between two integers.
    EXPECT_EQ(randomBetween(ExpressionValue(qint64(2)), ExpressionValue(qint64(7)), 0xFFFFFFFFu, out),
              0);
    EXPECT_EQ(out.type(), ExpressionValue::Type::Double);
    EXPECT_EQ(out.doubleValue(), 7.0);
    // Each end fits a double, but their distance, 2e308, is above the largest one of about
    // 1.8e308, so the call has to fail rather than return infinity.
    EXPECT_EQ(randomBetween(ExpressionValue(-1e308), ExpressionValue(1e308), 0x80000000u, out),
              exprerr::OutOfRange);

    // Real draws can only be checked against their bounds; both ends are allowed.
    for (int i = 0; i < 50; ++i) {
        const Outcome outcome = run(QStringLiteral("rand(1, 2)"));
        ASSERT_TRUE(outcome.ok);
        ASSERT_EQ(outcome.value.type(), ExpressionValue::Type::Double);
        EXPECT_GE(outcome.value.doubleValue(), 1.0);
        EXPECT_LE(outcome.value.doubleValue(), 2.0);
    }
}

TEST_F(BuiltInFunctionsTest, FormatTakesExactlyOneConversionOfTheValuesKind)
{
    // Integer conversions work on the low 32 bits: -1 prints as 4294967295 with %u, and
    // 4294967297, which is 2 to the power of 32 plus 1, prints as 1. An extent counts as a real
    // number, so 12.5px is accepted by %.1f. A doubled percent sign is plain text and does not
    // count as the one conversion that is required, hence the refusal of "%%" alone.
    const std::vector<Case> cases = {
        {R"(format("%d", 42))", string("42")},
        {R"(format("n=%5d;", 42))", string("n=   42;")},
        {R"(format("%-5d|", 42))", string("42   |")},
        {R"(format("%05d", 42))", string("00042")},
        {R"(format("%+d", 5))", string("+5")},
        {R"(format("%i", -7))", string("-7")},
        {R"(format("%x", 255))", string("ff")},
        {R"(format("%#X", 255))", string("0XFF")},
        {R"(format("%o", 8))", string("10")},
        {R"(format("%c", 65))", string("A")},
        {R"(format("%u", -1))", string("4294967295")},
        {R"(format("%d", 4294967297))", string("1")},
        {R"(format("%.2f", 3.14159))", string("3.14")},
        {R"(format("%8.3f", -2.5))", string("  -2.500")},
        {R"(format("%e", 1.5))", string("1.500000e+00")},
        {R"(format("%g", 0.5))", string("0.5")},
        {R"(format("%.1f", 12.5px))", string("12.5")},
        {R"(format("%s!", "abc"))", string("abc!")},
        {R"(format("[%5s]", "ab"))", string("[   ab]")},
        {R"(format("[%-4s]", "ab"))", string("[ab  ]")},
        {R"(format("%.2s", "abcd"))", string("ab")},
        {R"(format("100%% of %d%%", 5))", string("100% of 5%")},
        {R"(format("%4d", 123456))", string("123456")},
        // Refused: no conversion, two, a kind that does not match, and what printf must not see.
        {R"(format("abc", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%%", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%d %d", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%d", 1.5))", error(exprerr::InvalidArgument)},
        {R"(format("%f", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%s", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%d", "1"))", error(exprerr::InvalidArgument)},
        {R"(format("%*d", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%.*f", 1.0))", error(exprerr::InvalidArgument)},
        {R"(format("%n", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%ld", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%lld", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%q", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%p", 1))", error(exprerr::InvalidArgument)},
        {R"(format("50%", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%1025d", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%99999999999d", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%.1025f", 1.0))", error(exprerr::InvalidArgument)},
        {R"(format("%#d", 1))", error(exprerr::InvalidArgument)},
        {R"(format("%05s", "a"))", error(exprerr::InvalidArgument)},
        {R"(format("%.2c", 65))", error(exprerr::InvalidArgument)},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text));
        expectOutcome(c, outcome.ok, outcome.code, outcome.value);
    }

    // The largest width and precision are formatted in full.
    Outcome wide = run(QStringLiteral(R"(format("%1024d", 7))"));
    ASSERT_TRUE(wide.ok);
    // One digit padded with 1023 spaces; a width of 1025 is refused in the table above.
    EXPECT_EQ(valueToString(wide.value).size(), 1024);
    Outcome precise = run(QStringLiteral(R"(format("%.1024f", 1e300))"));
    ASSERT_TRUE(precise.ok);
    // 1e300 has 301 digits before the point, then come the point and 1024 decimals, 1326
    // characters in all.
    EXPECT_EQ(valueToString(precise.value).size(), 301 + 1 + 1024);
}

TEST_F(BuiltInFunctionsTest, EvaluateReturnsTheCompilersCodeForABadText)
{
    // Compiling the same bad text directly supplies the expected code, so the test does not depend
    // on which error the compiler chooses.
    ExpressionSetting reference(trial, QStringLiteral("(2*3"));
    const ExpressionError compileCode = reference.compile();
    // Without this check, a compiler that accepted the text would leave the loop below comparing
    // with NoError.
    ASSERT_NE(compileCode, exprerr::NoError);

    // One setting is kept for all rounds, so the second and third evaluation meet whatever the
    // first failure left at the call site.
    ExpressionSetting setting(trial, QStringLiteral(R"(evaluate("(2*3"))"));
    for (int i = 0; i < 3; ++i) {
        ExpressionValue out;
        EXPECT_FALSE(setting.evaluate(out));
        // The same code every time, not the code of a text that failed before.
        EXPECT_EQ(setting.lastError(), compileCode) << i;
    }
}

TEST_F(BuiltInFunctionsTest, AbortSetsTheRunsStopFlags)
{
    RunStopFlags& flags = script->runContext().stopFlags();
    // Says which of the two quit flags a call raises. No argument acts like 1 and sets the quit
    // command; 0 sets the other flag instead.
    struct AbortCase
    {
        const char* text;
        bool quitCommand;
        bool quit;
    };
    const std::vector<AbortCase> cases = {
        {"script.abort()", true, false},
        {"script.abort(1)", true, false},
        {"script.abort(0)", false, true},
    };
    for (const AbortCase& c : cases) {
        // The flags belong to the run and stay set, so without clearing them the last row would
        // still see the quit command of the rows before it.
        flags.clear();
        const Outcome outcome = run(QString::fromLatin1(c.text));
        EXPECT_TRUE(outcome.ok) << c.text;
        EXPECT_EQ(flags.quitCommandRequested.load(), c.quitCommand) << c.text;
        EXPECT_EQ(flags.quitRequested.load(), c.quit) << c.text;
        EXPECT_FALSE(flags.skipBlockRequested.load()) << c.text;
    }
}

TEST_F(BuiltInFunctionsTest, TheRegistryHoldsEveryBuiltInInRegistrationOrder)
{
    // The order is part of the expectation. A built-in that is added, removed or moved at
    // registration needs the same change here and in the count below.
    const QStringList expected = {
        "script.abort", "script.debugbreak", "abs", "mod", "ipart", "fpart", "min", "max", "pow",
        "sqrt", "sin", "sinh", "asin", "cos", "cosh", "acos", "tan", "tanh", "atan", "atan2", "log",
        "ln", "exp", "logn", "round", "ceil", "floor", "rand", "deg", "rad", "ifelse", "select",
        "clip", "length", "tolower", "toupper", "concat", "capitalize", "search", "replaceall",
        "contains", "substring", "startswith", "endswith", "trim", "trimright", "trimleft",
        "format", "evaluate", "constant", "noreplace", "random", "noreplacecorrect",
        "noreplaceerror", "noreplacenorepeat", "replace", "replacenorepeat", "sequence",
        "correctcount", "correctstreak", "count", "errorcount", "errorstreak", "inwindowcount",
        "inwindowstreak", "maxlatency", "meanlatency", "medianlatency", "minlatency",
        "notinwindowcount", "notinwindowstreak", "percentcorrect", "percentinwindow", "sdlatency",
        "selectedcount", "sumlatency", "totalcorrectcount", "totalcount", "totalerrorcount",
        "totalinwindowcount", "totalmaxlatency", "totalmeanlatency", "totalmedianlatency",
        "totalminlatency", "totalnotinwindowcount", "totalnumcorrect", "totalpercentcorrect",
        "totalpercentinwindow", "totalsdlatency", "totalsumlatency", "totaltrialcount",
        "totalvarlatency", "trialcount", "unselectedcount", "varlatency", "clear", "reset",
        "insert", "remove", "getitem", "setitem"};
    // Guards the table itself, so that a name lost while editing it shows up here and not just as
    // a long difference between two lists.
    ASSERT_EQ(expected.size(), 101);

    // A fresh script: the fixture's trial registers no functions, but start clean all the same.
    script.reset();
    // The old script is destroyed before the new one is created on the same context. The trial
    // came from the old script, so nothing below may use it.
    script = Script::create(&context);
    QStringList registered;
    for (Function* function : script->functions().inRegistrationOrder())
        registered << function->qualifiedName();
    // Comparing the lists as a whole checks names, order and number at once.
    EXPECT_EQ(registered, expected);

    for (Function* function : script->functions().inRegistrationOrder()) {
        const QString name = function->qualifiedName();
        EXPECT_EQ(function->owner(), script.get()) << name.toStdString();
        // The code must belong to the name it is registered under. The keyword is only the tail of
        // a qualified name: "script.abort" ends with "abort".
        EXPECT_EQ(name.endsWith(functionKeyword(function->code())), true) << name.toStdString();
        // Every built-in but debugbreak and the statistics (whose callbacks come from the
        // statistics built-ins) has a callback of its own.
        if (function->code() == fn::debugbreak) {
            EXPECT_EQ(function->callback(), nullptr);
        }
    }
    // random and replace share the replace callback.
    Function* random = script->functions().find(QStringLiteral("random"));
    Function* replace = script->functions().find(QStringLiteral("replace"));
    ASSERT_NE(random, nullptr);
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(random->callback(), replace->callback());
    // Two null callbacks would also be equal, so the line above proves sharing only together with
    // this one.
    EXPECT_NE(random->callback(), nullptr);
    // A function with a prefix is found by its full name, "script.abort", and not by the last part
    // alone.
    EXPECT_EQ(script->functions().find(QStringLiteral("abort")), nullptr);
}

// Evaluates the same settings a thousand times and compares the number of settings and counters
// that the script holds with the number after the first round.
TEST_F(BuiltInFunctionsTest, CallsMadeEveryFrameDoNotGrowTheScriptsSettings)
{
    Values* values = script->createElement<Values>();
    values->parseDefinition(QStringLiteral("/n = 1</values>"), 0);
    values->build();
    declareList(QStringLiteral("l"), QStringLiteral(" /items = (1, 2, 3)"));

    ExpressionSetting evaluate(trial, QStringLiteral(R"(evaluate("2*3"))"));
    ExpressionSetting setItem(trial, QStringLiteral("setitem(list.l, 5, 1)"));
    // The raw text needs a delimiter of its own, since the bracket and quote after "noreplace(1,
    // 2" would otherwise end it early.
    ExpressionSetting selector(trial, QStringLiteral(R"x(evaluate("noreplace(1, 2)"))x"));
    Value* n = values->namedValue(QStringLiteral("n"));
    ASSERT_NE(n, nullptr);

    // One round touches four places that might add a setting or a counter: evaluate with plain
    // arithmetic, setitem, an inline selector inside evaluate, and a value set from a text. The
    // last one also raises n by one, which later proves that each round took effect.
    auto once = [&] {
        ExpressionValue out;
        EXPECT_TRUE(evaluate.evaluate(out));
        EXPECT_EQ(out.integerValue(), 6);
        EXPECT_TRUE(setItem.evaluate(out));
        EXPECT_TRUE(selector.evaluate(out));
        EXPECT_TRUE(n->setText(QStringLiteral("values.n + 1")));
    };
    // The first round may create what the call sites need, so the counts are taken after it and
    // must then stay the same.
    once();
    const int settings = int(script->settings().settings().size());
    const int counters = script->inlineSelectorCount();
    for (int i = 0; i < 999; ++i)
        once();
    EXPECT_EQ(int(script->settings().settings().size()), settings);
    EXPECT_EQ(script->inlineSelectorCount(), counters);
    // n starts at 1 and has been raised once in the first round and 999 times in the loop, which
    // gives 1001.
    EXPECT_EQ(n->value().toInteger(), 1001);

    // A new text replaces the call site's setting rather than adding one.
    ExpressionSetting changing(trial, QStringLiteral("evaluate(concat(values.n, \"+1\"))"));
    ExpressionValue out;
    ASSERT_TRUE(changing.evaluate(out));
    // Taken after the first evaluation, when the call site already has its setting for the text
    // "1001+1".
    const int withChanging = int(script->settings().settings().size());
    for (int i = 0; i < 100; ++i) {
        // Each round changes the text passed to evaluate: with n at 7 it is "7+1" and must give 8.
        // A result kept from the former text would be wrong by one.
        n->setText(QString::number(i));
        ASSERT_TRUE(changing.evaluate(out));
        EXPECT_EQ(out.toInteger(), i + 1);
    }
    EXPECT_EQ(int(script->settings().settings().size()), withChanging);
}

// Follows the counter behind an inline selector through creation, recompilation and the end of its
// setting, and checks that it cannot be found under any of the names tried.
TEST_F(BuiltInFunctionsTest, InlineSelectorsSurviveRecompilesAndRegisterNothing)
{
    const int properties = script->properties().size();
    // Held by pointer so that the test can destroy the setting while the trial and the script are
    // still alive.
    auto setting = std::make_unique<ExpressionSetting>(trial, QStringLiteral("noreplace(1, 2, 3)"));
    ExpressionValue out;
    ASSERT_TRUE(setting->evaluate(out));
    EXPECT_EQ(script->properties().size(), properties);
    // The counter is known to the script by this count and to the trial through its list of
    // selectors, though the lookups by name below find nothing.
    EXPECT_EQ(script->inlineSelectorCount(), 1);
    EXPECT_EQ(script->findElement(ElementFamily::Selectors, QStringLiteral("noreplace")), nullptr);
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("counter.noreplace")), nullptr);
    ASSERT_EQ(trial->selectors().size(), 1);

    // The setting compiles again: a fresh site with a fresh counter; the old counter stays with
    // the script and leaves the trial's list.
    setting->setText(QStringLiteral("sequence(4, 5)"));
    ASSERT_TRUE(setting->evaluate(out));
    EXPECT_EQ(out.toInteger(), 4);
    EXPECT_EQ(script->inlineSelectorCount(), 2);
    ASSERT_EQ(trial->selectors().size(), 1);
    EXPECT_EQ(trial->selectors().first()->name(), QStringLiteral("sequence"));
    // Evaluated again without a new text, so the same counter must move on from 4 to 5; a counter
    // made anew for each evaluation would give 4 again.
    ASSERT_TRUE(setting->evaluate(out));
    EXPECT_EQ(out.toInteger(), 5);
    EXPECT_EQ(script->properties().size(), properties);
    // Destroying the setting must take its selector off the trial's list, or the trial would go on
    // listing a selector whose call site is gone.
    setting.reset();
    EXPECT_TRUE(trial->selectors().isEmpty());
}

// Covers the reverse order of destruction, in which the script goes first and the setting and its
// element remain.
TEST_F(BuiltInFunctionsTest, ASettingThatOutlivesItsScriptLetsGoOfTheCounter)
{
    // Made on its own and not through the script, so the element is still there to be examined
    // after the script has been destroyed.
    auto owner = makeElement<Element>(QStringLiteral("t2"), QString(), element::trial);
    auto setting = std::make_unique<ExpressionSetting>(owner.get(), QStringLiteral("random(1, 2)"));
    ExpressionValue out;
    ASSERT_TRUE(setting->evaluate(out));
    ASSERT_EQ(owner->selectors().size(), 1);
    EXPECT_EQ(owner->selectors().first()->name(), QStringLiteral("random"));

    // The script takes its inline counters with it, so the element's list has to be emptied now;
    // an entry left in it would point to a destroyed object.
    script.reset();
    EXPECT_TRUE(owner->selectors().isEmpty());
    // The setting goes before the element it was created for, and must do so without reaching for
    // the counter or the script, which no longer exist.
    setting.reset();
    owner.reset();
}

} // namespace
