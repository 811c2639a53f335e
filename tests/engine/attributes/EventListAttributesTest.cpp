/*
 * Tests how event-list text such as [1-3 = a] becomes sets of elements assigned to event numbers.
 * The fixture fills a script with elements the lists may name; build() turns an attribute and a
 * value into a definition, and EventElement::setAttribute sizes a list and hands the value to
 * parseEventList. The table-driven tests pass the built event to check(), which compares the
 * parser's result, the entries, the sets and the messages in a compact text form. The last tests
 * look at variables used as names, at list sizes and at who owns the sets.
 */
#include "engine/attributes/EventList.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/Frame.h"
#include "engine/selection/List.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace arvella;

namespace {

// The size every event list of the tests is given before it is parsed, as an event sizes its list
// for the value's highest event number.
constexpr int ListSize = 8;

// An event element as the event classes will be: its event-list attributes go to
// Element::parseEventList with the family that the element and attribute search.
class EventElement : public Element
{
public:
    using Element::Element;

    // Picks the family to search and the list to fill, sizes that list, then keeps the parser's
    // return value in result for check() to compare. A code outside the cases goes to the base
    // class and leaves result at -99.
    bool setAttribute(AttributeCommand& command) override
    {
        // Trials is the starting choice, so attr::trials needs no assignment and attr::pages adds
        // nothing but its filter.
        ElementFamily family = ElementFamily::Trials;
        EventList* target = &list;
        switch (command.code) {
        case attr::blocks:
            family = ElementFamily::Blocks;
            break;
        case attr::trials:
            break;
        case attr::pages:
            // Survey pages are searched among the trials, so this filter is what turns a plain
            // trial away: in [1 = sp1; 2 = a] the name a is found and then refused with a message
            // of its own, not reported as a missing element.
            list.memberFilter = [](const Element& member) {
                return member.elementType() == element::surveypage;
            };
            break;
        case attr::questions:
            family = ElementFamily::SurveyItems;
            break;
        case attr::frames:
        case attr::stimulusframes:
        case attr::stimulustimes:
            family = ElementFamily::Stimuli;
            target = &frames;
            break;
        default:
            return Element::setAttribute(command);
        }
        // The size must be set before parsing, because a number beyond it is refused: with 8
        // entries, [9 = a] stores nothing and reports an error.
        if (!target->resize(ListSize))
            return false;
        result = parseEventList(*target, command.value, family);
        // Failure is -1 alone; 0, the result for an empty value, counts as accepted.
        return result != -1;
    }

    EventList list;
    // The flag makes createSet() produce Frame objects instead of plain sets, which
    // TrialFramesAreFrames confirms by a cast.
    EventList frames{true};
    // Starts at a value that no table expects, so a case whose attribute did not reach the parser
    // fails in check().
    int result = -99;
};

// "E:" for errors, "W:" for warnings, in the order reported.
QStringList messagesOf(const Element& element)
{
    QStringList texts;
    for (const RuntimeMessage& message : element.collectedMessages()) {
        // A message of any kind other than ScriptError is shown as a warning.
        const bool error = message.kind() == RuntimeMessageKind::ScriptError;
        texts << (error ? QStringLiteral("E:") : QStringLiteral("W:")) + message.text();
    }
    return texts;
}

// Every set created, in order, as "A:kind(members)xlimit", a list-selected set with its list as
// "[name]"; sets are lettered A, B, ... in the order made.
QString setsOf(const EventList& list)
{
    QStringList texts;
    for (std::size_t i = 0; i < list.createdSets().size(); ++i) {
        const ARSet* set = list.createdSets()[i];
        QStringList members;
        for (const Element* member : set->members())
            members << member->name();
        // The letter comes from the set's position in createdSets(), so it matches the letter
        // entriesOf() gives the same set. A first set of kind 0 with the member a, stored at three
        // events, prints as A:0(a)x3.
        QString text = QStringLiteral("%1:%2(%3)x%4")
                           .arg(QChar(u'A' + int(i)))
                           .arg(set->kind())
                           .arg(members.join(u' '))
                           .arg(set->limit());
        if (set->selector() != nullptr)
            text += QStringLiteral("[%1]").arg(set->selector()->name());
        texts << text;
    }
    return texts.join(u' ');
}

// The filled entries as "number:letter of the set".
QString entriesOf(const EventList& list)
{
    QStringList texts;
    // Event numbers start at 1, and the last valid one equals size().
    for (qint32 number = 1; number <= list.size(); ++number) {
        const ARSet* set = list.entry(number);
        if (set == nullptr)
            continue;
        int index = 0;
        // Compares addresses, so two sets with equal members keep different letters. The loop
        // relies on the entry's set being among createdSets(), which is what ends it.
        while (list.createdSets()[std::size_t(index)] != set)
            ++index;
        texts << QStringLiteral("%1:%2").arg(number).arg(QChar(u'A' + index));
    }
    return texts.join(u' ');
}

QStringList namesOf(const QList<Element*>& elements)
{
    QStringList names;
    for (const Element* element : elements)
        names << element->name();
    return names;
}

// Gives each test a new script filled with named elements and the means to build events in it.
// GoogleTest makes a new fixture object per test, so the event counter starts afresh as well.
class EventListAttributesTest : public ::testing::Test
{
protected:
    // The elements come from several families, so that a search in the wrong one finds nothing: b1
    // is known to the script, yet a block's trials attribute cannot locate it.
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        // What the lists may name.
        declare(QStringLiteral("a"), element::trial);
        declare(QStringLiteral("b"), element::trial);
        declare(QStringLiteral("c"), element::trial);
        declare(QStringLiteral("Easy"), element::likert);
        declare(QStringLiteral("sp1"), element::surveypage);
        declare(QStringLiteral("b1"), element::block);
        declare(QStringLiteral("s1"), element::survey);
        declare(QStringLiteral("q1"), element::caption);
        declare(QStringLiteral("q2"), element::textbox);
        declare(QStringLiteral("pic"), element::picture);
        declare(QStringLiteral("snd"), element::sound);
        // The target of list.trials in the selection tests; it shares its name with the attribute
        // but is an element like the others.
        script->createElement<List>(QStringLiteral("trials"), QString());
    }
    void TearDown() override { script.reset(); }

    // The elements that lists may name are EventElements too, told apart by their type code.
    EventElement* declare(const QString& name, ElementTypeCode type)
    {
        return script->createElement<EventElement>(name, QString(), type);
    }

    // A new event element given "/attribute =value" as its definition, built.
    EventElement* build(ElementTypeCode type, const char* attribute, const char* value)
    {
        // The counter gives each event its own name, and a new event per case keeps the messages
        // of one case out of the next.
        EventElement* event = declare(QStringLiteral("event%1").arg(++m_count), type);
        // The value follows the '=' directly, so the leading blank in the tables is part of what
        // the parser counts: "[1 = a]" with its blank has a length of 8.
        const QString body = QStringLiteral("/%1 =%2").arg(QString::fromLatin1(attribute),
                                                         QString::fromUtf8(value));
        // The definition ends with the closing tag of the event's own type, such as </block> for a
        // block. The tag is not part of the value, whose length the results are compared with.
        event->parseDefinition(body + QStringLiteral("</") + event->typeName() + QStringLiteral(">"), 0);
        event->build();
        return event;
    }

    std::unique_ptr<Script> script;

private:
    int m_count = 0;
};

// One table row: the attribute text to build and the state expected afterwards. Entries and sets
// use the notation of entriesOf() and setsOf(), so a set that was created but stored at no event
// appears in sets alone.
struct Case
{
    ElementTypeCode type;
    const char* attribute;
    const char* value;
    int result; // -1, 0, or 1 for "the text's length"
    const char* entries;
    const char* sets;
    QStringList messages;
};

// Compares one built event with its row. The list is passed apart from the event because the frame
// attributes fill event.frames instead of event.list.
void check(const Case& c, const EventElement& event, const EventList& list, const char* value)
{
    SCOPED_TRACE(value);
    // The marker 1 means the value was read to its end; other results are taken as written. For "
    // [1-3 = a]" the expected number is 10.
    const int expected = c.result == 1 ? int(QString::fromUtf8(value).size()) : c.result;
    EXPECT_EQ(event.result, expected);
    EXPECT_EQ(entriesOf(list).toStdString(), c.entries);
    EXPECT_EQ(setsOf(list).toStdString(), c.sets);
    // Joining the messages compares their number, order and wording at once.
    EXPECT_EQ(messagesOf(event).join(u'|').toStdString(), c.messages.join(u'|').toStdString());
}

// The selection is read before the numbers: in [1 2 = a] the numbers fail, yet set A already holds
// a, with a limit of 0 since no event took it. The limit grows with each event stored, so [1, 3, 5
// = a; 2, 4-4 = b] gives 3 and 2.
TEST_F(EventListAttributesTest, NumbersShareTheirEntrySet)
{
    // A number the list refuses is reported and skipped, while text that is no number, or a number
    // beyond the bound of 1000000, ends the parse with -1. In [-1-1 = a] the range covers -1, 0
    // and 1: two are refused and event 1 is stored.
    const Case cases[] = {
        {element::block, "trials", " [1-3 = a]", 1, "1:A 2:A 3:A", "A:0(a)x3", {}},
        {element::block, "trials", " [1, 3, 5 = a; 2, 4-4 = b]", 1, "1:A 2:B 3:A 4:B 5:A",
         "A:0(a)x3 B:0(b)x2", {}},
        {element::block, "trials", " [1-2, 4 = a]", 1, "1:A 2:A 4:A", "A:0(a)x3", {}},
        // An empty range stores nothing and is no error.
        {element::block, "trials", " [5-3 = a]", 1, "", "A:0(a)x0", {}},
        {element::block, "trials", " [ 7 = a ]", 1, "7:A", "A:0(a)x1", {}},
        {element::block, "trials", " [1 2 = a]", -1, "", "A:0(a)x0",
         {"E:Missing ',' or '-' before '1 2 '."}},
        {element::block, "trials", " [1- = a]", -1, "", "A:0(a)x0",
         {"E:' [1- = a]' is not a valid setting."}},
        {element::block, "trials", " [1-x = a]", -1, "", "A:0(a)x0",
         {"E:' [1-x = a]' is not a valid setting."}},
        // A place without a number reads as -1, which the list refuses; the rest is stored.
        {element::block, "trials", " [1,,2 = a]", 1, "1:A 2:A", "A:0(a)x2",
         {"E:Event number must be greater than 0"}},
        {element::block, "trials", " [1, = a]", 1, "1:A", "A:0(a)x1", {}},
        {element::block, "trials", " [1-2,3 = a]", 1, "1:A 2:A 3:A", "A:0(a)x3", {}},
        {element::block, "trials", " [1-2 ,3 = a]", 1, "1:A 2:A 3:A", "A:0(a)x3",
         {"E:Event number must be greater than 0"}},
        {element::block, "trials", " [-1-1 = a]", 1, "1:A", "A:0(a)x1",
         {"E:Event number must be greater than 0", "E:Event number must be greater than 0"}},
        {element::block, "trials", " [0 = a]", 1, "", "A:0(a)x0",
         {"E:Event number must be greater than 0"}},
        {element::block, "trials", " [9 = a]", 1, "", "A:0(a)x0",
         {"E:Invalid reference to event 9: Element has only 8 events."}},
        // Numbers and ranges are bounded: nothing of this size is allocated or walked.
        {element::block, "trials", " [1-2000000000 = a]", -1, "", "A:0(a)x0",
         {"E:' [1-2000000000 = a]' is not a valid setting."}},
        {element::block, "trials", " [2000000000 = a]", -1, "", "A:0(a)x0",
         {"E:' [2000000000 = a]' is not a valid setting."}},
        {element::block, "trials", " [99999999999 = a]", -1, "", "A:0(a)x0",
         {"E:' [99999999999 = a]' is not a valid setting."}},
        {element::block, "trials", " [1-99999999999 = a]", -1, "", "A:0(a)x0",
         {"E:' [1-99999999999 = a]' is not a valid setting."}},
        {element::block, "trials", " [-2000000000-1 = a]", -1, "", "A:0(a)x0",
         {"E:' [-2000000000-1 = a]' is not a valid setting."}},
        {element::block, "trials", " [1-1000001 = a]", -1, "", "A:0(a)x0",
         {"E:' [1-1000001 = a]' is not a valid setting."}},
        // At the bound the range is read, and the list refuses what lies beyond its size.
        {element::block, "trials", " [999999-1000000 = a]", 1, "", "A:0(a)x0",
         {"E:Invalid reference to event 999999: Element has only 8 events.",
          "E:Invalid reference to event 1000000: Element has only 8 events."}},
        // The entries before an error stay.
        {element::block, "trials", " [1 = a; 2 x = b; 3 = c]", -1, "1:A", "A:0(a)x1 B:0(b)x0",
         {"E:Missing ',' or '-' before ' 2 x '."}},
    };
    for (const Case& c : cases) {
        const EventElement* event = build(c.type, c.attribute, c.value);
        check(c, *event, event->list, c.value);
    }
}

// A set is created before its selection is resolved, so a name that cannot be found still leaves
// an empty set behind, as A:0()x0 for [1 = b1]. Names read before the failing one stay: random(a,
// zz) ends as A:5(a)x0.
TEST_F(EventListAttributesTest, SelectionsGiveTheSetKindAndMembers)
{
    // The kind follows the mode: one bare name gives 0, several names, sequence or serial give 15,
    // random and noreplace 5, and a list reference 17, with no members but the list as its
    // selector. Case is ignored, so A finds a and LIST.Trials finds trials.
    const Case cases[] = {
        {element::block, "trials", " [1 = a, b]", 1, "1:A", "A:15(a b)x1", {}},
        {element::block, "trials", " [1 = a b]", 1, "1:A", "A:15(a b)x1", {}},
        {element::block, "trials", " [1 = A]", 1, "1:A", "A:0(a)x1", {}},
        {element::block, "trials", " [1-2 = random(a, b)]", 1, "1:A 2:A", "A:5(a b)x2", {}},
        {element::block, "trials", " [1 = NoReplace(a b c)]", 1, "1:A", "A:5(a b c)x1", {}},
        {element::block, "trials", " [1 = serial(a, b)]", 1, "1:A", "A:15(a b)x1", {}},
        // A ";" ends the entry wherever it stands.
        {element::block, "trials", " [1 = sequence(a;b)]", -1, "", "A:15()x0", {"E:Missing ')'"}},
        {element::block, "trials", " [1 = noreplacenorepeat(a, b)]", 1, "1:A", "A:8(a b)x1", {}},
        {element::block, "trials", " [1 = replace(a, b)]", 1, "1:A", "A:12(a b)x1", {}},
        {element::block, "trials", " [1 = replacenorepeat(a, b)]", 1, "1:A", "A:13(a b)x1", {}},
        // Text between the mode and "(" and behind ")" is not read.
        {element::block, "trials", " [1 = replace x (a) y]", 1, "1:A", "A:12(a)x1", {}},
        // A mode without a list of its own is read as a name.
        {element::block, "trials", " [1 = not(a, b)]", -1, "", "A:0()x0",
         {"E:Could not locate element 'not'."}},
        {element::block, "trials", " [1 = constant]", -1, "", "A:0()x0",
         {"E:Could not locate element 'constant'."}},
        {element::block, "trials", " [1-8 = list.trials]", 1, "1:A 2:A 3:A 4:A 5:A 6:A 7:A 8:A",
         "A:17()x8[trials]", {}},
        {element::block, "trials", " [1 = LIST.Trials]", 1, "1:A", "A:17()x1[trials]", {}},
        // Only a list element chooses; other qualified names are names.
        {element::block, "trials", " [1 = trial.a]", -1, "", "A:0()x0",
         {"E:Could not locate element 'trial.a'."}},
        {element::block, "trials", " [1 = random a, b)]", -1, "", "A:5()x0", {"E:Missing '('"}},
        {element::block, "trials", " [1 = random(a, b]", -1, "", "A:5()x0", {"E:Missing ')'"}},
        {element::block, "trials", " [1 = random(a, zz)]", -1, "", "A:5(a)x0",
         {"E:Could not locate element 'zz'."}},
        {element::block, "trials", " [1 = random(a 'b)]", -1, "", "A:5(a)x0",
         {"E:Could not locate element '''."}},
        // Names are searched in the caller's family only.
        {element::block, "trials", " [1 = b1]", -1, "", "A:0()x0",
         {"E:Could not locate element 'b1'."}},
        {element::expt, "blocks", " [1 = b1; 2 = s1]", 1, "1:A 2:B", "A:0(b1)x1 B:0(s1)x1", {}},
        {element::surveypage, "questions", " [1 = q1, q2]", 1, "1:A", "A:15(q1 q2)x1", {}},
        {element::survey, "pages", " [1 = sp1]", 1, "1:A", "A:0(sp1)x1", {}},
        // A survey takes only survey pages, though it searches all trials.
        {element::survey, "pages", " [1 = sp1; 2 = a]", -1, "1:A", "A:0(sp1)x1 B:0()x0",
         {"E:Could not add 'a' to event list."}},
    };
    for (const Case& c : cases) {
        const EventElement* event = build(c.type, c.attribute, c.value);
        check(c, *event, event->list, c.value);
    }
}

// Giving a number a second selection does not stop the parse: the rows here return the full
// length, even those that report a redefinition. The kinds of the two sets decide whether they
// merge.
TEST_F(EventListAttributesTest, RedefinedEntries)
{
    // In [1, 3 = a; 2-3 = b] set A is stored at 1 and 3, then B at 2. At 3 the member b goes into
    // A, whose kind turns from 0 to 15, and event 1 shows the change too. The merge raises neither
    // limit: A stays at 2 and B at 1.
    const Case cases[] = {
        // Two single names or sequences at one number merge into a sequence.
        {element::block, "trials", " [1 = a; 1 = b]", 1, "1:A", "A:15(a b)x1 B:0(b)x0", {}},
        // The stored set is merged into, so every number that shares it sees the merge.
        {element::block, "trials", " [1, 3 = a; 2-3 = b]", 1, "1:A 2:B 3:A", "A:15(a b)x2 B:0(b)x1",
         {}},
        {element::block, "trials", " [1 = a b; 1 = c]", 1, "1:A", "A:15(a b c)x1 B:0(c)x0", {}},
        {element::block, "trials", " [1 = a; 1 = noreplace(b, c)]", 1, "1:A",
         "A:0(a)x1 B:5(b c)x0", {"E:Redefinition of event 1."}},
        {element::block, "trials", " [1, 1 = a]", 1, "1:A", "A:0(a)x1",
         {"E:Redefinition of event 1."}},
    };
    for (const Case& c : cases) {
        const EventElement* event = build(c.type, c.attribute, c.value);
        check(c, *event, event->list, c.value);
    }
}

// The result tells where reading stopped: for " [1 = a] x" it is 9, the offset of the x, and the
// remaining text draws a warning. An empty value gives 0 and no message.
TEST_F(EventListAttributesTest, TheValueAndItsEnd)
{
    // A piece without exactly one '=' is refused before a set is created, so [1 a] and [1 = a = b]
    // leave both entries and sets empty. A missing bracket is likewise reported before an entry is
    // read.
    const Case cases[] = {
        {element::block, "trials", "", 0, "", "", {}},
        {element::block, "trials", " 1 = a]", -1, "", "", {"E:Missing '['"}},
        {element::block, "trials", " [1 = a", -1, "", "", {"E:Missing ']'"}},
        {element::block, "trials", " []", 1, "", "", {}},
        {element::block, "trials", " [;;]", 1, "", "", {}},
        // A last piece of separators only is ignored; elsewhere it is an error.
        {element::block, "trials", " [1 = a; , ]", 1, "1:A", "A:0(a)x1", {}},
        {element::block, "trials", " [ , ; 1 = a]", -1, "", "",
         {"E:Missing ',' or '-' before ' , '."}},
        {element::block, "trials", " [1 a]", -1, "", "", {"E:Missing ',' or '-' before '1 a'."}},
        {element::block, "trials", " [1 = a = b]", -1, "", "",
         {"E:Missing ',' or '-' before '1 = a = b'."}},
        {element::block, "trials", " [1 = a] x", 9, "1:A", "A:0(a)x1",
         {"W:Setting has invalid text 'x'."}},
        // The delimiters are found by plain searches: a "]" before the "[" leaves no entries.
        {element::block, "trials", " ] [1 = a", 3, "", "", {"W:Setting has invalid text '[1 = a'."}},
    };
    for (const Case& c : cases) {
        const EventElement* event = build(c.type, c.attribute, c.value);
        check(c, *event, event->list, c.value);
    }
}

// Runs the attributes that search the stimuli and fill event->frames, which is why the trial a is
// not found. The range in [2-3 = noreplace(pic, snd)] stores one frame at both numbers.
TEST_F(EventListAttributesTest, TrialFramesAreFrames)
{
    // A frame serves one position: its limit stays 0.
    const Case cases[] = {
        {element::trial, "stimulusframes", " [1 = pic, snd; 3 = replace(pic, snd)]", 1, "1:A 3:B",
         "A:15(pic snd)x0 B:12(pic snd)x0", {}},
        {element::trial, "stimulustimes", " [1 = pic]", 1, "1:A", "A:0(pic)x0", {}},
        {element::trial, "frames", " [2-3 = noreplace(pic, snd)]", 1, "2:A 3:A",
         "A:5(pic snd)x0", {}},
        {element::trial, "stimulusframes", " [1 = a]", -1, "", "A:0()x0",
         {"E:Could not locate element 'a'."}},
    };
    for (const Case& c : cases) {
        const EventElement* event = build(c.type, c.attribute, c.value);
        check(c, *event, event->frames, c.value);
        // The text form looks the same for a Frame and a plain set, so the type needs its own
        // check.
        for (const ARSet* set : event->frames.createdSets())
            EXPECT_NE(dynamic_cast<const Frame*>(set), nullptr);
    }
}

// The variables element is built before the events, so that its values are there when their lists
// are parsed.
TEST_F(EventListAttributesTest, MembersAndNamesThroughTheGroupVariables)
{
    VariableManager* manager = script->createElement<VariableManager>();
    manager->parseDefinition(QStringLiteral("/default = (first = b, other = zz)</variables>"), 0);
    manager->build();
    // The checks below depend on these variables, so a message from their definition ends the test
    // here.
    ASSERT_TRUE(manager->collectedMessages().isEmpty());

    // The variable first stands for b, so random(a, first, b) names b twice. The set keeps the
    // repetition, while the event's members do not; they start with b because event 1 took it
    // first.
    const EventElement* event = build(element::block, "trials", " [1 = first; 2-3 = random(a, first, b)]");
    EXPECT_EQ(setsOf(event->list), QStringLiteral("A:0(b)x1 B:5(a b b)x2"));
    // The event takes each element once.
    EXPECT_EQ(namesOf(event->list.members()), (QStringList{"b", "a"}));
    EXPECT_TRUE(event->collectedMessages().isEmpty());

    // The variable's value replaces the name before the search, so the message speaks of zz and
    // not of other.
    const EventElement* missing = build(element::block, "trials", " [1 = other]");
    EXPECT_EQ(messagesOf(*missing), QStringList{"E:Could not locate element 'zz'."});
}

// Uses lists alone, without the fixture or a script. The sizes just outside the bounds, 0 and
// 1000001, are refused and leave the list empty, while 1000000 itself is accepted.
TEST(EventListTest, SizesAndOwnership)
{
    EventList list;
    EXPECT_FALSE(list.resize(0));
    EXPECT_FALSE(list.resize(1'000'001));
    EXPECT_EQ(list.size(), 0);
    ASSERT_TRUE(list.resize(1'000'000));
    EXPECT_EQ(list.size(), 1'000'000);
    ASSERT_TRUE(list.resize(2));
    // With two entries, 0 and 3 are the nearest numbers outside the range, and both read as null.
    EXPECT_EQ(list.entry(0), nullptr);
    EXPECT_EQ(list.entry(3), nullptr);
    // Without a script the list keeps the sets it makes.
    ARSet* set = list.createSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(dynamic_cast<Frame*>(set), nullptr);
    EventList frames(true);
    EXPECT_NE(dynamic_cast<Frame*>(frames.createSet()), nullptr);
}

TEST_F(EventListAttributesTest, TheScriptOwnsTheSets)
{
    // The count taken here separates sets the script may already hold from the two that this event
    // adds.
    const std::size_t before = script->sets().size();
    const EventElement* event = build(element::block, "trials", " [1 = a; 2 = b]");
    ASSERT_EQ(script->sets().size(), before + 2);
    // Compares addresses: the script's owning pointers and the list's plain ones lead to the same
    // objects, in the order of creation. The list's pointers therefore stay valid no longer than
    // the script's sets.
    EXPECT_EQ(script->sets()[before].get(), event->list.createdSets()[0]);
    EXPECT_EQ(script->sets()[before + 1].get(), event->list.createdSets()[1]);
}

} // namespace
