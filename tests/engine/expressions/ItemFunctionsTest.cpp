// The item-editing built-ins (clear, reset, remove, insert, getitem, setitem) on every kind of
// target, run as expressions of a trial.

#include "engine/expressions/BuiltInCallbacks.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "engine/selection/List.h"
#include "engine/stimuli/IItemTexts.h"
#include "engine/stimuli/Stimulus.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

using namespace arvella;

namespace {

// A stimulus with item texts of its own, recording the item operations it is asked for.
class ItemStimulus : public Stimulus
{
public:
    // Takes only a name and a type, so a test can pass element::text and reach the object in
    // expressions as text.s1; the base's second argument stays empty.
    ItemStimulus(const QString& name, ElementTypeCode type) : Stimulus(name, QString(), type) {}

    void clearItems() override
    {
        items.clear();
        log << QStringLiteral("clear");
    }
    void resetSelection() override { log << QStringLiteral("reset"); }
    // Logs the index before checking the range, so a request outside the items is recorded too
    // although it removes nothing. Indexes are zero-based here, while positions in expressions
    // start at 1.
    void removeItem(int index) override
    {
        log << QStringLiteral("remove %1").arg(index);
        if (index >= 0 && index < items.size())
            items.removeAt(index);
    }
    // An index equal to the size appends; anything beyond is dropped silently, because the method
    // has no return value to report it with. Inserts are not logged.
    void insertItemText(int index, const QString& text) override
    {
        if (index >= 0 && index <= items.size())
            items.insert(index, text);
    }
    // The false return is the only sign that the index named no item; the items are left as they
    // were.
    bool setItemText(int index, const QString& text) override
    {
        if (index < 0 || index >= items.size())
            return false;
        items[index] = text;
        return true;
    }
    int itemCount() const override { return int(items.size()); }
    bool item(int index, QString& text) const override
    {
        if (index < 0 || index >= items.size())
            return false;
        text = items.at(index);
        return true;
    }

    QStringList items;
    // Holds clears, resets and removals in call order. Inserts and replacements leave no entry, so
    // an expected log is shorter than the list of calls made.
    QStringList log;
};

// An item element: texts that its definition fills again on a rebuild.
class TestItems : public Element, public IItemTexts
{
public:
    explicit TestItems(const QString& name) : Element(name, QString(), element::item) {}

    void clearItems() override
    {
        items.clear();
        log << QStringLiteral("clear");
    }
    // Not logged, unlike clearItems and rebuildItems: the log exists to show the order of those
    // two.
    void removeItem(int index) override
    {
        if (index >= 0 && index < items.size())
            items.removeAt(index);
    }
    void insertItem(int index, const QString& text) override
    {
        if (index >= 0 && index <= items.size())
            items.insert(index, text);
    }
    bool setItem(int index, const QString& text) override
    {
        if (index < 0 || index >= items.size())
            return false;
        items[index] = text;
        return true;
    }
    int itemCount() const override { return int(items.size()); }
    bool item(int index, QString& text) const override
    {
        if (index < 0 || index >= items.size())
            return false;
        text = items.at(index);
        return true;
    }
    // Replaces the whole list by assignment, so the items afterwards look the same whether or not
    // they were cleared first. The log entry is what lets a test tell the difference.
    void rebuildItems() override
    {
        items = definition;
        log << QStringLiteral("rebuild");
    }

    QStringList definition{QStringLiteral("a"), QStringLiteral("b")};
    // Must stay declared after definition: members are initialised in declaration order, and this
    // one copies definition, so a new object starts with "a" and "b".
    QStringList items = definition;
    QStringList log;
};

class ItemFunctionsTest : public arvella::testing::MessageCaptureTest
{
protected:
    // The trial is created after the base set-up has run, since it is made through the fixture's
    // script. It owns the expressions that run evaluates, and its name t1 also serves as a target
    // that holds no items.
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        trial = script->createElement<Element>(QStringLiteral("t1"), QString(), element::trial);
    }

    // What one evaluation gave: the success flag, the error code and the value. Both flag and code
    // are kept so that a test can check that a refused call reports failure in each.
    struct Outcome
    {
        bool ok = false;
        ExpressionError code = exprerr::NoError;
        ExpressionValue value;
    };

    // Evaluates the text once as a new setting of the trial. The setting is gone afterwards, but
    // edits to the target remain, so successive calls in a test build on each other. lastError is
    // read after evaluate because it reports on that evaluation.
    Outcome run(const QString& text)
    {
        ExpressionSetting setting(trial, text);
        Outcome outcome;
        outcome.ok = setting.evaluate(outcome.value);
        outcome.code = setting.lastError();
        return outcome;
    }

    // Runs each text in order; a failure names the text.
    void runAll(const QStringList& texts)
    {
        for (const QString& text : texts) {
            const Outcome outcome = run(text);
            // An EXPECT rather than an ASSERT, so the remaining texts still run after a failure.
            EXPECT_TRUE(outcome.ok) << text.toStdString() << " code " << outcome.code;
        }
    }

    // The body holds just the attributes, such as " /items = (1, 2, 3)"; the closing tag is added
    // here. The list is built after parsing so that its items are in place when it is returned.
    List* declareList(const QString& name, const QString& body)
    {
        List* list = script->createElement<List>(name, QString());
        list->parseDefinition(body + QStringLiteral("</list>"), 0);
        list->build();
        return list;
    }

    // The counterpart of declareList for a counter, with its own closing tag and the same order of
    // create, parse and build.
    Counter* declareCounter(const QString& name, const QString& body)
    {
        Counter* counter = script->createElement<Counter>(name, QString());
        counter->parseDefinition(body + QStringLiteral("</counter>"), 0);
        counter->build();
        return counter;
    }

    // Reads the items in order as text, with zero-based indexes. The integer 2 and the string "2"
    // look alike in the result, so a test that cares about the type has to check it separately.
    static QStringList texts(Selector* selector)
    {
        QStringList out;
        for (int i = 0; i < selector->itemCount(); ++i)
            out << valueToString(selector->valueAt(i));
        return out;
    }

    Element* trial = nullptr;
};

TEST_F(ItemFunctionsTest, AListIsEditedThroughItsNameOrItsElement)
{
    List* list = declareList(QStringLiteral("l"), QStringLiteral(" /items = (1, 2, 3)"));

    struct Step
    {
        const char* text;
        const char* value; // getitem's text, or null
        QStringList items; // the list's items afterwards
    };
    // The steps share one list, so each row starts from the items of the row before. The value
    // comes before the position: with 7, 1, 2, 3, x in the list, "setitem(list.l, 9, 2)" turns the
    // 1 into 9, and removing position 1 then drops the 7. Inserting at 4 into three items appends,
    // and removing at 99 or 0 succeeds without changing anything.
    const std::vector<Step> steps = {
        {"getitem(list.l, 2)", "2", {"1", "2", "3"}},
        {"getitem(list.l, 3)", "3", {"1", "2", "3"}},
        {R"(insert(list.l, "x", 4))", nullptr, {"1", "2", "3", "x"}},
        {R"(insert(list.l, 7, 1))", nullptr, {"7", "1", "2", "3", "x"}},
        {"setitem(list.l, 9, 2)", nullptr, {"7", "9", "2", "3", "x"}},
        {"remove(list.l, 1)", nullptr, {"9", "2", "3", "x"}},
        {"remove(list.l, 99)", nullptr, {"9", "2", "3", "x"}},
        {"remove(list.l, 0)", nullptr, {"9", "2", "3", "x"}},
        {"clear(list.l)", nullptr, {}},
    };
    for (const Step& step : steps) {
        const Outcome outcome = run(QString::fromUtf8(step.text));
        // Stops the test at the first failed step, since the later rows expect the items this one
        // should have left.
        ASSERT_TRUE(outcome.ok) << step.text << " code " << outcome.code;
        if (step.value) {
            EXPECT_EQ(valueToString(outcome.value), QString::fromUtf8(step.value)) << step.text;
        }
        EXPECT_EQ(texts(list), step.items) << step.text;
    }

    // insert writes the integer 0 first; positions are checked against the items.
    declareList(QStringLiteral("m"), QStringLiteral(" /items = (1, 2)"));
    struct Refusal
    {
        const char* text;
        ExpressionError code;
    };
    // With two items, insert accepts positions 1 to 3, the last one appending, while getitem and
    // setitem accept 1 to 2. The rows try the first position past each range and the 0 before it.
    const std::vector<Refusal> refusals = {
        {"insert(list.m, 5, 4)", exprerr::OutOfRange},
        {"insert(list.m, 5, 0)", exprerr::OutOfRange},
        {"getitem(list.m, 3)", exprerr::OutOfRange},
        {"getitem(list.m, 0)", exprerr::OutOfRange},
        {"setitem(list.m, 5, 3)", exprerr::OutOfRange},
        {"setitem(list.m, 5, 0)", exprerr::OutOfRange},
    };
    for (const Refusal& refusal : refusals) {
        const Outcome outcome = run(QString::fromUtf8(refusal.text));
        EXPECT_FALSE(outcome.ok) << refusal.text;
        EXPECT_EQ(outcome.code, refusal.code) << refusal.text;
    }
    ExpressionValue toM;
    toM.setElement(script->findElement(ElementFamily::Selectors, QStringLiteral("m")));
    // Starts as a string so that the integer 0 found after the refused call can only have been
    // written by insert itself. Position 9 is far outside the two items of m.
    ExpressionValue result(QStringLiteral("unchanged"));
    EXPECT_EQ(builtin::insert(nullptr, nullptr,
                              {toM, ExpressionValue(qint64(5)), ExpressionValue(qint64(9))}, result),
              exprerr::OutOfRange);
    EXPECT_EQ(result.type(), ExpressionValue::Type::Integer);
    EXPECT_EQ(result.integerValue(), 0);
}

TEST_F(ItemFunctionsTest, ACounterElementTakesOnlyTheCallsThatKeepItsPool)
{
    Counter* counter = declareCounter(QStringLiteral("c"), QStringLiteral(" /items = (1, 2, 3)"));
    struct Check
    {
        const char* text;
        ExpressionError code;
    };
    // The order matters, as all calls act on the same counter. The three refused ones come first;
    // then setitem replaces the 1 with 8 and insert appends 4 at position 4.
    const std::vector<Check> checks = {
        {"clear(counter.c)", exprerr::InvalidArgument},
        {"reset(counter.c)", exprerr::InvalidArgument},
        {"remove(counter.c, 1)", exprerr::InvalidArgument},
        {"getitem(counter.c, 2)", exprerr::NoError},
        {"setitem(counter.c, 8, 1)", exprerr::NoError},
        {"insert(counter.c, 4, 4)", exprerr::NoError},
    };
    for (const Check& check : checks) {
        const Outcome outcome = run(QString::fromUtf8(check.text));
        EXPECT_EQ(outcome.code, check.code) << check.text;
    }
    // Also shows that the refused calls changed nothing: had remove taken effect, the 1 would have
    // gone, and inserting at position 4 would have met a shorter pool.
    EXPECT_EQ(texts(counter), (QStringList{"8", "2", "3", "4"}));
}

// A selector reference (the value a list item or a property may hold) edits the selector itself,
// whichever kind it is.
TEST_F(ItemFunctionsTest, ASelectorReferenceEditsItsSelector)
{
    List* list = declareList(QStringLiteral("l"), QStringLiteral(" /items = (1, 2, 3)"));
    Counter* counter = declareCounter(QStringLiteral("c"), QStringLiteral(" /items = (4, 5)"));
    ExpressionValue toList;
    // setSelector makes the value refer to the selector directly, in contrast to setElement, which
    // the element tests use. The built-ins are called directly here to pass such a value as the
    // target.
    toList.setSelector(list);
    ExpressionValue toCounter;
    toCounter.setSelector(counter);
    const auto n = [](qint64 value) { return ExpressionValue(value); };
    ExpressionValue result;

    EXPECT_EQ(builtin::getitem(nullptr, nullptr, {toList, n(3)}, result), exprerr::NoError);
    EXPECT_EQ(result.integerValue(), 3);
    // From 1, 2, 3 the calls give 2.5, 2, 3, then 2.5, 2, 3, 9 after the insert at position 4, and
    // 2.5, 3, 9 once position 2 is removed.
    EXPECT_EQ(builtin::setitem(nullptr, nullptr, {toList, ExpressionValue(2.5), n(1)}, result), 0);
    EXPECT_EQ(builtin::insert(nullptr, nullptr, {toList, n(9), n(4)}, result), 0);
    EXPECT_EQ(result.integerValue(), 0);
    EXPECT_EQ(builtin::remove(nullptr, nullptr, {toList, n(2)}, result), 0);
    EXPECT_EQ(texts(list), (QStringList{"2.5", "3", "9"}));
    // The inserted value is the text of the value, as a string.
    ExpressionValue inserted;
    // itemAt counts from zero, so index 2 is the third item, the inserted 9. It was passed as an
    // integer and comes back as a string.
    ASSERT_TRUE(list->itemAt(2, inserted));
    EXPECT_EQ(inserted.type(), ExpressionValue::Type::String);
    // Three items are left, so position 4 is one past the last that getitem accepts.
    EXPECT_EQ(builtin::getitem(nullptr, nullptr, {toList, n(4)}, result), exprerr::OutOfRange);
    EXPECT_EQ(builtin::reset(nullptr, nullptr, {toList}, result), 0);
    EXPECT_EQ(builtin::clear(nullptr, nullptr, {toList}, result), 0);
    EXPECT_EQ(list->itemCount(), 0);

    // A counter named by reference takes every call, unlike the counter element.
    EXPECT_EQ(builtin::remove(nullptr, nullptr, {toCounter, n(1)}, result), 0);
    // Removing position 1 from 4, 5 leaves the 5. The same call on the counter element is refused
    // with InvalidArgument.
    EXPECT_EQ(texts(counter), (QStringList{"5"}));
    EXPECT_EQ(builtin::reset(nullptr, nullptr, {toCounter}, result), 0);
    EXPECT_EQ(builtin::clear(nullptr, nullptr, {toCounter}, result), 0);
    EXPECT_EQ(counter->itemCount(), 0);
}

TEST_F(ItemFunctionsTest, AStimulusIsEditedThroughItsItemOperations)
{
    auto* stimulus =
        script->createElement<ItemStimulus>(QStringLiteral("s1"), element::text);
    // Filled directly rather than through insert, so the test starts from known items and an empty
    // log.
    stimulus->items = {QStringLiteral("red"), QStringLiteral("green")};

    const Outcome got = run(QStringLiteral("getitem(text.s1, 2)"));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.value.type(), ExpressionValue::Type::String);
    EXPECT_EQ(valueToString(got.value), QStringLiteral("green"));

    // Red, green becomes red, green, blue, then 12, green, blue, and finally 12, blue. The reset
    // leaves the items alone because this class only logs it.
    runAll({R"(insert(text.s1, "blue", 3))", R"(setitem(text.s1, 12, 1))", "remove(text.s1, 2)",
            "reset(text.s1)"});
    EXPECT_EQ(stimulus->items, (QStringList{"12", "blue"}));
    // Position 2 in the expression arrives as index 1, which shows where the conversion to
    // zero-based indexes has taken place.
    EXPECT_EQ(stimulus->log, (QStringList{"remove 1", "reset"}));
    // Two items remain, so 3 is the first position setitem refuses, and 4 the first that insert
    // refuses, since 3 would append.
    EXPECT_EQ(run(QStringLiteral("setitem(text.s1, 1, 3)")).code, exprerr::OutOfRange);
    EXPECT_EQ(run(QStringLiteral("insert(text.s1, 1, 4)")).code, exprerr::OutOfRange);
    runAll({"clear(text.s1)"});
    EXPECT_TRUE(stimulus->items.isEmpty());

    // The stimulus base keeps items for every stimulus class: the first insert makes its list.
    script->createElement<Stimulus>(QStringLiteral("plain"), QString(), element::picture);
    EXPECT_EQ(run(QStringLiteral("getitem(picture.plain, 1)")).code, exprerr::OutOfRange);
    // The items go from 5 to 5, 7, then 6, 7, and the removal leaves the single 6 that getitem
    // reads next.
    runAll({"insert(picture.plain, 5, 1)", "insert(picture.plain, 7, 2)", "setitem(picture.plain, 6, 1)",
            "remove(picture.plain, 2)"});
    const Outcome plainItem = run(QStringLiteral("getitem(picture.plain, 1)"));
    ASSERT_TRUE(plainItem.ok);
    EXPECT_EQ(valueToString(plainItem.value), QStringLiteral("6"));
    runAll({"clear(picture.plain)"});
    EXPECT_EQ(run(QStringLiteral("getitem(picture.plain, 1)")).code, exprerr::OutOfRange);

    // An element of a stimulus type that is no stimulus class answers as a stimulus without items.
    script->createElement<Element>(QStringLiteral("bare"), QString(), element::sound);
    for (const QString& target : {QStringLiteral("sound.bare")}) {
        // These calls succeed although there is nothing to act on; even the insert reports no
        // error.
        for (const QString& call : {QStringLiteral("clear(%1)"), QStringLiteral("reset(%1)"),
                                    QStringLiteral("remove(%1, 1)"),
                                    QStringLiteral("insert(%1, 5, 1)")}) {
            const QString text = call.arg(target);
            EXPECT_TRUE(run(text).ok) << text.toStdString();
        }
        // Reading or replacing needs an existing item, so position 1 is out of range. This holds
        // after the insert above as well, which stored nothing.
        for (const QString& call :
             {QStringLiteral("getitem(%1, 1)"), QStringLiteral("setitem(%1, 5, 1)")}) {
            const QString text = call.arg(target);
            EXPECT_EQ(run(text).code, exprerr::OutOfRange) << text.toStdString();
        }
    }
}

TEST_F(ItemFunctionsTest, AnItemElementIsEditedAndRebuiltThroughItsItemTexts)
{
    auto* items = script->createElement<TestItems>(QStringLiteral("i1"));
    // Starting from the definition's a, b, the items become a, b, c, then a, B, c, and removing
    // the first leaves B, c.
    runAll({R"(insert(item.i1, "c", 3))", R"(setitem(item.i1, "B", 2))", "remove(item.i1, 1)"});
    EXPECT_EQ(items->items, (QStringList{"B", "c"}));
    const Outcome got = run(QStringLiteral("getitem(item.i1, 2)"));
    EXPECT_EQ(valueToString(got.value), QStringLiteral("c"));

    // reset empties the list and builds it again from the definition.
    runAll({"reset(item.i1)"});
    EXPECT_EQ(items->items, items->definition);
    // Proves that reset cleared before it rebuilt. The earlier edits add no entries, so these two
    // come from the reset alone.
    EXPECT_EQ(items->log, (QStringList{"clear", "rebuild"}));
    runAll({"clear(item.i1)"});
    EXPECT_TRUE(items->items.isEmpty());

    // An item element that does not keep texts (a plain element) has no items.
    script->createElement<Element>(QStringLiteral("i2"), QString(), element::item);
    // Clearing and resetting succeed on such an element, whereas getitem finds no position 1 to
    // read.
    EXPECT_TRUE(run(QStringLiteral("clear(item.i2)")).ok);
    EXPECT_TRUE(run(QStringLiteral("reset(item.i2)")).ok);
    EXPECT_EQ(run(QStringLiteral("getitem(item.i2, 1)")).code, exprerr::OutOfRange);
}

TEST_F(ItemFunctionsTest, TargetsThatHoldNoItemsAreRefused)
{
    script->createElement<Element>(QStringLiteral("k"), QString(), element::clock);
    // The trial and the clock both exist, so they are refused for their kind and not for an
    // unknown name. Numbers and a quoted string are no targets either.
    const std::vector<QString> texts = {
        QStringLiteral("clear(trial.t1)"), QStringLiteral("getitem(clock.k, 1)"),
        QStringLiteral("clear(5)"),        QStringLiteral(R"(getitem("l", 1))"),
        QStringLiteral("reset(2.5)"),
    };
    for (const QString& text : texts)
        EXPECT_EQ(run(text).code, exprerr::InvalidArgument) << text.toStdString();

    // An element reference to no element does nothing, successfully; a selector reference to no
    // selector names nothing (14).
    ExpressionValue none;
    // Still an element reference, only with a null pointer, which is why it is accepted below
    // where the plain number 5 is refused.
    none.setElement(nullptr);
    ExpressionValue noSelector;
    noSelector.setSelector(nullptr);
    ExpressionValue result;
    EXPECT_EQ(builtin::clear(nullptr, nullptr, {none}, result), exprerr::NoError);
    EXPECT_EQ(builtin::remove(nullptr, nullptr, {noSelector, ExpressionValue(qint64(1))}, result),
              exprerr::InvalidIdentifier);
    // No range check applies without an element: position 1 gives NoError here, but OutOfRange on
    // an existing element that has no items.
    EXPECT_EQ(builtin::getitem(nullptr, nullptr, {none, ExpressionValue(qint64(1))}, result),
              exprerr::NoError);
    EXPECT_EQ(builtin::insert(nullptr, nullptr, {none, ExpressionValue(qint64(1)),
                                                 ExpressionValue(qint64(7))},
                              result),
              exprerr::NoError);
    // insert gives its usual integer 0 even when there was no element to insert into.
    EXPECT_EQ(result.integerValue(), 0);
    EXPECT_EQ(builtin::setitem(nullptr, nullptr,
                               {noSelector, ExpressionValue(qint64(1)), ExpressionValue(qint64(1))},
                               result),
              exprerr::InvalidIdentifier);
}

} // namespace
