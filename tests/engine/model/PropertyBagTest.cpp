#include "engine/expressions/ExpressionError.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/FunctionRegistry.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyBag.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <algorithm>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;

namespace {

// A script object that is not an element, like the computer object: answers the codes it is
// given, refuses the others.
class ObjectBag : public PropertyBag
{
public:
    explicit ObjectBag(QString type) : m_type(std::move(type)) {}

    bool getProperty(Property& property, ExpressionValue& value) override
    {
        if (!values.contains(property.code()))
            return false;
        value = values.value(property.code());
        return true;
    }
    bool setProperty(Property& property, const ExpressionValue& value) override
    {
        if (!settable.contains(property.code()))
            return false;
        values.insert(property.code(), value);
        return true;
    }
    QString name() const override { return m_type; }
    QString qualifiedName() const override { return m_type; }
    QString baseName() const override { return m_type; }
    QString typeName() const override { return m_type; }
    ElementTypeCode elementType() const override { return -1; }
    bool isNamed() const override { return false; }
    void registerProperties() override {}

    QHash<PropertyCode, ExpressionValue> values;
    QSet<PropertyCode> settable;

private:
    QString m_type;
};

class PropertyBagTest : public arvella::testing::MessageCaptureTest
{
protected:
    // A declared element the script owns.
    Element* declare(const QString& name, ElementTypeCode type)
    {
        return script->createElement<Element>(name, QString(), type);
    }

    // The functions a new script registers itself (its built-ins), with no element's among them.
    static int builtInFunctionCount()
    {
        return Script::current() ? Script::current()->functions().size() : 0;
    }
};

TEST_F(PropertyBagTest, QualifiedNamesFollowTheNamingRules)
{
    struct Case
    {
        QString elementName;
        ElementTypeCode type;
        PropertyCode code;
        int index;
        QString qualified;
        QString simple;
    };
    const std::vector<Case> cases = {
        {"mytrial", element::trial, prop::latency, -1, "trial.mytrial.latency", "latency"},
        {"t1", element::text, prop::item, 3, "text.t1.item.3", "item.3"},
        // Index 0 is no index.
        {"t2", element::text, prop::item, 0, "text.t2.item", "item"},
        // Named like its type: two-part names, as if unnamed.
        {"trial", element::trial, prop::latency, -1, "trial.latency", "latency"},
        {"", element::block, prop::latency, -1, "block.latency", "latency"},
        // Case-sensitive comparison with the type name.
        {"Trial", element::trial, prop::count, -1, "trial.Trial.count", "count"},
        // An expt always gets three parts.
        {"", element::expt, prop::latency, -1, "expt.expt.latency", "latency"},
        // Letters beyond ASCII are found in any case too.
        {QStringLiteral("Ärger"), element::trial, prop::latency, -1, QStringLiteral("trial.Ärger.latency"), "latency"},
    };
    for (const Case& c : cases) {
        Element* element = declare(c.elementName, c.type);
        Property* property = element->addProperty(c.code, true, c.index, -1);
        ASSERT_NE(property, nullptr) << c.qualified.toStdString();
        EXPECT_EQ(property->qualifiedName(), c.qualified);
        EXPECT_EQ(property->name(), c.simple);
        EXPECT_EQ(script->properties().find(c.qualified.toUpper()), property);
        EXPECT_EQ(element->findProperty(c.simple.toUpper()), property);
    }

    // A name of the author's own on the unnamed values element.
    ObjectBag values(QStringLiteral("values"));
    Property* score = values.addNamedProperty(QStringLiteral("score"), FirstNamedPropertyCode);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->qualifiedName(), "values.score");
    EXPECT_FALSE(score->isReadOnly());
    EXPECT_EQ(score->index(), -1);
}

TEST_F(PropertyBagTest, FirstRegistrationKeepsTheName)
{
    Element* first = declare(QStringLiteral("t1"), element::trial);
    // A second element whose qualified name differs only in case collides in the registry.
    auto second = makeElement<Element>(QStringLiteral("T1"), QString(), element::trial);

    Property* original = script->properties().find(QStringLiteral("trial.t1.name"));
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->owner(), first);
    EXPECT_EQ(second->findProperty(QStringLiteral("name")), nullptr);
    EXPECT_EQ(first->addProperty(prop::name, true, -1, -1), nullptr);
    EXPECT_EQ(script->properties().find(QStringLiteral("trial.t1.name")), original);

    // The loser going away leaves the winner's registration alone.
    second.reset();
    EXPECT_EQ(script->properties().find(QStringLiteral("trial.t1.name")), original);
}

TEST_F(PropertyBagTest, RegistryListsItsEntriesInKeyOrder)
{
    for (const char* name : {"b", "C", "a"})
        declare(QLatin1String(name), element::trial);
    const QList<QString> keys = script->properties().keys();
    const QList<QString> expected = {"trial.a.name", "trial.a.typename", "trial.b.name", "trial.b.typename",
                                     "trial.c.name", "trial.c.typename"};
    EXPECT_EQ(keys, expected);
    const QList<Property*> properties = script->properties().properties();
    ASSERT_EQ(properties.size(), expected.size());
    for (qsizetype i = 0; i < properties.size(); ++i)
        EXPECT_EQ(properties[i]->qualifiedName().toLower(), expected[i]);
}

TEST_F(PropertyBagTest, DefaultPropertyIsReachableWithoutItsKeyword)
{
    Element* counter = declare(QStringLiteral("c1"), element::counter);
    Property* item = counter->addProperty(prop::item, true, 3, prop::item);
    ASSERT_NE(item, nullptr);
    Property* alias = script->properties().find(QStringLiteral("counter.c1.3"));
    ASSERT_NE(alias, nullptr);
    EXPECT_NE(alias, item);
    EXPECT_EQ(alias->code(), prop::item);
    EXPECT_EQ(alias->index(), 3);
    // The alias lives in the registry only: the bag knows item.3 alone.
    EXPECT_EQ(counter->findProperty(QStringLiteral("item.3")), item);
    EXPECT_EQ(counter->ownProperties().size(), 3); // name, typename, item.3

    // Both read the same answer from the owner.
    ObjectBag object(QStringLiteral("list"));
    object.values.insert(prop::item, ExpressionValue(qint64(42)));
    Property* objectItem = object.addProperty(prop::item, true, 2, prop::item);
    Property* objectAlias = script->properties().find(QStringLiteral("list.2"));
    ASSERT_NE(objectItem, nullptr);
    ASSERT_NE(objectAlias, nullptr);
    EXPECT_EQ(objectAlias->value().toInteger(), 42);
    EXPECT_EQ(objectItem->value().toInteger(), 42);
}

TEST_F(PropertyBagTest, RemovingAPropertyReportsWhetherItsAliasWent)
{
    Element* counter = declare(QStringLiteral("c1"), element::counter);
    PropertyRegistry& registry = script->properties();
    counter->addProperty(prop::item, true, 1, prop::item);
    counter->addProperty(prop::item, true, 2, prop::item);
    counter->addProperty(prop::currentitem, true, 1, prop::item);
    const int registered = registry.size();

    // Not registered: false, nothing changes.
    EXPECT_FALSE(counter->removeProperty(prop::item, 7, prop::item));
    EXPECT_EQ(registry.size(), registered);

    // A default property goes with its alias: true.
    EXPECT_TRUE(counter->removeProperty(prop::item, 2, prop::item));
    EXPECT_FALSE(registry.contains(QStringLiteral("counter.c1.item.2")));
    EXPECT_FALSE(registry.contains(QStringLiteral("counter.c1.2")));
    EXPECT_EQ(counter->findProperty(QStringLiteral("item.2")), nullptr);
    EXPECT_TRUE(registry.contains(QStringLiteral("counter.c1.1")));

    // An ordinary property is removed, yet the answer is false.
    EXPECT_FALSE(counter->removeProperty(prop::currentitem, 1, prop::item));
    EXPECT_FALSE(registry.contains(QStringLiteral("counter.c1.currentitem.1")));
    EXPECT_EQ(counter->findProperty(QStringLiteral("currentitem.1")), nullptr);

    EXPECT_EQ(registry.size(), registered - 3);

    // A bag cannot remove what another bag registered under the same key.
    Element* unnamed = declare(QString(), element::counter);
    ObjectBag stranger(QStringLiteral("counter"));
    EXPECT_FALSE(stranger.removeProperty(prop::name, -1, -1));
    EXPECT_EQ(registry.find(QStringLiteral("counter.name")), unnamed->findProperty("name"));
}

// The members of an indexed family are registered at once, without their objects: every name
// of a member answers as if it had been made with the family, and the member's property (or its
// alias) is made when a lookup first reaches it, once.
TEST_F(PropertyBagTest, IndexedFamilyMembersAreMadeWhenALookupFirstReachesThem)
{
    Element* counter = declare(QStringLiteral("c1"), element::counter);
    PropertyRegistry& registry = script->properties();
    const int before = registry.size();
    const int ownBefore = int(counter->ownProperties().size());
    counter->addIndexedProperties(prop::item, true, 1, 1000, prop::item);
    counter->addIndexedProperties(prop::currentitem, false, 1, 2, prop::item);

    // Registered, yet nothing made.
    const struct
    {
        const char* name;
        bool registered;
    } names[] = {
        {"counter.c1.item.1", true}, {"counter.c1.item.1000", true}, {"COUNTER.C1.500", true},
        {"counter.c1.currentitem.2", true}, {"counter.c1.item.1001", false}, {"counter.c1.item.0", false},
        {"counter.c1.item.0500", false}, {"counter.c1.item.-5", false}, {"counter.c1.currentitem", false},
        {"counter.c1.3000000000", false}, {"counter.c1.1001", false},
        // Only the default property has aliases.
        {"counter.c1.item.2", true},
    };
    for (const auto& c : names)
        EXPECT_EQ(registry.contains(QString::fromLatin1(c.name)), c.registered) << c.name;
    EXPECT_EQ(int(counter->ownProperties().size()), ownBefore);

    // Made by the lookups that reach them, by qualified name, alias or simple name, each once.
    Property* seven = registry.find(QStringLiteral("Counter.C1.Item.7"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->owner(), counter);
    EXPECT_EQ(seven->code(), prop::item);
    EXPECT_EQ(seven->index(), 7);
    EXPECT_TRUE(seven->isReadOnly());
    EXPECT_EQ(seven->qualifiedName(), "counter.c1.item.7");
    EXPECT_EQ(seven->name(), "item.7");
    EXPECT_EQ(registry.find(QStringLiteral("counter.c1.item.7")), seven);
    EXPECT_EQ(counter->findProperty(QStringLiteral("ITEM.7")), seven);
    Property* alias = registry.find(QStringLiteral("counter.c1.7"));
    ASSERT_NE(alias, nullptr);
    EXPECT_NE(alias, seven);
    EXPECT_EQ(alias->qualifiedName(), "counter.c1.7");
    EXPECT_EQ(alias->index(), 7);
    Property* eight = counter->findProperty(QStringLiteral("item.8"));
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(registry.find(QStringLiteral("counter.c1.item.8")), eight);
    EXPECT_FALSE(registry.find(QStringLiteral("counter.c1.currentitem.1"))->isReadOnly());
    EXPECT_EQ(counter->findProperty(QStringLiteral("item.1001")), nullptr);
    EXPECT_EQ(counter->findProperty(QStringLiteral("currentitem.9")), nullptr);

    // A member's names are in use: neither the bag nor another registers them again.
    EXPECT_EQ(counter->addProperty(prop::item, true, 9, prop::item), nullptr);
    ObjectBag stranger(QStringLiteral("other"));
    EXPECT_EQ(registry.insert(QStringLiteral("counter.c1.9"), std::make_unique<Property>(&stranger, prop::item, true, 9)),
              nullptr);
    EXPECT_EQ(registry.find(QStringLiteral("counter.c1.9"))->owner(), counter);

    // The listings make every member: 1000 items, their 1000 aliases, two current items.
    EXPECT_EQ(registry.size(), before + 2002);
    const QList<QString> keys = registry.keys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_TRUE(keys.contains(QStringLiteral("counter.c1.1000")));
    EXPECT_EQ(registry.find(QStringLiteral("counter.c1.item.7")), seven) << "made once";

    // Removal: a member goes with its alias (made or not), a range with everything it had.
    EXPECT_TRUE(counter->removeProperty(prop::item, 7, prop::item));
    EXPECT_FALSE(registry.contains(QStringLiteral("counter.c1.item.7")));
    EXPECT_EQ(registry.find(QStringLiteral("counter.c1.7")), nullptr);
    EXPECT_EQ(counter->findProperty(QStringLiteral("item.7")), nullptr);
    EXPECT_FALSE(counter->removeProperty(prop::item, 7, prop::item));
    counter->removeIndexedProperties(prop::item, 1, 1000, prop::item);
    counter->removeIndexedProperties(prop::currentitem, 1, 2, prop::item);
    EXPECT_FALSE(registry.contains(QStringLiteral("counter.c1.item.8")));
    EXPECT_FALSE(registry.contains(QStringLiteral("counter.c1.1000")));
    EXPECT_EQ(registry.size(), before);
    EXPECT_EQ(int(counter->ownProperties().size()), ownBefore);

    // Registered again after removal; a bag that goes away takes its families along.
    counter->addIndexedProperties(prop::item, true, 1, 3, prop::item);
    EXPECT_NE(registry.find(QStringLiteral("counter.c1.3")), nullptr);
    {
        ObjectBag list(QStringLiteral("list"));
        list.addIndexedProperties(prop::poolitems, true, 1, 5, -1);
        EXPECT_TRUE(registry.contains(QStringLiteral("list.poolitems.5")));
        EXPECT_NE(registry.find(QStringLiteral("list.poolitems.4")), nullptr);
    }
    EXPECT_FALSE(registry.contains(QStringLiteral("list.poolitems.5")));
    EXPECT_EQ(registry.find(QStringLiteral("list.poolitems.4")), nullptr);

    // Without a script a bag holds each member as addProperty does; the next script starts
    // without the families of the last.
    ObjectBag survivor(QStringLiteral("survivor"));
    survivor.addIndexedProperties(prop::item, true, 1, 2, -1);
    script.reset();
    EXPECT_TRUE(survivor.ownProperties().isEmpty());
    survivor.addIndexedProperties(prop::item, true, 1, 2, -1);
    EXPECT_NE(survivor.ownProperty(QStringLiteral("item.2")), nullptr);
    script = Script::create(&context);
    EXPECT_FALSE(script->properties().contains(QStringLiteral("survivor.item.1")));
}

TEST_F(PropertyBagTest, ReadsAndWritesReportWhatTheOwnerRefuses)
{
    struct Case
    {
        bool building;
        bool readOnly;
        bool ownerAnswers;
        bool write;
        QString text;
        RuntimeMessageKind kind;
    };
    const std::vector<Case> cases = {
        {true, false, false, false,
         "Failed to get the value of property 'timeout' on element 'trial.t1'.",
         RuntimeMessageKind::ScriptError},
        // At run time the same read is only a warning.
        {false, false, false, false,
         "Failed to get the value of property 'timeout' on element 'trial.t1'.",
         RuntimeMessageKind::ScriptWarning},
        {true, true, true, true,
         "Unable to set the value of readonly property 'timeout' on element 'trial.t1'.",
         RuntimeMessageKind::ScriptError},
        // Script errors found at run time go out as execution errors.
        {false, true, true, true,
         "Unable to set the value of readonly property 'timeout' on element 'trial.t1'.",
         RuntimeMessageKind::ExecutionError},
        {false, false, false, true,
         "Failed to set the value of property 'timeout' on element 'trial.t1'.",
         RuntimeMessageKind::ExecutionError},
    };
    for (const Case& c : cases) {
        script.reset();
        script = Script::create(&context);
        g_sent.clear();
        Element* trial = declare(QStringLiteral("t1"), element::trial);
        script->setBuilding(c.building);
        Property* timeout = trial->addProperty(prop::timeout, c.readOnly, -1, -1);
        ASSERT_NE(timeout, nullptr);
        // Another property was read before.
        trial->setCurrentAttribute(QStringLiteral("latency"));
        if (c.write)
            EXPECT_TRUE(timeout->setValue(ExpressionValue(qint64(5))));
        else
            timeout->value();

        const QList<RuntimeMessage>& collected = trial->collectedMessages();
        ASSERT_EQ(collected.size(), 1) << c.text.toStdString();
        EXPECT_EQ(collected.front().text(), c.text);
        // The message carries the property read or written as its attribute.
        EXPECT_EQ(collected.front().attribute(), "timeout");
        if (c.building) {
            EXPECT_EQ(collected.front().kind(), c.kind);
            EXPECT_TRUE(g_sent.empty());
        } else {
            ASSERT_EQ(g_sent.size(), 1u);
            EXPECT_EQ(g_sent.front().kind(), c.kind);
            EXPECT_EQ(g_sent.front().text(), c.text);
            EXPECT_EQ(g_sent.front().elementType(), element::trial);
            EXPECT_EQ(g_sent.front().elementName(), "t1");
        }
    }
}

TEST_F(PropertyBagTest, ElementAnswersItsNameAndTypeAsQuotedStrings)
{
    Element* text = declare(QStringLiteral("Greeting"), element::text);
    Property* name = text->findProperty(QStringLiteral("name"));
    Property* type = text->findProperty(QStringLiteral("TYPENAME"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->qualifiedName(), "text.Greeting.name");
    EXPECT_EQ(name->toString(), "\"Greeting\"");
    EXPECT_EQ(type->toString(), "\"text\"");
    EXPECT_EQ(valueToString(type->value()), "text");

    // A property reference held in a value reads through the property.
    ExpressionValue reference;
    reference.setProperty(name);
    EXPECT_EQ(valueToString(reference), "Greeting");
    // An element reference shows the qualified name.
    ExpressionValue element;
    element.setElement(text);
    EXPECT_EQ(element.toString(), "text.Greeting");
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(PropertyBagTest, DumpLineHasSixColumns)
{
    Element* trial =
        script->createElement<Element>(QStringLiteral("t1"), QStringLiteral("stem"), element::trial);
    Property* name = trial->findProperty(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    QString text = PropertyBag::propertyDumpHeader();
    PropertyBag::dumpProperties(*name, text);
    PropertyBag::dumpProperties(*trial->addProperty(prop::item, true, 4, -1), text);
    EXPECT_EQ(text, "parenttype\tparentname\tname\tvalue\tindex\tid\n"
                    "trial\tstem\tname\t\"t1\"\t-1\t151\n"
                    "trial\tstem\titem.4\t\t4\t80\n");
}

TEST_F(PropertyBagTest, FailedCallsReportTheExpressionAndTheErrorText)
{
    Element* list = declare(QStringLiteral("mylist"), element::list);
    Function* append = list->addFunction(std::make_unique<Function>(list, fn::appenditem));
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(append->qualifiedName(), "list.mylist.appenditem");
    EXPECT_EQ(append->name(), "appenditem");
    EXPECT_EQ(script->functions().find(QStringLiteral("LIST.MYLIST.APPENDITEM")), append);
    EXPECT_EQ(list->ownFunction(QStringLiteral("AppendItem")), append);
    // A second registration under the name yields nothing.
    EXPECT_EQ(list->addFunction(std::make_unique<Function>(list, fn::appenditem)), nullptr);

    struct Case
    {
        bool building;
        bool withOwner;
        RuntimeMessageKind kind;
    };
    const std::vector<Case> cases = {
        {true, true, RuntimeMessageKind::ScriptError},
        {false, true, RuntimeMessageKind::ScriptWarning},
        // A setting without an owner: a warning without element.
        {false, false, RuntimeMessageKind::ScriptWarning},
    };
    int ownerNumber = 0;
    for (const Case& c : cases) {
        g_sent.clear();
        script->setBuilding(c.building);
        Element* settingOwner =
            declare(QStringLiteral("t%1").arg(++ownerNumber), element::trial);
        const qsizetype before = settingOwner->collectedMessages().size();
        ExpressionValue result;
        const ExpressionError error =
            append->call(nullptr, nullptr, {ExpressionValue(qint64(1))}, result,
                         QStringLiteral("list.mylist.appenditem(1)"),
                         c.withOwner ? settingOwner : nullptr);
        EXPECT_EQ(error, exprerr::NotSupported);
        const QString expected =
            QStringLiteral("Error evaluating function 'list.mylist.appenditem(1)': Item not found.");
        if (c.building) {
            ASSERT_EQ(settingOwner->collectedMessages().size(), before + 1);
            EXPECT_EQ(settingOwner->collectedMessages().back().text(), expected);
            EXPECT_EQ(settingOwner->collectedMessages().back().kind(), c.kind);
            EXPECT_TRUE(g_sent.empty());
        } else {
            ASSERT_EQ(g_sent.size(), 1u);
            EXPECT_EQ(g_sent.front().text(), expected);
            EXPECT_EQ(g_sent.front().kind(), c.kind);
            EXPECT_EQ(g_sent.front().elementType(), c.withOwner ? element::trial : -1);
        }
    }
}

ExpressionError answerSeven(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                            ExpressionValue& result)
{
    result.setInt(7 + int(arguments.size()));
    return exprerr::NoError;
}

TEST_F(PropertyBagTest, BuiltInsAnswerThroughTheirCallback)
{
    // In place of the script's own abs and debugbreak.
    script->functions().remove(QStringLiteral("abs"));
    script->functions().remove(QStringLiteral("script.debugbreak"));
    Function* global = script->addFunction(
        std::make_unique<Function>(script.get(), fn::abs, &answerSeven, true));
    Function* method = script->addFunction(
        std::make_unique<Function>(script.get(), fn::debugbreak, nullptr, false));
    ASSERT_NE(global, nullptr);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(global->qualifiedName(), "abs");
    EXPECT_EQ(method->qualifiedName(), "script.debugbreak");

    ExpressionValue result;
    EXPECT_EQ(global->call(nullptr, nullptr, {ExpressionValue(qint64(1))}, result, "abs(1)",
                           nullptr),
              exprerr::NoError);
    EXPECT_EQ(result.toInteger(), 8);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(PropertyBagTest, ReportIssueIsAnErrorOnlyWhileBuilding)
{
    ObjectBag object(QStringLiteral("computer"));
    struct Case
    {
        bool haveScript;
        bool building;
        RuntimeMessageKind kind;
    };
    const std::vector<Case> cases = {
        {true, true, RuntimeMessageKind::ExecutionError},
        {true, false, RuntimeMessageKind::ScriptWarning},
        {false, false, RuntimeMessageKind::ScriptWarning},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        script.reset();
        if (c.haveScript) {
            script = Script::create(&context);
            script->setBuilding(c.building);
        }
        testsupport::StderrCapture written;
        object.reportIssue(QStringLiteral("problem"));
        const QByteArray stderrText = written.finish();
        if (!c.haveScript) {
            // No run to receive it: to stderr.
            EXPECT_TRUE(g_sent.empty());
            EXPECT_EQ(stderrText, runtimeMessageKindName(c.kind).toUtf8() + ": problem\n");
            continue;
        }
        EXPECT_TRUE(stderrText.isEmpty());
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent.front().kind(), c.kind);
        EXPECT_EQ(g_sent.front().elementType(), -1);
    }
}

TEST_F(PropertyBagTest, EachScriptStartsWithEmptyRegistries)
{
    // A bag that outlives scripts, like the computer object.
    ObjectBag computer(QStringLiteral("computer"));
    computer.values.insert(prop::os, ExpressionValue(QStringLiteral("\"linux\"")));
    ASSERT_NE(computer.addProperty(prop::os, true, -1, -1), nullptr);
    declare(QStringLiteral("t1"), element::trial);
    const int builtIns = builtInFunctionCount();
    script->addFunction(std::make_unique<Function>(script.get(), fn::pause, &answerSeven, true));
    EXPECT_GT(script->properties().size(), 1);
    EXPECT_EQ(script->functions().size(), builtIns + 1);

    // The registries go with the script; the survivor forgets what it had registered there.
    script.reset();
    EXPECT_TRUE(computer.ownProperties().isEmpty());

    // The next script starts empty: the survivor registers again and finds its new property by
    // name.
    script = Script::create(&context);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->properties().size(), 0);
    EXPECT_EQ(script->functions().size(), builtIns);
    EXPECT_EQ(script->functions().find(QStringLiteral("pause")), nullptr);
    EXPECT_EQ(computer.ownProperty(QStringLiteral("os")), nullptr);
    Property* os = computer.addProperty(prop::os, true, -1, -1);
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(computer.ownProperty(QStringLiteral("os")), os);
    EXPECT_EQ(os->toString(), "\"linux\"");
}

TEST_F(PropertyBagTest, ABagThatGoesAwayLeavesNoRegistrationBehind)
{
    const int builtIns = builtInFunctionCount();
    auto trial = makeElement<Element>(QStringLiteral("t1"), QString(), element::trial);
    trial->addProperty(prop::item, true, 1, prop::item);
    trial->addFunction(std::make_unique<Function>(trial.get(), fn::reset));
    EXPECT_TRUE(script->properties().contains(QStringLiteral("trial.t1.1")));
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("trial.t1")), trial.get());

    trial.reset();
    EXPECT_EQ(script->properties().size(), 0);
    EXPECT_EQ(script->functions().size(), builtIns);
    EXPECT_EQ(script->functions().find(QStringLiteral("trial.t1.reset")), nullptr);
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("trial.t1")), nullptr);
    EXPECT_EQ(script->findElement(ElementFamily::Trials, QStringLiteral("t1")), nullptr);
}

TEST_F(PropertyBagTest, WithoutAScriptABagHoldsItsRegistrationsUntilAScriptTakesThem)
{
    script.reset();
    ObjectBag list(QStringLiteral("list"));
    list.values.insert(prop::item, ExpressionValue(qint64(42)));

    // No registry: the bag holds what it registers, finds it by simple name, refuses doubles.
    Property* item = list.addProperty(prop::item, true, 2, prop::item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(list.ownProperty(QStringLiteral("item.2")), item);
    EXPECT_EQ(item->value().toInteger(), 42);
    EXPECT_EQ(list.addProperty(prop::item, true, 2, prop::item), nullptr);
    Property* score = list.addNamedProperty(QStringLiteral("score"), FirstNamedPropertyCode);
    ASSERT_NE(score, nullptr);
    Function* reset = list.addFunction(std::make_unique<Function>(&list, fn::reset));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(list.ownFunction(QStringLiteral("reset")), reset);
    EXPECT_EQ(list.addFunction(std::make_unique<Function>(&list, fn::reset)), nullptr);
    // Held ones can be let go of, as registered ones can.
    EXPECT_FALSE(list.removeProperty(prop::item, 7, prop::item));
    EXPECT_FALSE(list.removeProperty(prop::item, 2, prop::item)); // no alias without a script
    EXPECT_EQ(list.ownProperty(QStringLiteral("item.2")), nullptr);
    item = list.addProperty(prop::item, true, 2, prop::item);

    // A script takes over what the bag registers again: the same objects, now reachable by
    // qualified name, the default property's alias added.
    script = Script::create();
    EXPECT_EQ(script->properties().size(), 0);
    EXPECT_EQ(list.addProperty(prop::item, true, 2, prop::item), item);
    EXPECT_EQ(script->properties().find(QStringLiteral("list.item.2")), item);
    EXPECT_NE(script->properties().find(QStringLiteral("list.2")), nullptr);
    EXPECT_EQ(list.addNamedProperty(QStringLiteral("score"), FirstNamedPropertyCode), score);
    // A function registered in the script replaces the held one.
    Function* registered = list.addFunction(std::make_unique<Function>(&list, fn::reset));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(script->functions().find(QStringLiteral("list.reset")), registered);
    EXPECT_EQ(list.ownFunction(QStringLiteral("reset")), registered);

    // What the script took goes with it.
    script.reset();
    EXPECT_TRUE(list.ownProperties().isEmpty());
    EXPECT_TRUE(list.ownFunctions().isEmpty());
    EXPECT_TRUE(g_sent.empty());
}

} // namespace
