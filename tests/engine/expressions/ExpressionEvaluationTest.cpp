/*
 * Runs expression texts and hand-built node trees through the evaluator and checks values, types,
 * error codes and messages. The fixture supplies a script with the trial t1 and replaces abs by a
 * recording callback, so a test can see which calls take place and provoke a chosen error code.
 * Most texts go through run, while tests of name lookup keep an ExpressionSetting to evaluate it
 * repeatedly and look into its tree. Property reads come back into TestElement, where an
 * expression property evaluates a further setting, and this is how nested and self-referring
 * evaluations arise. The recorded messages, arguments and calls are globals that SetUp clears.
 */
#include "engine/expressions/ExpressionAtoms.h"
#include "engine/expressions/ExpressionEvaluation.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionParser.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

#include "tests/support/ExpressionTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace arvella;

namespace {

using exprtest::g_messages;
using exprtest::recordMessage;

// An element whose named properties hold values or expressions; an expression property evaluates
// its setting at every read, as the expressions element does.
class TestElement : public Element
{
public:
    TestElement(const QString& name, ElementTypeCode type) : Element(name, QString(), type) {}

    // Keys are stored in lower case, as getProperty and setProperty look them up, so a name
    // matches in any case. Both add methods draw on the same code counter, which keeps the
    // property codes of one element distinct.
    Property* addValue(const QString& name, const ExpressionValue& initial)
    {
        m_values.insert(name.toLower(), initial);
        return addNamedProperty(name, FirstNamedPropertyCode + m_nextCode++);
    }
    // The element itself owns the setting, so the text may name the element's other properties by
    // their simple names.
    Property* addExpression(const QString& name, const QString& text)
    {
        m_expressions[name.toLower()] = std::make_unique<ExpressionSetting>(this, text);
        return addNamedProperty(name, FirstNamedPropertyCode + m_nextCode++);
    }
    // Looks into the stored values directly: it runs no expression and leaves the read counter
    // alone. A name that was never stored gives a default-constructed value.
    ExpressionValue valueOf(const QString& name) const { return m_values.value(name.toLower()); }
    // Counts reads of named properties only, which lets the self-reference test put a bound on the
    // work done.
    int reads = 0;

    bool getProperty(Property& property, ExpressionValue& value) override
    {
        // Codes below the first named one belong to Element, which answers them itself. They are
        // not counted as reads.
        if (property.code() < FirstNamedPropertyCode)
            return Element::getProperty(property, value);
        ++reads;
        const QString key = property.name().toLower();
        const auto expression = m_expressions.find(key);
        if (expression != m_expressions.end()) {
            // The read answers true whatever evaluate returns, so a failure of the nested setting
            // does not show in this return value.
            expression->second->evaluate(value);
            return true;
        }
        value = m_values.value(key);
        return true;
    }
    // Writes only to the stored values. For a name added by addExpression, getProperty still finds
    // the expression first.
    bool setProperty(Property& property, const ExpressionValue& value) override
    {
        if (property.code() < FirstNamedPropertyCode)
            return Element::setProperty(property, value);
        m_values.insert(property.name().toLower(), value);
        return true;
    }

private:
    QMap<QString, ExpressionValue> m_values;
    // A std::map because its values are move-only unique pointers, while QMap needs values it can
    // copy.
    std::map<QString, std::unique_ptr<ExpressionSetting>> m_expressions;
    int m_nextCode = 0;
};

// A selector as the selection classes will have it: a value source that answers its selected
// value without advancing, counting the reads.
class FixedSelector : public ValueSource
{
public:
    explicit FixedSelector(qint64 selected) : m_selected(selected) {}
    ExpressionValue referencedValue() override
    {
        ++reads;
        return ExpressionValue(m_selected);
    }
    int reads = 0;

private:
    qint64 m_selected;
};

// A counter, list or stimulus that answers a selector through the one of Element's two virtuals
// that its class would override: its own selector (counters, lists) or its item selector
// (stimuli).
class SelectingElement : public Element
{
public:
    enum Answers
    {
        OwnSelector,
        ItemSelector
    };
    // The type and the answering virtual are chosen separately, so a test can also build a pairing
    // that name lookup must not accept, such as a list that answers only an item selector.
    SelectingElement(const QString& name, ElementTypeCode type, Answers answers, qint64 selected)
        : Element(name, QString(), type), selectorObject(selected), m_answers(answers)
    {
    }
    ValueSource* selector() override { return m_answers == OwnSelector ? &selectorObject : nullptr; }
    ValueSource* itemSelector() override { return m_answers == ItemSelector ? &selectorObject : nullptr; }

    // Held by value and public, so that a test can compare its address with the selector kept in a
    // node and look at its read count.
    FixedSelector selectorObject;

private:
    Answers m_answers;
};

// The call mechanism with a stand-in built-in: it records its arguments and answers the error code
// its first argument names (0 when there is none).
ExpressionValueList g_arguments;
int g_calls = 0;

// The result is the number of operands of the call node, and it is set even when an error code is
// returned. So abs(0, 5) succeeds with 2, abs(17) fails with code 17, and abs() succeeds with 0.
ExpressionError recordingCallback(ExpressionSetting*, ExpressionNode* node,
                                  const ExpressionValueList& arguments, ExpressionValue& result)
{
    ++g_calls;
    g_arguments = arguments;
    result.setInt(qint32(node->operands.size()));
    return arguments.isEmpty() ? 0 : ExpressionError(arguments.first().toInteger());
}

using exprtest::Outcome;

class ExpressionEvaluationTest : public ::testing::Test
{
protected:
    // The globals outlive a fixture object, so each test has to clear what the previous one
    // recorded before anything new is evaluated.
    void SetUp() override
    {
        g_messages.clear();
        g_arguments.clear();
        g_calls = 0;
        context.setNotifyCallback(&recordMessage);
        script = Script::create(&context);
        t1 = adopt(QStringLiteral("t1"), element::trial);
        t1->addValue(QStringLiteral("a"), ExpressionValue(qint64(1)));
        t1->addValue(QStringLiteral("b"), ExpressionValue(2.5));
        // Text values carry their quotation marks inside the value. The operators look past them,
        // which is why trial.t1.s * 2 gives 14.
        t1->addValue(QStringLiteral("s"), ExpressionValue(QStringLiteral("\"7\"")));
        // The base name for the indexed lookups: item exists from the start, while item.3 is added
        // only by the test that needs it.
        t1->addValue(QStringLiteral("item"), ExpressionValue(qint64(0)));
        // A recording abs in place of the built-in one.
        script->functions().remove(QStringLiteral("abs"));
        script->addFunction(
            std::make_unique<Function>(script.get(), fn::abs, &recordingCallback, true));
    }
    // The script is reset while the context it was created with still exists. The element pointers
    // held by a test must not be used after this.
    void TearDown() override { script.reset(); }

    TestElement* adopt(const QString& name, ElementTypeCode type)
    {
        return script->createElement<TestElement>(name, type);
    }

    // Without an owner a text can still reach properties by qualified names such as trial.t1.a. A
    // simple name such as a needs the element that has the property as owner.
    Outcome run(const QString& text, Element* owner = nullptr)
    {
        return exprtest::runExpression(text, owner);
    }

    QStringList messageTexts() const { return exprtest::messageTexts(g_messages); }

    RunContext context;
    std::unique_ptr<Script> script;
    TestElement* t1 = nullptr;
};

// ---- Operators over mixed values --------------------------------------------------------------

TEST_F(ExpressionEvaluationTest, OperatorsFollowTheValueRules)
{
    using T = ExpressionValue::Type;
    // One number field serves integer and double cases. Integer results are converted to double
    // for the comparison, which is exact for these values, including the smallest 64-bit integer,
    // a power of two.
    struct Case
    {
        const char* text;
        T type;
        double number;      // integers and doubles
        const char* string; // strings
    };
    // A text that is no number counts as 0 under negation, hence the negative zero, but as true
    // under "!", which therefore answers 0. Adding 1 to the largest integer wraps to the smallest
    // instead of turning into a double.
    const Case cases[] = {
        {"7 / 0", T::String, 0, ""},            // a zero divisor gives the empty string
        {"7 / 0.0", T::String, 0, ""},
        {"7 / \"0\"", T::String, 0, ""},
        {"7 / \"abc\"", T::Empty, 0, ""},       // no number: the value rule's empty result
        {"-\"5\"", T::Double, -5, ""},
        {"-\"abc\"", T::Double, -0.0, ""},
        {"!\"0\"", T::Integer, 1, ""},
        {"!\"abc\"", T::Integer, 0, ""},
        {"!\"\"", T::Integer, 0, ""},
        {"!trial.t1", T::Integer, 0, ""},
        {"\"2\" + \"3\"", T::Double, 5, ""},    // no concatenation
        {"\"abc\" == \"ABC\"", T::Integer, 1, ""},
        {"\"abc\" < \"abd\"", T::Integer, 1, ""},
        {"1 == 1.0", T::Integer, 1, ""},
        {"1 || 0", T::Integer, 1, ""},
        {"0 || \"\"", T::Integer, 1, ""},       // the empty literal is a non-empty text
        {"2 && 3", T::Integer, 1, ""},
        {"0 && 1", T::Integer, 0, ""},
        {"3 - 1.5", T::Double, 1.5, ""},
        {"2 * 2.5", T::Double, 5, ""},
        {"9223372036854775807 + 1", T::Integer, double(std::numeric_limits<qint64>::min()), ""},
        {"trial.t1 == trial.t1", T::Integer, 1, ""},
        {"trial.t1.a + trial.t1.b", T::Double, 3.5, ""},
        {"trial.t1.s * 2", T::Double, 14, ""},
        {"a + 1", T::Integer, 2, ""},           // the owner's own property by its simple name
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromUtf8(c.text), t1);
        ASSERT_TRUE(outcome.ok) << c.text << " code " << outcome.code;
        // Stops at a wrong type, because the accessor used below is chosen by the expected type.
        // For the Empty case this is the whole check.
        ASSERT_EQ(outcome.value.type(), c.type) << c.text;
        if (c.type == T::Integer) {
            EXPECT_EQ(double(outcome.value.integerValue()), c.number) << c.text;
        } else if (c.type == T::Double) {
            EXPECT_EQ(outcome.value.doubleValue(), c.number) << c.text;
        } else if (c.type == T::String) {
            EXPECT_EQ(outcome.value.text(), QString::fromUtf8(c.string)) << c.text;
        }
    }
    // Negative and positive zero compare equal, so the table cannot tell them apart; only the sign
    // bit shows that the zero was negated.
    EXPECT_TRUE(std::signbit(run(QStringLiteral("-\"abc\"")).value.doubleValue()));
}

TEST_F(ExpressionEvaluationTest, LogicalOperatorsSkipTheirRightSide)
{
    struct Case
    {
        const char* text;
        qint64 expected;
        int calls;
    };
    // The call count shows whether the right side ran. In "0 || abs()" the left side decides
    // nothing, so abs is called once and its result 0 becomes the answer. In "1 || abs()" the left
    // side settles it and the count stays 0.
    const Case cases[] = {
        {"1 || abs()", 1, 0},
        {"0 || abs()", 0, 1},  // abs() answers 0 operands
        {"0 && abs()", 0, 0},
        {"1 && abs()", 0, 1},
        {"abs() || abs()", 0, 2},
    };
    for (const Case& c : cases) {
        g_calls = 0;
        const Outcome outcome = run(QString::fromUtf8(c.text));
        ASSERT_TRUE(outcome.ok) << c.text;
        EXPECT_EQ(outcome.value.integerValue(), c.expected) << c.text;
        EXPECT_EQ(g_calls, c.calls) << c.text;
    }
}

// ---- Properties --------------------------------------------------------------------------------

TEST_F(ExpressionEvaluationTest, PropertiesAreReadAndAssigned)
{
    // Two outcomes are compared: what the property holds afterwards and what the whole text
    // answers. They differ when the last statement is not the assignment: "TRIAL.T1.A = 4; a + 1"
    // stores 4 and answers 5.
    struct Case
    {
        const char* text;
        const char* property; // read back after the text ran
        ExpressionValue expected;
        ExpressionValue result;
    };
    // An assignment replaces the type along with the value: "a -= 0.5" turns the integer 1 into
    // the double 0.5. It stores the value of that moment, so b keeps 2 after a has become 3. In a
    // text, ~" stands for a quotation mark, and the outer marks are stored too.
    const std::vector<Case> cases = {
        {"trial.t1.a = 5", "a", ExpressionValue(qint64(5)), ExpressionValue(qint64(5))},
        {"a = a * 3", "a", ExpressionValue(qint64(3)), ExpressionValue(qint64(3))},
        {"a += 2", "a", ExpressionValue(qint64(3)), ExpressionValue(qint64(3))},
        {"a -= 0.5", "a", ExpressionValue(0.5), ExpressionValue(0.5)},
        {"b = trial.t1.a", "b", ExpressionValue(qint64(1)), ExpressionValue(qint64(1))},
        {"a = \"x~\"y\"", "a", ExpressionValue(QStringLiteral("\"x\"y\"")),
         ExpressionValue(QStringLiteral("\"x\"y\""))},
        {"a = 10px", "a", ExpressionValue(ARExtent(10, ARExtent::Px)),
         ExpressionValue(ARExtent(10, ARExtent::Px))},
        {"TRIAL.T1.A = 4; a + 1", "a", ExpressionValue(qint64(4)), ExpressionValue(qint64(5))},
        {"a = 2; b = a; a = 3; b", "b", ExpressionValue(qint64(2)), ExpressionValue(qint64(2))},
    };
    for (const Case& c : cases) {
        // Each case changes t1, so both properties go back to their SetUp values first. Otherwise
        // "a = a * 3" would start from the 5 of the case before.
        t1->setProperty(*t1->findProperty(QStringLiteral("a")), ExpressionValue(qint64(1)));
        t1->setProperty(*t1->findProperty(QStringLiteral("b")), ExpressionValue(2.5));
        const Outcome outcome = run(QString::fromUtf8(c.text), t1);
        ASSERT_TRUE(outcome.ok) << c.text << " code " << outcome.code;
        const ExpressionValue stored = t1->valueOf(QString::fromUtf8(c.property));
        // The type is compared as well as the value, so an integer in place of an equal double
        // does not pass.
        EXPECT_EQ(stored.type(), c.expected.type()) << c.text;
        EXPECT_TRUE(stored.equals(c.expected)) << c.text << " gave " << stored.toString().toStdString();
        EXPECT_EQ(outcome.value.type(), c.result.type()) << c.text;
        EXPECT_TRUE(outcome.value.equals(c.result)) << c.text;
    }
    EXPECT_TRUE(g_messages.empty()) << messageTexts().join(u'|').toStdString();
}

TEST_F(ExpressionEvaluationTest, IndexedNamesAreLookedUpAtEachRead)
{
    // The setting is kept over both evaluations, so the second one works with the tree compiled
    // before item.3 existed.
    ExpressionSetting setting(t1, QStringLiteral("trial.t1.item.3"));
    ExpressionValue value;
    ASSERT_TRUE(setting.evaluate(value));
    // An index without a property is no error: the evaluation succeeds and gives an empty string.
    EXPECT_EQ(value.type(), ExpressionValue::Type::String);
    EXPECT_TRUE(value.text().isEmpty());
    ASSERT_NE(setting.root(), nullptr);
    ASSERT_EQ(setting.root()->operands.size(), 1u);
    // The node keeps the name and not a property. A property bound at compile time could not pick
    // up the one added below.
    EXPECT_EQ(setting.root()->operands[0]->kind, ExpressionNode::IndexedPropertyName);

    t1->addValue(QStringLiteral("item.3"), ExpressionValue(qint64(33)));
    ASSERT_TRUE(setting.evaluate(value));
    EXPECT_EQ(value.type(), ExpressionValue::Type::Integer);
    EXPECT_EQ(value.integerValue(), 33);
}

TEST_F(ExpressionEvaluationTest, NamesResolveInTheirOrder)
{
    // A counter or list that answers its own selector, and a stimulus that answers the selector of
    // its items, make their bare names selector references: the selected value, read through the
    // selector at every evaluation with nothing installed anywhere.
    using Answers = SelectingElement::Answers;
    auto* counter = script->createElement<SelectingElement>(QStringLiteral("c1"), element::counter,
                                                            Answers::OwnSelector, 11);
    auto* stimulus = script->createElement<SelectingElement>(QStringLiteral("pic"), element::text,
                                                             Answers::ItemSelector, 22);
    // The other virtual does not count: a list answers its own selector, a stimulus its items'.
    auto* list = script->createElement<SelectingElement>(QStringLiteral("l1"), element::list,
                                                         Answers::ItemSelector, 33);
    auto* picture = script->createElement<SelectingElement>(QStringLiteral("photo"), element::picture,
                                                            Answers::OwnSelector, 44);
    // Element's own answer is no selector at all.
    TestElement* plain = adopt(QStringLiteral("c2"), element::counter);

    // The element is compared for selector and element nodes, the selected value only for selector
    // nodes. The property case therefore leaves both fields blank.
    struct Case
    {
        const char* text;
        ExpressionNode::Kind kind;
        Element* element;
        qint64 selected;
    };
    // The bare name and the qualified name of one element differ in meaning: c1 is the value its
    // selector answers, counter.c1 is the element itself.
    const Case cases[] = {
        {"c1", ExpressionNode::SelectorNode, counter, 11},
        {"C1", ExpressionNode::SelectorNode, counter, 11},
        {"counter.c1", ExpressionNode::ElementNode, counter, 0},
        {"trial.t1", ExpressionNode::ElementNode, t1, 0},
        {"trial.t1.a", ExpressionNode::PropertyNode, nullptr, 0},
        {"pic", ExpressionNode::SelectorNode, stimulus, 22},
        {"text.pic", ExpressionNode::ElementNode, stimulus, 0},
        // Without a selector only the qualified name reaches a counter or list.
        {"list.l1", ExpressionNode::ElementNode, list, 0},
        {"counter.c2", ExpressionNode::ElementNode, plain, 0},
    };
    // A separate element owns these settings, so its list of referenced elements holds only what
    // the cases below put there.
    TestElement* owner = adopt(QStringLiteral("owner"), element::trial);
    for (const Case& c : cases) {
        ExpressionSetting setting(owner, QString::fromUtf8(c.text));
        ExpressionValue value;
        ASSERT_TRUE(setting.evaluate(value)) << c.text;
        ASSERT_EQ(setting.root()->operands.size(), 1u) << c.text;
        const ExpressionNode* node = setting.root()->operands[0].get();
        EXPECT_EQ(node->kind, c.kind) << c.text;
        if (c.kind == ExpressionNode::SelectorNode) {
            // The cast is valid because the cases that expect a selector node name only counter
            // and stimulus, which are both SelectingElements.
            auto* selecting = static_cast<SelectingElement*>(c.element);
            EXPECT_EQ(node->value.selector(), &selecting->selectorObject) << c.text;
            EXPECT_EQ(value.integerValue(), c.selected) << c.text;
            // Read afresh at every evaluation.
            const int reads = selecting->selectorObject.reads;
            ASSERT_TRUE(setting.evaluate(value));
            // Exactly one more read: the second evaluation neither reuses the earlier value nor
            // asks the selector twice.
            EXPECT_EQ(selecting->selectorObject.reads, reads + 1) << c.text;
        } else if (c.kind == ExpressionNode::ElementNode) {
            EXPECT_EQ(value.element(), c.element) << c.text;
            EXPECT_TRUE(owner->referencedElements().contains(c.element)) << c.text;
        }
    }

    // Without the selector its class would answer, a bare name means nothing.
    for (const char* name : {"photo", "l1", "c2"})
        EXPECT_EQ(run(QString::fromLatin1(name), owner).code, exprerr::UnknownName) << name;
    // Both elements do have a selector, but behind the virtual that does not count for their type.
    // The zero shows that the failed lookup did not read it on the way.
    EXPECT_EQ(picture->selectorObject.reads, 0);
    EXPECT_EQ(list->selectorObject.reads, 0);
}

TEST_F(ExpressionEvaluationTest, TrialNamesReachOtherTrialTypes)
{
    // The element is a likert and not a trial, yet the prefix "trial." has to find it.
    TestElement* likert = adopt(QStringLiteral("rate"), element::likert);
    likert->addValue(QStringLiteral("score"), ExpressionValue(qint64(9)));
    const Outcome outcome = run(QStringLiteral("trial.rate.score"));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value.integerValue(), 9);
}

TEST_F(ExpressionEvaluationTest, PlaceholderConstantsNameThePlaceholders)
{
    const QString reserved = QStringLiteral("774b20cfb65944ab9584b2746da09439");
    // The constant finds its placeholder by this reserved name. No placeholder for noblock is
    // created, so that constant succeeds below with a null element.
    TestElement* placeholder = adopt(reserved, element::trial);
    const Outcome outcome = run(QStringLiteral("notrial"));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value.type(), ExpressionValue::Type::ElementReference);
    EXPECT_EQ(outcome.value.element(), placeholder);
    EXPECT_EQ(run(QStringLiteral("noblock")).value.element(), nullptr);
}

// ---- Function calls and the three message layers -------------------------------------------------

TEST_F(ExpressionEvaluationTest, CallsEvaluateTheirArgumentsInOrder)
{
    // The leading 0 makes the callback succeed, and the five operands become the result 5. The
    // comma inside the quoted text does not separate arguments, and the text arrives with its
    // quotation marks.
    Outcome outcome = run(QStringLiteral("abs(0, 1 + 2, \"a,b\", (3), trial.t1.b)"));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value.integerValue(), 5);
    ASSERT_EQ(g_arguments.size(), 5);
    EXPECT_EQ(g_arguments[1].integerValue(), 3);
    EXPECT_EQ(g_arguments[2].text(), QStringLiteral("\"a,b\""));
    EXPECT_EQ(g_arguments[3].integerValue(), 3);
    EXPECT_EQ(g_arguments[4].doubleValue(), 2.5);

    // Function names ignore case, and empty parentheses mean no arguments at all, not one empty
    // argument.
    outcome = run(QStringLiteral("ABS()"));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value.integerValue(), 0);

    // A lone comma gives two empty arguments, which fail without calling.
    g_calls = 0;
    outcome = run(QStringLiteral("abs(,)"));
    EXPECT_EQ(outcome.code, exprerr::Unknown);
    EXPECT_EQ(g_calls, 0);
}

TEST_F(ExpressionEvaluationTest, ErrorCodesReachEveryLayerWithTheirTexts)
{
    // The position in the table is the error code. The loop starts at 1 because abs(0) succeeds
    // and so reports nothing.
    const char* const texts[] = {
        "No error.",
        "Null pointer passed to function.",
        "Item not found.",
        "Item not found.",
        "Expression contains invalid characters.",
        "Expression was parsed already but unsuccessfully.",
        "Expression was successfully parsed already.",
        "Expression is empty.",
        "Missing parenthesis.",
        "Unmatched parenthesis.",
        "Unmatched quote.",
        "Unmatched bracket.",
        "Expression contains a syntax error.",
        "Expression is missing a semicolon at the end.",
        "Expression contains an invalid identifier.",
        "Expression contains an unknown function.",
        "An argument with an invalid value was passed to a function.",
        "Expression contains the wrong number of arguments in a function call.",
        "Expression is invalid.",
        "Unable to do an assignment.",
        "A parameter or result was out of range.",
        "Attempted a division by zero.",
        "Variable list is undefined.",
        "Expression was broken by break function.",
        "Expression contains an unknown element or property name.",
        "Invalid escape sequence.",
        "Missing open bracket '{'.",
        "A close bracket '}' was found inside parentheses.",
        "An open parenthesis '(' was found inside brackets.",
        "A close parenthesis ')' was found inside brackets.",
        "The expression attempts to set the value of read-only property.",
    };
    // The callback returns its first argument as the error code, so abs(17) fails with 17 and has
    // to carry the text at position 17 through both messages.
    for (ExpressionError code = 1; code <= 30; ++code) {
        // The messages are counted exactly, so those of the previous code have to go first.
        g_messages.clear();
        const QString text = QStringLiteral("abs(%1)").arg(code);
        const Outcome outcome = run(text);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, code);
        const QString codeText = QString::fromUtf8(texts[code]);
        EXPECT_EQ(expressionErrorText(code), codeText);
        // The function layer first, then the setting; both warnings without an owner.
        ASSERT_EQ(g_messages.size(), 2u) << messageTexts().join(u'|').toStdString();
        EXPECT_EQ(g_messages[0].text(),
                  QStringLiteral("Error evaluating function '%1': %2").arg(text, codeText));
        EXPECT_EQ(g_messages[1].text(), QStringLiteral("Error evaluating '%1': %2").arg(text, codeText));
        EXPECT_EQ(g_messages[1].kind(), RuntimeMessageKind::ScriptWarning);
    }
    // The first code beyond the table gets the general text.
    EXPECT_EQ(expressionErrorText(31), QStringLiteral("Unknown error."));

    // The compile layer: an execution error without owner, a script error with one.
    g_messages.clear();
    run(QStringLiteral("nope(1)"));
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ExecutionError);
    // The compile message quotes only the name that was not found, not the whole text "nope(1)".
    EXPECT_EQ(g_messages[0].text(),
              QStringLiteral("Expression 'nope' is invalid. Expression contains an unknown function."));
    script->setBuilding(true);
    // With an owner the message is looked for on that element and no longer among the recorded
    // ones.
    run(QStringLiteral("nope(1)"), t1);
    ASSERT_FALSE(t1->collectedMessages().isEmpty());
    EXPECT_EQ(t1->collectedMessages()[0].kind(), RuntimeMessageKind::ScriptError);
}

TEST_F(ExpressionEvaluationTest, TrailingOperatorFailsWhenEvaluated)
{
    const Outcome outcome = run(QStringLiteral("1 -"));
    EXPECT_EQ(outcome.code, exprerr::Unknown);
    // The missing operand passes the compile step, so there is no "is invalid" message, only the
    // one from the evaluation. The code is the same one a default-constructed node answers.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Error evaluating '1 -': Unknown error.")});
}

// ---- Trees the parser never builds ---------------------------------------------------------------

TEST_F(ExpressionEvaluationTest, MalformedTreesAnswerTheirCodes)
{
    ExpressionValue out;
    EXPECT_EQ(evaluateNode(nullptr, nullptr, out), exprerr::NullPointer);

    // A node whose kind was never set cannot be evaluated.
    ExpressionNode none;
    EXPECT_EQ(evaluateNode(nullptr, &none, out), exprerr::Unknown);

    // Addition needs two operands and gets one. The count is reported as wrong instead of a second
    // operand being read.
    ExpressionNode add;
    add.kind = ExpressionNode::Operator;
    add.evaluation = evaluateAdd;
    add.addOperands(1)->kind = ExpressionNode::Literal;
    EXPECT_EQ(evaluateNode(nullptr, &add, out), exprerr::WrongArgumentCount);

    // An operator without an evaluation function and a function call without a function both
    // answer the null pointer code instead of calling through the null pointer.
    ExpressionNode noEvaluation;
    noEvaluation.kind = ExpressionNode::Operator;
    EXPECT_EQ(evaluateNode(nullptr, &noEvaluation, out), exprerr::NullPointer);

    ExpressionNode call;
    call.kind = ExpressionNode::FunctionCall;
    EXPECT_EQ(evaluateNode(nullptr, &call, out), exprerr::NullPointer);

    // An else part followed by another clause.
    ExpressionNode ifNode;
    // The operands of an if node are its clauses. A clause has its condition as operand and its
    // statements as body, and one without a condition is the else part.
    ifNode.kind = ExpressionNode::Operator;
    ifNode.evaluation = evaluateIf;
    ExpressionNode* elsePart = ifNode.addOperands(1);
    elsePart->kind = ExpressionNode::Operator;
    elsePart->body = std::make_unique<ExpressionNode>();
    // Once an else part has been met, a further clause makes the tree invalid, whatever its
    // condition is.
    ExpressionNode* clause = ifNode.addOperands(1);
    clause->kind = ExpressionNode::Operator;
    clause->addOperands(1)->kind = ExpressionNode::Literal;
    EXPECT_EQ(evaluateNode(nullptr, &ifNode, out), exprerr::Invalid);

    // A clause without body whose condition holds.
    ExpressionNode bodiless;
    bodiless.kind = ExpressionNode::Operator;
    bodiless.evaluation = evaluateIf;
    // The inner addOperands adds the clause and returns it, the outer one adds the condition to
    // that clause. The clause is left without a body.
    ExpressionNode* condition = bodiless.addOperands(1)->addOperands(1);
    condition->kind = ExpressionNode::Literal;
    condition->value.setInt(1);
    EXPECT_EQ(evaluateNode(nullptr, &bodiless, out), exprerr::NullPointer);

    // A failing operand leaves the out value alone.
    ExpressionValue kept(qint64(77));
    ExpressionNode negate;
    negate.kind = ExpressionNode::Operator;
    negate.evaluation = evaluateNegate;
    // The operand keeps its default kind and so fails. The 77 survives only if the operator writes
    // its result after its operands have succeeded.
    negate.addOperands(1);
    EXPECT_EQ(evaluateNode(nullptr, &negate, kept), exprerr::Unknown);
    EXPECT_EQ(kept.integerValue(), 77);
}

// ---- Self-reference ------------------------------------------------------------------------------

TEST_F(ExpressionEvaluationTest, SelfReferenceStopsOnceWithCodeEighteen)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // "twice" reads itself two times per level: without abandoning at once it would never end.
    const Case cases[] = {
        {"loop", "trial.t1.loop + 1"},
        {"twice", "trial.t1.twice + twice"},
        {"ping", "trial.t1.pong * 2"},
    };
    // Added ahead of ping, which the loop adds as its last case. Neither is read before both
    // exist, and from then on each leads to the other.
    t1->addExpression(QStringLiteral("pong"), QStringLiteral("trial.t1.ping"));
    for (const Case& c : cases) {
        t1->addExpression(QString::fromUtf8(c.name), QString::fromUtf8(c.text));
        g_messages.clear();
        t1->reads = 0;
        const Outcome outcome = run(QStringLiteral("trial.t1.%1").arg(QString::fromUtf8(c.name)));
        EXPECT_FALSE(outcome.ok) << c.name;
        // This is code 18, the same general code that the else clause in the wrong place answers.
        EXPECT_EQ(outcome.code, exprerr::Invalid) << c.name;
        // The depth is shared by evaluations that follow each other, so it has to be back at 0 on
        // the failure path too, or the next one would have fewer levels left.
        EXPECT_EQ(evaluationDepth(), 0);
        // The bound grows linearly with the depth limit. If "twice" went on to its second read at
        // every level after the failure, the reads would double with each level.
        EXPECT_LE(t1->reads, 2 * MaxEvaluationDepth + 2) << c.name;
        // Only the outermost setting reports. The settings nested inside it stay silent, or there
        // would be a message for each level.
        ASSERT_EQ(g_messages.size(), 1u) << c.name << ": " << messageTexts().join(u'|').toStdString();
        EXPECT_EQ(g_messages[0].text(), QStringLiteral("Error evaluating 'trial.t1.%1': Expression is invalid.")
                                            .arg(QString::fromUtf8(c.name)));
    }
    // The next evaluation starts afresh.
    const Outcome next = run(QStringLiteral("trial.t1.a + 1"));
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.value.integerValue(), 2);
}

TEST_F(ExpressionEvaluationTest, NestedSettingsWithinTheLimitEvaluate)
{
    // A chain of expressions, each reading the next, well inside the limit.
    const int length = MaxEvaluationDepth / 2;
    // Each property adds 1 to the next and the last one is 1, so e0 equals the chain length. With
    // a length of 4, e3 to e0 give 1, 2, 3 and 4.
    for (int i = 0; i < length; ++i) {
        const QString text = i + 1 < length ? QStringLiteral("trial.t1.e%1 + 1").arg(i + 1)
                                            : QStringLiteral("1");
        t1->addExpression(QStringLiteral("e%1").arg(i), text);
    }
    const Outcome outcome = run(QStringLiteral("trial.t1.e0"));
    ASSERT_TRUE(outcome.ok) << messageTexts().join(u'|').toStdString();
    EXPECT_EQ(outcome.value.integerValue(), length);
}

} // namespace
