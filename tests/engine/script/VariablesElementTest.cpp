/*
 * Checks how the variables element turns its attribute text into sets of names and values, picks a
 * participant's group, and substitutes names from the set selected for that group. The fixture
 * holds a script and the element in it. Most tests hand a body text and the participant's ids to
 * build(), which parses and builds the element, and then compare the element's state and collected
 * messages with expected text. One test calls groupOfNumber directly, since the choice by id rests
 * on its arithmetic. The ids and any random seeds must be set before the element is built, because
 * the group is chosen then.
 */
#include "engine/script/VariablesElement.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <limits>
#include <memory>

using namespace arvella;

namespace {

// A script with its one variables element, declared by body texts and built as the script's
// build does, for a participant with the given ids.
class VariablesElementTest : public ::testing::Test
{
protected:
    void SetUp() override { newScript(); }
    void TearDown() override
    {
        // The fixture does not own the element, so the raw pointer is cleared before the script is
        // destroyed and is at no time left dangling.
        variables = nullptr;
        script.reset();
    }

    // Tests that loop over cases call this for each row. Declarations and messages add up in an
    // element, so one that was reused would carry the sets and errors of earlier rows into later
    // ones.
    void newScript()
    {
        variables = nullptr;
        script.reset();
        script = Script::create();
        variables = script->createElement<VariableManager>();
    }

    // The subject id defaults to "1" because it decides the group when no method is given. With an
    // empty id, a case that declares groups would draw "Subject ID was not specified." on top of
    // the messages it is about.
    void build(const QString& body, const QString& groupId = QString(),
               const QString& subjectId = QStringLiteral("1"))
    {
        script->setGroupId(groupId);
        script->setSubjectId(subjectId);
        // Parsing, building and compiling the settings all run with the building flag on, in this
        // order. The flag goes off again before a test evaluates expressions or reads results.
        script->setBuilding(true);
        // The closing tag is added here so that the bodies can leave it out. A body that stops
        // early, such as "/default = (a = 1", therefore runs into the tag and reports the missing
        // ")".
        variables->parseDefinition(body + QStringLiteral("</variables>"), 0);
        variables->build();
        compileScriptSettings(script.get());
        script->setBuilding(false);
    }

    // Gives "kind: text" for each message in the order collected. The tests compare whole lists,
    // so a change in the order of the checks fails them just as a changed wording does.
    QStringList messages() const
    {
        QStringList texts;
        for (const RuntimeMessage& message : variables->collectedMessages())
            texts << runtimeMessageKindName(message.kind()) + QStringLiteral(": ") + message.text();
        return texts;
    }

    // One string per list lets a failed comparison print both sides readably. An empty list
    // becomes "", which is how the tests express that no message is expected.
    static std::string joined(const QStringList& texts) { return texts.join(u'\n').toStdString(); }

    // Pairs appear in the iteration order of the list's container, and the expected texts rely on
    // that order. An empty list gives "{}", so a set without values can be told from a set that
    // does not exist.
    static QString listText(const VariableList& list)
    {
        QStringList pairs;
        for (auto it = list.values().cbegin(); it != list.values().cend(); ++it)
            pairs << it.key() + u'=' + it.value();
        return u'{' + pairs.join(u',') + u'}';
    }

    // The element's sets, count and method in one line:
    // "default{a=1} group[1,3/4]{a=x} count=4 method=-1".
    QString state() const
    {
        QStringList parts;
        // A null pointer means that no default set was made, and the part is left out. "/default =
        // ()" does make one and shows as "default{}".
        if (const VariableList* defaults = variables->defaultValues())
            parts << QStringLiteral("default") + listText(*defaults);
        for (const auto& group : variables->groups()) {
            QStringList numbers;
            for (const qint32 number : group->groupNumbers())
                numbers << QString::number(number);
            // The total printed is the one this /group gave, which may differ from the element's
            // count at the end of the line. It is 0 when reading stopped before a total was
            // accepted, as in "group[/0]{}".
            parts << QStringLiteral("group[%1/%2]").arg(numbers.join(u','))
                         .arg(group->groupTotal())
                     + listText(*group);
        }
        parts << QStringLiteral("count=%1").arg(variables->groupCount());
        // The expected texts show -1 when no method was accepted, 0 for groupnumber and 1 for
        // random.
        parts << QStringLiteral("method=%1").arg(variables->assignmentMethod());
        return parts.join(u' ');
    }

    // An expression of the script evaluated now; ok tells whether that worked.
    ExpressionValue run(const QString& text, bool* ok = nullptr)
    {
        ExpressionSetting setting(nullptr, text);
        ExpressionValue out;
        const bool done = setting.evaluate(out);
        if (ok)
            *ok = done;
        return out;
    }

    std::unique_ptr<Script> script;
    VariableManager* variables = nullptr;
};

// The rows also fix what survives an error. A /group whose numbers and total were read stays, with
// no values, when its list is malformed: "/group = (1 of 1) a = x" leaves "group[1/1]{}". A
// /default with a malformed list leaves no set at all, and a second /default does not replace the
// first.
TEST_F(VariablesElementTest, AttributesAndValidation)
{
    // A group number of 0 and a total of 0 both draw this text. The message after it tells which
    // of the two was wrong.
    const QString groupError = QStringLiteral("0 is invalid. Value must greater than 1.");
    struct Case
    {
        const char* body;
        const char* state;
        // Checks on single numbers report before the search for unserved groups. "(3 of 2)" first
        // gives the error for group 3, then the ones for groups 1 and 2.
        QStringList messages;
    } cases[] = {
        {"/default = (a = 1, b = 2)", "default{a=1,b=2} count=0 method=-1", {}},
        {"/default = (A = 1; b = 2 a = 3)", "default{a=3,b=2} count=0 method=-1", {}},
        {"/default = (a = 1) /default = (b = 2)", "default{a=1} count=0 method=-1",
         {"ScriptError: The default group is specified more than once."}},
        {"/default = (a = 1) extra", "default{a=1} count=0 method=-1",
         {"ScriptWarning: Setting has invalid text 'extra'."}},
        {"/default = a = 1", "count=0 method=-1", {"ScriptError: Missing '('"}},
        {"/default = (a = 1", "count=0 method=-1", {"ScriptError: Missing ')'"}},
        {"/default = (a b)", "count=0 method=-1", {"ScriptError: Missing '='"}},
        // The "=" of a pair must stand inside its parentheses.
        {"/default = (a) (b = 1)", "count=0 method=-1", {"ScriptError: Missing '='"}},
        {"/default = (\"a\" = 1)", "count=0 method=-1",
         {"ScriptError: Invalid list of names and values."}},
        {"/group = (1, 3 of 4) (a = x) /group = (2 OF 4) (a = y)",
         "group[1,3/4]{a=x} group[2/4]{a=y} count=4 method=-1", {"ScriptError: Group 4 is unassigned."}},
        {"/group = (1 of 2) (a = x) /group = (1 of 2) (a = y)",
         "group[1/2]{a=x} group[1/2]{a=y} count=2 method=-1",
         {"ScriptError: Group 1 was specified more than once.", "ScriptError: Group 2 is unassigned."}},
        {"/group = (3 of 2) (a = x)", "group[3/2]{a=x} count=2 method=-1",
         {"ScriptError: Group number 3 is greater than the total number of groups.",
          "ScriptError: Group 1 is unassigned.", "ScriptError: Group 2 is unassigned."}},
        // A default set with values serves the groups no /group names; an empty one does not.
        {"/group = (1 of 3) (a = x) /default = (a = d)", "default{a=d} group[1/3]{a=x} count=3 method=-1",
         {}},
        {"/group = (1 of 2) (a = x) /default = ()", "default{} group[1/2]{a=x} count=2 method=-1",
         {"ScriptError: Group 2 is unassigned."}},
        // The total of the last /group is the count.
        {"/group = (1 of 2) (a = x) /group = (2 of 3) (a = y) /default = (a = d)",
         "default{a=d} group[1/2]{a=x} group[2/3]{a=y} count=3 method=-1", {}},
        {"/group = (0 of 4) (a = x)", "group[/0]{} count=0 method=-1",
         {"ScriptError: " + groupError, "ScriptError: Invalid group number specified."}},
        // The numbers read before a failure stay; without a total they lie above the count.
        {"/group = (1, 2, 0 of 4) (a = x)", "group[1,2/0]{} count=0 method=-1",
         {"ScriptError: " + groupError, "ScriptError: Invalid group number specified.",
          "ScriptError: Group number 1 is greater than the total number of groups.",
          "ScriptError: Group number 2 is greater than the total number of groups."}},
        {"/group = (1 4) (a = x)", "count=0 method=-1", {"ScriptError: Missing 'of' keyword."}},
        {"/group = 1 of 4 a = x", "count=0 method=-1", {"ScriptError: Missing '('"}},
        // The "(" found is the one of the names, and no "of" follows it.
        {"/group = 1 of 4 (a = x)", "count=0 method=-1", {"ScriptError: Missing 'of' keyword."}},
        {"/group = (of 2) (a = x)", "group[/0]{} count=0 method=-1",
         {"ScriptError: No group numbers were specified."}},
        {"/group = (1 of 0) (a = x)", "group[1/0]{} count=0 method=-1",
         {"ScriptError: " + groupError, "ScriptError: Invalid number of groups specified.",
          "ScriptError: Group number 1 is greater than the total number of groups."}},
        {"/group = (1 of 1) a = x", "group[1/1]{} count=1 method=-1", {"ScriptError: Missing '('"}},
        {"/group = (1 of 1) (a x)", "group[1/1]{} count=1 method=-1", {"ScriptError: Missing '='"}},
        // A "]" stands in for a missing ")", with a warning; an error follows when no ")" comes.
        {"/group = (1 of 1) (a = x] ~)", "group[1/1]{a=x} count=1 method=-1",
         {"ScriptWarning: Missing ')'"}},
        {"/group = (1 of 1) (a = x] )", "group[1/1]{a=x} count=1 method=-1",
         {"ScriptError: Invalid list of names and values."}},
        {"/group = (1 of 1) (a = x]", "group[1/1]{a=x} count=1 method=-1",
         {"ScriptWarning: Missing ')'", "ScriptError: Missing ')'"}},
        {"/group = (1 of 1) (a = x) tail", "group[1/1]{a=x} count=1 method=-1",
         {"ScriptWarning: Setting has invalid text 'tail'."}},
        {"/groupassignment = Random", "count=0 method=1", {}},
        {"/groupassignment = groupnumber", "count=0 method=0", {}},
        {"/groupassignment = alphabetical", "count=0 method=-1",
         {"ScriptError: 'alphabetical' is not a valid setting."}},
    };
    for (const Case& c : cases) {
        newScript();
        build(QString::fromUtf8(c.body));
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed
        // body names the row that failed.
        EXPECT_EQ(state().toStdString(), c.state) << c.body;
        EXPECT_EQ(joined(messages()), joined(c.messages)) << c.body;
    }
}

// Parses twice before one build, which the build() helper cannot do as it takes a single body.
TEST_F(VariablesElementTest, SeveralDeclarationsAddToTheOneElement)
{
    script->setBuilding(true);
    variables->parseDefinition(QStringLiteral("/group = (1 of 2) (a = x)</variables>"), 0);
    // After the first declaration group 2 has no set yet. That no message appears shows that
    // unassigned groups are looked for when building, not after each parse.
    variables->parseDefinition(QStringLiteral("/group = (2 of 2) (a = y)</variables>"), 0);
    script->setSubjectId(QStringLiteral("4"));
    variables->build();
    script->setBuilding(false);
    EXPECT_EQ(state().toStdString(), "group[1/2]{a=x} group[2/2]{a=y} count=2 method=-1");
    EXPECT_EQ(joined(messages()), "");
    // Subject 4 of 2 groups: 4 leaves remainder 0, which stands for the last group, 2.
    EXPECT_EQ(variables->currentGroupNumber(), 2);
}

// A huge group total must not produce one message per group.
TEST_F(VariablesElementTest, UnassignedGroupsOfAHugeTotalAreSummed)
{
    build(QStringLiteral("/group = (2 of 2000000000) (a = x)"));
    const QStringList texts = messages();
    // The first 100 unassigned groups get a message each and one more message sums up the rest.
    // ASSERT is needed because the indexing below would fail on a shorter list.
    ASSERT_EQ(texts.size(), 101);
    EXPECT_EQ(texts.first(), QStringLiteral("ScriptError: Group 1 is unassigned."));
    // Group 2 has a set and is skipped, so the hundred are 1 and 3 to 101.
    EXPECT_EQ(texts.at(99), QStringLiteral("ScriptError: Group 101 is unassigned."));
    // Of 2000000000 groups 1999999999 are unassigned, and taking away the 100 already listed
    // leaves 1999999899.
    EXPECT_EQ(texts.last(), QStringLiteral("ScriptError: 1999999899 more groups are unassigned."));
}

TEST_F(VariablesElementTest, GroupAndValuesForIdsAndMethods)
{
    // Groups 1 and 3 share a set, group 2 has its own, group 4 falls to the default set.
    const QString fourGroups = QStringLiteral(
        "/group = (1, 3 of 4) (a = odd) /group = (2 of 4) (a = two) /default = (a = dflt)");
    const QString invalidSubject =
        QStringLiteral("ScriptError: Invalid Subject ID '%1'. The group assignment method requires a numeric ID.");
    const QString invalidGroup =
        QStringLiteral("ScriptError: Invalid Group ID '%1'. The group assignment method requires a numeric ID.");
    struct Case
    {
        QString body;
        const char* method; // "" when not given
        const char* groupId;
        const char* subjectId;
        // 0 when an id is missing or not a valid number, or when there are no groups. The sign of
        // an id is dropped: -6 counts as 6, and 6 of 4 groups is group 2.
        qint32 group;
        // A rejected id selects nothing even though fourGroups has a default set. That set serves
        // a valid group without a set of its own, or an element without groups.
        const char* a; // the selected set's value of a; null when no set is selected
        QStringList messages;
    } cases[] = {
        {fourGroups, "subjectnumber", "", "7", 3, "odd", {}},
        {fourGroups, "subjectnumber", "", "0", 4, "dflt", {}},
        {fourGroups, "subjectnumber", "", "-1", 1, "odd", {}},
        {fourGroups, "subjectnumber", "", "2", 2, "two", {}},
        {fourGroups, "subjectnumber", "", "5", 1, "odd", {}},
        {fourGroups, "subjectnumber", "", "-4", 4, "dflt", {}},
        {fourGroups, "subjectnumber", "", "-5", 1, "odd", {}},
        {fourGroups, "subjectnumber", "", "-6", 2, "two", {}},
        {fourGroups, "subjectnumber", "", "9223372036854775807", 3, "odd", {}},
        {fourGroups, "subjectnumber", "", "-9223372036854775807", 3, "odd", {}},
        {fourGroups, "subjectnumber", "", "-9223372036854775808", 4, "dflt", {}},
        {fourGroups, "subjectnumber", "", "-9223372036854775809", 0, nullptr,
         {invalidSubject.arg("-9223372036854775809")}},
        {fourGroups, "subjectnumber", "", "9223372036854775808", 0, nullptr,
         {invalidSubject.arg("9223372036854775808")}},
        {fourGroups, "subjectnumber", "", "abc", 0, nullptr, {invalidSubject.arg("abc")}},
        {fourGroups, "subjectnumber", "", "12a", 0, nullptr, {invalidSubject.arg("12a")}},
        {fourGroups, "subjectnumber", "", "-", 0, nullptr, {invalidSubject.arg("-")}},
        {fourGroups, "subjectnumber", "3", "", 0, nullptr, {"ScriptError: Subject ID was not specified."}},
        // Without /groupassignment the subject id decides.
        {fourGroups, "", "1", "6", 2, "two", {}},
        {fourGroups, "", "", "", 0, nullptr, {"ScriptError: Subject ID was not specified."}},
        {fourGroups, "groupnumber", "3", "x", 3, "odd", {}},
        {fourGroups, "groupnumber", "-9223372036854775808", "1", 4, "dflt", {}},
        {fourGroups, "groupnumber", "", "2", 0, nullptr, {"ScriptError: Group ID was not specified."}},
        {fourGroups, "groupnumber", "z", "2", 0, nullptr, {invalidGroup.arg("z")}},
        // A group no set serves and no default set: nothing is selected.
        {QStringLiteral("/group = (1 of 2) (a = x)"), "", "", "2", 2, nullptr,
         {"ScriptError: Group 2 is unassigned."}},
        // No groups: the ids are not read and the default set applies.
        {QStringLiteral("/default = (a = dflt)"), "", "", "", 0, "dflt", {}},
        {QStringLiteral("/groupassignment = subjectnumber"), "", "", "", 0, nullptr, {}},
    };
    for (const Case& c : cases) {
        newScript();
        QString body = c.body;
        // An empty method adds no attribute at all, so those rows test the behaviour without
        // /groupassignment.
        if (*c.method)
            body += QStringLiteral(" /groupassignment = ") + QString::fromUtf8(c.method);
        build(body, QString::fromUtf8(c.groupId), QString::fromUtf8(c.subjectId));
        const QString label = QStringLiteral("%1 group id '%2' subject id '%3'")
                                  .arg(body, QString::fromUtf8(c.groupId), QString::fromUtf8(c.subjectId));
        EXPECT_EQ(variables->currentGroupNumber(), c.group) << label.toStdString();
        const VariableList* values = variables->currentValues();
        if (!c.a) {
            EXPECT_EQ(values, nullptr) << label.toStdString();
        } else {
            // The next line dereferences the pointer, so a null here must end the test.
            ASSERT_NE(values, nullptr) << label.toStdString();
            // The sets declare the name as "a"; asking for "A" checks that lookup ignores case.
            EXPECT_EQ(values->value(QStringLiteral("A")).toStdString(), c.a) << label.toStdString();
        }
        EXPECT_EQ(joined(messages()), joined(c.messages)) << label.toStdString();
    }
}

// The result is the remainder of the number's magnitude by the count, with remainder 0 standing
// for the last group: 5 of 4 is 1, and 4 or 0 of 4 is 4. It thus lies in 1 to count.
TEST_F(VariablesElementTest, GroupOfNumberNeverOverflows)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // Its magnitude, 2^63, does not fit in a qint64, so plain negation would overflow. By hand,
    // 2^63 leaves 0 by 4, 2 by 3 and 1 by 7, hence groups 4, 2 and 1.
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    // With the largest count, adding 1 to the count in 32 bits would overflow, while the result
    // for 0 must still be the count itself.
    constexpr qint32 widest = std::numeric_limits<qint32>::max();
    struct Case
    {
        qint64 number;
        qint32 count;
        // A count of zero or less has no groups and gives 0, with no division by it.
        qint32 group;
    } cases[] = {
        {1, 4, 1}, {4, 4, 4}, {5, 4, 1}, {0, 4, 4}, {-1, 4, 1}, {-4, 4, 4}, {-5, 4, 1},
        {least, 4, 4}, {least, 3, 2}, {least, 7, 1}, {least, 1, 1},
        {most, 4, 3}, {most, 7, 7},
        // 2^31 is 1 modulo 2^31 - 1, so 2^63 is 2 and 2^63 - 1 is 1.
        {least, widest, 2}, {most, widest, 1}, {least + 1, widest, 1},
        {0, widest, widest}, {-1, widest, 1},
        {7, 0, 0}, {7, -3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupOfNumber(c.number, c.count), c.group) << c.number << " of " << c.count;
}

TEST_F(VariablesElementTest, RandomAssignmentReachesEveryGroupAndSelectsItsSet)
{
    QSet<qint32> reached;
    for (int seed = 1; seed <= 60; ++seed) {
        // Fixed states make the draws the same on each run. They are set before the element is
        // built, since the group is drawn there.
        setSeedGeneratorStatesForTesting(seed * 7919, seed * 104729);
        newScript();
        // The ids are not read: empty or not numbers, they draw no message.
        build(QStringLiteral("/groupassignment = random /group = (1 of 4) (a = 1) /group = (2 of 4) (a = 2)"
                             " /group = (3 of 4) (a = 3) /group = (4 of 4) (a = 4)"),
              QStringLiteral("g"), QString());
        const qint32 group = variables->currentGroupNumber();
        ASSERT_GE(group, 1);
        ASSERT_LE(group, 4);
        ASSERT_NE(variables->currentValues(), nullptr);
        // Each set holds its own group number as its value, so equality proves that the set
        // selected belongs to the group drawn.
        EXPECT_EQ(variables->currentValues()->value(QStringLiteral("a")), QString::number(group));
        EXPECT_EQ(joined(messages()), "");
        reached.insert(group);
    }
    // The groups were asserted to lie in 1 to 4, so four distinct ones mean that all were reached.
    EXPECT_EQ(reached.size(), 4);
}

TEST_F(VariablesElementTest, Properties)
{
    // Subject 8 of 3 groups leaves remainder 2, so group 2 and its value "y" are selected.
    build(QStringLiteral("/group = (1 of 3) (a = x) /group = (2 of 3) (a = y) /default = (a = d)"), QString(),
          QStringLiteral("8"));
    EXPECT_EQ(run(QStringLiteral("variables.currentgroupnumber")).integerValue(), 2);
    EXPECT_EQ(run(QStringLiteral("Variables.GroupCount")).integerValue(), 3);
    // The text of a string value carries its quotes, which is why the expected text has them too.
    EXPECT_EQ(run(QStringLiteral("variables.typename")).text(), QStringLiteral("\"variables\""));

    // Writing the number leaves the selected set as it was.
    run(QStringLiteral("variables.currentgroupnumber = 1"));
    EXPECT_EQ(variables->currentGroupNumber(), 1);
    EXPECT_EQ(run(QStringLiteral("variables.currentgroupnumber + 1")).integerValue(), 2);
    ASSERT_NE(variables->currentValues(), nullptr);
    EXPECT_EQ(variables->currentValues()->value(QStringLiteral("a")), QStringLiteral("y"));
    run(QStringLiteral("variables.currentgroupnumber = 99999999999"));
    // A number too large for 32 bits is held at the largest qint32 and does not wrap around.
    EXPECT_EQ(variables->currentGroupNumber(), std::numeric_limits<qint32>::max());

    // groupcount is read-only.
    run(QStringLiteral("variables.groupcount = 9"));
    EXPECT_EQ(variables->groupCount(), 3);
    EXPECT_EQ(run(QStringLiteral("variables.groupcount")).integerValue(), 3);
}

TEST_F(VariablesElementTest, NamesAreSubstitutedFromTheSelectedSet)
{
    // The sets spell the name differently and the lookup below uses a third spelling, so
    // substitution has to ignore case.
    build(QStringLiteral("/group = (1 of 2) (target = Left) /group = (2 of 2) (Target = right)"),
          QString(), QStringLiteral("2"));
    EXPECT_EQ(variables->substituteName(QStringLiteral("TARGET")), QStringLiteral("right"));
    // A name the selected set does not hold comes back unchanged.
    EXPECT_EQ(variables->substituteName(QStringLiteral("other")), QStringLiteral("other"));

    newScript();
    // The id "x" is not a number, so no set is selected, and even a name declared in a set must
    // come back as it was.
    build(QStringLiteral("/group = (1 of 2) (target = left)"), QString(), QStringLiteral("x"));
    EXPECT_EQ(variables->substituteName(QStringLiteral("target")), QStringLiteral("target"));
}

} // namespace
