// The <item> element built from script text: its definition, its properties and functions, the
// stimuli that share it, and the trials that feed it.

#include "engine/stimuli/Item.h"

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/script/Script.h"
#include "engine/stimuli/IItemRecipients.h"
#include "engine/stimuli/Stimulus.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// A stimulus that records what a shared item list tells it.
class ListeningStimulus : public Stimulus
{
public:
    ListeningStimulus(const QString& name, ElementTypeCode type) : Stimulus(name, QString(), type) {}

    void clearItems() override { log << QStringLiteral("clear"); }
    void registerItemProperties() override { log << QStringLiteral("register"); }
    void appendSelectorItem(int count) override { log << QStringLiteral("append %1").arg(count); }
    void removeSelectorItem(int index) override { log << QStringLiteral("remove %1").arg(index); }

    QStringList log;
};

// A trial that collects its responses into the item lists that name it, as a trial run does.
class CollectingTrial : public Element, public IItemRecipients
{
public:
    explicit CollectingTrial(const QString& name) : Element(name, QString(), element::trial) {}

    void addItemRecipient(Item* items) override { recipients.append(items); }

    // A response of the trial: appended to every item list it serves.
    void respond(const QString& response)
    {
        for (Item* items : recipients)
            items->appendItem(response);
    }

    QList<Item*> recipients;
};

class ItemTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        script->createBuiltInElements();
    }

    // Builds the script text as the run manager does after reading it from its file.
    bool build(const QString& text)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("items.arx"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        g_sent.clear();
        return script->buildScript(path, text);
    }

    Item* item(const char* name) const
    {
        return dynamic_cast<Item*>(script->findElement(ElementFamily::Items, QLatin1String(name)));
    }

    struct Outcome
    {
        bool ok = false;
        ExpressionError code = exprerr::NoError;
        ExpressionValue value;
    };

    // Evaluates an expression as an event command of the run would.
    Outcome run(const QString& text)
    {
        ExpressionSetting setting(nullptr, text);
        Outcome outcome;
        outcome.ok = setting.evaluate(outcome.value);
        outcome.code = setting.lastError();
        return outcome;
    }

    QString textOf(const QString& expression) { return valueToString(run(expression).value); }

    static QStringList messageTexts()
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent)
            texts << message.text();
        return texts;
    }

    static QString dump()
    {
        QStringList lines;
        for (const RuntimeMessage& message : g_sent)
            lines << QStringLiteral("%1: %2 [%3 %4]")
                         .arg(message.kindName(), message.text(), message.element(), message.attribute());
        return lines.join(u'\n');
    }

    QTemporaryDir dir;
};

TEST_F(ItemTest, DefinitionsCountInBodyOrderWhateverTheirNames)
{
    ASSERT_TRUE(build(QStringLiteral("<item words>\n/3 = \"third\"\n/1 = \"first\"\n</item>\n")))
        << dump().toStdString();
    Item* words = item("words");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->items(), (QStringList{"third", "first"}));
    EXPECT_FALSE(words->isDynamic());
    EXPECT_FALSE(words->isStimulus());

    struct Case
    {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"item.words.itemcount", "2"},
        // The stored text, as a quoted string.
        {"item.words.item.1", "third"},
        {"item.words.items.2", "first"},
        // No index reads the empty value, as does an index past the items.
        {"item.words.item", ""},
        {"item.words.name", "words"},
        {"item.words.typename", "item"},
        {"item.words.item(2)", "first"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QString::fromLatin1(c.expression));
        EXPECT_TRUE(outcome.ok) << c.expression << " code " << outcome.code;
        EXPECT_EQ(valueToString(outcome.value).toStdString(), c.text) << c.expression;
    }
    EXPECT_TRUE(run(QStringLiteral("item.words.item")).value.isEmpty());
    EXPECT_EQ(run(QStringLiteral("item.words.item.1")).value.type(), ExpressionValue::Type::String);
    EXPECT_EQ(run(QStringLiteral("item.words.item.1")).value.text(), QStringLiteral("\"third\""));
}

TEST_F(ItemTest, FunctionsAnswerTheirErrorCodes)
{
    ASSERT_TRUE(build(QStringLiteral("<item words>\n/1 = \"a\"\n/2 = \"b\"\n</item>\n")));
    Item* words = item("words");
    ASSERT_NE(words, nullptr);

    struct Case
    {
        const char* expression;
        ExpressionError code;
    };
    const Case refused[] = {
        {"item.words.insertitem(\"x\", 0)", exprerr::OutOfRange},
        {"item.words.insertitem(\"x\", 4)", exprerr::OutOfRange},
        {"item.words.insertitem(\"x\")", exprerr::WrongArgumentCount},
        {"item.words.item(0)", exprerr::OutOfRange},
        {"item.words.item(3)", exprerr::OutOfRange},
        {"item.words.item()", exprerr::WrongArgumentCount},
        {"item.words.removeitem(3)", exprerr::OutOfRange},
        {"item.words.removeitem(1, 2)", exprerr::WrongArgumentCount},
        {"item.words.setitem(\"x\", 3)", exprerr::OutOfRange},
        {"item.words.setitem(\"x\", -1)", exprerr::OutOfRange},
        {"item.words.setitem(\"x\")", exprerr::WrongArgumentCount},
        {"item.words.appenditem()", exprerr::WrongArgumentCount},
        {"item.words.appenditem(1, 2)", exprerr::WrongArgumentCount},
        {"item.words.clearitems(1)", exprerr::WrongArgumentCount},
        {"item.words.reset(1)", exprerr::WrongArgumentCount},
    };
    for (const Case& c : refused)
        EXPECT_EQ(run(QString::fromLatin1(c.expression)).code, c.code) << c.expression;
    // A refused call changes nothing.
    EXPECT_EQ(words->items(), (QStringList{"a", "b"}));

    // Any function an item element does not have answers "Item not found.".
    ExpressionValue result;
    EXPECT_EQ(words->callFunction(fn::resetselection, {}, result), exprerr::NotSupported);

    // insertitem at count + 1 appends; the others edit by 1-based position.
    const QStringList calls = {
        "item.words.insertitem(\"c\", 3)", "item.words.insertitem(\"start\", 1)",
        "item.words.setitem(\"B\", 3)",    "item.words.removeitem(2)",
        "item.words.appenditem(7)",
    };
    for (const QString& call : calls)
        EXPECT_TRUE(run(call).ok) << call.toStdString();
    EXPECT_EQ(words->items(), (QStringList{"start", "B", "c", "7"}));
    EXPECT_EQ(textOf(QStringLiteral("item.words.item.4")), QStringLiteral("7"));
    EXPECT_EQ(textOf(QStringLiteral("item.words.itemcount")), QStringLiteral("4"));

    // reset returns to the definition; clearitems empties the list.
    EXPECT_TRUE(run(QStringLiteral("item.words.reset()")).ok);
    EXPECT_EQ(words->items(), (QStringList{"a", "b"}));
    EXPECT_TRUE(run(QStringLiteral("item.words.clearitems()")).ok);
    EXPECT_EQ(words->itemCount(), 0);
    EXPECT_EQ(textOf(QStringLiteral("item.words.item.1")), QString());
    EXPECT_EQ(run(QStringLiteral("item.words.item(1)")).code, exprerr::OutOfRange);
}

TEST_F(ItemTest, PropertyWritesAppendOrReplace)
{
    ASSERT_TRUE(build(QStringLiteral("<item words>\n/1 = \"a\"\n/2 = \"b\"\n</item>\n")));
    Item* words = item("words");
    ASSERT_NE(words, nullptr);

    EXPECT_TRUE(run(QStringLiteral("item.words.item.2 = \"B\"")).ok);
    EXPECT_EQ(words->items(), (QStringList{"a", "B"}));
    EXPECT_FALSE(words->isDynamic()) << "replacing an item keeps the list static";

    EXPECT_TRUE(run(QStringLiteral("item.words.items = \"c\"")).ok);
    EXPECT_EQ(words->items(), (QStringList{"a", "B", "c"}));
    EXPECT_TRUE(words->isDynamic());
    // The new item has its properties at once.
    EXPECT_EQ(textOf(QStringLiteral("item.words.items.3")), QStringLiteral("c"));

    // A position the list no longer holds cannot be written, nor can the count.
    EXPECT_TRUE(run(QStringLiteral("item.words.removeitem(3)")).ok);
    g_sent.clear();
    run(QStringLiteral("item.words.item.3 = \"x\""));
    run(QStringLiteral("item.words.itemcount = 9"));
    EXPECT_EQ(words->items(), (QStringList{"a", "B"}));
    const QString sent = dump();
    EXPECT_TRUE(sent.contains(QStringLiteral("Failed to set the value of property 'item.3'")))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("read-only property"))) << sent.toStdString();
}

TEST_F(ItemTest, StimuliSharingTheListHearOfEveryChange)
{
    auto* listener = script->createElement<ListeningStimulus>(QStringLiteral("pic"), element::picture);
    ASSERT_TRUE(build(QStringLiteral("<item words>\n/1 = \"a\"\n/2 = \"b\"\n</item>\n"
                                     "<text shown>\n/items = words\n</text>\n")))
        << dump().toStdString();
    Item* words = item("words");
    ASSERT_NE(words, nullptr);
    Stimulus* shown =
        Stimulus::fromElement(script->findElement(ElementFamily::Stimuli, QStringLiteral("shown")));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(words->listeners(), (QList<Stimulus*>{shown}));

    // The recording stimulus takes the list as a declared stimulus would.
    listener->parseDefinition(QStringLiteral(" /items = WORDS </picture>"), 0);
    listener->build();
    EXPECT_EQ(words->listeners(), (QList<Stimulus*>{shown, listener}));

    struct Step
    {
        const char* expression;
        QStringList heard;
    };
    const std::vector<Step> steps = {
        {"item.words.appenditem(\"c\")", {"register", "append 3"}},
        {"item.words.insertitem(\"z\", 1)", {"register", "append 4"}},
        {"item.words.removeitem(2)", {"remove 1"}},
        // Replacing is not announced.
        {"item.words.setitem(\"y\", 1)", {}},
        {"item.words.clearitems()", {"clear"}},
        // An empty list is not cleared again.
        {"item.words.clearitems()", {}},
        // reset empties the list and refills it from the definition: the listeners' selectors
        // follow through clear and append.
        {"item.words.appenditem(\"d\")", {"register", "append 1"}},
        {"item.words.reset()", {"clear", "register", "append 1", "register", "append 2"}},
    };
    for (const Step& step : steps) {
        listener->log.clear();
        EXPECT_TRUE(run(QString::fromLatin1(step.expression)).ok) << step.expression;
        EXPECT_EQ(listener->log, step.heard) << step.expression;
    }
    EXPECT_EQ(words->items(), (QStringList{"a", "b"}));

    // Writing an item without index makes the shared list dynamic for every stimulus using it.
    EXPECT_TRUE(run(QStringLiteral("item.words.item = \"e\"")).ok);
    EXPECT_TRUE(words->isDynamic());
}

// A list fed by trials: each response lands once, before and after a reset.
TEST_F(ItemTest, ResetOfAListFedByTrialsKeepsEachTrialRegisteredOnce)
{
    auto* first = script->createElement<CollectingTrial>(QStringLiteral("t1"));
    auto* second = script->createElement<CollectingTrial>(QStringLiteral("t2"));
    ASSERT_TRUE(build(QStringLiteral("<item answers>\n/items = (t1, t2, T1)\n/1 = \"ignored\"\n</item>\n")))
        << dump().toStdString();
    Item* answers = item("answers");
    ASSERT_NE(answers, nullptr);
    EXPECT_TRUE(answers->isDynamic());
    EXPECT_EQ(answers->sourceTrials(), (QList<Element*>{first, second}));
    EXPECT_EQ(answers->itemCount(), 0) << "item definitions do not count beside /items";
    EXPECT_EQ(first->recipients, (QList<Item*>{answers}));

    first->respond(QStringLiteral("yes"));
    second->respond(QStringLiteral("no"));
    EXPECT_EQ(answers->items(), (QStringList{"yes", "no"}));

    // Both ways of resetting: the element's own function and the built-in.
    for (const char* reset : {"item.answers.reset()", "reset(item.answers)"}) {
        SCOPED_TRACE(reset);
        EXPECT_TRUE(run(QString::fromLatin1(reset)).ok);
        EXPECT_EQ(answers->itemCount(), 0);
        EXPECT_EQ(first->recipients.size(), 1);
        EXPECT_EQ(answers->sourceTrials().size(), 2);
        first->respond(QStringLiteral("again"));
        EXPECT_EQ(answers->items(), (QStringList{"again"}));
    }
    EXPECT_TRUE(answers->isDynamic());
}

TEST_F(ItemTest, BadDefinitionsAreReportedAtTheirPlace)
{
    struct Case
    {
        const char* script;
        const char* message;
        const char* attribute;
    };
    const Case cases[] = {
        {"<item answers>\n/items = (nosuchtrial)\n</item>\n", "Could not locate trial 'nosuchtrial'.",
         "items"},
        // The attribute a message names is the definition's place in the body, not its name.
        {"<item words>\n/7 = \"a\"\n/9 = b\n</item>\n", "Missing double quotes.", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        EXPECT_FALSE(build(QString::fromLatin1(c.script)));
        bool found = false;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptError &&
                message.text() == QLatin1String(c.message)) {
                found = true;
                EXPECT_EQ(message.attribute(), QLatin1String(c.attribute));
            }
        }
        EXPECT_TRUE(found) << dump().toStdString();
    }
}

TEST_F(ItemTest, EmbeddedExpressionsCompileOncePerDistinctText)
{
    ASSERT_TRUE(build(QStringLiteral("<values>\n/score = 3\n</values>\n"
                                     "<item words>\n"
                                     "/1 = \"Score <% values.score %> of <%VALUES.SCORE%>\"\n"
                                     "/2 = \"<% values.score * 2 %> and <% unclosed\"\n"
                                     "</item>\n")))
        << dump().toStdString();
    Item* words = item("words");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->expressionCache().size(), 2);
    ASSERT_NE(words->expressionCache().find(QStringLiteral("values.score")), nullptr);
    ExpressionValue value;
    EXPECT_TRUE(words->expressionCache().find(QStringLiteral("values.score * 2"))->evaluate(value));
    EXPECT_EQ(value.toInteger(), 6);
    // The stored text keeps its expressions; expanding them is the stimulus's business.
    EXPECT_EQ(textOf(QStringLiteral("item.words.item.1")),
              QStringLiteral("Score <% values.score %> of <%VALUES.SCORE%>"));

    words->clearItems();
    EXPECT_EQ(words->expressionCache().size(), 0);
}

TEST_F(ItemTest, AStimulusMakesItsOwnListNamedAfterIt)
{
    Stimulus* text = script->createElement<Stimulus>(QStringLiteral("t"), QString(), element::text);
    auto own = makeElement<Item>(text, QStringLiteral("items"));
    EXPECT_EQ(own->name(), QStringLiteral("text_t_items"));
    EXPECT_TRUE(own->isImplicit());
    EXPECT_EQ(own->owner(), text);
    own->appendItem(QStringLiteral("x"));
    EXPECT_EQ(own->itemCount(), 1);
}

} // namespace
