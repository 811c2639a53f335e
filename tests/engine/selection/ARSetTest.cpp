#include "engine/selection/ARSet.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"
#include "engine/selection/Selector.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StimulusTestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::RecordingStimulus;

namespace {

// A list element stand-in: a selector whose selected value is whatever the test put there (the
// List class selects its items by its own rules; here only what the set does with the answer
// matters).
class AnsweringSelector : public Selector
{
public:
    explicit AnsweringSelector(const QString& name) : Selector(name, QString(), element::list) {}

    ExpressionValue select(bool advance) override
    {
        selections.append(advance);
        return answer;
    }

    ExpressionValue answer;
    QList<bool> selections;

    int resetInterval() const override { return -1; }
    void setConstant(const ExpressionValue&) override {}
    void reset() override {}
    int itemCount() override { return 0; }
    ExpressionValue currentValue() const override { return answer; }
    int currentIndex() const override { return 0; }
    bool itemAt(int, ExpressionValue&) override { return false; }
    void setItem(int, const ExpressionValue&) override {}
    void removeItem(int) override {}
    void appendItemValue(const ExpressionValue&) override {}
    void insertItemValue(int, const ExpressionValue&) override {}
    void removeItemAt(int) override {}
    void insertItem(int, const ExpressionValue&) override {}
    void appendItem(const ExpressionValue&) override {}
    void setSelectionMode(int) override {}
    int selectionMode() const override { return SelectionModeSequence; }
    void unselect(int) override {}
    void setSelectionRate(int) override {}
    int selectionRate() const override { return SelectionRateAlways; }
    int selectedCount() override { return 0; }
    int unselectedCount() override { return 0; }
    void clearItems() override {}
    void setItemRange(qint64, qint64) override {}
    Selector* linkedSelector() const override { return nullptr; }
    void setExpression(const QString&) override {}
};

class ARSetTest : public arvella::testing::MessageCaptureTest
{
protected:
    RecordingStimulus* stimulus(const char* name, ElementTypeCode type = element::text)
    {
        return script->createElement<RecordingStimulus>(QString::fromLatin1(name), type, &log);
    }

    // A set of the kind over the members, owned by the script as every set is.
    ARSet* makeSet(qint32 kind, const QList<Element*>& members)
    {
        ARSet* set = script->adoptSet(std::make_unique<ARSet>(kind));
        for (Element* member : members)
            set->appendMember(member);
        return set;
    }

    // The names of the members that count resolves yield ("-" for no member).
    static QStringList resolveNames(ARSet& set, int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            Element* member = nullptr;
            EXPECT_TRUE(set.resolve(member));
            EXPECT_EQ(member, set.currentMember());
            names << (member ? member->name() : QStringLiteral("-"));
        }
        return names;
    }

    // The counters that random orders were drawn with, in name order.
    QList<Selector*> orderCounters() const
    {
        QList<Selector*> counters;
        const ElementMap& selectors = script->family(ElementFamily::Selectors);
        for (auto it = selectors.begin(); it != selectors.end(); ++it) {
            if (it.key().startsWith(QStringLiteral("arset::setrandomarray.")))
                counters << dynamic_cast<Selector*>(it.value());
        }
        return counters;
    }

    static QStringList names(const QList<int>& indexes, const QStringList& memberNames)
    {
        QStringList out;
        for (int index : indexes)
            out << memberNames.at(index);
        return out;
    }

    QStringList log;
};

// ---- Constant and sequence ------------------------------------------------------------------------

TEST_F(ARSetTest, AConstantSetAlwaysYieldsItsFirstMember)
{
    ARSet* set = makeSet(SelectionModeConstant, {stimulus("a"), stimulus("b")});
    EXPECT_EQ(resolveNames(*set, 3), (QStringList{"a", "a", "a"}));
    EXPECT_TRUE(set->previousMember());
    EXPECT_EQ(set->currentMember()->name(), QStringLiteral("a"));

    ARSet* empty = makeSet(SelectionModeConstant, {});
    EXPECT_EQ(resolveNames(*empty, 1), QStringList{"-"});
    EXPECT_TRUE(empty->previousMember());
    EXPECT_EQ(empty->currentMember(), nullptr);
}

TEST_F(ARSetTest, ASequenceYieldsItsMembersThenNoMemberOnceAndStartsAgain)
{
    ARSet* set = makeSet(SelectionModeSequence, {stimulus("a"), stimulus("b"), stimulus("c")});
    EXPECT_EQ(resolveNames(*set, 9),
              (QStringList{"a", "b", "c", "-", "a", "b", "c", "-", "a"}));
}

TEST_F(ARSetTest, ASequenceStepsBackAndWrapsToItsLastMember)
{
    // Each step: 'r' resolves, 'p' steps back; then the current member and the position.
    struct Step
    {
        char operation;
        const char* current;
        int position;
    };
    const std::vector<Step> steps = {
        {'r', "a", 0}, {'p', "c", 2}, // right after the first a: wraps to the last member
        {'r', "-", 0},                // c was current, so the pass ends
        {'r', "a", 0}, {'r', "b", 1}, {'p', "a", 0}, {'r', "b", 1}, {'r', "c", 2},
        {'p', "b", 1}, {'p', "a", 0}, {'p', "c", 2},
    };
    ARSet* set = makeSet(SelectionModeSequence, {stimulus("a"), stimulus("b"), stimulus("c")});
    int n = 0;
    for (const Step& step : steps) {
        Element* member = nullptr;
        if (step.operation == 'r')
            EXPECT_TRUE(set->resolve(member));
        else
            EXPECT_TRUE(set->previousMember());
        const QString current = set->currentMember() ? set->currentMember()->name() : "-";
        EXPECT_EQ(current, QString::fromLatin1(step.current)) << "step " << n;
        EXPECT_EQ(set->position(), step.position) << "step " << n;
        ++n;
    }

    ARSet* empty = makeSet(SelectionModeSequence, {});
    EXPECT_EQ(resolveNames(*empty, 2), (QStringList{"-", "-"}));
    EXPECT_TRUE(empty->previousMember());
    EXPECT_EQ(empty->currentMember(), nullptr);
    EXPECT_EQ(empty->position(), 0);
}

TEST_F(ARSetTest, ResolvingAndSteppingBackStampTheSetWithTheTrialCount)
{
    ARSet* set = makeSet(SelectionModeSequence, {stimulus("a")});
    EXPECT_EQ(set->stamp(), -1);
    EXPECT_EQ(set->mark(), -1);
    script->setTrialCount(4);
    resolveNames(*set, 1);
    EXPECT_EQ(set->stamp(), 4);
    script->setTrialCount(7);
    set->previousMember();
    EXPECT_EQ(set->stamp(), 7);

    // Kinds that cannot step back still stamp.
    ARSet* other = makeSet(SelectionModeNot, {stimulus("b")});
    EXPECT_FALSE(other->previousMember());
    EXPECT_EQ(other->stamp(), 7);
    Element* member = nullptr;
    EXPECT_TRUE(other->resolve(member));
    EXPECT_EQ(member, nullptr);
}

TEST_F(ARSetTest, CopyMembersAppendsTheOtherSetsMembersInOrder)
{
    RecordingStimulus* a = stimulus("a");
    RecordingStimulus* b = stimulus("b");
    RecordingStimulus* c = stimulus("c");
    ARSet* first = makeSet(SelectionModeSequence, {a});
    ARSet* second = makeSet(SelectionModeConstant, {b, c});
    first->copyMembers(*second);
    EXPECT_EQ(first->members(), (QList<Element*>{a, b, c}));
    first->copyMembers(*first);
    EXPECT_EQ(first->members(), (QList<Element*>{a, b, c, a, b, c}));
    EXPECT_EQ(second->members(), (QList<Element*>{b, c}));
}

// ---- Random kinds -------------------------------------------------------------------------------

// With the seed generator at known states, the random order is what a counter of the set's kind
// draws over the member numbers (hand-simulated: the counter's generator takes the seed
// generator's next two draws; each draw without replacement takes index round(u * 32767) mod the
// pool size among the undrawn numbers).
TEST_F(ARSetTest, ANoReplaceSetServingTenPositionsYieldsEachOfTwoMembersFiveTimes)
{
    struct Case
    {
        qint64 seed1;
        qint64 seed2;
        QList<int> firstOrder;
        QList<int> secondOrder;
    };
    const std::vector<Case> cases = {
        {1, 1, {1, 0, 0, 0, 1, 1, 1, 0, 1, 0}, {0, 0, 1, 1, 0, 1, 1, 0, 0, 1}},
        {12345, 67890, {0, 0, 1, 0, 1, 1, 0, 1, 1, 0}, {0, 0, 1, 0, 1, 1, 0, 1, 0, 1}},
    };
    const QStringList memberNames = {"a", "b"};
    for (const Case& c : cases) {
        // Stimuli seed their own item counters: made before the seeds are set, they take none
        // of the draws the set's counter is simulated with.
        const QList<Element*> members = {stimulus("a"), stimulus("b")};
        setSeedGeneratorStatesForTesting(c.seed1, c.seed2);
        ARSet* set = makeSet(SelectionModeNoReplace, members);
        for (int position = 0; position < 10; ++position)
            set->incrementLimit();
        const int countersBefore = int(orderCounters().size());

        const QStringList first = resolveNames(*set, 10);
        EXPECT_EQ(first, names(c.firstOrder, memberNames)) << c.seed1;
        EXPECT_EQ(first.count("a"), 5);
        EXPECT_EQ(first.count("b"), 5);
        EXPECT_EQ(set->limit(), 10);
        EXPECT_EQ(set->drawn(), 10);
        EXPECT_EQ(orderCounters().size(), countersBefore + 1);

        // The eleventh use starts a new order, drawn by a new counter.
        const QStringList second = resolveNames(*set, 10);
        EXPECT_EQ(second, names(c.secondOrder, memberNames)) << c.seed1;
        EXPECT_EQ(orderCounters().size(), countersBefore + 2);
    }
}

TEST_F(ARSetTest, TheOrderCounterIsAScriptElementOfTheSetsKindSelectingAlways)
{
    const QList<qint32> kinds = {SelectionModeNoReplace,         SelectionModeNoReplaceCorrect,
                                 SelectionModeNoReplaceError,    SelectionModeNoReplaceNoRepeat,
                                 SelectionModeNoReplaceNot,      SelectionModeReplace,
                                 SelectionModeReplaceNoRepeat,   SelectionModeReplaceNot};
    for (qint32 kind : kinds) {
        const QList<Selector*> before = orderCounters();
        ARSet* set = makeSet(kind, {stimulus("a"), stimulus("b"), stimulus("c")});
        const QStringList yielded = resolveNames(*set, 3);
        EXPECT_EQ(yielded.count("-"), 0) << kind;
        // Without event positions the limit is the member count.
        EXPECT_EQ(set->limit(), 3);
        EXPECT_EQ(set->randomOrder().size(), 3u);

        QList<Selector*> made = orderCounters();
        for (Selector* counter : before)
            made.removeAll(counter);
        ASSERT_EQ(made.size(), 1) << kind;
        Selector* counter = made.first();
        EXPECT_TRUE(counter->name().startsWith(QStringLiteral("ARSet::setRandomArray.")));
        EXPECT_TRUE(counter->isImplicit());
        EXPECT_EQ(counter->owner(), nullptr);
        EXPECT_EQ(counter->selectionMode(), kind);
        EXPECT_EQ(counter->selectionRate(), SelectionRateAlways);
        // The member numbers 1 to n as its items.
        EXPECT_EQ(counter->itemCount(), 3);
        EXPECT_EQ(counter->valueAt(0).toInteger(), 1);
        EXPECT_EQ(counter->valueAt(2).toInteger(), 3);
    }
    // Generated names are numbered on: each counter has a name of its own.
    EXPECT_EQ(orderCounters().size(), kinds.size());
}

TEST_F(ARSetTest, ALimitBeyondTheMembersRepeatsTheMemberNumbers)
{
    // Limit 5 over 2 members: the counter holds 1, 2, 1, 2, 1, 2 and draws 5 of them without
    // replacement, so each member comes at least twice and at most three times.
    ARSet* set = makeSet(SelectionModeNoReplace, {stimulus("a"), stimulus("b")});
    for (int i = 0; i < 5; ++i)
        set->incrementLimit();
    const QStringList yielded = resolveNames(*set, 5);
    EXPECT_GE(yielded.count("a"), 2);
    EXPECT_GE(yielded.count("b"), 2);
    Selector* counter = orderCounters().last();
    EXPECT_EQ(counter->itemCount(), 6);
}

TEST_F(ARSetTest, AfterSteppingBackTheNextResolveYieldsTheSameMemberAgain)
{
    ARSet* set = makeSet(SelectionModeNoReplace,
                         {stimulus("a"), stimulus("b"), stimulus("c"), stimulus("d")});
    // Nothing drawn yet: nothing to step back to.
    EXPECT_FALSE(set->previousMember());

    const QStringList first = resolveNames(*set, 3);
    EXPECT_TRUE(set->previousMember());
    EXPECT_EQ(set->currentMember()->name(), first.at(2));
    EXPECT_EQ(set->drawn(), 2);
    EXPECT_EQ(resolveNames(*set, 1), QStringList{first.at(2)});

    // Two steps back repeat the last two.
    EXPECT_TRUE(set->previousMember());
    EXPECT_TRUE(set->previousMember());
    EXPECT_EQ(set->currentMember()->name(), first.at(1));
    EXPECT_EQ(resolveNames(*set, 2), (QStringList{first.at(1), first.at(2)}));
}

TEST_F(ARSetTest, NoReplaceNoRepeatSwapsAnEntryThatRepeatsItsPredecessor)
{
    struct Case
    {
        std::vector<qint32> order;
        std::vector<qint32> expected;
    };
    const std::vector<Case> cases = {
        // The first entry that differs and whose neighbours differ: position 4.
        {{0, 1, 1, 2, 0}, {0, 1, 0, 2, 1}},
        // Position 2 differs but its left neighbour is the repeated value; position 3 fits.
        {{0, 0, 1, 2, 2, 1}, {0, 2, 1, 0, 2, 1}},
        {{0, 0, 0, 1, 1, 1}, {0, 1, 0, 1, 0, 1}},
        // No entry fits: the repeat stays.
        {{1, 1}, {1, 1}},
        {{0, 0, 1}, {0, 0, 1}},
        {{2, 0, 1}, {2, 0, 1}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<qint32> order = c.order;
        ARSet::removeAdjacentRepeats(order);
        EXPECT_EQ(order, c.expected);
    }
}

TEST_F(ARSetTest, ANoReplaceNoRepeatSetDrawsItsOrderThenSwapsRepeats)
{
    struct Case
    {
        qint64 seed1;
        qint64 seed2;
        QList<int> order;
    };
    // Three members over six positions (hand-simulated as above, then the swap).
    const std::vector<Case> cases = {
        {1, 1, {2, 1, 0, 2, 1, 0}},
        {12345, 67890, {1, 0, 1, 2, 0, 2}},
    };
    const QStringList memberNames = {"a", "b", "c"};
    for (const Case& c : cases) {
        const QList<Element*> members = {stimulus("a"), stimulus("b"), stimulus("c")};
        setSeedGeneratorStatesForTesting(c.seed1, c.seed2);
        ARSet* set = makeSet(SelectionModeNoReplaceNoRepeat, members);
        for (int position = 0; position < 6; ++position)
            set->incrementLimit();
        const QStringList yielded = resolveNames(*set, 6);
        EXPECT_EQ(yielded, names(c.order, memberNames)) << c.seed1;
        for (int i = 1; i < yielded.size(); ++i)
            EXPECT_NE(yielded.at(i), yielded.at(i - 1)) << c.seed1 << " at " << i;
    }
}

TEST_F(ARSetTest, ARandomSetWithoutMembersYieldsNoMemberAndBuildsNoOrder)
{
    const int countersBefore = int(orderCounters().size());
    ARSet* set = makeSet(SelectionModeNoReplace, {});
    set->incrementLimit();
    set->incrementLimit();
    EXPECT_EQ(resolveNames(*set, 3), (QStringList{"-", "-", "-"}));
    EXPECT_FALSE(set->hasRandomOrder());
    EXPECT_EQ(set->drawn(), 0);
    EXPECT_FALSE(set->previousMember());
    set->setRandomArray();
    EXPECT_FALSE(set->hasRandomOrder());
    EXPECT_EQ(orderCounters().size(), countersBefore);

    // Members added later are drawn from then on.
    set->appendMember(stimulus("a"));
    EXPECT_EQ(resolveNames(*set, 2), (QStringList{"a", "a"}));
}

// ---- Chosen by a list -----------------------------------------------------------------------

TEST_F(ARSetTest, AListSelectedSetYieldsTheElementTheListSelects)
{
    RecordingStimulus* a = stimulus("a");
    auto* list = script->createElement<AnsweringSelector>(QStringLiteral("l"));
    ARSet* set = makeSet(ARSet::ListSelected, {});
    set->setSelector(list);

    struct Case
    {
        const char* what;
        ExpressionValue answer;
        bool result;
        Element* member;
    };
    const std::vector<Case> cases = {
        {"an element", ExpressionValue().setElement(a), true, a},
        {"a null element", ExpressionValue().setElement(nullptr), false, nullptr},
        {"an integer", ExpressionValue(qint64(1)), false, nullptr},
        {"a string naming it", ExpressionValue(QStringLiteral("\"a\"")), false, nullptr},
        {"the empty value", ExpressionValue(), false, nullptr},
    };
    for (const Case& c : cases) {
        list->answer = c.answer;
        Element* member = a;
        EXPECT_EQ(set->resolve(member), c.result) << c.what;
        EXPECT_EQ(member, c.member) << c.what;
        EXPECT_EQ(set->currentMember(), c.member) << c.what;
    }
    // The list selects when due, by its own rate.
    EXPECT_EQ(list->selections, QList<bool>(int(cases.size()), false));
    // A list-selected set cannot step back.
    EXPECT_FALSE(set->previousMember());

    // Without a list there is no member.
    ARSet* unlisted = makeSet(ARSet::ListSelected, {});
    Element* member = a;
    EXPECT_FALSE(unlisted->resolve(member));
    EXPECT_EQ(member, nullptr);
}

// The whole path with a real list: its items name the stimuli, its own mode and rate choose them.
TEST_F(ARSetTest, AListSelectedSetFollowsARealListOfStimuli)
{
    stimulus("a");
    stimulus("b");
    script->setBuilding(true);
    List* list = script->createElement<List>(QStringLiteral("l"), QString());
    list->parseDefinition(
        QStringLiteral(" /items = (text.a, text.b) /selectionmode = sequence /selectionrate = always</list>"), 0);
    list->build();
    script->setBuilding(false);
    EXPECT_TRUE(list->collectedMessages().isEmpty());

    ARSet* set = makeSet(ARSet::ListSelected, {});
    set->setSelector(list);
    EXPECT_EQ(resolveNames(*set, 5), (QStringList{"a", "b", "a", "b", "a"}));
}

// ---- Erasing and onsets ---------------------------------------------------------------------

TEST_F(ARSetTest, ResponseInterruptTrialLeavesAPlayingMemberRunning)
{
    struct Case
    {
        qint32 kind;
        int mode;
        QStringList erased;
    };
    // Members: a text, a playing video, a sound that has finished; a sequence or constant set
    // erases them all (a playing one too unless the trial's response interrupt is trial).
    const std::vector<Case> cases = {
        {SelectionModeSequence, ResponseInterruptTrial, {"erase t", "erase s"}},
        {SelectionModeConstant, ResponseInterruptTrial, {"erase t", "erase s"}},
        {SelectionModeSequence, ResponseInterruptImmediate, {"erase t", "erase v", "erase s"}},
        {SelectionModeSequence, ResponseInterruptFalse, {"erase t", "erase v", "erase s"}},
    };
    RecordingStimulus* text = stimulus("t");
    RecordingStimulus* video = stimulus("v", element::video);
    RecordingStimulus* sound = stimulus("s", element::sound);
    video->playing = true;
    for (const Case& c : cases) {
        log.clear();
        ARSet* set = makeSet(c.kind, {text, video, sound});
        EXPECT_TRUE(set->eraseMembers(c.mode));
        EXPECT_EQ(log, c.erased) << c.kind << " " << c.mode;
    }

    // The first failing erase ends the pass with false.
    log.clear();
    video->playing = false;
    video->eraseSucceeds = false;
    ARSet* set = makeSet(SelectionModeSequence, {text, video, sound});
    EXPECT_FALSE(set->eraseMembers(ResponseInterruptTrial));
    EXPECT_EQ(log, (QStringList{"erase t", "erase v"}));
}

TEST_F(ARSetTest, OtherKindsEraseTheirCurrentMemberOnly)
{
    RecordingStimulus* video = stimulus("v", element::video);
    auto* list = script->createElement<AnsweringSelector>(QStringLiteral("l"));
    ARSet* set = makeSet(ARSet::ListSelected, {});
    set->setSelector(list);

    // No current member: nothing to erase, and no call on a null member.
    EXPECT_TRUE(set->eraseMembers(ResponseInterruptTrial));
    EXPECT_TRUE(set->eraseMembers(ResponseInterruptImmediate));
    EXPECT_TRUE(log.isEmpty());

    list->answer.setElement(video);
    Element* member = nullptr;
    ASSERT_TRUE(set->resolve(member));
    video->playing = true;
    EXPECT_TRUE(set->eraseMembers(ResponseInterruptTrial));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(set->eraseMembers(ResponseInterruptImmediate));
    EXPECT_EQ(log, QStringList{"erase v"});
    video->eraseSucceeds = false;
    video->playing = false;
    EXPECT_FALSE(set->eraseMembers(ResponseInterruptTrial));

    // A random set erases what it drew last; before its first draw nothing.
    log.clear();
    ARSet* random = makeSet(SelectionModeReplace, {stimulus("a")});
    EXPECT_TRUE(random->eraseMembers(ResponseInterruptImmediate));
    EXPECT_TRUE(log.isEmpty());
    random->resolve(member);
    EXPECT_TRUE(random->eraseMembers(ResponseInterruptImmediate));
    EXPECT_EQ(log, QStringList{"erase a"});

    // Kinds without members to erase answer true.
    log.clear();
    ARSet* other = makeSet(SelectionModeCurrent, {stimulus("b")});
    EXPECT_TRUE(other->eraseMembers(ResponseInterruptImmediate));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ARSetTest, OnsetsGoToEveryMemberOfASequenceAndToTheCurrentMemberOtherwise)
{
    RecordingStimulus* a = stimulus("a");
    RecordingStimulus* b = stimulus("b");
    Element* trial = script->createElement<Element>(QStringLiteral("t"), QString(), element::trial);

    ARSet* sequence = makeSet(SelectionModeSequence, {a, trial, b});
    sequence->forEachMember(100);
    EXPECT_EQ(a->onsets, QList<qint64>{100});
    EXPECT_EQ(b->onsets, QList<qint64>{100});

    ARSet* constant = makeSet(SelectionModeConstant, {b, a});
    constant->forEachMember(200); // no current member yet
    Element* member = nullptr;
    constant->resolve(member);
    constant->forEachMember(300);
    EXPECT_EQ(a->onsets, QList<qint64>{100});
    EXPECT_EQ(b->onsets, (QList<qint64>{100, 300}));
}

// ---- Ownership ------------------------------------------------------------------------------

TEST_F(ARSetTest, TheScriptOwnsItsSetsAndDropsThemBeforeItsElements)
{
    ARSet* set = makeSet(SelectionModeSequence, {stimulus("a")});
    ASSERT_EQ(script->sets().size(), 1u);
    EXPECT_EQ(script->sets().front().get(), set);
    EXPECT_EQ(script->adoptSet(nullptr), nullptr);
    EXPECT_EQ(script->sets().size(), 1u);

    // A set whose destructor looks at its members: they must still be there.
    class CheckingSet : public ARSet
    {
    public:
        explicit CheckingSet(int* seen) : ARSet(SelectionModeSequence), m_seen(seen) {}
        ~CheckingSet() override
        {
            for (Element* member : members())
                *m_seen += member->name() == QStringLiteral("b") ? 1 : 0;
        }

    private:
        int* m_seen;
    };
    int seen = 0;
    ARSet* checking = script->adoptSet(std::make_unique<CheckingSet>(&seen));
    checking->appendMember(stimulus("b"));
    script.reset();
    EXPECT_EQ(seen, 1);
}

} // namespace
