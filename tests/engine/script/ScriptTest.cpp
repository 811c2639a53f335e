#include "engine/script/Script.h"

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionParser.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// What belongs to one script: its registries, its parser and its list of settings, and that only
// one script lives at a time.
class ScriptTest : public arvella::testing::MessageCaptureTest
{
protected:
    // A values element of the current script with the body built, as the script's build does.
    static Values* declareValues(Script& owner, const QString& body)
    {
        Values* values = owner.createElement<Values>();
        values->parseDefinition(body + QStringLiteral("</values>"), 0);
        values->build();
        return values;
    }

    static QStringList sentTexts()
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent)
            texts << message.text();
        return texts;
    }
};

TEST_F(ScriptTest, ASecondScriptIsRefusedAndTheFirstKeepsWorking)
{
    Values* values = declareValues(*script, QStringLiteral("/n = 2"));
    g_sent.clear();

    std::unique_ptr<Script> second = Script::create(&context);
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_EQ(g_sent[0].text(),
              QStringLiteral("A script is already loaded: a second one cannot be created."));

    // The first is still the current script, with everything it had.
    EXPECT_EQ(Script::current(), script.get());
    EXPECT_EQ(ExpressionParser::current(), &script->parser());
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("values")), values);
    ExpressionSetting setting(values, QStringLiteral("values.n * 3"));
    EXPECT_EQ(setting.script(), script.get());
    ExpressionValue out;
    ASSERT_TRUE(setting.evaluate(out));
    EXPECT_EQ(out.integerValue(), 6);

    // Once it is gone, a new one may be made.
    script.reset();
    EXPECT_EQ(Script::current(), nullptr);
    script = Script::create(&context);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Script::current(), script.get());
    EXPECT_EQ(g_sent.size(), 1u);
}

TEST_F(ScriptTest, TheParserBelongsToTheScriptAndResolvesItsNames)
{
    EXPECT_EQ(script->parser().script(), script.get());
    EXPECT_EQ(ExpressionParser::current(), &script->parser());
    declareValues(*script, QStringLiteral("/n = 5"));

    // The script's parser knows the script's names; a parser of no script knows none.
    struct Case
    {
        ExpressionParser* parser;
        ExpressionError code;
    };
    ExpressionParser standalone;
    standalone.initialize();
    const Case cases[] = {{&script->parser(), exprerr::NoError}, {&standalone, exprerr::UnknownName}};
    for (const Case& c : cases) {
        ExpressionSetting setting(nullptr, QStringLiteral("values.n + M_PI * 0"));
        setting.resetRoot();
        EXPECT_EQ(c.parser->parseExpressionSetting(&setting), c.code);
    }

    script.reset();
    EXPECT_EQ(ExpressionParser::current(), nullptr);
    // Without any script a setting still compiles what needs no names.
    ExpressionSetting loose(nullptr, QStringLiteral("2 * M_PI > 6"));
    ExpressionValue out;
    ASSERT_TRUE(loose.evaluate(out));
    EXPECT_EQ(out.integerValue(), 1);
    EXPECT_EQ(loose.script(), nullptr);
}

TEST_F(ScriptTest, EachScriptRegistersInRegistriesOfItsOwn)
{
    const int builtIns = script->functions().size();
    declareValues(*script, QStringLiteral("/n = 5"));
    Function* function =
        script->addFunction(std::make_unique<Function>(script.get(), fn::pause, nullptr, false));
    ASSERT_NE(function, nullptr);
    EXPECT_NE(script->properties().find(QStringLiteral("values.n")), nullptr);
    EXPECT_EQ(script->functions().find(QStringLiteral("script.pause")), function);

    script.reset();
    script = Script::create(&context);
    EXPECT_EQ(script->properties().find(QStringLiteral("values.n")), nullptr);
    EXPECT_EQ(script->functions().size(), builtIns);
    EXPECT_EQ(script->functions().find(QStringLiteral("script.pause")), nullptr);
    ExpressionSetting setting(nullptr, QStringLiteral("values.n"));
    ExpressionValue out;
    EXPECT_FALSE(setting.evaluate(out));
    EXPECT_EQ(setting.lastError(), exprerr::UnknownName);
}

TEST_F(ScriptTest, SettingsAreCompiledByTheBuildOfTheirOwnScriptOnly)
{
    // Made while the first script lives: on its list.
    auto ofFirst = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("1 + 1"));
    EXPECT_EQ(ofFirst->script(), script.get());
    EXPECT_EQ(scriptSettings(script.get()), QList<ExpressionSetting*>{ofFirst.get()});
    script.reset();
    EXPECT_EQ(ofFirst->script(), nullptr);

    // Made between scripts: on no list.
    auto loose = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("2 + 2"));
    EXPECT_EQ(loose->script(), nullptr);

    script = Script::create(&context);
    auto ofSecond = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("3 + 3"));
    EXPECT_EQ(scriptSettings(script.get()), QList<ExpressionSetting*>{ofSecond.get()});
    compileScriptSettings(script.get());
    EXPECT_TRUE(ofSecond->isCompiled());
    EXPECT_FALSE(ofFirst->isCompiled());
    EXPECT_FALSE(loose->isCompiled());
    compileScriptSettings(nullptr);
    EXPECT_TRUE(scriptSettings(nullptr).isEmpty());

    // A loose setting that compiles while a script lives joins that script, which then answers
    // for the names in its tree.
    ExpressionValue out;
    ASSERT_TRUE(loose->evaluate(out));
    EXPECT_EQ(out.integerValue(), 4);
    EXPECT_EQ(loose->script(), script.get());
    EXPECT_EQ(scriptSettings(script.get()), (QList<ExpressionSetting*>{ofSecond.get(), loose.get()}));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ScriptTest, AScriptThatGoesFirstLeavesNothingDanglingInItsSettings)
{
    // Two settings that outlive the script, both compiled into trees that name its property: one
    // made while it lived, one made before any script that joined it when it compiled.
    script.reset();
    auto early = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("values.n + 2"));
    script = Script::create(&context);
    declareValues(*script, QStringLiteral("/n = 7"));
    // The value keeps the setting its definition compiled into.
    const qsizetype ofValues = scriptSettings(script.get()).size();
    auto owned = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("values.n + 1"));

    ExpressionValue out;
    struct Case
    {
        ExpressionSetting* setting;
        qint64 value;
    };
    for (const Case& c : {Case{owned.get(), 8}, Case{early.get(), 9}}) {
        ASSERT_TRUE(c.setting->evaluate(out)) << c.setting->text().toStdString();
        EXPECT_EQ(out.integerValue(), c.value);
        EXPECT_EQ(c.setting->script(), script.get());
        ASSERT_NE(c.setting->root(), nullptr);
    }
    EXPECT_EQ(scriptSettings(script.get()).size(), ofValues + 2);
    EXPECT_TRUE(scriptSettings(script.get()).contains(owned.get()));
    EXPECT_TRUE(scriptSettings(script.get()).contains(early.get()));

    script.reset();
    for (ExpressionSetting* setting : {owned.get(), early.get()}) {
        SCOPED_TRACE(setting->text().toStdString());
        // Neither the script nor a tree that names its objects remains.
        EXPECT_EQ(setting->script(), nullptr);
        EXPECT_FALSE(setting->isCompiled());
        EXPECT_EQ(setting->root(), nullptr);
        // The next evaluation compiles afresh, where no script gives the name a meaning; with no
        // script the report goes to the standard error.
        testsupport::StderrCapture capture;
        EXPECT_FALSE(setting->evaluate(out));
        EXPECT_EQ(setting->lastError(), exprerr::UnknownName);
        EXPECT_TRUE(QString::fromLocal8Bit(capture.finish()).contains(QStringLiteral("unknown element or property name")));
    }

    // A later script does not take them: they join the one current when they compile again.
    script = Script::create(&context);
    EXPECT_TRUE(scriptSettings(script.get()).isEmpty());
    declareValues(*script, QStringLiteral("/n = 1"));
    const QList<ExpressionSetting*> ofNewValues = scriptSettings(script.get());
    EXPECT_FALSE(ofNewValues.contains(early.get()));
    owned->setText(QStringLiteral("values.n + 10"));
    ASSERT_TRUE(owned->evaluate(out));
    EXPECT_EQ(out.integerValue(), 11);
    EXPECT_EQ(owned->script(), script.get());
    EXPECT_TRUE(scriptSettings(script.get()).contains(owned.get()));
    // Destroying a setting takes it off its script's list.
    owned.reset();
    EXPECT_EQ(scriptSettings(script.get()), ofNewValues);
}

} // namespace
