/*
 * Checks what stimuli share whatever they show: the base answers, the item list with the selector
 * that picks from it, and the cycle of prepare, draw, erase and release. The first tests create
 * elements straight on a script; the later ones build script text with StimulusScript, then act
 * through script statements or direct calls and compare the results. A stimulus's own selector
 * holds item numbers, not items, so an edit to the list has to reach the selector too, and several
 * tests check both sides. Prepare makes the choice of item, and at the default rate a new trial
 * must begin before it chooses afresh.
 */
#include "engine/stimuli/Stimulus.h"

#include "engine/expressions/ExpressionError.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "engine/stimuli/Item.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StimulusScript.h"

#include <QSet>

#include <gtest/gtest.h>

#include <vector>

using namespace arvella;

namespace {

using StimulusTest = arvella::testing::MessageCaptureTest;

// The base answers as a stimulus that shows nothing and never fails, so that a frame can hold a
// stimulus class that does not draw yet.
TEST_F(StimulusTest, TheBaseSucceedsAndChangesNothing)
{
    // The object is of the base class itself although its type code is text, so the answers below
    // are the base's own.
    Stimulus* text = script->createElement<Stimulus>(QStringLiteral("t"), QString(), element::text);
    EXPECT_TRUE(text->isStimulus());
    EXPECT_TRUE(text->draw());
    EXPECT_TRUE(text->start());
    EXPECT_TRUE(text->erase());
    EXPECT_FALSE(text->isPlaying());
    text->addOnset(120);
    EXPECT_FALSE(text->isPlaying());
    // The element was created as "t" and is found as "T": the lookup ignores case.
    EXPECT_EQ(script->findElement(ElementFamily::Stimuli, QStringLiteral("T")), text);
}

// The answer follows from the type code alone. Every object here is a plain Stimulus, and only the
// code passed to the constructor differs.
TEST_F(StimulusTest, VisualStimuliAreThoseShownOnTheScreen)
{
    struct Case
    {
        ElementTypeCode type;
        bool visual;
    };
    const std::vector<Case> cases = {
        {element::clock, true}, {element::html, true},   {element::picture, true},
        {element::shape, true}, {element::text, true},   {element::video, true},
        {element::port, false}, {element::sound, false}, {element::systembeep, false},
        {element::xid, false},
    };
    for (const Case& c : cases) {
        // Built on the stack, with no script and no prepare: isVisual needs neither.
        Stimulus stimulus(QStringLiteral("s"), QString(), c.type);
        EXPECT_EQ(stimulus.isVisual(), c.visual) << elementTypeKeyword(c.type).toStdString();
    }
}

TEST_F(StimulusTest, OnlyStimuliAreTakenAsStimuli)
{
    Stimulus* sound = script->createElement<Stimulus>(QStringLiteral("s"), QString(), element::sound);
    Element* trial = script->createElement<Element>(QStringLiteral("t"), QString(), element::trial);
    // An element of a stimulus type that is not of the stimulus class is no stimulus either.
    Element* plainText = script->createElement<Element>(QStringLiteral("x"), QString(), element::text);

    EXPECT_EQ(Stimulus::fromElement(sound), sound);
    EXPECT_EQ(Stimulus::fromElement(trial), nullptr);
    EXPECT_EQ(Stimulus::fromElement(plainText), nullptr);
    // Null is allowed and gives null, so a caller can test the result once instead of testing the
    // element first.
    EXPECT_EQ(Stimulus::fromElement(nullptr), nullptr);
}

} // namespace

// ---- Items, their selection and the lifecycle, on stimuli built from script text ----------------

namespace {

using arvella::testing::StimulusScript;

// The item numbers the own selector holds, in order.
QList<qint64> selectorValues(Stimulus& stimulus)
{
    // The stimulus must have a selector of its own, since the pointer is used without a test. An
    // empty list gives an empty result.
    QList<qint64> values;
    for (const ExpressionValue& value : stimulus.ownSelector()->items())
        values << value.toInteger();
    return values;
}

// Prepares and releases the stimulus once per trial and gives the item numbers it chose.
QList<qint32> chosenItems(StimulusScript& s, Stimulus& stimulus, int trials)
{
    // Each turn starts a new trial before it prepares, so even the first choice is a fresh one.
    // The trial of the last choice is still running on return, which a caller can use to prepare
    // again within it.
    QList<qint32> chosen;
    for (int i = 0; i < trials; ++i) {
        s.nextTrial();
        EXPECT_TRUE(stimulus.prepare());
        chosen << stimulus.currentItemNumber();
        // Without the release the next prepare would find the stimulus still prepared, do nothing,
        // and the same number would be recorded again.
        stimulus.release();
    }
    return chosen;
}

} // namespace

TEST(StimulusItems, TheOwnCounterChoosesEveryItemOnceBeforeRepeating)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<text t>\n/items = (\"a\", \"b\", \"c\")\n</text>\n")))
        << s.messages().join(u'\n').toStdString();
    Stimulus* t = s.stimulus("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s.integer(QStringLiteral("text.t.itemcount")), 3);
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.2")), QStringLiteral("b"));
    EXPECT_EQ(selectorValues(*t), (QList<qint64>{1, 2, 3}));

    // Without replacement: each pass over the pool shows every item once.
    const QList<qint32> chosen = chosenItems(s, *t, 6);
    // Compared as sets because the order within a pass is not fixed. Three draws fill a set of
    // three only if none repeats: 2, 2, 3 would give {2, 3} and fail.
    EXPECT_EQ(QSet<qint32>(chosen.begin(), chosen.begin() + 3), (QSet<qint32>{1, 2, 3}));
    EXPECT_EQ(QSet<qint32>(chosen.begin() + 3, chosen.end()), (QSet<qint32>{1, 2, 3}));

    // Within one trial the item stays: the counter chooses at its selection rate.
    EXPECT_TRUE(t->prepare());
    // No new trial has begun since the sixth choice above, so both prepares fall in one trial and
    // must agree.
    const qint32 first = t->currentItemNumber();
    t->release();
    EXPECT_TRUE(t->prepare());
    EXPECT_EQ(t->currentItemNumber(), first);
    EXPECT_EQ(s.text(QStringLiteral("text.t.currentitem")),
              s.text(QStringLiteral("text.t.item.%1").arg(first)));
}

TEST(StimulusItems, SelectAndSelectionRateGoToTheOwnCounter)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral(
        "<text seq>\n/items = (\"a\", \"b\", \"c\")\n/select = sequence\n</text>\n"
        "<text always>\n/items = (\"a\", \"b\")\n/select = sequence\n/selectionrate = always\n</text>\n"
        "<text follower>\n/items = (\"x\", \"y\", \"z\")\n/select = seq\n</text>\n")))
        << s.messages().join(u'\n').toStdString();
    // Four trials over three items show the wrap: after item 3 the sequence starts again at 1.
    EXPECT_EQ(chosenItems(s, *s.stimulus("seq"), 4), (QList<qint32>{1, 2, 3, 1}));

    // At rate always every prepare chooses again, also within one trial.
    Stimulus* always = s.stimulus("always");
    QList<qint32> chosen;
    // There is no nextTrial in this loop, unlike in chosenItems. With two items in sequence the
    // three prepares give 1, 2, 1; a choice held for the trial would give 1, 1, 1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(always->prepare());
        chosen << always->currentItemNumber();
        always->release();
    }
    EXPECT_EQ(chosen, (QList<qint32>{1, 2, 1}));

    // /select naming another stimulus makes its selector this one's.
    EXPECT_EQ(s.stimulus("follower")->itemSelection(), s.stimulus("seq")->itemSelection());
}

TEST(StimulusItems, AnItemElementIsSharedAndItsChangesReachEveryStimulus)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<item words>\n/1 = \"one\"\n/2 = \"two\"\n</item>\n"
                                       "<text a>\n/items = words\n/select = sequence\n</text>\n"
                                       "<text b>\n/items = words\n</text>\n")))
        << s.messages().join(u'\n').toStdString();
    Stimulus* a = s.stimulus("a");
    Stimulus* b = s.stimulus("b");
    ASSERT_NE(a->itemList(), nullptr);
    // The same pointer, not equal contents: both stimuli use the one list of the item element, so
    // neither has a copy that could fall behind.
    EXPECT_EQ(a->itemList(), b->itemList());
    EXPECT_EQ(selectorValues(*a), (QList<qint64>{1, 2}));

    // The change is made through the item element and names neither stimulus. Each selector keeps
    // its own numbers, so both must be told to add 3.
    s.run(QStringLiteral("item.words.appenditem(\"three\")"));
    EXPECT_EQ(s.integer(QStringLiteral("text.b.itemcount")), 3);
    EXPECT_EQ(selectorValues(*a), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(selectorValues(*b), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(s.text(QStringLiteral("text.a.item.3")), QStringLiteral("three"));
    // Nothing has been chosen from this selector before, so the sequence starts at 1 and goes on
    // to the item appended during the run.
    EXPECT_EQ(chosenItems(s, *a, 3), (QList<qint32>{1, 2, 3}));
}

TEST(StimulusItems, AStimulusWithoutItems)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<text t>\n</text>\n")));
    Stimulus* t = s.stimulus("t");
    EXPECT_EQ(s.integer(QStringLiteral("text.t.itemcount")), 0);
    EXPECT_EQ(s.text(QStringLiteral("text.t.currentitem")), QString());
    // Read at a position it does not hold, an item is the empty value.
    Property itemOne(t, prop::item, false, 1);
    // Starts as 5 so that an empty value afterwards proves the read wrote its result. The read
    // itself succeeds, as the property exists even where the item does not.
    ExpressionValue value(qint64(5));
    EXPECT_TRUE(t->getProperty(itemOne, value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(t->itemList(), nullptr);

    // Inserting at position 1 makes the list.
    s.run(QStringLiteral("text.t.insertitem(\"new\", 1)"));
    // Position 1 is allowed on an empty list by the same rule as elsewhere: an insert may go up to
    // the count plus one.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.itemcount")), 1);
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.1")), QStringLiteral("new"));
    EXPECT_EQ(selectorValues(*t), (QList<qint64>{1}));
}

TEST(StimulusItems, FunctionsCheckTheirPositionsAndArguments)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<text t>\n/items = (\"a\", \"b\", \"c\")\n</text>\n")));
    Stimulus* t = s.stimulus("t");
    struct Case
    {
        FunctionCode function;
        ExpressionValueList arguments;
        qint32 code;
    };
    // With three items, insertitem takes positions 1 to 4, the last one appending, so 0 and 5 are
    // refused. The others must name an item that exists, so 4 is already too far for them.
    const std::vector<Case> cases = {
        {fn::insertitem,
         {ExpressionValue(QStringLiteral("x")), ExpressionValue(qint64(0))},
         exprerr::OutOfRange},
        {fn::insertitem,
         {ExpressionValue(QStringLiteral("x")), ExpressionValue(qint64(5))},
         exprerr::OutOfRange},
        {fn::removeitem, {ExpressionValue(qint64(0))}, exprerr::OutOfRange},
        {fn::removeitem, {ExpressionValue(qint64(4))}, exprerr::OutOfRange},
        {fn::setitem,
         {ExpressionValue(QStringLiteral("x")), ExpressionValue(qint64(4))},
         exprerr::OutOfRange},
        {fn::item, {ExpressionValue(qint64(4))}, exprerr::OutOfRange},
        {fn::item, {}, exprerr::WrongArgumentCount},
        {fn::appenditem, {}, exprerr::WrongArgumentCount},
        {fn::clearitems, {ExpressionValue(qint64(1))}, exprerr::WrongArgumentCount},
        {fn::resetselection, {ExpressionValue(qint64(1))}, exprerr::WrongArgumentCount},
        {fn::setitem, {ExpressionValue(QStringLiteral("x"))}, exprerr::WrongArgumentCount},
    };
    for (const Case& c : cases) {
        ExpressionValue result;
        // Called directly rather than from a statement, so that the error code itself can be
        // compared.
        EXPECT_EQ(t->callFunction(c.function, c.arguments, result), c.code)
            << functionKeyword(c.function).toStdString();
        // All cases share one stimulus. A refused call that still changed the list would also move
        // the limits the later cases rely on.
        EXPECT_EQ(t->itemCount(), 3) << "refused calls change nothing";
    }

    ExpressionValue result;
    ASSERT_EQ(t->callFunction(fn::item, {ExpressionValue(qint64(2))}, result), exprerr::NoError);
    EXPECT_EQ(result.toString(), QStringLiteral("b"));

    // Inserting at count + 1 appends; inserting item 2 renumbers the selector's values 2 and 3.
    s.run(QStringLiteral("text.t.insertitem(\"d\", 4)"));
    EXPECT_EQ(selectorValues(*t), (QList<qint64>{1, 2, 3, 4}));
    s.run(QStringLiteral("text.t.removeitem(4)"));
    EXPECT_EQ(selectorValues(*t), (QList<qint64>{1, 2, 3}));
    s.run(QStringLiteral("text.t.insertitem(\"x\", 2)"));
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.2")), QStringLiteral("x"));
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.3")), QStringLiteral("b"));
    // The old numbers 1, 2, 3 become 1, 3, 4 and the new 2 joins them. Adding 2 without
    // renumbering would hold it twice and leave item 4 out of reach.
    EXPECT_EQ(selectorValues(*t), (QList<qint64>{1, 2, 3, 4}));

    s.run(QStringLiteral("text.t.setitem(\"y\", 1); text.t.appenditem(\"z\")"));
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.1")), QStringLiteral("y"));
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.5")), QStringLiteral("z"));
    EXPECT_EQ(s.integer(QStringLiteral("text.t.itemcount")), 5);

    s.run(QStringLiteral("text.t.clearitems()"));
    EXPECT_EQ(s.integer(QStringLiteral("text.t.itemcount")), 0);
    // The selector must be emptied with the list, or it could still choose numbers that have no
    // item behind them.
    EXPECT_TRUE(selectorValues(*t).isEmpty());
}

TEST(StimulusItems, PropertiesReadAndWriteTheItems)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<values>\n/score = 7\n</values>\n"
                                       "<text t>\n/items = (\"one\", \"two\", \"score <% values.score "
                                       "%>\")\n/select = sequence\n</text>\n")))
        << s.messages().join(u'\n').toStdString();
    Stimulus* t = s.stimulus("t");
    // Embedded expressions are expanded each time an item is read.
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.3")), QStringLiteral("score 7"));
    s.run(QStringLiteral("values.score = 8"));
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.3")), QStringLiteral("score 8"));

    // Setting currentitem to "" while item 1 is current removes nothing; while item 2 is, item 2.
    ASSERT_TRUE(t->prepare());
    // The selection is a sequence, so the first prepare is sure to choose item 1, the case the
    // next statement needs.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.currentitemnumber")), 1);
    s.run(QStringLiteral("text.t.currentitem = \"\""));
    EXPECT_EQ(t->itemCount(), 3);
    // Writing the number makes item 2 current at once, without another prepare.
    s.run(QStringLiteral("text.t.currentitemnumber = 2"));
    EXPECT_EQ(s.text(QStringLiteral("text.t.currentitem")), QStringLiteral("two"));
    s.run(QStringLiteral("text.t.currentitem = \"\""));
    EXPECT_EQ(t->itemCount(), 2);
    // The old item 3 has moved down to position 2 after the removal.
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.2")), QStringLiteral("score 8"));

    // item without a position appends and makes the list change during the run; with one replaces.
    s.run(QStringLiteral("text.t.item = \"added\"; text.t.item.1 = \"first\""));
    // Two items were left, so the appended one is number 3. The second assignment replaces item 1
    // and adds nothing.
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.3")), QStringLiteral("added"));
    EXPECT_EQ(s.text(QStringLiteral("text.t.item.1")), QStringLiteral("first"));
    EXPECT_TRUE(t->itemList()->isDynamic());

    // The selector's values: current and next.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.currentindex")), 1);
    EXPECT_EQ(s.integer(QStringLiteral("text.t.currentvalue")), 1);

    s.run(QStringLiteral("text.t.playthrough = 1; text.t.erase = 0"));
    EXPECT_TRUE(t->playthrough());
    EXPECT_EQ(t->eraseMode(), 0);
    EXPECT_EQ(s.integer(QStringLiteral("text.t.erase")), 0);
}

TEST(StimulusLifecycle, OnsetsLastFromOnePrepareToTheNext)
{
    StimulusScript s;
    ASSERT_TRUE(
        s.build(QStringLiteral("<values>\n/prepared = 0\n</values>\n"
                               "<text t>\n/items = (\"a\")\n/onprepare = [values.prepared += 1]\n</text>\n")))
        << s.messages().join(u'\n').toStdString();
    Stimulus* t = s.stimulus("t");
    // An onset that has not happened reads as -1, which no real onset time can be confused with.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.stimulusonset")), -1);

    ASSERT_TRUE(t->prepare());
    // The onprepare statement adds one each time it runs, so this value counts the prepares that
    // did real work.
    EXPECT_EQ(s.integer(QStringLiteral("values.prepared")), 1);
    // A prepared stimulus is not prepared again.
    ASSERT_TRUE(t->prepare());
    EXPECT_EQ(s.integer(QStringLiteral("values.prepared")), 1);
    t->addOnset(100);
    t->addOnset(150);
    // Without a position the property gives the first onset, not the latest.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.stimulusonset")), 100);
    EXPECT_EQ(s.integer(QStringLiteral("text.t.stimulusonset.2")), 150);
    // Only two onsets were added. Asking for the third is no error: the read succeeds and gives
    // -1.
    Property third(t, prop::stimulusonset, true, 3);
    ExpressionValue value;
    EXPECT_TRUE(t->getProperty(third, value));
    EXPECT_EQ(value.toInteger(), -1);
    t->release();
    EXPECT_FALSE(t->isPrepared());
    // Until the next prepare the onsets stay.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.stimulusonset.2")), 150);
    ASSERT_TRUE(t->prepare());
    EXPECT_EQ(s.integer(QStringLiteral("values.prepared")), 2);
    // Prepare clears the whole list of onsets, not only the first.
    EXPECT_EQ(s.integer(QStringLiteral("text.t.stimulusonset")), -1);
    EXPECT_EQ(s.integer(QStringLiteral("text.t.stimulusonset.2")), -1);
}

TEST(StimulusLifecycle, ASkippedStimulusDoesNothingAndStaysPrepared)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(
        QStringLiteral("<values>\n/prepared = 0\n</values>\n"
                       "<text t>\n/items = (\"a\")\n/onprepare = [values.prepared += 1]\n</text>\n")));
    Stimulus* t = s.stimulus("t");
    ASSERT_TRUE(t->prepare());
    s.run(QStringLiteral("text.t.skip = true"));
    EXPECT_EQ(s.integer(QStringLiteral("text.t.skip")), 1);
    // Release does nothing while skip is set, so the stimulus keeps its prepared state.
    t->release();
    EXPECT_TRUE(t->isPrepared());
    // Emptied here so that whatever the log holds afterwards comes from the draw and erase below.
    s.display->log.clear();
    EXPECT_TRUE(t->draw());
    EXPECT_TRUE(t->erase());
    EXPECT_TRUE(s.display->log.isEmpty()) << s.display->log.join(u'\n').toStdString();

    // Skipped from the start: prepare succeeds without work.
    s.run(QStringLiteral("text.t.skip = false"));
    // Skip had to be switched off first for this release to take effect. It is set again
    // afterwards to reach the other state, skipped and not prepared.
    t->release();
    s.run(QStringLiteral("text.t.skip = true"));
    EXPECT_TRUE(t->prepare());
    EXPECT_FALSE(t->isPrepared());
    // Still 1 from the first prepare: a skipped prepare reports success but does not run
    // onprepare.
    EXPECT_EQ(s.integer(QStringLiteral("values.prepared")), 1);
}

TEST(StimulusAttributes, RefusedValuesAreReported)
{
    // One script at a time.
    {
        StimulusScript s;
        EXPECT_FALSE(
            s.build(QStringLiteral("<text t>\n/items = (\"a\")\n/selectionrate = sometimes\n</text>\n")));
        EXPECT_TRUE(s.messages().join(u'\n').contains(QStringLiteral("'sometimes' is not a valid setting.")))
            << s.messages().join(u'\n').toStdString();
    }
    StimulusScript u;
    // A bare name after /items refers to an item element, as "words" does above. If there is none
    // of that name, the build fails.
    EXPECT_FALSE(u.build(QStringLiteral("<text t>\n/items = nosuchlist\n</text>\n")));
    EXPECT_TRUE(u.messages().join(u'\n').contains(QStringLiteral("Could not locate item 'nosuchlist'.")))
        << u.messages().join(u'\n').toStdString();
}
