/*
 * Tests how a number picks a between-subjects group and how a script finds the groups that no expt
 * covers. For a placement, the method decides whether the group id, the subject id or the script's
 * assignment number supplies the number, which then wraps around the group count; 0 stands for no
 * placement. The later tests cover the script's side: the assignment number is drawn on first use
 * and then kept, and the coverage check turns gaps into warnings. The tests share the base
 * fixture's script and context and the global message list g_sent, so a case that needs a clean
 * start recreates the script or clears the list first.
 */
#include "engine/script/GroupAssignment.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/SubjectGroups.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// Passed where a method code is expected. The placements below show that it reads the subject id,
// just as GroupAssignmentSubjectNumber does.
constexpr qint32 NoMethod = -1;

class GroupAssignmentTest : public arvella::testing::MessageCaptureTest
{
};

// The placement of n among four groups, whichever of the three sources gives n.
TEST_F(GroupAssignmentTest, NumbersWrapAroundTheGroups)
{
    // A nonzero n lands in group (|n| - 1) mod 4 + 1: 5 gives 4 mod 4 + 1 = 1, and -2 gives 1 mod
    // 4 + 1 = 2. Zero goes to the last group, 4.
    const struct
    {
        qint64 n;
        qint32 group;
    } cases[] = {
        {1, 1}, {2, 2}, {4, 4}, {5, 1}, {8, 4}, {0, 4}, {-1, 1}, {-2, 2}, {-4, 4}, {-5, 1},
    };
    for (const auto& c : cases) {
        const QString id = QString::number(c.n);
        SCOPED_TRACE(id.toStdString());
        // The sources a method must not read are given as "x" or 0. An "x" that was read would be
        // refused with a message and group 0, so the empty message list at the end also shows that
        // it was left alone.
        EXPECT_EQ(
            assignGroup(QStringLiteral("x"), QStringLiteral("x"), qint32(c.n), 4, GroupAssignmentRandom),
            c.group);
        EXPECT_EQ(assignGroup(QStringLiteral("x"), id, 0, 4, GroupAssignmentSubjectNumber), c.group);
        EXPECT_EQ(assignGroup(QStringLiteral("x"), id, 0, 4, NoMethod), c.group);
        EXPECT_EQ(assignGroup(id, QStringLiteral("x"), 0, 4, GroupAssignmentGroupNumber), c.group);
    }
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(GroupAssignmentTest, IdsReadAsWhole64BitNumbers)
{
    // Blanks around the digits and a plus sign are accepted: " 7 " gives 6 mod 4 + 1 = 3 and "+6"
    // gives 5 mod 4 + 1 = 2. Anything else that is not a whole decimal number within 64 bits is
    // refused.
    const struct
    {
        const char* id;
        qint32 group; // 0: refused
    } cases[] = {
        {"9223372036854775807", 3},  // (2^63 - 2) mod 4 + 1
        {"-9223372036854775808", 4}, // the smallest number: (2^63 - 1) mod 4 + 1, no overflow
        {"-9223372036854775807", 3},
        {" 7 ", 3},
        {"+6", 2},
        {"99999999999999999999", 0}, // beyond 64 bits
        {"12a", 0},
        {"1.5", 0},
        {"0x10", 0},
        {"", 0},
        {"  ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Messages pile up across cases, so without this the count of one below would include
        // earlier refusals.
        g_sent.clear();
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(assignGroup(QString(), id, 0, 4, GroupAssignmentSubjectNumber), c.group);
        if (c.group != 0) {
            EXPECT_TRUE(g_sent.empty());
            continue;
        }
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0].kind(), RuntimeMessageKind::ExecutionError);
        // The message quotes the id exactly as it was given, blanks included.
        EXPECT_EQ(g_sent[0].text(),
                  QStringLiteral("Invalid Subject ID '%1'. The group assignment method requires a "
                                 "numeric ID.")
                      .arg(id));
    }
}

TEST_F(GroupAssignmentTest, TheMethodDecidesWhichIdIsRead)
{
    // groupnumber reads only the group id: a bad subject id does not matter, a bad group id does.
    EXPECT_EQ(assignGroup(QStringLiteral("3"), QStringLiteral("bad"), 0, 2, GroupAssignmentGroupNumber), 1);
    EXPECT_TRUE(g_sent.empty());
    // The valid subject id "4" is no fallback: a bad group id ends in group 0 and one error.
    EXPECT_EQ(assignGroup(QStringLiteral("g1"), QStringLiteral("4"), 0, 2, GroupAssignmentGroupNumber), 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(g_sent[0].text().startsWith(QStringLiteral("Invalid Group ID 'g1'.")));

    // random reads neither.
    g_sent.clear();
    // 7 among three groups is 6 mod 3 + 1 = 1.
    EXPECT_EQ(assignGroup(QString(), QString(), 7, 3, GroupAssignmentRandom), 1);
    EXPECT_TRUE(g_sent.empty());

    // No groups: no placement and nothing read.
    EXPECT_EQ(assignGroup(QStringLiteral("bad"), QStringLiteral("bad"), 5, 0, NoMethod), 0);
    EXPECT_EQ(assignGroup(QStringLiteral("bad"), QStringLiteral("bad"), 5, -3, NoMethod), 0);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(GroupAssignmentTest, GroupOfNumberCoversTheWholeRange)
{
    constexpr qint64 Min = std::numeric_limits<qint64>::min();
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    constexpr qint32 MaxCount = std::numeric_limits<qint32>::max();
    for (const qint64 n : {Min, Min + 1, qint64(-1), qint64(0), qint64(1), Max - 1, Max}) {
        for (const qint32 count : {1, 2, 3, 7, MaxCount}) {
            const qint32 group = groupOfNumber(n, count);
            EXPECT_GE(group, 1) << n << " of " << count;
            EXPECT_LE(group, count) << n << " of " << count;
        }
    }
    // The magnitude of Min is 2^63, which a qint64 cannot hold, but that magnitude less one is
    // exactly Max. With MaxCount = 2^31 - 1 the remainder of Max is 1, so the expected group is 2.
    EXPECT_EQ(groupOfNumber(Min, MaxCount), qint32((Max % MaxCount) + 1));
    EXPECT_EQ(groupOfNumber(5, 0), 0);
}

TEST_F(GroupAssignmentTest, TheAssignmentNumberIsDrawnOnceAndStaysInRange)
{
    QSet<qint32> seen;
    for (int i = 0; i < 200; ++i) {
        // The old script is released before the next one is created, so the two do not overlap on
        // the shared context.
        script.reset();
        script = Script::create(&context);
        // -1 marks a number not drawn yet; the first call of groupAssignmentNumber() replaces it.
        ASSERT_EQ(script->groupAssignmentCode(), -1);
        const qint32 number = script->groupAssignmentNumber();
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 32768);
        // Kept: every later placement of the script uses it.
        EXPECT_EQ(script->groupAssignmentNumber(), number);
        EXPECT_EQ(script->groupAssignmentCode(), number);
        seen.insert(number);
    }
    // A fresh draw per script, not one number for all.
    EXPECT_GT(seen.size(), 100);

    // A code the script set is used as it is.
    script->setGroupAssignmentCode(7);
    // The loop's last script had already drawn its number, so a code that is set also replaces a
    // drawn one.
    EXPECT_EQ(script->groupAssignmentNumber(), 7);
}

TEST_F(GroupAssignmentTest, KnownSeedsGiveKnownNumbers)
{
    // Seeded after the script exists, in both rounds, so that nothing done during creation can
    // shift the sequence. The two draws are compared with each other, which checks repeatability
    // and not one particular value.
    setSeedGeneratorStatesForTesting(12345, 67890);
    const qint32 first = script->groupAssignmentNumber();
    script.reset();
    script = Script::create(&context);
    setSeedGeneratorStatesForTesting(12345, 67890);
    EXPECT_EQ(script->groupAssignmentNumber(), first);
}

// ---- The build's check that every group has an expt ----------------------------------------

// An expt restricted to groups as /subjects would restrict it.
class GroupedExpt : public Element
{
public:
    GroupedExpt(const QString& name, const QList<qint32>& groups, qint32 count)
        : Element(name, QString(), element::expt)
    {
        m_groups.groups = groups;
        m_groups.groupCount = count;
    }
    // The expt the build makes for a script without one: implicit, under the reserved name.
    GroupedExpt(const QList<qint32>& groups, qint32 count)
        : Element(nullptr, QStringLiteral("774b20cfb65944ab9584b2746da09439"), NamedAfterOwner, element::expt)
    {
        m_groups.groups = groups;
        m_groups.groupCount = count;
    }
    // The way the restriction set in the constructor reaches the check. The pointer is to a
    // member, so it is valid only as long as the element.
    SubjectGroups* subjectGroups() override { return &m_groups; }

private:
    SubjectGroups m_groups;
};

// One expt of a case: the groups it serves, numbered from 1, out of count. An empty list with
// count 0 means no restriction.
struct ExptGroups
{
    QList<qint32> groups;
    qint32 count = 0;
    bool placeholder = false;
};

TEST_F(GroupAssignmentTest, EveryGroupNeedsAnExpt)
{
    const struct
    {
        const char* name;
        QList<ExptGroups> expts;
        // In ascending order, since the warnings are compared as an ordered list. Empty means that
        // the check passes.
        QList<int> unassigned;
    } cases[] = {
        {"no expt", {}, {}},
        {"no restriction", {{{}, 0}}, {}},
        {"1 and 2 of 2", {{{1}, 2}, {{2}, 2}}, {}},
        {"1 of 3", {{{1}, 3}}, {2, 3}},
        {"1 of 2 and an unrestricted expt", {{{1}, 2}, {{}, 0}}, {}},
        {"1, 3 of 4", {{{1, 3}, 4}}, {2, 4}},
        // Groups wrap around a smaller count: group 3 of 4 is group 1 of 2.
        {"1 of 2 and 1 of 4", {{{1}, 2}, {{1}, 4}}, {2, 4}},
        {"2 of 2 and 1, 3 of 4", {{{2}, 2}, {{1, 3}, 4}}, {}},
        // The placeholder restricts nothing and is not counted.
        {"placeholder only", {{{1}, 3, true}}, {}},
        {"placeholder and 1, 2 of 2", {{{1}, 5, true}, {{1, 2}, 2}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.reset();
        script = Script::create(&context);
        int number = 0;
        for (const ExptGroups& expt : c.expts) {
            // The constructor without a name makes the placeholder. If its "1 of 3" counted, the
            // case with only a placeholder would warn about groups 2 and 3.
            if (expt.placeholder)
                script->createElement<GroupedExpt>(expt.groups, expt.count);
            else
                script->createElement<GroupedExpt>(QStringLiteral("e%1").arg(++number), expt.groups,
                                                   expt.count);
        }
        // A gap makes the check return false, yet it is reported as a warning and leaves the error
        // list empty.
        EXPECT_EQ(script->checkGroupAssignments(), c.unassigned.isEmpty());
        QStringList expected;
        for (const int group : c.unassigned)
            expected << QStringLiteral("  /subjects: Between-subjects group %1 is unassigned.\n").arg(group);
        EXPECT_EQ(script->warningTexts(), expected);
        EXPECT_TRUE(script->errorTexts().isEmpty());
    }
}

} // namespace

namespace {

TEST_F(GroupAssignmentTest, AHugeGroupCountListsTheFirstUnassignedGroupsOnly)
{
    script->createElement<GroupedExpt>(QStringLiteral("e1"), QList<qint32>{1},
                                       std::numeric_limits<qint32>::max());
    EXPECT_FALSE(script->checkGroupAssignments());
    const QStringList warnings = script->warningTexts();
    // Group 1 is covered, so the list holds groups 2 to 101 at indexes 0 to 99 and the closing
    // note at index 100. The cap keeps a count of 2^31 - 1 from producing billions of warnings.
    // Asserted, because the index access below needs the entries to exist.
    ASSERT_EQ(warnings.size(), 101);
    EXPECT_EQ(warnings.first(), QStringLiteral("  /subjects: Between-subjects group 2 is unassigned.\n"));
    EXPECT_EQ(warnings.at(99), QStringLiteral("  /subjects: Between-subjects group 101 is unassigned.\n"));
    EXPECT_EQ(warnings.last(),
              QStringLiteral("  /subjects: More between-subjects groups are unassigned; the first 100 are "
                             "listed.\n"));
}

} // namespace
