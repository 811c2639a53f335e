/*
 * Checks the functions that pick one of their arguments at each evaluation, such as noreplace(1,
 * 2, 3), by evaluating short texts through ExpressionSetting and looking at the values and at the
 * owner's selectors() list. Once evaluated, a call site has a counter filled with its arguments;
 * later evaluations draw from that same counter until the setting gets a new text or dies. Results
 * also depend on shared state: the seed generator, and the script's pending step count and
 * recording flag, which hold a selection in place.
 */
#include "engine/expressions/SelectorFunctions.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "engine/selection/Selector.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

class SelectorFunctionsTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        trial = script->createElement<Element>(QStringLiteral("t1"), QString(), element::trial);
    }

    // The values of count evaluations of one setting (one call site); empty on a failure.
    static QList<ExpressionValue> evaluateTimes(ExpressionSetting& setting, int count)
    {
        // One setting is evaluated repeatedly, so its call sites keep their counters and the
        // values form one series. A failure drops the values gathered so far, so a comparison
        // cannot pass on a prefix.
        QList<ExpressionValue> values;
        for (int i = 0; i < count; ++i) {
            ExpressionValue out;
            if (!setting.evaluate(out))
                return {};
            values << out;
        }
        return values;
    }

    // The list holds just the integer reading of each value, so the type has to be checked apart.
    static QList<qint64> integers(const QList<ExpressionValue>& values)
    {
        QList<qint64> out;
        for (const ExpressionValue& value : values)
            out << value.toInteger();
        return out;
    }

    static QStringList sentTexts()
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent)
            texts << message.text();
        return texts;
    }

    Element* trial = nullptr;
};

TEST_F(SelectorFunctionsTest, EveryNewScriptKnowsTheInlineSelectorsByTheirBareNames)
{
    const QList<FunctionCode> codes = {fn::constant,        fn::noreplace, fn::noreplacecorrect,
                                       fn::noreplaceerror,  fn::noreplacenorepeat, fn::random,
                                       fn::replace,         fn::replacenorepeat,   fn::sequence};
    for (FunctionCode code : codes) {
        Function* function = script->functions().find(functionKeyword(code));
        ASSERT_NE(function, nullptr) << functionKeyword(code).toStdString();
        EXPECT_EQ(function->code(), code);
        EXPECT_NE(function->callback(), nullptr);
    }
    // Beside the other built-ins: 101 in all.
    EXPECT_EQ(script->functions().size(), 101);
}

// The counter's draws, hand-simulated: its generator takes the seed generator's next two draws;
// each draw takes index round(u * 32767) mod the pool size among the undrawn items (without
// replacement) or among all items (with replacement).
TEST_F(SelectorFunctionsTest, EachEvaluationOfACallSiteSelectsAnew)
{
    struct Case
    {
        const char* text;
        qint64 seed1;
        qint64 seed2;
        QList<qint64> expected;
    };
    // For seeds 12345 and 67890, replace yields 2, 1, 1, 3, 3, 2, the indexes 1, 0, 0, 2, 2, 1
    // into three items. noreplace takes them from a shrinking pool: index 1 of {1, 2, 3} is 2,
    // index 0 of {1, 3} is 1, and 3 is left; the full pool is back for the fourth draw. random
    // shares replace's row because it also selects with replacement.
    const std::vector<Case> cases = {
        {"noreplace(1, 2, 3)", 1, 1, {3, 2, 1, 3, 2, 1}},
        {"noreplace(1, 2, 3)", 12345, 67890, {2, 1, 3, 3, 1, 2}},
        {"replace(1, 2, 3)", 1, 1, {3, 3, 2, 3, 3, 3}},
        {"replace(1, 2, 3)", 12345, 67890, {2, 1, 1, 3, 3, 2}},
        {"random(1, 2, 3)", 12345, 67890, {2, 1, 1, 3, 3, 2}},
        {"sequence(1, 2)", 1, 1, {1, 2, 1, 2, 1, 2}},
        {"constant(5)", 1, 1, {5, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        // Set for each case before the setting is evaluated, since the counter takes its seeds
        // from here; otherwise a result would depend on the cases run before it.
        setSeedGeneratorStatesForTesting(c.seed1, c.seed2);
        ExpressionSetting setting(trial, QString::fromLatin1(c.text));
        const QList<ExpressionValue> values = evaluateTimes(setting, 6);
        EXPECT_EQ(integers(values), c.expected) << c.text << " " << c.seed1;
        for (const ExpressionValue& value : values)
            EXPECT_EQ(value.type(), ExpressionValue::Type::Integer) << c.text;
    }
}

TEST_F(SelectorFunctionsTest, NoReplaceYieldsAPermutationPerPassWhateverTheSeed)
{
    for (qint64 seed : {3, 77, 4242, 31337}) {
        setSeedGeneratorStatesForTesting(seed, seed + 1);
        ExpressionSetting setting(trial, QStringLiteral("noreplace(1, 2, 3)"));
        // Both passes come from one setting, so the second begins where the first has emptied the
        // pool. Sorting removes the order, which depends on the seed, but a repeated value would
        // still show.
        QList<qint64> first = integers(evaluateTimes(setting, 3));
        QList<qint64> second = integers(evaluateTimes(setting, 3));
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        EXPECT_EQ(first, (QList<qint64>{1, 2, 3})) << seed;
        EXPECT_EQ(second, (QList<qint64>{1, 2, 3})) << seed;
    }
}

TEST_F(SelectorFunctionsTest, AWrongNumberOfArgumentsIsCodeSeventeen)
{
    // constant takes exactly one argument and so fails with none and with two; the others listed
    // here fail when they get none.
    const QStringList texts = {"constant()", "constant(1, 2)", "noreplace()", "random()",
                               "sequence()", "replacenorepeat()", "noreplacecorrect()"};
    for (const QString& text : texts) {
        ExpressionSetting setting(trial, text);
        ExpressionValue out;
        EXPECT_FALSE(setting.evaluate(out)) << text.toStdString();
        EXPECT_EQ(setting.lastError(), exprerr::WrongArgumentCount) << text.toStdString();
    }
    // No counter was made for a failed call.
    EXPECT_TRUE(trial->selectors().isEmpty());
}

TEST_F(SelectorFunctionsTest, TheCallSitesCounterIsAnonymousAndOnTheOwnersSelectorList)
{
    struct Case
    {
        const char* keyword;
        int mode;
    };
    const std::vector<Case> cases = {
        {"constant", SelectionModeConstant},
        {"noreplace", SelectionModeNoReplace},
        {"noreplacecorrect", SelectionModeNoReplaceCorrect},
        {"noreplaceerror", SelectionModeNoReplaceError},
        {"noreplacenorepeat", SelectionModeNoReplaceNoRepeat},
        {"random", SelectionModeReplace},
        {"replace", SelectionModeReplace},
        {"replacenorepeat", SelectionModeReplaceNoRepeat},
        {"sequence", SelectionModeSequence},
    };
    for (const Case& c : cases) {
        const QString keyword = QString::fromLatin1(c.keyword);
        auto owner = makeElement<Element>(QStringLiteral("t2"), QString(), element::trial);
        g_sent.clear();
        // Declared after owner and therefore destroyed before it: a dying setting takes its
        // counter off the owner's list, which needs the owner to be alive.
        ExpressionSetting setting(owner.get(), keyword + QStringLiteral("(4)"));
        evaluateTimes(setting, 2);

        ASSERT_EQ(owner->selectors().size(), 1) << c.keyword;
        Selector* counter = owner->selectors().first();
        EXPECT_EQ(counter->elementType(), element::counter);
        EXPECT_EQ(counter->name(), keyword);
        EXPECT_TRUE(counter->isImplicit());
        // The element lists the counter, yet the counter does not point back: code that starts
        // from the counter cannot reach the element through owner().
        EXPECT_EQ(counter->owner(), nullptr);
        EXPECT_EQ(counter->selectionMode(), c.mode) << c.keyword;
        EXPECT_EQ(counter->selectionRate(), SelectionRateAlways);
        EXPECT_EQ(counter->ownResetInterval(), 0);
        EXPECT_EQ(counter->itemCount(), 1);
        EXPECT_EQ(counter->valueAt(0).toInteger(), 4);
        // Named by the system, so the keyword draws no warning.
        EXPECT_TRUE(g_sent.empty()) << sentTexts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SelectorFunctionsTest, EveryCallSiteHasItsOwnCounterForAsLongAsItLives)
{
    // The same call is written twice to show that a counter belongs to the place of the call, not
    // to its wording. The heap lets the test end the setting's life with reset() and look at the
    // list afterwards.
    auto setting = std::make_unique<ExpressionSetting>(
        trial, QStringLiteral("noreplace(1, 2) * 10 + noreplace(1, 2)"));
    evaluateTimes(*setting, 1);
    ASSERT_EQ(trial->selectors().size(), 2);
    EXPECT_NE(trial->selectors().at(0), trial->selectors().at(1));
    // Later evaluations keep the same counters.
    evaluateTimes(*setting, 3);
    EXPECT_EQ(trial->selectors().size(), 2);

    // A new text compiles into a new tree: the old sites and their counters go, and leave the
    // list.
    setting->setText(QStringLiteral("sequence(7)"));
    // Gives the new call site its counter, so a size of 1 below means that both old counters have
    // left and one has come.
    EXPECT_EQ(integers(evaluateTimes(*setting, 1)), QList<qint64>{7});
    ASSERT_EQ(trial->selectors().size(), 1);
    EXPECT_EQ(trial->selectors().first()->name(), QStringLiteral("sequence"));
    setting.reset();
    EXPECT_TRUE(trial->selectors().isEmpty());

    // A setting without owner puts its counter on no list.
    ExpressionSetting loose(nullptr, QStringLiteral("sequence(1, 2)"));
    EXPECT_EQ(integers(evaluateTimes(loose, 3)), (QList<qint64>{1, 2, 1}));
}

TEST_F(SelectorFunctionsTest, ArgumentsOfLaterEvaluationsAreNotUsed)
{
    Values* values = script->createElement<Values>();
    values->parseDefinition(QStringLiteral("/n = 7</values>"), 0);
    values->build();
    ExpressionSetting setting(trial, QStringLiteral("constant(values.n)"));
    // This evaluation has to precede the change to 9: it fills the counter with the value that
    // values.n has now.
    EXPECT_EQ(integers(evaluateTimes(setting, 1)), QList<qint64>{7});
    Property* n = script->properties().find(QStringLiteral("values.n"));
    ASSERT_NE(n, nullptr);
    n->setValue(ExpressionValue(qint64(9)));
    EXPECT_EQ(integers(evaluateTimes(setting, 2)), (QList<qint64>{7, 7}));
}

TEST_F(SelectorFunctionsTest, NoNewSelectionIsMadeWhileSelectionsAreHeld)
{
    ExpressionSetting setting(trial, QStringLiteral("sequence(1, 2, 3)"));
    EXPECT_EQ(integers(evaluateTimes(setting, 1)), QList<qint64>{1});

    // Either condition is enough to hold the selection, so they are set one at a time. A held
    // evaluation repeats the value already selected, here 1.
    script->setPendingStepCount(1);
    EXPECT_EQ(integers(evaluateTimes(setting, 2)), (QList<qint64>{1, 1}));
    script->setPendingStepCount(0);
    script->setRecordingInProgress(true);
    EXPECT_EQ(integers(evaluateTimes(setting, 2)), (QList<qint64>{1, 1}));
    script->setRecordingInProgress(false);
    // 2 and 3 follow directly, so the four held evaluations did not move the sequence on.
    EXPECT_EQ(integers(evaluateTimes(setting, 2)), (QList<qint64>{2, 3}));
}

} // namespace
