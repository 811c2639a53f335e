/*
 * Feeds attribute texts to Element::parseEventCommand and checks the expression texts, instruction
 * pages and messages that result. CommandElement routes attributes into its EventCommandLists, the
 * fixture declares the elements that a clause may name, and small helpers turn lists and messages
 * into strings. A value in square brackets is kept as written, while the older form in parentheses
 * is translated into an expression text. Targets are declared first, because a branch target that
 * is not found becomes notrial or noblock without a message.
 */
#include "engine/attributes/EventCommandLists.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <memory>

using namespace arvella;

namespace {

// An event element as the event classes will be: it keeps an EventCommandLists and hands every
// event-command attribute to Element::parseEventCommand.
class CommandElement : public Element
{
public:
    using Element::Element;

    // Translates the result of parseEventCommand: -2 means that the code is no event command, so
    // the base class gets the attribute; -1 means that the value was refused and gives false.
    // Everything else is a position in the text and counts as handled, also when a warning was
    // reported.
    bool setAttribute(AttributeCommand& command) override
    {
        const int result = parseEventCommand(command.code, command.value, lists);
        if (result == -2)
            return Element::setAttribute(command);
        return result != -1;
    }

    // Filled while the definition is applied and read directly by the tests. The settings in it
    // have this element as their owner.
    EventCommandLists lists;
};

// Keeps the order of the list, since the tests also check that clauses are appended in script
// order. The settings are held by unique_ptr, so the loop has to take them by reference.
QStringList textsOf(const ExpressionSettingList& list)
{
    QStringList texts;
    for (const std::unique_ptr<ExpressionSetting>& setting : list)
        texts << setting->text();
    return texts;
}

// Gives the names as declared, not as written in the value: p2 in a clause shows up as "P2".
QStringList namesOf(const QList<Element*>& pages)
{
    QStringList names;
    for (const Element* page : pages)
        names << page->name();
    return names;
}

// "E:" for errors, "W:" for warnings, in the order reported.
QStringList messagesOf(const Element& element)
{
    QStringList texts;
    for (const RuntimeMessage& message : element.collectedMessages()) {
        // Whatever is not a ScriptError gets "W:", so the prefix says "no error" rather than
        // naming the exact kind.
        const bool error = message.kind() == RuntimeMessageKind::ScriptError;
        texts << (error ? QStringLiteral("E:") : QStringLiteral("W:")) + message.text();
    }
    return texts;
}

class EventCommandAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        // Elements that the clauses may name.
        declare(QStringLiteral("t2"), element::trial);
        declare(QStringLiteral("b2"), element::block);
        declare(QStringLiteral("e2"), element::expt);
        declare(QStringLiteral("p1"), element::page);
        // Declared with a capital letter while the clauses write p2; together with P1 for p1 this
        // shows that pages are found in either case.
        declare(QStringLiteral("P2"), element::page);
    }
    void TearDown() override { script.reset(); }

    // One class serves all element types used here. The type code passed in decides how a clause
    // is read: the same branch form gives trial.t2 on a trial, block.b2 on a block and expt.e2 on
    // an expt.
    CommandElement* declare(const QString& name, ElementTypeCode type)
    {
        return script->createElement<CommandElement>(name, QString(), type);
    }

    // Declares the element, gives it the body as its definition and builds it.
    CommandElement* build(const QString& name, ElementTypeCode type, const QString& body)
    {
        // A definition is read up to its closing tag, which is put together from typeName() so
        // that the table bodies can leave it out. The element is declared before parsing, so its
        // messages and lists can be checked through the returned pointer.
        CommandElement* element = declare(name, type);
        element->parseDefinition(body + QStringLiteral("</") + element->typeName() + QStringLiteral(">"), 0);
        element->build();
        return element;
    }

    std::unique_ptr<Script> script;
};

struct ListCase
{
    const char* label;
    ElementTypeCode type;
    // Part of the result for performance targets: a block named b that misses its target branches
    // to block.b, that is, to itself.
    QString name;
    QString body;
    AttributeCode list; // which list of EventCommandLists to look at
    // Expected content of the chosen list alone. The case with /onblockbegin and /onblockend fills
    // two lists but compares just the second.
    QStringList texts;
    QStringList messages;
};

// The cases share one script and use names such as t1 again and again, so the checks go through
// the pointer that build() returns and not through a lookup by name.
TEST_F(EventCommandAttributesTest, ValuesBecomeExpressionTexts)
{
    // In a bracketed list the first "]" without a tilde escape ends the value, even inside quotes;
    // the escape itself stays in the text. In the translated forms the word operators become
    // symbols, such as lt to <, and numbers get six decimals, so (latency lt 500 t2) turns into
    // "if (latency < 500.000000) trial.t2". A latency target is missed above its number, a correct
    // target below it. A maximum of 3 puts a totalcount line in front, and a maximum of 0 adds
    // none.
    const ListCase cases[] = {
        // Expression lists are kept as written.
        {"expression list", element::trial, "t1", "/ontrialbegin = [values.a = 1; values.b = 2]",
         attr::ontrialbegin, {"values.a = 1; values.b = 2"}, {}},
        {"two lists append in script order", element::trial, "t1",
         "/ontrialbegin = [values.a = 1] /ontrialbegin = [values.a = 2]", attr::ontrialbegin,
         {"values.a = 1", "values.a = 2"}, {}},
        {"escaped bracket inside a string", element::trial, "t1", "/ontrialend = [values.s = \"x~]y\"]",
         attr::ontrialend, {"values.s = \"x~]y\""}, {}},
        {"quotes do not protect a bracket", element::trial, "t1", "/ontrialend = [values.s = \"x]y\"]",
         attr::ontrialend, {"values.s = \"x"}, {"W:Setting has invalid text 'y\"]'."}},
        {"a doubled tilde escapes nothing", element::trial, "t1", "/skip = [a~~]b]", attr::skip, {"a~~"},
         {"W:Setting has invalid text 'b]'."}},
        {"missing [", element::trial, "t1", "/quit = values.a = 1", attr::quit, {}, {"E:Missing '['"}},
        {"missing ]", element::trial, "t1", "/quit = [values.a = 1", attr::quit, {}, {"E:Missing ']'"}},
        {"block events", element::block, "b1", "/onblockbegin = [x] /onblockend = [y]", attr::onblockend, {"y"},
         {}},
        {"response tests", element::trial, "t1", "/iscorrectresponse = [x == 1] /isvalidresponse = [y]",
         attr::iscorrectresponse, {"x == 1"}, {}},

        // Legacy branches name a target by the element's type.
        {"trial branch to a trial", element::trial, "t1", "/branch = (correct eq 1 t2)", attr::branch,
         {"if (correct == 1.000000) trial.t2"}, {}},
        {"trial branch to nothing", element::trial, "t1", "/branch = (correct eq 1 t9)", attr::branch,
         {"if (correct == 1.000000) notrial"}, {}},
        {"target found in any case", element::trial, "t1", "/branch = (correct eq 1 T2)", attr::branch,
         {"if (correct == 1.000000) trial.t2"}, {}},
        {"leading blanks before (", element::trial, "t1", "/branch =   (latency lt 500 t2)", attr::branch,
         {"if (latency < 500.000000) trial.t2"}, {}},
        {"a trial's branch cannot reach a block", element::trial, "t1", "/branch = (correct eq 1 b2)",
         attr::branch, {"if (correct == 1.000000) notrial"}, {}},
        {"block branch", element::block, "b1", "/branch = (meanlatency gt 900 b2)", attr::branch,
         {"if (meanlatency > 900.000000) block.b2"}, {}},
        {"survey branch", element::survey, "s1", "/branch = (x ne 2 nosuch)", attr::branch,
         {"if (x != 2.000000) noblock"}, {}},
        {"expt branch", element::expt, "x1", "/branch = (x ge -1.5 e2)", attr::branch,
         {"if (x >= -1.500000) expt.e2"}, {}},
        {"surveypage branch", element::surveypage, "sp", "/branch = (x le 1 t2)", attr::branch,
         {"if (x <= 1.000000) trial.t2"}, {}},
        {"branch as expression list", element::trial, "t1", "/branch = [if (correct) trial.t2]", attr::branch,
         {"if (correct) trial.t2"}, {}},
        {"text behind the clause", element::trial, "t1", "/branch = (correct eq 1 t2) junk", attr::branch,
         {"if (correct == 1.000000) trial.t2"}, {"W:Setting has invalid text 'junk'."}},
        {"branch without )", element::trial, "t1", "/branch = (correct eq 1 t2", attr::branch, {},
         {"E:Missing ')'"}},
        {"branch with a bad operator appends nothing", element::trial, "t1", "/branch = (correct is 1 t2)",
         attr::branch, {},
         {"E:'is' is not a valid setting.", "E:' (correct is 1 t2)' is not a valid setting."}},

        // Legacy stops keep the condition alone.
        {"stop clause", element::block, "b1", "/stop = (errorcount ge 3)", attr::stop, {"errorcount >= 3.000000"},
         {}},
        {"stop as expression list", element::block, "b1", "/stop = [errorcount >= 3]", attr::stop,
         {"errorcount >= 3"}, {}},

        // Performance targets of a block go to the branch list, the total-count limit first.
        {"latency target with maximum", element::block, "b", "/latencytarget = (meanlatency 500 3)",
         attr::branch, {"if ( totalcount >= 3.000000 ) noblock", "if ( meanlatency > 500.000000 ) block.b"}, {}},
        {"correct target without maximum", element::block, "b", "/correcttarget = (percentcorrect 80 0)",
         attr::branch, {"if ( percentcorrect < 80.000000 ) block.b"}, {}},
        {"targets and branches share the list", element::block, "b",
         "/branch = [x] /correcttarget = (percentcorrect 80 0)", attr::branch,
         {"x", "if ( percentcorrect < 80.000000 ) block.b"}, {}},
        {"target without (", element::block, "b", "/latencytarget = meanlatency 500 3", attr::branch, {},
         {"E:Missing '('"}},
        {"target without )", element::block, "b", "/latencytarget = (meanlatency 500 3", attr::branch, {},
         {"E:Missing ')'"}},
        {"target number too large", element::block, "b",
         "/latencytarget = (meanlatency 1" + QString(400, u'0') + " 3)", attr::branch, {},
         {"E:'1" + QString(400, u'0') + "' is not a valid setting."}},
    };

    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.label);
        CommandElement* element = build(c.name, c.type, c.body);
        const ExpressionSettingList* list = element->lists.settingList(c.list);
        // The pointer is used right below, so a code without a list has to end the test here.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(textsOf(*list), c.texts);
        EXPECT_EQ(messagesOf(*element), c.messages);
        // Covers translated clauses as well as bracketed lists; for a refused value the list is
        // empty and the loop does nothing.
        for (const std::unique_ptr<ExpressionSetting>& setting : *list)
            EXPECT_EQ(setting->owner(), element);
    }
}

TEST_F(EventCommandAttributesTest, GeneratedNumbersUseAPointWhateverTheLocale)
{
    const QLocale saved;
    // German writes a decimal comma, so formatting or reading numbers through the default locale
    // would show up as "2,500000" or as a refused 2.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CommandElement* element =
        build(QStringLiteral("b"), element::block, QStringLiteral("/stop = (x lt 2.5) /latencytarget = (m 2.25 1)"));
    // Restored as soon as the element is built: the default locale is global to the process and
    // would otherwise carry over into later tests.
    QLocale::setDefault(saved);
    EXPECT_EQ(textsOf(element->lists.stop), QStringList{"x < 2.500000"});
    // The maximum of 1 gives the first line, the target of 2.25 the second.
    EXPECT_EQ(textsOf(element->lists.branch),
              (QStringList{"if ( totalcount >= 1.000000 ) noblock", "if ( m > 2.250000 ) block.b"}));
}

TEST_F(EventCommandAttributesTest, TranslatedClausesCompileAndRun)
{
    // A stop clause over constants is a complete expression of its own.
    CommandElement* element =
        build(QStringLiteral("b"), element::block, QStringLiteral("/stop = (1 eq 1) /stop = (2 lt 1)"));
    // Guards the two index accesses below. The two clauses stand for "1 == 1.000000" and "2 <
    // 1.000000", one true and one false.
    ASSERT_EQ(element->lists.stop.size(), 2u);
    ExpressionValue value;
    ASSERT_TRUE(element->lists.stop[0]->evaluate(value));
    EXPECT_TRUE(value.isTrue());
    // The return value only tells that the expression could be evaluated; the outcome is in value,
    // which the second call overwrites. That is why this has to succeed although the condition is
    // false.
    ASSERT_TRUE(element->lists.stop[1]->evaluate(value));
    EXPECT_FALSE(value.isTrue());
    EXPECT_TRUE(element->collectedMessages().isEmpty());
}

// Instructions are kept as page elements, not as expression texts. Reading stops at the first name
// that is not found: (p1 nope p2) keeps p1 and drops p2. A missing ")" is stricter and keeps no
// page, while an empty list is accepted without a message.
TEST_F(EventCommandAttributesTest, InstructionPages)
{
    struct PageCase
    {
        const char* label;
        const char* body;
        QStringList pre;
        QStringList post;
        QStringList messages;
    };
    const PageCase cases[] = {
        {"pages in order, any case", "/preinstructions = (p1, p2) /postinstructions = (P1)", {"p1", "P2"}, {"p1"},
         {}},
        {"unknown page keeps the ones before", "/preinstructions = (p1 nope p2)", {"p1"}, {},
         {"E:Could not locate page 'nope'."}},
        {"a delimiter where a name belongs", "/preinstructions = (p1 * p2)", {"p1"}, {},
         {"E:Could not locate page ''."}},
        {"missing (", "/preinstructions = p1", {}, {}, {"E:Missing '('"}},
        {"missing )", "/preinstructions = (p1", {}, {}, {"E:Missing ')'"}},
        {"text behind )", "/postinstructions = (p2) x", {}, {"P2"}, {"W:Setting has invalid text 'x'."}},
        {"empty list", "/preinstructions = ( )", {}, {}, {}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.label);
        CommandElement* element = build(QStringLiteral("b1"), element::block, QString::fromUtf8(c.body));
        // Both lists are compared in every case, so a page that lands in the wrong one is noticed
        // too.
        EXPECT_EQ(namesOf(element->lists.preInstructions), c.pre);
        EXPECT_EQ(namesOf(element->lists.postInstructions), c.post);
        EXPECT_EQ(messagesOf(*element), c.messages);
    }
}

// A name in a clause is first replaced by its variable's value and then looked up: next becomes t2
// and ends as trial.t2, firstpage becomes p1. A name without a variable, such as p2, is looked up
// as it stands.
TEST_F(EventCommandAttributesTest, NamesPassThroughTheGroupVariables)
{
    VariableManager* manager = script->createElement<VariableManager>();
    manager->parseDefinition(QStringLiteral("/default = (firstpage = p1, next = t2)</variables>"), 0);
    manager->build();
    // Stops here if the variables themselves were refused, since the checks below would then fail
    // for a misleading reason.
    ASSERT_TRUE(manager->collectedMessages().isEmpty());

    CommandElement* element = build(QStringLiteral("t1"), element::trial,
                                    QStringLiteral("/branch = (correct eq 1 next)"));
    EXPECT_EQ(textsOf(element->lists.branch), QStringList{"if (correct == 1.000000) trial.t2"});
    CommandElement* block = build(QStringLiteral("b1"), element::block,
                                  QStringLiteral("/preinstructions = (firstpage, p2)"));
    EXPECT_EQ(namesOf(block->lists.preInstructions), (QStringList{"p1", "P2"}));
}

TEST_F(EventCommandAttributesTest, ElementsWithoutBranchTargets)
{
    // Only events have somewhere to branch to; the clause of any other element keeps no target.
    CommandElement* element = declare(QStringLiteral("x1"), element::text);
    ExpressionSettingList branches;
    // Calls the parser directly with a list of its own, as a text element has no branch attribute
    // to go through. The result 11 is the length of "(x eq 1 t2)", so the target was read and then
    // left out, although t2 exists.
    EXPECT_EQ(element->parseLegacyBranch(QStringLiteral("(x eq 1 t2)"), branches), 11);
    EXPECT_EQ(textsOf(branches), QStringList{"if (x == 1.000000)"});
}

// The value "[1]" would do as an expression list, so the attribute code alone leads to -2. No
// message may appear, because the caller still has to offer the attribute to the base class.
TEST_F(EventCommandAttributesTest, OtherAttributesAreNotEventCommands)
{
    CommandElement* element = declare(QStringLiteral("t1"), element::trial);
    EventCommandLists lists;
    EXPECT_EQ(element->parseEventCommand(attr::trialduration, QStringLiteral("[1]"), lists), -2);
    EXPECT_EQ(element->parseEventCommand(attr::precondition, QStringLiteral("[1]"), lists), -2);
    EXPECT_TRUE(element->collectedMessages().isEmpty());
}

} // namespace
