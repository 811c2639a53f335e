/*
 * Checks settings, objects that hold one expression text and compile it when first read: the text
 * they store, the value they give, the messages they send, and how event commands and colour
 * channels use them. Elements come from the fixture's declare and declareValues; script and
 * context are inherited from its base class. Messages of settings without an owner are recorded in
 * the global g_sent, those of an owned setting among the owner's collected messages. Two tests
 * reset the script on purpose, after which its elements must not be used.
 */
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;

namespace {

class ExpressionSettingTest : public arvella::testing::MessageCaptureTest
{
protected:
    // An element of the script, declared as if by the script text.
    Element* declare(const QString& name, ElementTypeCode type)
    {
        // The definition parsed next is just the closing tag for the type, read from position 0,
        // so the element counts as declared but sets nothing. The script made the element, and the
        // tests never delete it.
        Element* raw = script->createElement<Element>(name, QString(), type);
        raw->parseDefinition(QStringLiteral("</%1>").arg(elementTypeKeyword(type)), 0);
        return raw;
    }

    // Parses body, closed by the tag added here, and builds the element afterwards, once its
    // values have been declared. Body is written in script syntax, where a slash starts a value,
    // as in /x = 1.
    Values* declareValues(const QString& body)
    {
        Values* values = script->createElement<Values>();
        values->parseDefinition(body + QStringLiteral("</values>"), 0);
        values->build();
        return values;
    }

};

// What a setting made from a value gives back after compiling its own text.
struct RoundTrip
{
    const char* label;
    ExpressionValue value;
    // Held apart from value on purpose: if the constructor stored 2.0 as an integer, value and
    // result would agree with each other, and just this column would notice.
    ExpressionValue::Type type;
};

// Compares the type first, then the content that counts for that type. A failed ASSERT leaves this
// helper, not the calling test, so later rows still run; the trace label tells which row failed.
void expectSameValue(const ExpressionValue& expected, const ExpressionValue& actual, const char* label)
{
    SCOPED_TRACE(label);
    switch (expected.type()) {
    case ExpressionValue::Type::Integer:
        ASSERT_EQ(actual.type(), ExpressionValue::Type::Integer);
        EXPECT_EQ(actual.integerValue(), expected.integerValue());
        break;
    case ExpressionValue::Type::Double:
        ASSERT_EQ(actual.type(), ExpressionValue::Type::Double);
        // NaN is unequal to itself, so an equality check would fail on a correct result.
        if (std::isnan(expected.doubleValue())) {
            EXPECT_TRUE(std::isnan(actual.doubleValue()));
        } else {
            EXPECT_EQ(actual.doubleValue(), expected.doubleValue());
            // 0.0 and -0.0 compare equal; the sign bit is what tells them apart.
            EXPECT_EQ(std::signbit(actual.doubleValue()), std::signbit(expected.doubleValue()));
        }
        break;
    case ExpressionValue::Type::Extent:
        ASSERT_EQ(actual.type(), ExpressionValue::Type::Extent);
        EXPECT_EQ(actual.extent(), expected.extent());
        break;
    case ExpressionValue::Type::String:
        ASSERT_EQ(actual.type(), ExpressionValue::Type::String);
        // Both sides go through valueToString because the compiled result may carry the quotes of
        // its text while the stored value does not.
        EXPECT_EQ(valueToString(actual), valueToString(expected));
        break;
    default:
        FAIL() << "no case for this type";
    }
}

} // namespace

// ---- Constants -------------------------------------------------------------------------------

TEST_F(ExpressionSettingTest, ConstantsReadBackExactlyWhatWasStored)
{
    const double largest = std::numeric_limits<double>::max();
    const double tiniest = std::numeric_limits<double>::denorm_min();
    // The awkward rows are those whose plain spelling is missing or means something else: the
    // digits of the smallest qint64 without their sign, 9223372036854775808, do not fit a qint64;
    // NaN and infinity have no digits; a text such as 1 + 1 has to stay a string and not become 2.
    const RoundTrip cases[] = {
        {"0.25", ExpressionValue(0.25), ExpressionValue::Type::Double},
        {"0.1 exactly", ExpressionValue(0.1), ExpressionValue::Type::Double},
        {"whole double stays double", ExpressionValue(2.0), ExpressionValue::Type::Double},
        {"negative zero", ExpressionValue(-0.0), ExpressionValue::Type::Double},
        {"negative fraction", ExpressionValue(-1.0 / 3.0), ExpressionValue::Type::Double},
        {"tiny", ExpressionValue(1e-25), ExpressionValue::Type::Double},
        {"denormal", ExpressionValue(tiniest), ExpressionValue::Type::Double},
        {"huge", ExpressionValue(1e300), ExpressionValue::Type::Double},
        {"largest", ExpressionValue(-largest), ExpressionValue::Type::Double},
        {"not a number", ExpressionValue(std::nan("")), ExpressionValue::Type::Double},
        {"infinity", ExpressionValue(-std::numeric_limits<double>::infinity()),
         ExpressionValue::Type::Double},
        {"integer", ExpressionValue(qint64(42)), ExpressionValue::Type::Integer},
        {"negative integer", ExpressionValue(qint64(-7)), ExpressionValue::Type::Integer},
        {"largest integer", ExpressionValue(std::numeric_limits<qint64>::max()),
         ExpressionValue::Type::Integer},
        {"smallest integer", ExpressionValue(std::numeric_limits<qint64>::min()),
         ExpressionValue::Type::Integer},
        {"extent", ExpressionValue(ARExtent(12.5, ARExtent::Pct)), ExpressionValue::Type::Extent},
        {"negative extent", ExpressionValue(ARExtent(-3, ARExtent::Px)), ExpressionValue::Type::Extent},
        {"plain text", ExpressionValue(QStringLiteral("hello")), ExpressionValue::Type::String},
        {"quoted text", ExpressionValue(QStringLiteral("\"hello\"")), ExpressionValue::Type::String},
        {"quotes inside", ExpressionValue(QStringLiteral("he said \"hi\" twice")),
         ExpressionValue::Type::String},
        {"tildes", ExpressionValue(QStringLiteral("~n ~~ ~\" ~")), ExpressionValue::Type::String},
        {"line breaks and blanks", ExpressionValue(QStringLiteral("  a\n\tb ; c  ")),
         ExpressionValue::Type::String},
        {"looks like code", ExpressionValue(QStringLiteral("1 + 1")), ExpressionValue::Type::String},
        {"if keyword", ExpressionValue(QStringLiteral("if (1) {2} else {3}")), ExpressionValue::Type::String},
        {"embedded delimiters", ExpressionValue(QStringLiteral("<% 1 %>")), ExpressionValue::Type::String},
        {"empty text", ExpressionValue(QString()), ExpressionValue::Type::String},
    };
    for (const RoundTrip& c : cases) {
        // Built from a value, the setting writes a text that stands for it; evaluate then compiles
        // that text, so a wrong spelling shows as a wrong type or value.
        ExpressionSetting setting(nullptr, c.value);
        ExpressionValue out;
        EXPECT_TRUE(setting.evaluate(out)) << c.label << ": " << setting.text().toStdString();
        expectSameValue(c.value, out, c.label);
        EXPECT_EQ(out.type(), c.type) << c.label;
    }
    EXPECT_TRUE(g_sent.empty());

    // The texts themselves, where a reader of the script would look.
    EXPECT_EQ(ExpressionSetting(nullptr, 0.25).text(), QStringLiteral("0.25"));
    EXPECT_EQ(ExpressionSetting(nullptr, 0.1).text(), QStringLiteral("0.1"));
    // The fraction is written out because a bare 2 compiles to an integer.
    EXPECT_EQ(ExpressionSetting(nullptr, 2.0).text(), QStringLiteral("2.0"));
    EXPECT_EQ(ExpressionSetting(nullptr, 12.5, ExpressionSetting::Horizontal, ARExtent::Pct).text(),
              QStringLiteral("12.5pct"));
    // Inside the quotes a tilde goes before a quote and before another tilde, so a"b~c becomes
    // a~"b~~c between the outer quotes. These are the escapes that the parser resolves when it
    // reads the text back.
    EXPECT_EQ(ExpressionSetting(nullptr, ExpressionValue(QStringLiteral("a\"b~c"))).text(),
              QStringLiteral("\"a~\"b~~c\""));
}

TEST_F(ExpressionSettingTest, AnAssignedTextNeverRunsAsCode)
{
    Values* values = declareValues(QStringLiteral("/x = 1"));
    const QString answers[] = {
        QStringLiteral("values.x = 99"),
        QStringLiteral("\"; values.x = 99; \""),
        QStringLiteral("~\"; values.x = 99; ~\""),
        QStringLiteral("\"\" ; values.x = 99"),
    };
    for (const QString& answer : answers) {
        // The setting is owned by values, so values.x would resolve if the text ever ran, and x
        // would become 99. The answers mix in quotes, semicolons and tildes, the characters that
        // could end a string literal early; the text written by the constructor must keep them
        // inside it.
        ExpressionSetting setting(values, ExpressionValue(answer));
        ExpressionValue out;
        EXPECT_TRUE(setting.evaluate(out)) << answer.toStdString();
        EXPECT_EQ(valueToString(out), stripQuotes(answer)) << answer.toStdString();
        EXPECT_EQ(values->namedValue(QStringLiteral("x"))->value().integerValue(), 1) << answer.toStdString();
    }
}

TEST_F(ExpressionSettingTest, ReferencesAndElementsAreStoredAsWhatTheyName)
{
    Values* values = declareValues(QStringLiteral("/text = \"abc\""));
    Element* trial = declare(QStringLiteral("t1"), element::trial);
    Property* property = values->ownProperty(QStringLiteral("text"));
    ASSERT_NE(property, nullptr);

    ExpressionValue reference;
    // The value now refers to the property instead of holding its content. The setting must take
    // the content when it is made, so its text is "abc" and not a name.
    reference.setProperty(property);
    ExpressionSetting fromReference(nullptr, reference);
    EXPECT_EQ(fromReference.text(), QStringLiteral("\"abc\""));

    ExpressionValue elementValue;
    elementValue.setElement(trial);
    ExpressionSetting fromElement(nullptr, elementValue);
    ExpressionValue out;
    EXPECT_TRUE(fromElement.evaluate(out));
    EXPECT_EQ(out.type(), ExpressionValue::Type::ElementReference);
    EXPECT_EQ(out.element(), trial);

    // Nothing to name compiles to the empty string rather than failing at every read.
    ExpressionSetting fromEmpty(nullptr, ExpressionValue());
    EXPECT_TRUE(fromEmpty.evaluate(out));
    EXPECT_EQ(valueToString(out), QString());
}

// ---- Text and compiling ----------------------------------------------------------------------

TEST_F(ExpressionSettingTest, TextChangesRecompileOnlyWhenTheTextDiffers)
{
    ExpressionSetting setting(nullptr, QStringLiteral(" 1 + 2 "));
    EXPECT_EQ(setting.text(), QStringLiteral("1 + 2"));
    EXPECT_FALSE(setting.isCompiled());
    ExpressionValue out;
    ASSERT_TRUE(setting.evaluate(out));
    EXPECT_EQ(out.integerValue(), 3);
    const ExpressionNode* root = setting.root();

    setting.setText(QStringLiteral("1 + 2"));
    setting.setText(QStringLiteral("  1 + 2\n"));
    // Read before the next evaluate, which would compile a cleared setting again and hide the
    // difference. Both texts above equal the stored one after trimming, so the tree built earlier
    // stays in use.
    EXPECT_TRUE(setting.isCompiled());
    ASSERT_TRUE(setting.evaluate(out));
    EXPECT_EQ(setting.root(), root);

    setting.setText(QStringLiteral("2 * 4"));
    EXPECT_FALSE(setting.isCompiled());
    EXPECT_EQ(setting.evaluateInteger(), 8);

    // setValue replaces the expression by a constant, the cached value only at the next read.
    setting.setValue(ExpressionValue(qint64(5)));
    // value gives the result of the last read, still 2 * 4 = 8; the new constant 5 appears once
    // evaluateInteger has run.
    EXPECT_EQ(setting.value().integerValue(), 8);
    EXPECT_EQ(setting.evaluateInteger(), 5);
}

TEST_F(ExpressionSettingTest, ToStringStripsTheQuotesOfAString)
{
    const struct
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"\"abc\"", "abc"},
        {"\"\"", ""},
        {"7 / 2", "3.5"},
        {"12.5pct", "12.5pct"},
    };
    for (const auto& c : cases) {
        ExpressionSetting setting(nullptr, QString::fromUtf8(c.text));
        EXPECT_EQ(setting.toString(), QString::fromUtf8(c.shown)) << c.text;
    }
    ExpressionSetting setting(nullptr, QStringLiteral("\"abc\""));
    // toString changes the cached value itself: evaluating alone leaves the quotes on, and after
    // this call value holds abc without them. Code that needs the quoted form must take it before.
    setting.toString();
    EXPECT_EQ(setting.value().text(), QStringLiteral("abc"));
}

namespace {

// Stands in for a script function that fails. It returns its code without looking at the arguments
// and leaves the result parameter alone, so whatever is reported comes from the layers above.
ExpressionError refuseArgument(ExpressionSetting*, ExpressionNode*, const ExpressionValueList&,
                               ExpressionValue&)
{
    return exprerr::InvalidArgument;
}

} // namespace

TEST_F(ExpressionSettingTest, ErrorsAreReportedByEachLayerThatMeetsThem)
{
    // A refusing abs in place of the built-in one.
    script->functions().remove(QStringLiteral("abs"));
    // The built-in is removed first so that the name is free for the replacement. A null result
    // would mean that the function was not added, and the row for abs(-1) would then not meet the
    // refusing one.
    ASSERT_NE(script->addFunction(std::make_unique<Function>(script.get(), fn::abs, &refuseArgument, true)),
              nullptr);
    const QString unknownName = expressionErrorText(exprerr::UnknownName);
    struct Case
    {
        const char* label;
        const char* text;
        // Messages of the first evaluation, in order, as kind and text.
        std::vector<std::pair<RuntimeMessageKind, QString>> first;
        // The code of the second evaluation, and how many messages it sends (the setting's last).
        ExpressionError second;
        // abs(-1) sets 2: its tree compiles, so it fails anew on the second read and the function
        // reports again. A failed compile gives one message then, because the second read does not
        // parse.
        std::size_t secondMessages = 1;
    };
    // The text 1 - gets through the compile and fails when evaluated, so no parser message comes
    // and the code stays Unknown on the second read. nosuchname and the empty text fail in the
    // compile, so their second code is ParsedUnsuccessfully.
    const Case cases[] = {
        {"compile error: the parser and the setting",
         "nosuchname",
         {{RuntimeMessageKind::ExecutionError,
           QStringLiteral("Expression 'nosuchname' is invalid. ") + unknownName},
          {RuntimeMessageKind::ScriptWarning,
           QStringLiteral("Error evaluating 'nosuchname': ") + unknownName}},
         exprerr::ParsedUnsuccessfully},
        {"evaluation error: the setting only",
         "1 -",
         {{RuntimeMessageKind::ScriptWarning,
           QStringLiteral("Error evaluating '1 -': ") + expressionErrorText(exprerr::Unknown)}},
         exprerr::Unknown},
        {"failing function: the function, then the setting",
         "abs(-1)",
         {{RuntimeMessageKind::ScriptWarning, QStringLiteral("Error evaluating function 'abs(-1)': ") +
                                                  expressionErrorText(exprerr::InvalidArgument)},
          {RuntimeMessageKind::ScriptWarning,
           QStringLiteral("Error evaluating 'abs(-1)': ") + expressionErrorText(exprerr::InvalidArgument)}},
         exprerr::InvalidArgument,
         2},
        {"empty text",
         "",
         {{RuntimeMessageKind::ExecutionError,
           QStringLiteral("Expression '' is invalid. ") + expressionErrorText(exprerr::Empty)},
          {RuntimeMessageKind::ScriptWarning,
           QStringLiteral("Error evaluating '': ") + expressionErrorText(exprerr::Empty)}},
         exprerr::ParsedUnsuccessfully},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_sent.clear();
        ExpressionSetting setting(nullptr, QString::fromUtf8(c.text));
        ExpressionValue out(qint64(17));
        EXPECT_FALSE(setting.evaluate(out));
        ASSERT_EQ(g_sent.size(), c.first.size());
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(g_sent[i].kind(), c.first[i].first);
            EXPECT_EQ(g_sent[i].text(), c.first[i].second);
            EXPECT_EQ(g_sent[i].elementType(), -1);
        }

        // The failed tree is gone: a second read answers code 5 (or fails again on its own) and
        // the parser stays silent.
        g_sent.clear();
        EXPECT_FALSE(setting.evaluate(out));
        EXPECT_EQ(setting.lastError(), c.second);
        ASSERT_EQ(g_sent.size(), c.secondMessages);
        EXPECT_EQ(g_sent.back().kind(), RuntimeMessageKind::ScriptWarning);
        EXPECT_EQ(
            g_sent.back().text(),
            QStringLiteral("Error evaluating '%1': %2").arg(setting.text(), expressionErrorText(c.second)));

        // A new text compiles afresh.
        setting.setText(QStringLiteral("4"));
        // The failure belongs to the text, not to the setting: setText drops the failed state, and
        // 4 compiles.
        EXPECT_TRUE(setting.evaluate(out));
        EXPECT_EQ(out.integerValue(), 4);
    }
}

TEST_F(ExpressionSettingTest, AnOwnersReportsAreErrorsWhileBuildingAndWarningsAfter)
{
    Element* trial = declare(QStringLiteral("t"), element::trial);
    const struct
    {
        bool building;
        RuntimeMessageKind settingKind;
    } cases[] = {
        {true, RuntimeMessageKind::ScriptError},
        {false, RuntimeMessageKind::ScriptWarning},
    };
    for (const auto& c : cases) {
        script->setBuilding(c.building);
        // The element keeps its messages from row to row, so each row measures the growth and not
        // the total.
        const qsizetype before = trial->collectedMessages().size();
        ExpressionSetting setting(trial, QStringLiteral("1 -"));
        ExpressionValue out;
        EXPECT_FALSE(setting.evaluate(out));
        ASSERT_EQ(trial->collectedMessages().size(), before + 1);
        const RuntimeMessage& message = trial->collectedMessages().last();
        EXPECT_EQ(message.kind(), c.settingKind);
        EXPECT_EQ(message.text(), QStringLiteral("Error evaluating '1 -': Unknown error."));
        EXPECT_EQ(message.elementName(), QStringLiteral("t"));
    }
}

TEST_F(ExpressionSettingTest, TheBuildCompilesTheSettingsOfItsScriptOnly)
{
    auto first = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("1"));
    auto second = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("nosuchname"));
    auto third = std::make_unique<ExpressionSetting>(nullptr, QStringLiteral("3"));
    second.reset(); // a setting that goes away leaves the list
    // Order of creation, with second gone. The list holds raw pointers, so a destroyed setting
    // that stayed on it would leave compileScriptSettings with a dangling one.
    EXPECT_EQ(scriptSettings(script.get()), (QList<ExpressionSetting*>{first.get(), third.get()}));

    compileScriptSettings(script.get());
    EXPECT_TRUE(first->isCompiled());
    EXPECT_TRUE(third->isCompiled());
    // nosuchname would have sent a message if second had still been on the list.
    EXPECT_TRUE(g_sent.empty());

    // Without a current script a setting is on no list and compiles when first used.
    script.reset();
    ExpressionSetting loose(nullptr, QStringLiteral("2 + 2"));
    EXPECT_EQ(loose.script(), nullptr);
    ExpressionValue out;
    EXPECT_TRUE(loose.evaluate(out));
    EXPECT_EQ(out.integerValue(), 4);
    // The settings made under the gone script still work for their owners.
    EXPECT_TRUE(first->evaluate(out));
    EXPECT_EQ(out.integerValue(), 1);
}

// ---- Integers and pixels ---------------------------------------------------------------------

namespace {

// Records what it was asked and answers with a fixed 1000, a number that the expressions under
// test do not give, so a result of 1000 proves that the converter was used.
class RecordingConverter : public ExtentConverter
{
public:
    qint32 extentToPixels(const ExpressionValue& value, bool vertical, qint32 defaultUnit) override
    {
        lastVertical = vertical;
        lastUnit = defaultUnit;
        lastText = value.toString();
        return 1000;
    }
    bool lastVertical = false;
    qint32 lastUnit = -2;
    QString lastText;
};

} // namespace

TEST_F(ExpressionSettingTest, IntegersAndPixels)
{
    const struct
    {
        const char* text;
        qint32 axis;
        qint32 unit;
        // Halves round upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2. Results with an
        // axis are held to the qint32 range, so 1e12 becomes 2147483647.
        qint64 withoutDisplay;
    } cases[] = {
        {"2.5", ExpressionSetting::NoAxis, -1, 3},
        {"-2.5", ExpressionSetting::NoAxis, -1, -2},
        {"\"12\"", ExpressionSetting::NoAxis, -1, 12},
        // No display: every unit counts as pixels.
        {"10pct", ExpressionSetting::Horizontal, ARExtent::Px, 10},
        {"2.5cm", ExpressionSetting::Vertical, ARExtent::Pct, 3},
        {"-2.5", ExpressionSetting::Vertical, ARExtent::Mm, -2},
        {"1e12", ExpressionSetting::Horizontal, ARExtent::Px, std::numeric_limits<qint32>::max()},
    };
    ASSERT_EQ(context.extentConverter(), nullptr);
    for (const auto& c : cases) {
        ExpressionSetting setting(nullptr, QString::fromUtf8(c.text), c.axis, c.unit);
        EXPECT_EQ(evaluateInteger(setting), c.withoutDisplay) << c.text;
    }

    RecordingConverter converter;
    context.setExtentConverter(&converter);
    ExpressionSetting vertical(nullptr, QStringLiteral("5 * 2"), ExpressionSetting::Vertical, ARExtent::Pct);
    EXPECT_EQ(vertical.evaluateInteger(), 1000);
    EXPECT_TRUE(converter.lastVertical);
    // The text has no unit, so 10 reaches the converter as a plain number and Pct goes along as
    // the default unit. The constructor that takes a number differs: 3.0 with Cm becomes an
    // extent, seen below as 3cm.
    EXPECT_EQ(converter.lastUnit, ARExtent::Pct);
    EXPECT_EQ(converter.lastText, QStringLiteral("10"));
    ExpressionSetting horizontal(nullptr, 3.0, ExpressionSetting::Horizontal, ARExtent::Cm);
    EXPECT_EQ(horizontal.evaluateInteger(), 1000);
    EXPECT_FALSE(converter.lastVertical);
    EXPECT_EQ(converter.lastText, QStringLiteral("3cm"));
    ExpressionSetting noAxis(nullptr, QStringLiteral("7"));
    // Without an axis the value is a plain integer and the converter is not asked; 1000 would show
    // that it was.
    EXPECT_EQ(noAxis.evaluateInteger(), 7);

    // The converter belongs to the run: without a current script every extent counts as pixels.
    script.reset();
    EXPECT_EQ(horizontal.evaluateInteger(), 3);
    // converter is a local that dies at the end of this test, before the fixture's context does,
    // so the pointer is taken back.
    context.setExtentConverter(nullptr);
}

// ---- Event commands --------------------------------------------------------------------------

TEST_F(ExpressionSettingTest, RunCommandsRunsCompiledCommandsSilently)
{
    Values* values = declareValues(QStringLiteral("/n = 0"));
    ExpressionSettingList commands;
    commands.push_back(std::make_unique<ExpressionSetting>(values, QStringLiteral("values.n += 1")));
    commands.push_back(std::make_unique<ExpressionSetting>(values, QStringLiteral("1 -")));
    commands.push_back(std::make_unique<ExpressionSetting>(values, QStringLiteral("nosuchname")));
    commands.push_back(std::make_unique<ExpressionSetting>(values, QStringLiteral("values.n += 10")));
    commands.push_back(nullptr);
    for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
        if (i != 3) // never compiled: skipped
            commands[i]->compile();
    }
    const qsizetype reportsBefore = values->collectedMessages().size();
    g_sent.clear();

    runCommands(&commands);
    runCommands(&commands);
    // The cast picks the overload, as runCommands takes a QList of pointers too.
    runCommands(static_cast<const ExpressionSettingList*>(nullptr));
    // Two runs of += 1 give 2. If the fourth command, left uncompiled, had run even once, its +=
    // 10 would have taken n to at least 12.
    EXPECT_EQ(values->namedValue(QStringLiteral("n"))->value().integerValue(), 2);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(values->collectedMessages().size(), reportsBefore);

    const QList<ExpressionSetting*> list{commands[0].get(), commands[3].get()};
    runCommands(&list);
    // The first command adds 1 once more; the other is still uncompiled and adds nothing, so the
    // earlier runs did not compile it in passing.
    EXPECT_EQ(values->namedValue(QStringLiteral("n"))->value().integerValue(), 3);
}

// ---- Colours ---------------------------------------------------------------------------------

TEST_F(ExpressionSettingTest, ColourChannelsAndPackings)
{
    struct Case
    {
        const char* label;
        const char* red;
        const char* green;
        const char* blue;
        const char* alpha;
        // Alpha sits in the top byte of colorRef and rgb; below it colorRef holds blue, green, red
        // and rgb holds red, green, blue. windowsColor is colorRef with the top byte 0. In the
        // second row red 300 is 0x12C and is cut to 0x2C, and blue -1 becomes 0xFF, which gives
        // 0xFFFF002C and 0xFF2C00FF.
        quint32 colorRef;
        quint32 rgb;
        quint32 windowsColor;
    };
    const Case cases[] = {
        {"opaque red", "255", "0", "0", "255", 0xFF0000FFu, 0xFFFF0000u, 0x000000FFu},
        {"cut to 8 bits", "300", "0", "-1", "255", 0xFFFF002Cu, 0xFF2C00FFu, 0x00FF002Cu},
        {"expressions", "16 * 2", "\"64\"", "2.5", "0", 0x00034020u, 0x00204003u, 0x00034020u},
        {"failed channel counts as 0", "nosuchname", "1", "2", "3", 0x03020100u, 0x03000102u, 0x00020100u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ColorSetting color;
        const char* texts[] = {c.red, c.green, c.blue, c.alpha};
        // The index is cast to Channel, so texts must follow the order red, green, blue, alpha.
        for (int i = 0; i < ColorSetting::ChannelCount; ++i)
            color.setChannelSetting(ColorSetting::Channel(i), std::make_unique<ExpressionSetting>(
                                                                  nullptr, QString::fromUtf8(texts[i])));
        EXPECT_EQ(color.toColorRef(), c.colorRef);
        EXPECT_EQ(color.toRgb(), c.rgb);
        EXPECT_EQ(color.toWindowsColor(), c.windowsColor);
        EXPECT_EQ(color.isTransparent(), (c.colorRef >> 24) == 0);
    }

    ColorSetting red;
    red.setConstantsFromColorRef(0xFF0000FFu);
    const ColorSetting::RenderColor render = red.toRenderColor();
    EXPECT_EQ(render.red, 1.0f);
    EXPECT_EQ(render.green, 0.0f);
    EXPECT_EQ(render.blue, 0.0f);
    EXPECT_EQ(render.alpha, 1.0f);

    ColorSetting black;
    // With nothing set, the colour channels count as 0 and alpha as 255, so a new colour is opaque
    // black.
    EXPECT_EQ(black.toColorRef(), 0xFF000000u);
    EXPECT_FALSE(black.isTransparent());

    quint32 packed = 0;
    ASSERT_TRUE(lookupColorName(QStringLiteral("Transparent"), packed));
    ColorSetting transparent;
    transparent.setConstantsFromColorRef(packed);
    EXPECT_TRUE(transparent.isTransparent());
}

TEST_F(ExpressionSettingTest, ColourGettersSettersAndCopies)
{
    Element* shape = declare(QStringLiteral("s"), element::shape);
    Element* other = declare(QStringLiteral("o"), element::shape);
    ColorSetting color(shape);
    color.setConstant(ColorSetting::Green, 7);

    ExpressionValue value;
    EXPECT_TRUE(color.green(value));
    EXPECT_EQ(value.type(), ExpressionValue::Type::Integer);
    EXPECT_EQ(value.integerValue(), 7);

    // A setter makes a channel setting of the colour's owner, then replaces its constant.
    EXPECT_TRUE(color.setRed(ExpressionValue(qint64(200))));
    ASSERT_NE(color.channelSetting(ColorSetting::Red), nullptr);
    EXPECT_EQ(color.channelSetting(ColorSetting::Red)->owner(), shape);
    EXPECT_TRUE(color.setRed(ExpressionValue(qint64(100))));
    EXPECT_TRUE(color.red(value));
    EXPECT_EQ(value.integerValue(), 100);
    EXPECT_TRUE(color.setBlue(ExpressionValue(QStringLiteral("\"3\""))));
    // Red 100 is 0x64, green is the constant 7, the quoted 3 converts to a number, and the unset
    // alpha counts as 255.
    EXPECT_EQ(color.toRgb(), 0xFF640703u);

    ColorSetting copy(other);
    // The target gets a green setting of its own so that the copy has something to clear: left in
    // place, it would give 9 instead of the copied constant 7.
    copy.setChannelSetting(ColorSetting::Green,
                           std::make_unique<ExpressionSetting>(other, QStringLiteral("9")));
    copyColorSetting(copy, color);
    EXPECT_EQ(copy.owner(), other);
    ASSERT_NE(copy.channelSetting(ColorSetting::Red), nullptr);
    EXPECT_NE(copy.channelSetting(ColorSetting::Red), color.channelSetting(ColorSetting::Red));
    EXPECT_EQ(copy.channelSetting(ColorSetting::Red)->owner(), other);
    EXPECT_EQ(copy.channelSetting(ColorSetting::Green), nullptr);
    EXPECT_EQ(copy.toRgb(), color.toRgb());

    // The copies are independent.
    color.setRed(ExpressionValue(qint64(1)));
    EXPECT_EQ(copy.channelByte(ColorSetting::Red), 100);
}

TEST(ColorNames, TableIsSortedAndEveryNameIsFound)
{
    for (int i = 0; i < ColorNameCount; ++i) {
        if (i > 0) {
            // Strictly less, so the table is sorted by byte value and holds no name twice.
            EXPECT_LT(qstrcmp(ColorNameKeywords[i - 1], ColorNameKeywords[i]), 0) << i;
        }
        const QString name = QString::fromLatin1(ColorNameKeywords[i]);
        for (const QString& spelling : {name, name.toUpper()}) {
            quint32 packed = 0;
            ASSERT_TRUE(lookupColorName(spelling, packed)) << spelling.toStdString();
            EXPECT_EQ(packed, ColorNameValues[i]) << spelling.toStdString();
        }
    }
    // A failed lookup must leave the output parameter as it was, so a caller may preset a
    // fallback.
    quint32 untouched = 12345;
    EXPECT_FALSE(lookupColorName(QStringLiteral("reddish"), untouched));
    EXPECT_FALSE(lookupColorName(QString(), untouched));
    EXPECT_EQ(untouched, 12345u);
}

TEST(ColorNames, ValuesAreTheSystemsOwnIncludingItsDeviations)
{
    const struct
    {
        const char* name;
        // Red is the lowest byte: aliceblue, 0xFFFFF8F0, is red F0, green F8, blue FF. Rows such
        // as orangered, which shares the value of orange, pin the table as it is, so changing such
        // an entry changes the colours that scripts get and fails here.
        quint32 packed; // alpha, blue, green, red
    } cases[] = {
        {"red", 4278190335u},           {"black", 0xFF000000u},
        {"white", 0xFFFFFFFFu},         {"aliceblue", 0xFFFFF8F0u},
        {"gray", 0xFFD3D3D3u},          {"grey", 0xFFD3D3D3u},
        {"green", 0xFF00FF00u},         {"lightseagreen", 0xFF20B2AAu},
        {"mediumpurple", 0xFFD87093u},  {"mediumturquoise", 0xFFCC48D1u},
        {"orangered", 0xFF00A5FFu},     {"orange", 0xFF00A5FFu},
        {"palevioletred", 0xFF9370D8u}, {"papayawhip", 0xFFD5FFEFu},
        {"transparent", 0x00FE00FEu},   {"yellowgreen", 0xFF32CD9Au},
    };
    for (const auto& c : cases) {
        quint32 packed = 0;
        ASSERT_TRUE(lookupColorName(QString::fromLatin1(c.name), packed)) << c.name;
        EXPECT_EQ(packed, c.packed) << c.name;
    }
}
