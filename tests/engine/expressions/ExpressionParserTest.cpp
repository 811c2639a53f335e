/*
 * Feeds short expression texts to the engine and checks the value, the error code or the messages
 * that come out. Tables of cases drive loops that hand each text to the fixture's run, which
 * compiles and evaluates it with or without an owner element, and compare the outcome with the
 * row. Without an owner the messages reach the shared list g_messages through a callback on the
 * run context; with one they are collected on that element. Assignments are observed on the
 * element t1, whose values live in a plain map and need resetting between rows.
 */
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionParser.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

#include "tests/support/ExpressionTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>
#include <vector>

using namespace arvella;

namespace {

using exprtest::g_messages;
using exprtest::recordMessage;

// A trial whose named properties hold plain values.
class ValueElement : public Element
{
public:
    explicit ValueElement(const QString& name) : Element(name, QString(), element::trial) {}

    // Adds a property and its first value. The value goes into the map before the code is worked
    // out from the map's size, so the first property gets FirstNamedPropertyCode + 1, the second +
    // 2, and no code falls below the bound that getProperty and setProperty test. Names must
    // differ ignoring case: a repeated name would not grow the map, and the new property would get
    // the code of the last one added.
    Property* addValue(const QString& name, const ExpressionValue& initial)
    {
        m_values.insert(name.toLower(), initial);
        return addNamedProperty(name, FirstNamedPropertyCode + int(m_values.size()));
    }
    ExpressionValue valueOf(const QString& name) const { return m_values.value(name.toLower()); }

    bool getProperty(Property& property, ExpressionValue& value) override
    {
        if (property.code() < FirstNamedPropertyCode)
            return Element::getProperty(property, value);
        value = m_values.value(property.name().toLower());
        return true;
    }
    bool setProperty(Property& property, const ExpressionValue& value) override
    {
        // The same split as in getProperty: codes below the bound are left to Element, the rest go
        // to the map. The insert replaces the stored value whatever its type, which is how a can
        // turn from an integer into a string.
        if (property.code() < FirstNamedPropertyCode)
            return Element::setProperty(property, value);
        m_values.insert(property.name().toLower(), value);
        return true;
    }

private:
    QMap<QString, ExpressionValue> m_values;
};

using exprtest::Outcome;

// Gives each test a fresh script with one ValueElement. Its numbers a and b serve as assignment
// targets; show_if, x_else and if hold 5, 6 and 7 so that a name containing or equal to a keyword
// can be told from the keyword by its value.
class ExpressionParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        context.setNotifyCallback(&recordMessage);
        script = Script::create(&context);
        t1 = script->createElement<ValueElement>(QStringLiteral("t1"));
        t1->addValue(QStringLiteral("a"), ExpressionValue(qint64(0)));
        t1->addValue(QStringLiteral("b"), ExpressionValue(qint64(0)));
        t1->addValue(QStringLiteral("show_if"), ExpressionValue(qint64(5)));
        t1->addValue(QStringLiteral("x_else"), ExpressionValue(qint64(6)));
        t1->addValue(QStringLiteral("if"), ExpressionValue(qint64(7)));
    }
    void TearDown() override { script.reset(); }

    Outcome run(const QString& text, Element* owner = nullptr)
    {
        return exprtest::runExpression(text, owner);
    }

    QStringList messageTexts() const { return exprtest::messageTexts(g_messages); }

    // Declared before script so that it is destroyed after it: members go in reverse order, and
    // the script was given a pointer to this object.
    RunContext context;
    std::unique_ptr<Script> script;
    // Not owned here: the script made the element, so the pointer must not be used once script is
    // reset.
    ValueElement* t1 = nullptr;
};

QString invalid(const QString& range, ExpressionError code)
{
    // The two-argument form of arg fills both places in one pass, so a percent sign and digit
    // inside range stay as they are. Two chained calls would search the inserted range again.
    return QStringLiteral("Expression '%1' is invalid. %2").arg(range, expressionErrorText(code));
}

QString evaluationError(const QString& text, ExpressionError code)
{
    return QStringLiteral("Error evaluating '%1': %2").arg(text, expressionErrorText(code));
}

// ---- Grouping: which operator splits a text first -----------------------------------------------

TEST_F(ExpressionParserTest, FourteenLevelsGroupAsDesigned)
{
    // A row is a text and the integer it must give. For example 8 - 4 - 2 gives 2 when split as (8
    // - 4) - 2 and 6 when split as 8 - (4 - 2); 3 > 2 > 1 gives 1 from the right, as 3 > 1, and 0
    // from the left, as 1 > 1.
    struct Case
    {
        const char* text;
        qint64 expected;
    };
    // Each pair of readings differs, so a wrong level or direction gives the other number.
    const Case cases[] = {
        {"1 + 2 * 3", 7},
        {"8 - 4 - 2", 2},           // left: (8 - 4) - 2
        {"(1 + 2) * 3", 9},
        {"(1)(2)", 1},
        {"12 / 2 / 3", 2},          // left: (12 / 2) / 3
        {"1 < 2 < 3", 0},           // right: 1 < (2 < 3)
        {"3 > 2 > 1", 1},           // right: 3 > (2 > 1)
        {"2 == 2 == 1", 0},         // right: 2 == (2 == 1)
        {"2 != 3 == 2", 0},         // "==" below "!=": (2 != 3) == 2
        {"2 == 3 != 2", 0},         // 2 == (3 != 2)
        {"1 < 2 > 0", 0},           // "<" below ">": 1 < (2 > 0)
        {"0 > 1 <= 0", 0},          // ">" below "<=": 0 > (1 <= 0)
        {"2 <= 5 >= 0", 0},         // "<=" below ">=": 2 <= (5 >= 0)
        {"1 || 0 && 0", 1},         // "||" below "&&"
        {"0 && 1 || 1", 1},         // (0 && 1) || 1
        {"1 + 2 == 3", 1},          // arithmetic above comparison
        {"2 * 3 - 1 > 4", 1},
        {"-2 * 3", -6},             // the sign binds tighter than "*"
        {"2 * -3", -6},
        {"2 - -3", 5},
        {"-2 - 3", -5},
        {"1 + -2", -1},
        {"+5", 5},
        {"!0", 1},
        {"!5", 0},
        {"!0 == 0", 0},             // (!0) == 0
        {"!-1", 0},                 // a sign after "!" is unary
        {"!-0", 1},
        {"!+0", 1},
        {"-!0", -1},
        {"!!7", 1},
        {"10 - 2 * 3 + 1", 5},
        {"1 - (2 - 3)", 2},
        {"((((4))))", 4},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text));
        ASSERT_TRUE(outcome.ok) << c.text << " code " << outcome.code;
        EXPECT_EQ(outcome.value.type(), ExpressionValue::Type::Integer) << c.text;
        EXPECT_EQ(outcome.value.integerValue(), c.expected) << c.text;
    }
}

// ---- Literals --------------------------------------------------------------------------------

TEST_F(ExpressionParserTest, LiteralsCompileToTheirTypes)
{
    using T = ExpressionValue::Type;
    struct Case
    {
        const char* text;
        T type;
        // A double, so that one column serves integers, doubles and extents. Above 2^53 it cannot
        // hold each integer: the largest qint64, 9223372036854775807, becomes 9223372036854775808
        // here, and the integer result is converted the same way before it is compared.
        double number;     // integers, doubles, extent numbers
        qint32 unit;       // extents
        const char* string; // strings, quotes included
    };
    // The rows cover spots where the scan could go wrong. The sign in 2e-3 belongs to the exponent
    // while the last one in 1e-3 - 1 subtracts; digits too large for a qint64 give a double; 7 / 2
    // gives 3.5 whereas 6 / 3 stays an integer; 3px * 2 keeps its unit but 2 + 3px drops it.
    // String values keep their outer quotes, with the tilde escapes already resolved.
    const Case cases[] = {
        {"42", T::Integer, 42, -1, ""},
        {"9223372036854775807", T::Integer, 9223372036854775807.0, -1, ""},
        {"12345678901234567890", T::Double, 12345678901234567890.0, -1, ""},
        {"1.25", T::Double, 1.25, -1, ""},
        {"2e3", T::Double, 2000, -1, ""},
        {"2e-3", T::Double, 0.002, -1, ""},
        {"1.5E+2", T::Double, 150, -1, ""},
        {"1e-3 - 1", T::Double, 0.001 - 1, -1, ""},
        {"3 - 2e+1", T::Double, -17, -1, ""},
        {"7 / 2", T::Double, 3.5, -1, ""},
        {"6 / 3", T::Integer, 2, -1, ""},
        {"6 / 3.0", T::Double, 2, -1, ""},
        {"2 * 3 / 4", T::Double, 1.5, -1, ""},
        {"10px", T::Extent, 10, ARExtent::Px, ""},
        {"10%", T::Extent, 10, ARExtent::Pct, ""},
        {"2.5cm", T::Extent, 2.5, ARExtent::Cm, ""},
        {"-3px", T::Extent, -3, ARExtent::Px, ""},
        {"3px * 2", T::Extent, 6, ARExtent::Px, ""},
        {"2 + 3px", T::Double, 5, -1, ""},
        {"M_PI", T::Double, 3.141592653589793, -1, ""},
        {"m_sqrt2", T::Double, 1.4142135623730951, -1, ""},
        {"TRUE", T::Integer, 1, -1, ""},
        {"false", T::Integer, 0, -1, ""},
        {"red", T::Integer, 4278190335.0, -1, ""},
        {"RED", T::Integer, 4278190335.0, -1, ""},
        {"\"abc\"", T::String, 0, -1, "\"abc\""},
        {"\" a  b \"", T::String, 0, -1, "\" a  b \""},
        {"\"a~\"b\"", T::String, 0, -1, "\"a\"b\""},
        {"\"~~\"", T::String, 0, -1, "\"~\""},
        {"\"1~n2~t3~r4~f\"", T::String, 0, -1, "\"1\n2\t3\r4\f\""},
        {"\"~q~N~;\"", T::String, 0, -1, "\"qN;\""},  // "~" before other characters: the character
        {"\"a;b\"", T::String, 0, -1, "\"a;b\""},
        {"\"if (x) else\"", T::String, 0, -1, "\"if (x) else\""},
        {"\"\"", T::String, 0, -1, "\"\""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text));
        ASSERT_TRUE(outcome.ok) << c.text << " code " << outcome.code;
        ASSERT_EQ(outcome.value.type(), c.type) << c.text;
        switch (c.type) {
        case T::Integer:
            EXPECT_EQ(double(outcome.value.integerValue()), c.number) << c.text;
            break;
        case T::Double:
            EXPECT_DOUBLE_EQ(outcome.value.doubleValue(), c.number) << c.text;
            break;
        case T::Extent:
            EXPECT_EQ(outcome.value.extent(), ARExtent(c.number, c.unit)) << c.text;
            break;
        default:
            EXPECT_EQ(outcome.value.text(), QString::fromUtf8(c.string)) << c.text;
            break;
        }
    }
    EXPECT_TRUE(g_messages.empty()) << messageTexts().join(u'|').toStdString();
}

// ---- Compile errors: code, the range reported, and the setting's own message -------------------

TEST_F(ExpressionParserTest, CompileErrorsReportTheirRangeOnce)
{
    struct Case
    {
        const char* text;
        ExpressionError code;
        // The parser quotes its working form of the text: blanks are gone and a keyword stands
        // between hash signs, so if 1 {2} is reported as #if#1{2}. The single word elseif is no
        // keyword and gets no hash signs. Quote and escape errors still show the text with its
        // blanks, as in 1 ~.
        const char* range; // the text in "Expression '%1' is invalid. %2"
    };
    const Case cases[] = {
        {"\"abc", exprerr::UnmatchedQuote, "\"abc"},
        {"1 + \"abc", exprerr::UnmatchedQuote, "1 + \"abc"},
        {"1 ~", exprerr::InvalidEscape, "1 ~"},
        {"(1 + 2", exprerr::UnmatchedParenthesis, "(1+2"},
        {"1 + 2)", exprerr::UnmatchedParenthesis, "1+2)"},
        {"{1", exprerr::UnmatchedBracket, "{1"},
        {"1}", exprerr::UnmatchedBracket, "1}"},
        {"* 3", exprerr::SyntaxError, "*3"},
        {"2 + * 3", exprerr::SyntaxError, "*3"},
        {"= 3", exprerr::SyntaxError, "=3"},
        {"nothing", exprerr::UnknownName, "nothing"},
        {"1 + nothing * 2", exprerr::UnknownName, "nothing"},
        {"10pixels", exprerr::UnknownName, "10pixels"},
        {"nofunction(1, 2)", exprerr::UnknownFunction, "nofunction"},
        {"nothing = 1", exprerr::UnknownName, "nothing"},
        {"if 1 {2}", exprerr::MissingParenthesis, "#if#1{2}"},
        {"if x(1) {2}", exprerr::UnmatchedParenthesis, "#if#x(1){2}"},
        {"#1", exprerr::Invalid, "#1"},
        {"#x#1", exprerr::UnknownFunction, "#x#1"},
        {"else {1}", exprerr::UnknownFunction, "#else#{1}"},
        // Text after a block is an error, not dropped: a semicolon is missing.
        {"if (1) {2} 3", exprerr::MissingSemicolon, "#if#(1){2}3"},
        {"{1} 2", exprerr::MissingSemicolon, "{1}2"},
        {"if (1) {2} else {3} 4", exprerr::MissingSemicolon, "#if#(1){2}#else#{3}4"},
        {"if (0) {1} elseif (1) {2}", exprerr::MissingSemicolon, "#if#(0){1}elseif(1){2}"},
        // An else part ends the statement.
        {"if (1) {2} else {3} else {4}", exprerr::Invalid, "#if#(1){2}#else#{3}#else#{4}"},
        // Text before a block would vanish too.
        {"1 + {2}", exprerr::SyntaxError, "1+{2}"},
    };
    for (const Case& c : cases) {
        g_messages.clear();
        const QString text = QString::fromUtf8(c.text);
        const Outcome outcome = run(text);
        EXPECT_FALSE(outcome.ok) << c.text;
        EXPECT_EQ(outcome.code, c.code) << c.text;
        // Without owner: the compile's execution error, then the setting's warning.
        ASSERT_EQ(g_messages.size(), 2u) << c.text << ": " << messageTexts().join(u'|').toStdString();
        EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ExecutionError) << c.text;
        EXPECT_EQ(g_messages[0].text(), invalid(QString::fromUtf8(c.range), c.code)) << c.text;
        EXPECT_EQ(g_messages[1].kind(), RuntimeMessageKind::ScriptWarning) << c.text;
        // The second message quotes the full source text: 2 + * 3 is blamed on *3 in the first
        // message but appears whole here.
        EXPECT_EQ(g_messages[1].text(), evaluationError(text, c.code)) << c.text;
    }
}

TEST_F(ExpressionParserTest, EmptyTextIsCodeSeven)
{
    const Outcome outcome = run(QString());
    EXPECT_EQ(outcome.code, exprerr::Empty);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages[0].text(), invalid(QString(), exprerr::Empty));
}

TEST_F(ExpressionParserTest, FailedCompileRunsNothingAndAnswersCodeFive)
{
    // The first statement would assign; a failed compile must not leave it behind to run.
    ExpressionSetting setting(t1, QStringLiteral("a = 5; nothing"));
    ExpressionValue value;
    EXPECT_FALSE(setting.evaluate(value));
    EXPECT_EQ(setting.lastError(), exprerr::UnknownName);
    // The second read does not compile again. It finds the failed state and answers
    // ParsedUnsuccessfully, so the cause is known just from the first read.
    EXPECT_FALSE(setting.evaluate(value));
    EXPECT_EQ(setting.lastError(), exprerr::ParsedUnsuccessfully);
    EXPECT_EQ(t1->valueOf(QStringLiteral("a")).integerValue(), 0);
    ASSERT_NE(setting.root(), nullptr);
    // A failed setting keeps a root node, reset to kind None with no operands, so the pointer can
    // still be followed but leads to nothing that runs. Otherwise the finished a = 5 could stay
    // behind as an operand.
    EXPECT_EQ(setting.root()->kind, ExpressionNode::None);
    EXPECT_TRUE(setting.root()->operands.empty());

    // The parser alone clears what it built before the failure.
    ExpressionSetting direct(t1, QStringLiteral("a = 1; b = 2; nothing"));
    // Drives the parser by hand, in the order root, parser, initialize, parse. Two statements are
    // complete when the unknown name fails the third, so the empty root afterwards shows that the
    // parser itself discards them; evaluate plays no part here.
    direct.resetRoot();
    ExpressionParser parser(script.get());
    parser.initialize();
    EXPECT_EQ(parser.parseExpressionSetting(&direct), exprerr::UnknownName);
    EXPECT_EQ(direct.root()->kind, ExpressionNode::None);
    EXPECT_TRUE(direct.root()->operands.empty());
    EXPECT_EQ(parser.parseExpressionSetting(nullptr), exprerr::NullPointer);
}

TEST_F(ExpressionParserTest, ReadOnlyTargetsAreRefusedWhenCompiled)
{
    struct Case
    {
        const char* text;
        const char* range;
    };
    const Case cases[] = {
        {"name = 1", "name"},
        {"name += 2", "name"},
        {"trial.t1.typename -= 1", "trial.t1.typename"},
    };
    script->setBuilding(true);
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text), t1);
        EXPECT_EQ(outcome.code, exprerr::ReadOnlyProperty) << c.text;
    }
    // The owner collects one compile error and the setting's error per text.
    QStringList collected;
    // With t1 as owner the reports are collected on the element, which is why this loop does not
    // read g_messages. The list grows over the rows, so it is read once at the end.
    for (const RuntimeMessage& message : t1->collectedMessages())
        collected << message.text();
    for (const Case& c : cases)
        EXPECT_TRUE(collected.contains(invalid(QString::fromUtf8(c.range), exprerr::ReadOnlyProperty)))
            << c.text << ": " << collected.join(u'|').toStdString();
}

// ---- Keywords --------------------------------------------------------------------------------

TEST_F(ExpressionParserTest, KeywordsAreWholeWordsOutsideNames)
{
    struct Case
    {
        const char* text;
        qint64 expected;
    };
    // A keyword counts as one just when it is a whole word that does not follow a dot, in whatever
    // case it is written. trial.t1.if must read 7 and show_if + x_else must read 5 + 6 = 11, while
    // IF and ELSE in capitals still branch.
    const Case cases[] = {
        {"trial.t1.show_if", 5},
        {"trial.t1.x_else", 6},
        {"trial.t1.if", 7},        // nothing after "." is a keyword
        {"trial.t1 . if", 7},
        {"show_if + x_else", 11},  // the owner's own properties
        {"IF (0) {1} ELSE {2}", 2},
        {"If(1){3}else{4}", 3},
        {"if (0) {1} else if (0) {2} else {3}", 3},
        {"if (0) {1} else if (1) {2} else {3}", 2},
        {"if (0) {1}\nelse\n  if (1) {2}\nelse {3}", 2},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text), t1);
        ASSERT_TRUE(outcome.ok) << c.text << " code " << outcome.code;
        EXPECT_EQ(outcome.value.integerValue(), c.expected) << c.text;
    }
}

// ---- If statements and statement lists ---------------------------------------------------------

TEST_F(ExpressionParserTest, IfStatementsNestAndChain)
{
    struct Case
    {
        const char* text;
        qint64 a; // a and b start at 0
        qint64 b;
    };
    // In if (1) if (0) a = 1; else a = 2 the else goes with the inner if, whose condition is 0, so
    // a becomes 2; bound to the outer if, nothing would be written. In a = 2; a += 3; b -= 4 the
    // statements run in order: 2 + 3 = 5 and 0 - 4 = -4. a = b = 7 assigns from the right, so both
    // end as 7.
    const Case cases[] = {
        // An inner if without else must not take the outer else.
        {"if (0) { if (1) {a = 1} } else {b = 2}", 0, 2},
        {"if (1) { if (0) {a = 1} } else {b = 2}", 0, 0},
        {"if (1) { if (1) {a = 1} else {a = 3} } else {b = 2}", 1, 0},
        {"if (0) {a = 1} else { if (0) {a = 2} else {a = 3}; b = 4 }", 3, 4},
        {"if (1) a = 1; else b = 2", 1, 0},
        {"if (0) a = 1; else b = 2", 0, 2},
        {"if (0) a = 1; else if (1) b = 3; else b = 4", 0, 3},
        // A dangling else belongs to the nearest if.
        {"if (1) if (0) a = 1; else a = 2", 2, 0},
        {"if (0) if (1) a = 1; else a = 2; else b = 5", 0, 5},
        {"if (1) {a = 1}; b = 2", 1, 2},
        {"if (1) {a = 1}; else {a = 2}; b = 3", 1, 3},
        {"a = 1;; b = 2;", 1, 2},
        {"a = 1; if (0) {a = 2}", 1, 0},
        {"a = 2; a += 3; b -= 4", 5, -4},
        {"a = b = 7", 7, 7},
        {"a = -1", -1, 0},
        {"a=-1;b=+2", -1, 2},
        {"a = \"x;y\"; b = 1", 0, 1},  // a holds the string; checked as a number 0
        {"if (a == 0 && b == 0) {a = 10} else {a = 20}", 10, 0},
        {"if (\"{\" == \"{\") {a = 1}", 1, 0},
        {"{a = 1; {b = 2}}", 1, 2},
    };
    for (const Case& c : cases) {
        // Rows leave their values on t1, so both targets go back to 0 here. Otherwise a row
        // expecting 0 would see the result of the row before it.
        t1->setProperty(*t1->findProperty(QStringLiteral("a")), ExpressionValue(qint64(0)));
        t1->setProperty(*t1->findProperty(QStringLiteral("b")), ExpressionValue(qint64(0)));
        g_messages.clear();
        const Outcome outcome = run(QString::fromUtf8(c.text), t1);
        ASSERT_TRUE(outcome.ok) << c.text << " code " << outcome.code << " "
                                << messageTexts().join(u'|').toStdString();
        // Converts with toInteger because the property may hold a string: after a = "x;y" it does,
        // and the conversion gives 0.
        EXPECT_EQ(t1->valueOf(QStringLiteral("a")).toInteger(), c.a) << c.text;
        EXPECT_EQ(t1->valueOf(QStringLiteral("b")).toInteger(), c.b) << c.text;
    }
}

TEST_F(ExpressionParserTest, SequencesAnswerTheirLastValue)
{
    struct Case
    {
        const char* text;
        qint64 expected;
    };
    // A list answers with the value of the last statement that produced one. In 4; if (0) {5} the
    // if writes nothing and 4 stays; in 1;;2 the empty statement between the semicolons is passed
    // over; a block in braces answers like its content.
    const Case cases[] = {
        {"1; 2; 3", 3},
        {"1;;2", 2},
        {"4; if (0) {5}", 4},        // an if that writes nothing leaves the value before it
        {"if (1) {6} else {7}", 6},
        {"if (0) {6} else {7}", 7},
        {"if (0) {6} else if (1) {8}", 8},
        {"{9}", 9},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text));
        ASSERT_TRUE(outcome.ok) << c.text;
        EXPECT_EQ(outcome.value.integerValue(), c.expected) << c.text;
    }
}

// ---- Nesting limits --------------------------------------------------------------------------

TEST_F(ExpressionParserTest, DeepTextsAreRefusedOnceWithCodeEighteen)
{
    const auto repeat = [](const QString& part, int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += part;
        return text;
    };
    // The sum has no brackets at all, yet 1500 operators in a row must be refused like 1500 nested
    // pairs: a chain counts against the limit as well.
    const QString longChain = QStringLiteral("1") + repeat(QStringLiteral("+1"), 1500);
    const QString deepParentheses =
        repeat(QStringLiteral("("), 1500) + QStringLiteral("1") + repeat(QStringLiteral(")"), 1500);
    const QString deepSigns = repeat(QStringLiteral("-("), 1500) + QStringLiteral("1")
                              + repeat(QStringLiteral(")"), 1500);
    const QString deepBlocks =
        repeat(QStringLiteral("{"), 1500) + QStringLiteral("1") + repeat(QStringLiteral("}"), 1500);
    for (const QString& text : {longChain, deepParentheses, deepSigns, deepBlocks}) {
        g_messages.clear();
        const Outcome outcome = run(text);
        EXPECT_EQ(outcome.code, exprerr::Invalid) << text.left(20).toStdString();
        // One compile message and one from the setting.
        ASSERT_EQ(g_messages.size(), 2u) << text.left(20).toStdString();
        // Checks the end alone, since the quoted range may be thousands of characters long. The
        // word invalid comes twice because the error text for this code is itself "Expression is
        // invalid."
        EXPECT_TRUE(g_messages[0].text().endsWith(QStringLiteral(" is invalid. Expression is invalid.")));
    }

    // Texts well inside the limit compile and run.
    const Outcome chain = run(QStringLiteral("1") + repeat(QStringLiteral("+1"), 399));
    ASSERT_TRUE(chain.ok);
    EXPECT_EQ(chain.value.integerValue(), 400);
    const Outcome parentheses = run(repeat(QStringLiteral("("), 300) + QStringLiteral("2")
                                    + repeat(QStringLiteral(")"), 300));
    ASSERT_TRUE(parentheses.ok);
    EXPECT_EQ(parentheses.value.integerValue(), 2);
}

TEST_F(ExpressionParserTest, NamesNeedAScript)
{
    // Takes the script away early, so t1 must not be touched below. Literals need no script and 1
    // + 2 still gives 3, but a path has nothing to be looked up in and fails as an unknown name.
    script.reset();
    const Outcome literal = run(QStringLiteral("1 + 2"));
    EXPECT_TRUE(literal.ok);
    EXPECT_EQ(literal.value.integerValue(), 3);
    const Outcome name = run(QStringLiteral("trial.t1.a"));
    EXPECT_EQ(name.code, exprerr::UnknownName);
}

} // namespace
