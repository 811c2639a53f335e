/*
 * Tests the script elements that hold named values and named expressions: they are built from
 * script text, then read and assigned through evaluated expressions, the property registry and the
 * elements' own lookups. The fixture creates both elements, build() parses every declaration
 * before it builds either element, and run() evaluates a text against the result. Assignments last
 * from one run() to the next within a test, so the step tables depend on their order. Problems met
 * while building are read from an element's collected messages, those of later reads from g_sent.
 */
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionsElement.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;

namespace {

// The script's two built-in elements, declared and built as the script's build does: expressions
// first, then values, each from the bodies of all its declarations.
class ValuesElementTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next lines already use script.
        MessageCaptureTest::SetUp();
        expressions = script->createElement<Expressions>();
        values = script->createElement<Values>();
    }
    // The bodies come without their closing tag, which is added here. Several strings in one list
    // stand for several declarations of the same element.
    void build(const QStringList& expressionBodies, const QStringList& valueBodies)
    {
        script->setBuilding(true);
        for (const QString& body : expressionBodies)
            expressions->parseDefinition(body + QStringLiteral("</expressions>"), 0);
        for (const QString& body : valueBodies)
            values->parseDefinition(body + QStringLiteral("</values>"), 0);
        // Values compute their initial contents inside build(), in the order they were written, so
        // a value can use only what exists by then.
        expressions->build();
        values->build();
        compileScriptSettings(script.get());
        script->setBuilding(false);
    }

    // An expression of the script, evaluated now.
    ExpressionValue run(const QString& text)
    {
        ExpressionSetting setting(nullptr, text);
        ExpressionValue out;
        // EXPECT and not ASSERT, since the fatal macros work only in functions returning void.
        // After a failure the caller still gets whatever out holds.
        EXPECT_TRUE(setting.evaluate(out)) << text.toStdString();
        return out;
    }

    // Joins kind and text into one string per message, so a single list comparison checks
    // severity, wording and order together.
    QStringList reportTexts(const Element* element) const
    {
        QStringList texts;
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << runtimeMessageKindName(message.kind()) + QStringLiteral(": ") + message.text();
        return texts;
    }

    // The fixture never deletes these two; they come from script->createElement(). The test that
    // drops the script builds an element of its own instead of using them.
    Expressions* expressions = nullptr;
    Values* values = nullptr;
};

} // namespace

TEST_F(ValuesElementTest, ValuesAreEvaluatedOnceInScriptOrderAndChangeByAssignment)
{
    // The bonus is computed during the build from the score just before it: 0 + 10 = 10.
    build({}, {QStringLiteral("/score = 0 /bonus = values.score + 10")});
    EXPECT_TRUE(reportTexts(values).isEmpty()) << reportTexts(values).join(u'\n').toStdString();
    ASSERT_EQ(values->valueCount(), 2);

    // The steps share one script. After score becomes 5, bonus still reads 10, the number stored
    // at build time. Then bonus is assigned 5 * 2 = 10, and score goes from 5 to 6. An assignment
    // yields the assigned value, and a sequence split by semicolons yields its last part.
    const struct
    {
        const char* text;
        qint64 result;
    } steps[] = {
        {"values.bonus", 10},
        {"values.score = 5", 5},
        {"values.score", 5},
        {"values.bonus", 10}, // a value is not an expression: it was computed once
        {"values.bonus = values.score * 2; values.bonus", 10},
        {"VALUES.Score += 1", 6},
        {"values.score", 6},
    };
    for (const auto& step : steps)
        EXPECT_EQ(run(QString::fromUtf8(step.text)).integerValue(), step.result) << step.text;

    // The registry finds the same value under yet another spelling of its name, and sees what the
    // last assignment stored.
    Property* property = script->properties().find(QStringLiteral("values.BONUS"));
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->value().integerValue(), 10);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ValuesElementTest, AssignmentReplacesTheValueWithItsType)
{
    // One integer and one string to start with, so that the assignments below change the type as
    // well as the content.
    build({}, {QStringLiteral("/a = 1 /Mixed = \"x\"")});
    Property* a = script->properties().find(QStringLiteral("values.a"));
    ASSERT_NE(a, nullptr);

    // Texts are stored as they are, whatever they look like: never run, never re-parsed.
    const QString texts[] = {
        QStringLiteral("values.a = 99"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("say \"hi\" ~n"),
        QStringLiteral("<% values.a %>"),
    };
    for (const QString& text : texts) {
        // Had the first text been run, a would hold 99 as a number; the String type and the
        // unchanged text rule that out. The property keeps the quotes, while toString() returns
        // the text as stripQuotes() leaves it.
        a->setValue(ExpressionValue(text));
        EXPECT_EQ(a->value().type(), ExpressionValue::Type::String);
        EXPECT_EQ(a->value().text(), text);
        EXPECT_EQ(values->namedValue(QStringLiteral("a"))->toString(), stripQuotes(text));
    }
    // A number after a string shows that the earlier type does not stick. 2.5 * 2 is exact in
    // binary, so plain equality is enough.
    a->setValue(ExpressionValue(2.5));
    EXPECT_EQ(a->value().type(), ExpressionValue::Type::Double);
    EXPECT_EQ(run(QStringLiteral("values.a * 2")).doubleValue(), 5.0);

    // The names are case-insensitive everywhere.
    EXPECT_EQ(valueToString(run(QStringLiteral("values.MIXED"))), QStringLiteral("x"));
    // The lookup takes the name with the element's prefix as well as without it.
    ASSERT_NE(values->namedValue(QStringLiteral("values.mixed")), nullptr);

    Value* value = values->namedValue(QStringLiteral("mixed"));
    // Unlike a string given to setValue(), the text given to setText() is evaluated: a is still
    // 2.5, so the result is 3.5.
    EXPECT_TRUE(value->setText(QStringLiteral("values.a + 1")));
    EXPECT_EQ(value->toDouble(), 3.5);
    EXPECT_TRUE(value->setDouble(-1.25));
    EXPECT_EQ(value->value().type(), ExpressionValue::Type::Double);
    EXPECT_EQ(value->toString(), QStringLiteral("-1.25"));
}

TEST_F(ValuesElementTest, DeclarationProblems)
{
    // In order: b reads a before it exists and fails, a becomes 1, /A = 2 is a duplicate, typename
    // and name are reserved. The second declaration then repeats a and defines c from the a that
    // was kept, giving 1.
    build({QStringLiteral("/twice = 1 /twice = 2 /name = 3")},
          {QStringLiteral("/b = values.a + 1 /a = 1 /A = 2 /typename = 4 /name = 5"),
           QStringLiteral("/a = 3 /c = values.a")});

    EXPECT_EQ(run(QStringLiteral("values.a")).integerValue(), 1);
    EXPECT_EQ(run(QStringLiteral("values.c")).integerValue(), 1);
    // For expressions too the first definition wins, 1 and not 2.
    EXPECT_EQ(run(QStringLiteral("expressions.twice")).integerValue(), 1);
    // The element's own properties are untouched.
    EXPECT_EQ(run(QStringLiteral("values.name")).text(), QStringLiteral("\"values\""));
    // text() gives the property's text with its quotes, so the expected strings contain them.
    EXPECT_EQ(run(QStringLiteral("values.typename")).text(), QStringLiteral("\"values\""));
    EXPECT_EQ(run(QStringLiteral("expressions.name")).text(), QStringLiteral("\"expressions\""));

    const QString unknown = QStringLiteral("Expression contains an unknown element or property name.");
    // The list follows script order across both declarations: two errors for b, one warning for
    // /A, one error for each reserved name, then the warning for /a = 3. The duplicate is reported
    // as 'a' even where the script wrote /A.
    EXPECT_EQ(reportTexts(values),
              (QStringList{
                  QStringLiteral("ScriptError: Expression 'values.a' is invalid. ") + unknown,
                  QStringLiteral("ScriptError: Error evaluating 'values.a + 1': ") + unknown,
                  QStringLiteral("ScriptWarning: The value 'a' is defined more than once."),
                  QStringLiteral("ScriptError: The name 'typename' is reserved for a property of "
                                 "the element."),
                  QStringLiteral("ScriptError: The name 'name' is reserved for a property of "
                                 "the element."),
                  QStringLiteral("ScriptWarning: The value 'a' is defined more than once."),
              }));
    // Index 3 is the typename error in the list above; the message also carries the offending name
    // as its attribute.
    EXPECT_EQ(values->collectedMessages()[3].attribute(), QStringLiteral("typename"));
    // A second definition in expressions is silent.
    EXPECT_EQ(reportTexts(expressions),
              (QStringList{QStringLiteral(
                  "ScriptError: The name 'name' is reserved for a property of the element.")}));
    // No definition, accepted or rejected, is left behind as an attribute command of its element.
    EXPECT_TRUE(expressions->attributeCommands().empty());
    EXPECT_TRUE(values->attributeCommands().empty());
}

TEST_F(ValuesElementTest, ExpressionsAreEvaluatedAtEveryRead)
{
    // The second expression reads the first, so a change to a value has to reach it through total:
    // 1 + 2 = 3, doubled 6.
    build({QStringLiteral("/total = values.a + values.b /Doubled = expressions.total * 2")},
          {QStringLiteral("/a = 1 /b = 2")});
    EXPECT_EQ(expressions->expressionCount(), 2);
    // Both forms of the name are accepted here, bare and with the element's prefix.
    EXPECT_FALSE(expressions->expression(QStringLiteral("total"))->compileFailed());
    EXPECT_TRUE(expressions->expression(QStringLiteral("expressions.doubled"))->isCompiled());

    // With a = 10 the total is 10 + 2 = 12 and doubled 24, with no rebuild in between. Once total
    // is assigned 5, raising a to 100 no longer matters to it, but doubled is still an expression
    // and follows the constant: 5 * 2 = 10.
    const struct
    {
        const char* text;
        qint64 result;
    } steps[] = {
        {"expressions.total", 3},
        {"expressions.doubled", 6},
        {"values.a = 10", 10},
        {"expressions.total", 12},
        {"EXPRESSIONS.DOUBLED", 24},
        // An assignment turns the expression into a constant for the rest of the run.
        {"expressions.total = 5", 5},
        {"values.a = 100", 100},
        {"expressions.total", 5},
        {"expressions.doubled", 10},
    };
    for (const auto& step : steps)
        EXPECT_EQ(run(QString::fromUtf8(step.text)).integerValue(), step.result) << step.text;
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ValuesElementTest, AStringAssignedToAnExpressionIsAStringConstant)
{
    // x is the witness: it stays 1 unless one of the texts below is run as code.
    build({QStringLiteral("/answer = 0")}, {QStringLiteral("/x = 1")});
    Property* answer = script->properties().find(QStringLiteral("expressions.answer"));
    ASSERT_NE(answer, nullptr);
    // The second text closes a quote early and continues with an assignment, so it would change x
    // if it were pasted between quotes unescaped. The last looks like a number and must still come
    // back as a string.
    const QString typed[] = {
        QStringLiteral("values.x = 99"),
        QStringLiteral("\"; values.x = 99; \""),
        QStringLiteral("a \"quote\" and a ~ tilde"),
        QStringLiteral("3"),
    };
    for (const QString& text : typed) {
        answer->setValue(ExpressionValue(text));
        const ExpressionValue read = answer->value();
        EXPECT_EQ(read.type(), ExpressionValue::Type::String) << text.toStdString();
        EXPECT_EQ(valueToString(read), stripQuotes(text)) << text.toStdString();
        EXPECT_EQ(run(QStringLiteral("values.x")).integerValue(), 1) << text.toStdString();
    }
    // 0.1 has no exact binary form, so exact equality here means that the double comes back
    // without rounding.
    answer->setValue(ExpressionValue(0.1));
    EXPECT_EQ(answer->value().doubleValue(), 0.1);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ValuesElementTest, AnExpressionThatReplacesItselfWhileRunning)
{
    // The first read assigns 5 to the very expression being run, then carries on with the rest of
    // its old body: 5 + 1 = 6. The second read finds only the constant 5.
    build({QStringLiteral("/a = expressions.a = 5; expressions.a + 1")}, {});
    EXPECT_EQ(run(QStringLiteral("expressions.a")).integerValue(), 6);
    EXPECT_EQ(run(QStringLiteral("expressions.a")).integerValue(), 5);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ValuesElementTest, ASelfReferenceIsStoppedAndReportedOnce)
{
    // One expression that reads itself directly, and a pair that closes the circle through each
    // other.
    build({QStringLiteral("/loop = expressions.loop + 1 /ping = expressions.pong "
                          "/pong = expressions.ping")},
          {});
    // loop is read a second time at the end, so a guard left set by the first failure, or a report
    // given only once per script, would show.
    const char* const reads[] = {"expressions.loop", "expressions.ping", "expressions.loop"};
    for (const char* read : reads) {
        g_sent.clear();
        ExpressionSetting setting(nullptr, QString::fromUtf8(read));
        ExpressionValue out;
        EXPECT_FALSE(setting.evaluate(out)) << read;
        // However deep the references went, one read gives one message, and it names the text that
        // was read, not an inner expression. ASSERT protects the index below.
        ASSERT_EQ(g_sent.size(), 1u) << read;
        EXPECT_EQ(g_sent[0].text(),
                  QStringLiteral("Error evaluating '%1': Expression is invalid.").arg(read));
    }
    // The build itself found nothing wrong; the circle shows only when an expression is read.
    EXPECT_TRUE(expressions->collectedMessages().isEmpty());
    // Nothing is left over: an ordinary read works afterwards.
    EXPECT_EQ(run(QStringLiteral("1 + 1")).integerValue(), 2);
}

TEST_F(ValuesElementTest, WithoutAScriptTheElementsStillWork)
{
    // The script goes before the element is created, so parsing, building and lookup have to do
    // without a current script. build() alone computes the value, 2 * 3 = 6.
    script.reset();
    Values loose;
    loose.parseDefinition(QStringLiteral("/n = 2 * 3</values>"), 0);
    loose.build();
    ASSERT_NE(loose.namedValue(QStringLiteral("n")), nullptr);
    EXPECT_EQ(loose.namedValue(QStringLiteral("n"))->value().integerValue(), 6);
}
