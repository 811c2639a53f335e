/*
 * Tests how script elements parse, name, build, report and time themselves, and how a script files
 * and finds them. Most cases declare an element through the fixture's script, feed it tag text or
 * an attribute body, call build() where attributes must be applied, and compare the resulting
 * commands, messages or names with a table. Messages end up either in an element's own collection
 * or in the shared g_sent list, depending on whether the script is in building mode. That list and
 * the script outlive a single table row, so loops clear or recreate them where a row needs a clean
 * start.
 */
#include "engine/model/Element.h"
#include "engine/data/AuditTrail.h"
#include "engine/host/RunClock.h"
#include "engine/language/ElementTags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;

namespace {

// An element class that handles every attribute of its type and records the order of application.
class RecordingElement : public Element
{
public:
    using Element::Element;

    bool setAttribute(AttributeCommand& command) override
    {
        // A command without a code goes to the base class, which reports it as unknown. Recording
        // it here would hide the "/foo is not a known attribute." error that
        // BuildReportsWhatNoClassApplies expects even from a recording element.
        if (command.code == -1)
            return Element::setAttribute(command);
        // The trim makes expectations independent of spacing: the raw value " 500 " of
        // trialduration is recorded as "trialduration=500".
        applied << command.name + QStringLiteral("=") + command.value.trimmed();
        // Read during the call, because build() has cleared the current attribute again by the
        // time it returns.
        attributesSeen << currentAttribute();
        // True claims the attribute as handled, so the build raises no "is not a valid attribute."
        // error for it.
        return true;
    }
    void validate() override { validated = true; }

    // Neither list is reset by a build. A test that builds twice has to clear the list it wants to
    // count again.
    QStringList applied;
    QStringList attributesSeen;
    bool validated = false;
};

// One command as parseAttributes() should leave it, before anything is applied. The name is in
// lower case, whatever the script text used.
struct ExpectedCommand
{
    QString name;
    // -1 stands for a name that has no code for the element type, such as "foo" on a trial or the
    // author's own "score" on a values element.
    AttributeCode code;
    // The raw text up to the next command, surrounding blanks included: "/timeout = 1 /timeout =
    // 2" gives " 1 " and then " 2".
    QString value;
};

class ElementTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        // In building mode reports are collected on the elements and stay out of g_sent until
        // reportCollectedMessages(). Tests of run-time behaviour switch it off again, and a test
        // that replaces the script has to set it on the new one if it relies on collecting.
        script->setBuilding(true);
    }

    // The class defaults to RecordingElement, which accepts every attribute that has a code. Pass
    // Element to see what happens when no class handles one. The pointer belongs to the current
    // script's element, so declare again after replacing the script.
    template <typename T = RecordingElement>
    T* declare(const QString& name, ElementTypeCode type)
    {
        return script->createElement<T>(name, QString(), type);
    }

    // Declares the first element of a script text and lets it parse its definition, as the
    // build's extraction pass does.
    RecordingElement* declareFromText(const QString& text)
    {
        // Both are filled by findElementTag(), and the element has to be created from them before
        // it can parse its own definition from the position found.
        ElementTypeCode type = -1;
        QString name;
        const int position = findElementTag(text, 0, type, name);
        // A fatal ASSERT cannot be used in a function that returns a value, so a text without an
        // element tag is recorded as a failure here and the function still carries on.
        EXPECT_GE(position, 0);
        RecordingElement* element = declare(name, type);
        element->parseDefinition(text, position);
        return element;
    }

    // Keeps only the texts, in order. Kind, element and attribute are dropped, so tests that care
    // about those check them separately.
    static QStringList texts(const QList<RuntimeMessage>& messages)
    {
        QStringList list;
        for (const RuntimeMessage& message : messages)
            list << message.text();
        return list;
    }
};

// Covers the splitting step alone: nothing is built, so the commands must come out in script order
// and still be unapplied. For "/foo = 1 /timeout = 2" the text before timeout becomes a warning
// and one command remains, timeout with the value " 2".
TEST_F(ElementTest, BodiesSplitIntoAttributeCommands)
{
    struct Case
    {
        ElementTypeCode type;
        QString body;
        std::vector<ExpectedCommand> commands;
        // The full list expected, so an empty one asserts that the body draws no warning. In the
        // quoted text leading blanks are gone but trailing ones stay: "\n  junk\t" is reported as
        // 'junk\t'.
        QStringList warnings;
    };
    const std::vector<Case> cases = {
        {element::trial,
         " /trialduration = 500 /validresponse = (57)",
         {{"trialduration", attr::trialduration, " 500 "},
          {"validresponse", attr::validresponse, " (57)"}},
         {}},
        // A slash that starts no "/name =" of the type stays in the value.
        {element::data,
         "/file = a/b.txt /separatefiles = true",
         {{"file", attr::file, " a/b.txt "}, {"separatefiles", attr::separatefiles, " true"}},
         {}},
        {element::trial,
         "/stimulustimes = [0 = a] junk /timeout = 100",
         {{"stimulustimes", attr::stimulustimes, " [0 = a] junk "},
          {"timeout", attr::timeout, " 100"}},
         {}},
        // Text before the first valid attribute, an unknown one included, is only warned about.
        {element::trial,
         "/foo = 1 /timeout = 2",
         {{"timeout", attr::timeout, " 2"}},
         {"Setting has invalid text '/foo = 1 '."}},
        {element::trial, "\n  junk\t/timeout = 2", {{"timeout", attr::timeout, " 2"}},
         {"Setting has invalid text 'junk\t'."}},
        // An unknown "/name = value" after a valid one belongs to its value.
        {element::trial,
         "/timeout = 1 /foo = 2",
         {{"timeout", attr::timeout, " 1 /foo = 2"}},
         {}},
        {element::trial, "/TrialDuration = 5", {{"trialduration", attr::trialduration, " 5"}}, {}},
        {element::trial,
         "/timeout = 1 /timeout = 2",
         {{"timeout", attr::timeout, " 1 "}, {"timeout", attr::timeout, " 2"}},
         {}},
        {element::trial, "/timeout=1/trialduration=2",
         {{"timeout", attr::timeout, "1"}, {"trialduration", attr::trialduration, "2"}}, {}},
        // A known name without "=" does not hide the attribute behind it.
        {element::trial, "/timeout /trialduration = 2",
         {{"trialduration", attr::trialduration, " 2"}},
         {"Setting has invalid text '/timeout '."}},
        // A body without valid attributes: nothing at all.
        {element::trial, "just some text", {}, {}},
        {element::trial, "", {}, {}},
        // ... unless its last "/name" reaches the end of the body (or stops one short of it): an
        // unknown command whose value is empty, never a read past the body.
        {element::trial, "/foo", {{"foo", -1, ""}}, {}},
        {element::trial, "text /fo;", {{"fo", -1, ""}}, {}},
        {element::trial, "/", {{"", -1, ""}}, {}},
        // Author-chosen names of a values element are attributes without a code.
        {element::values, " /score = 1 + 2 /Total = 0",
         {{"score", -1, " 1 + 2 "}, {"total", -1, " 0"}}, {}},
        // A "/type>" inside a body ends the value before its "<" and starts a command of its own.
        {element::trial, "/timeout = 1 </trial> x",
         {{"timeout", attr::timeout, " 1 "}, {"trial", -1, " x"}}, {}},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        auto element = makeElement<Element>(QStringLiteral("e"), QString(), c.type);
        element->parseAttributes(c.body);
        const auto& commands = element->attributeCommands();
        // Fatal, because the loop below indexes the expected list by the size of the actual one
        // and would run past its end on a mismatch.
        ASSERT_EQ(commands.size(), c.commands.size()) << c.body.toStdString();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].name, c.commands[i].name) << c.body.toStdString();
            EXPECT_EQ(commands[i].code, c.commands[i].code) << c.body.toStdString();
            EXPECT_EQ(commands[i].value, c.commands[i].value) << c.body.toStdString();
            EXPECT_FALSE(commands[i].applied);
        }
        // Warnings about the body are kept on the element while the script is building. The check
        // of g_sent below proves that they were not sent as well.
        EXPECT_EQ(texts(element->collectedMessages()), c.warnings) << c.body.toStdString();
        for (const RuntimeMessage& message : element->collectedMessages())
            EXPECT_EQ(message.kind(), RuntimeMessageKind::ScriptWarning);
        EXPECT_TRUE(g_sent.empty());
    }
}

TEST_F(ElementTest, AppliedFirstAttributesGoBeforeTheRestInScriptOrder)
{
    int pumpSteps = 0;
    // Counts how often a build lets the message pump run. The trial below has five commands but
    // the count must be 1, so the step belongs to the build and not to its attributes.
    context.setMessagePump([&pumpSteps] {
        ++pumpSteps;
        return true;
    });
    RecordingElement* trial = declareFromText(QStringLiteral(
        "<trial t1> /trialduration = 500 /validresponse = (57) /timeout = 1 "
        "/validresponse = (58) /inputdevice = keyboard</trial>"));
    trial->build();

    // validresponse and inputdevice stand in the trial's applied-first list, inputdevice before
    // validresponse; a second validresponse waits for its turn in script order.
    EXPECT_EQ(trial->applied, QStringList({"inputdevice=keyboard", "validresponse=(57)",
                                           "trialduration=500", "timeout=1",
                                           "validresponse=(58)"}));
    // The current attribute must already be set when setAttribute() is called, since reports made
    // inside it are labelled with that name.
    EXPECT_EQ(trial->attributesSeen, QStringList({"inputdevice", "validresponse", "trialduration",
                                                  "timeout", "validresponse"}));
    EXPECT_TRUE(trial->validated);
    // Cleared after the build, so that a later report is not blamed on the attribute that happened
    // to be applied last.
    EXPECT_TRUE(trial->currentAttribute().isEmpty());
    EXPECT_EQ(pumpSteps, 1);
    for (const AttributeCommand& command : trial->attributeCommands())
        EXPECT_TRUE(command.applied);
    EXPECT_TRUE(trial->collectedMessages().isEmpty());

    // A second build applies everything again.
    trial->applied.clear();
    // The applied flags left by the first build must not make the second one skip anything. All
    // five commands are expected again, both validresponse entries included.
    trial->build();
    EXPECT_EQ(trial->applied.size(), 5);
}

// Separates three failures: a mandatory attribute that is missing, a name without a code, and a
// known attribute that no class accepts. The counter row sets items but not select, so its single
// error carries the attribute "select".
TEST_F(ElementTest, BuildReportsWhatNoClassApplies)
{
    struct Case
    {
        ElementTypeCode type;
        QString text;
        // True uses RecordingElement, which takes every coded attribute, so that only a missing or
        // an unknown one can fail. False uses plain Element, which leaves timeout unhandled.
        bool recording;
        QStringList errors;
        QStringList attributes;
    };
    const std::vector<Case> cases = {
        // A required applied-first attribute that is absent.
        {element::counter, "<counter c1> /items = (1, 2)</counter>", true,
         {"Mandatory attribute is not defined."}, {"select"}},
        // The name at the very end of the body.
        {element::trial, "<trial t1> /foo</trial>", true, {"/foo is not a known attribute."},
         {"foo"}},
        // A known attribute that reaches the end of the chain unhandled.
        {element::trial, "<trial t1> /timeout = 5</trial>", false, {"is not a valid attribute."},
         {"timeout"}},
    };
    for (const Case& c : cases) {
        // Reset first, so that the old script is gone before its successor is created on the same
        // context. The building flag set in SetUp() went with it and has to be set again.
        script.reset();
        script = Script::create(&context);
        script->setBuilding(true);
        // Starts at -1, so a search that finds no tag and leaves it alone fails the type check
        // below.
        ElementTypeCode type = -1;
        QString name;
        const int position = findElementTag(c.text, 0, type, name);
        ASSERT_EQ(type, c.type);
        Element* element = c.recording
                               ? static_cast<Element*>(declare(name, type))
                               : declare<Element>(name, type);
        element->parseDefinition(c.text, position);
        element->build();
        QStringList attributes;
        for (const RuntimeMessage& message : element->collectedMessages()) {
            attributes << message.attribute();
            EXPECT_EQ(message.kind(), RuntimeMessageKind::ScriptError);
        }
        EXPECT_EQ(texts(element->collectedMessages()), c.errors) << c.text.toStdString();
        EXPECT_EQ(attributes, c.attributes) << c.text.toStdString();
    }
}

TEST_F(ElementTest, ElementsWithoutACloseTagAreNotParsed)
{
    // A missing close tag cannot be made up for by the close tag of another element, nor by one
    // with a blank after the slash, as in "</ trial>".
    const QStringList texts_ = {
        "<trial t1> /timeout = 5 <text x> /items = (\"a\") </text>",
        "<trial t1> /timeout = 5",
        "<trial t1> /timeout = 5 </ trial>",
    };
    for (const QString& text : texts_) {
        script.reset();
        script = Script::create(&context);
        script->setBuilding(true);
        RecordingElement* trial = declareFromText(text);
        // The element still counts as defined although its body is skipped. Its message is
        // therefore not treated like that of an element that was never defined.
        EXPECT_TRUE(trial->isDefined());
        EXPECT_TRUE(trial->attributeCommands().empty()) << text.toStdString();
        EXPECT_EQ(texts(trial->collectedMessages()), QStringList{"<trial t1> missing close tag."});
        // Building such an element must be harmless: with no commands parsed, timeout is not
        // applied even though the text contains it.
        trial->build();
        EXPECT_TRUE(trial->applied.isEmpty());
    }
}

TEST_F(ElementTest, NamesAreCheckedAndQualified)
{
    struct Case
    {
        QString name;
        bool named;
        QString qualified;
        QStringList messages;
        // Checked only against messages that exist, so its value has no effect in rows whose
        // message list is empty. Bad characters are an error, a keyword used as a name just a
        // warning.
        RuntimeMessageKind kind;
    };
    const std::vector<Case> cases = {
        {"t1", true, "trial.t1", {}, RuntimeMessageKind::ScriptError},
        {"", false, "trial", {}, RuntimeMessageKind::ScriptError},
        {"a-b", true, "trial.a-b", {"<trial a-b> element name contains invalid characters."},
         RuntimeMessageKind::ScriptError},
        {"x(1)", true, "trial.x(1)", {"<trial x(1)> element name contains invalid characters."},
         RuntimeMessageKind::ScriptError},
        {"random", true, "trial.random", {"<trial random> element name is an Arvella keyword."},
         RuntimeMessageKind::ScriptWarning},
        {"Window", true, "trial.Window", {"<trial Window> element name is an Arvella keyword."},
         RuntimeMessageKind::ScriptWarning},
        {"noreplacenorepeat", true, "trial.noreplacenorepeat",
         {"<trial noreplacenorepeat> element name is an Arvella keyword."},
         RuntimeMessageKind::ScriptWarning},
        {"randomly", true, "trial.randomly", {}, RuntimeMessageKind::ScriptError},
    };
    for (const Case& c : cases) {
        Element* trial = declare<Element>(c.name, element::trial);
        EXPECT_EQ(trial->isNamed(), c.named);
        EXPECT_EQ(trial->qualifiedName(), c.qualified);
        // An unnamed element answers with its type word, here "trial". isNamed() is what tells it
        // apart from an element really given that name.
        EXPECT_EQ(trial->name(), c.named ? c.name : QStringLiteral("trial"));
        EXPECT_EQ(texts(trial->collectedMessages()), c.messages) << c.name.toStdString();
        for (const RuntimeMessage& message : trial->collectedMessages())
            EXPECT_EQ(message.kind(), c.kind);
    }
}

TEST_F(ElementTest, OwnedElementsAreNamedByCreationKind)
{
    Element* trial = declare<Element>(QStringLiteral("t1"), element::trial);
    Element* block = declare<Element>(QString(), element::block);

    // Captures by reference and reads the script at the time of the call, so it keeps working
    // after the script is replaced further down.
    auto make = [&](Element* owner, const QString& text, int kind, ElementTypeCode type) {
        return script->createElement<Element>(owner, text, kind, type);
    };

    // The owner's qualified name is the prefix, with underscores in place of dots: trial.t1 and
    // "x" give "trial_t1_x". The unnamed block contributes only "block", and without an owner the
    // text stands alone.
    EXPECT_EQ(make(trial, "x", Element::NamedAfterOwner, element::counter)->name(), "trial_t1_x");
    EXPECT_EQ(make(block, "x", Element::NamedAfterOwner, element::counter)->name(), "block_x");
    EXPECT_EQ(make(nullptr, "x", Element::NamedAfterOwner, element::counter)->name(), "x");
    // A name the system chose after a keyword (an inline selector's counter) draws no warning; the
    // bad characters of a name are still an error.
    Element* keywordNamed = make(nullptr, "noreplace", Element::NamedAfterOwner, element::counter);
    EXPECT_EQ(keywordNamed->name(), "noreplace");
    EXPECT_TRUE(keywordNamed->collectedMessages().isEmpty());
    Element* badlyNamed = make(nullptr, "a-b", Element::NamedAfterOwner, element::counter);
    EXPECT_EQ(badlyNamed->collectedMessages().size(), 1);

    // Ten pages are the fewest that tell hexadecimal from decimal, since the tenth is "a". The
    // numbers are padded with blanks to four characters.
    QStringList pages;
    for (int i = 0; i < 10; ++i)
        pages << make(nullptr, QString(), Element::HexNumbered, element::page)->name();
    EXPECT_EQ(pages.front(), "   1");
    EXPECT_EQ(pages.back(), "   a");
    EXPECT_EQ(script->family(ElementFamily::Pages).size(), 10);

    Element* expt1 = make(nullptr, QString(), Element::Numbered, element::expt);
    Element* expt2 = make(nullptr, QString(), Element::Numbered, element::expt);
    EXPECT_EQ(expt1->name(), "1");
    EXPECT_EQ(expt2->name(), "2");
    EXPECT_FALSE(expt1->isImplicit());
    EXPECT_EQ(script->findElement(ElementFamily::Expts, "2"), expt2);
    // The trial gets "1" although ten pages and two expts were numbered before it, so those do not
    // use up its numbers.
    EXPECT_EQ(make(nullptr, QString(), Element::NumberedThird, element::trial)->name(), "1");

    // Generated names count process-wide and never restart.
    const QString first = make(trial, "p", Element::Generated, element::counter)->name();
    ASSERT_TRUE(first.startsWith("p."));
    // The absolute number depends on what ran earlier in the process, so the test reads it from
    // behind "p." and checks only the steps after it. If the first name is "p.7", the new script
    // must continue with "p.8" and "p.9".
    const int start = first.mid(2).toInt();
    script.reset();
    script = Script::create(&context);
    trial = declare<Element>(QStringLiteral("t1"), element::trial);
    EXPECT_EQ(make(trial, "p", Element::Generated, element::counter)->name(),
              QStringLiteral("p.%1").arg(start + 1));
    EXPECT_EQ(make(trial, "p", Element::Generated, element::counter)->name(),
              QStringLiteral("p.%1").arg(start + 2));

    // The text passed in is dropped for this kind, but the link to the owner is kept.
    Element* anonymous = make(trial, "ignored", Element::Unnamed, element::counter);
    EXPECT_TRUE(anonymous->name().isEmpty());
    EXPECT_TRUE(anonymous->isImplicit());
    EXPECT_EQ(anonymous->owner(), trial);
}

TEST_F(ElementTest, MessagesAreCollectedWhileBuildingAndSentWithAHeader)
{
    RecordingElement* trial =
        declareFromText(QStringLiteral("<trial t1> junk /timeout = 5 </trial>"));
    trial->build();
    // The build has cleared the current attribute, so it is set by hand to give the following
    // reports a known label.
    trial->setCurrentAttribute(QStringLiteral("timeout"));
    trial->reportError(QStringLiteral("Bad value."));
    trial->reportError(QStringLiteral("Bad value."));
    // The same text and attribute, in another case and of another kind: still a repetition.
    trial->reportWarning(QStringLiteral("bad VALUE."));
    // The inserted text itself looks like a marker. Filling the markers one after another would
    // also replace the inserted "%2" and give "'-7' is out of range (-7).", while the expected
    // result keeps it as "'%2'".
    trial->reportTextIntegerError(QStringLiteral("'%1' is out of range (%2)."), "%2", -7);

    // An element the trial made for itself reports under the trial, with the trial's attribute.
    Element* own = script->createElement<Element>(trial, QStringLiteral("x"), Element::NamedAfterOwner,
                                                  element::counter);
    own->setCurrentAttribute(QStringLiteral("items"));
    own->reportRangeError(QStringLiteral("%1 not in %2 to %3."), 9, 1, 3);
    EXPECT_TRUE(own->collectedMessages().isEmpty());

    // An unnamed defined element, one never defined, and the script's own texts.
    declareFromText(QStringLiteral("<expressions></expressions>"));
    declare<Element>(QStringLiteral("quiet"), element::text)->reportError("Never sent.");
    script->reportError(QStringLiteral("Script level."));
    script->reportWarning(QStringLiteral("Script warning."));
    EXPECT_TRUE(g_sent.empty());

    script->reportCollectedMessages();
    struct Sent
    {
        RuntimeMessageKind kind;
        QString text;
        ElementTypeCode type;
        QString name;
        QString attribute;
    };
    // Script texts come first, padded with one blank on either side. Then each defined element
    // sends a Text header without type or name, followed by its messages. The expressions header
    // precedes the trial's although it was declared later, and it appears even with nothing to
    // report.
    const std::vector<Sent> expected = {
        {RuntimeMessageKind::ScriptError, " Script level. ", -1, "", ""},
        {RuntimeMessageKind::ScriptWarning, " Script warning. ", -1, "", ""},
        {RuntimeMessageKind::Text, "<expressions> ", -1, "", ""},
        {RuntimeMessageKind::Text, "<trial t1> ", -1, "", ""},
        {RuntimeMessageKind::ScriptWarning, "Setting has invalid text 'junk '.", element::trial,
         "t1", ""},
        {RuntimeMessageKind::ScriptError, "Bad value.", element::trial, "t1", "timeout"},
        {RuntimeMessageKind::ScriptError, "'%2' is out of range (-7).", element::trial, "t1",
         "timeout"},
        {RuntimeMessageKind::ScriptError, "9 not in 1 to 3.", element::trial, "t1", "timeout"},
    };
    ASSERT_EQ(g_sent.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_sent[i].kind(), expected[i].kind) << i;
        EXPECT_EQ(g_sent[i].text(), expected[i].text) << i;
        EXPECT_EQ(g_sent[i].elementType(), expected[i].type) << i;
        EXPECT_EQ(g_sent[i].elementName(), expected[i].name) << i;
        EXPECT_EQ(g_sent[i].attribute(), expected[i].attribute) << i;
    }
    // The four errors sent: "Script level.", "Bad value.", the -7 message and "9 not in 1 to 3.".
    // Warnings, the repeated "Bad value." and the error of the undefined text element do not
    // count.
    EXPECT_EQ(script->errorCount(), 4);
}

// Outside building mode a script error is sent as an execution error, and an owned element still
// reports under its owner. The same text is reported in every row and must go out each time,
// unlike the repetitions dropped while building.
TEST_F(ElementTest, AtRunTimeMessagesGoOutAtOnce)
{
    script->setBuilding(false);
    Element* trial = declare<Element>(QStringLiteral("t1"), element::trial);
    Element* own = script->createElement<Element>(trial, QStringLiteral("x"), Element::NamedAfterOwner,
                                                  element::counter);
    trial->setCurrentAttribute(QStringLiteral("ontrialend"));

    struct Case
    {
        Element* reporter;
        RuntimeMessageKind kind;
        RuntimeMessageKind sentKind;
        // A running total over the rows, not a count per row. It stays at 3 for the warning and
        // the plain message, so the order of the rows matters.
        int errorCount;
    };
    const std::vector<Case> cases = {
        {trial, RuntimeMessageKind::ScriptError, RuntimeMessageKind::ExecutionError, 1},
        {own, RuntimeMessageKind::ScriptError, RuntimeMessageKind::ExecutionError, 2},
        {trial, RuntimeMessageKind::ExecutionError, RuntimeMessageKind::ExecutionError, 3},
        {trial, RuntimeMessageKind::ScriptWarning, RuntimeMessageKind::ScriptWarning, 3},
        {own, RuntimeMessageKind::Message, RuntimeMessageKind::Message, 3},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        c.reporter->report(QStringLiteral("Something happened."), c.kind);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent.front().kind(), c.sentKind);
        EXPECT_EQ(g_sent.front().elementType(), element::trial);
        EXPECT_EQ(g_sent.front().elementName(), "t1");
        EXPECT_EQ(g_sent.front().attribute(), "ontrialend");
        EXPECT_EQ(script->errorCount(), c.errorCount);
    }
    // What the trial kept keeps the kind it was reported with.
    EXPECT_EQ(trial->collectedMessages().front().kind(), RuntimeMessageKind::ScriptError);

    // Without a script nothing is counted, but the message still goes out: with no run to receive
    // it, to stderr.
    script.reset();
    g_sent.clear();
    Element orphan(QStringLiteral("o"), QString(), element::text);
    // Has to exist before the report, since it catches only what is written to stderr during its
    // lifetime.
    testsupport::StderrCapture written;
    orphan.reportError(QStringLiteral("Alone."));
    EXPECT_EQ(written.finish(), QByteArray("ExecutionError: text.o: Alone.\n"));
    EXPECT_TRUE(g_sent.empty());
}

// A clock that stands still until the test moves it, which makes start times exact.
class FixedRunClock : public RunClock
{
public:
    qint64 elapsedMs() override { return now; }
    qint64 now = 0;
};

// Keeps audit entries in memory. Auditing starts switched off, so a test can show that a start is
// timed without being logged.
class RecordingAuditTrail : public AuditTrail
{
public:
    bool isAuditing() const override { return auditing; }
    void appendAuditEntry(const QString& entry) override { entries << entry; }
    bool auditing = false;
    QStringList entries;
};

TEST_F(ElementTest, StartsAreTimedAndAudited)
{
    Element* trial = declare<Element>(QStringLiteral("t1"), element::trial);
    Element* block = declare<Element>(QString(), element::block);
    trial->markStarted();
    // Before the test installs its own clock, a start is recorded as 0.
    EXPECT_EQ(trial->startTime(), 0);

    FixedRunClock clock;
    RecordingAuditTrail trail;
    // The clock and the trail are locals, so the previous clock is kept and both are detached at
    // the end, before they are destroyed and while the context and script live on. The checks in
    // between are EXPECTs, which do not leave the test early.
    RunClock* previous = context.setRunClock(&clock);
    script->setAuditTrail(&trail);

    clock.now = 1234;
    trial->markStarted();
    EXPECT_EQ(trial->startTime(), 1234);
    EXPECT_TRUE(trail.entries.isEmpty());

    trail.auditing = true;
    clock.now = 5000;
    trial->markStarted();
    clock.now = 5017;
    block->markStarted();
    // An entry is the qualified name and the start time. The start at 1234 is missing because
    // auditing was off then, and the unnamed block appears by its type alone.
    EXPECT_EQ(trail.entries, QStringList({"trial.t1 5000", "block 5017"}));
    EXPECT_EQ(trial->auditText(), "trial.t1 5000");

    context.setRunClock(previous);
    script->setAuditTrail(nullptr);
}

// The first element declared under a name keeps its place in the family: likert "a" does not
// displace trial "A", as lookups ignore case. The displaced one can still be found by its
// qualified name.
TEST_F(ElementTest, ScriptKeepsOneElementPerNameInEachFamily)
{
    Element* trialA = declare<Element>(QStringLiteral("A"), element::trial);
    Element* likertA = declare<Element>(QStringLiteral("a"), element::likert);
    Element* textA = declare<Element>(QStringLiteral("A"), element::text);
    Element* survey = declare<Element>(QStringLiteral("s"), element::survey);
    Element* unnamedExpt = declare<Element>(QString(), element::expt);
    declare<Element>(QStringLiteral("v"), element::values);

    // A likert and a trial share the trials family; a text has a family of its own.
    EXPECT_EQ(script->findElement(ElementFamily::Trials, QStringLiteral("a")), trialA);
    EXPECT_EQ(script->findElement(ElementFamily::Stimuli, QStringLiteral("a")), textA);
    EXPECT_EQ(script->family(ElementFamily::Trials).size(), 1);
    // Qualified names keep them apart.
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("LIKERT.A")), likertA);
    // A survey is filed among the blocks and is listed by surveys() as well.
    EXPECT_EQ(script->findElement(ElementFamily::Blocks, QStringLiteral("S")), survey);
    EXPECT_EQ(script->surveys(), QList<Element*>{survey});
    // Without a name the expt is left out of its family, yet its type word alone serves as its
    // qualified name.
    EXPECT_TRUE(script->family(ElementFamily::Expts).isEmpty());
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("expt")), unnamedExpt);
    // Keys are qualified names in lower case and in alphabetical order, not in order of
    // declaration. All six elements are present, including the likert and the expt that their
    // families leave out.
    EXPECT_EQ(script->reportOrder().keys(),
              QStringList({"expt", "likert.a", "survey.s", "text.a", "trial.a", "values.v"}));
}

// A class that adds properties of its own, as the element classes do: a latency, and the item
// family as its default property (reachable as trial.t1.1 too).
class PropertiedElement : public Element
{
public:
    using Element::Element;

    void registerProperties() override
    {
        // The base call supplies name and typename. Without it the element would have two
        // properties instead of the four the test counts.
        Element::registerProperties();
        // The -1 leaves latency without an index, while the 1 on the next line makes the item
        // property answer to "item.1".
        addProperty(prop::latency, true, -1, prop::item);
        addProperty(prop::item, true, 1, prop::item);
        ++registrations;
    }

    int registrations = 0;
};

TEST_F(ElementTest, TheCreatorRegistersTheClassesOwnPropertiesOnce)
{
    // Every way of making an element registers Element's properties and the class's own, once: a
    // constructor could only have run Element's registerProperties.
    struct Case
    {
        const char* how;
        // makeElement() hands ownership to the caller, so the element needs a holder that outlives
        // the lambda. The createElement() row returns a plain pointer and leaves the holder empty.
        std::function<PropertiedElement*(std::unique_ptr<PropertiedElement>&)> make;
    };
    const Case cases[] = {
        {"Script::createElement",
         [&](std::unique_ptr<PropertiedElement>&) {
             return script->createElement<PropertiedElement>(QStringLiteral("t1"), QString(), element::trial);
         }},
        {"makeElement",
         [](std::unique_ptr<PropertiedElement>& kept) {
             kept = makeElement<PropertiedElement>(QStringLiteral("t1"), QString(), element::trial);
             return kept.get();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        script.reset();
        script = Script::create();
        std::unique_ptr<PropertiedElement> kept;
        PropertiedElement* made = c.make(kept);
        EXPECT_EQ(made->registrations, 1);
        for (const char* simple : {"name", "typename", "latency", "item.1"}) {
            Property* own = made->ownProperty(QString::fromLatin1(simple));
            ASSERT_NE(own, nullptr) << simple;
            EXPECT_EQ(own->owner(), made);
        }
        // Both routes must end in the same object: the script's lookup by full name and the
        // element's own by simple name. This holds for makeElement() too, although it is not given
        // the script.
        EXPECT_EQ(script->properties().find(QStringLiteral("trial.t1.latency")),
                  made->ownProperty(QStringLiteral("latency")));
        EXPECT_NE(script->properties().find(QStringLiteral("trial.t1.1")), nullptr);
        EXPECT_EQ(made->ownProperties().size(), 4);
        kept.reset();
    }

    // The constructor alone registers nothing: the element is in the script's maps, but has no
    // property until its creator asks.
    PropertiedElement bare(QStringLiteral("t2"), QString(), element::trial);
    // The script from the last round of the loop is still alive, and the constructor alone is
    // enough to enter the element there under its qualified name.
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("trial.t2")), &bare);
    EXPECT_TRUE(bare.ownProperties().isEmpty());
    EXPECT_EQ(bare.registrations, 0);
    bare.registerProperties();
    EXPECT_EQ(bare.ownProperties().size(), 4);
    EXPECT_NE(script->properties().find(QStringLiteral("trial.t2.latency")), nullptr);
}

} // namespace
