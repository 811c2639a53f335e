/*
 * Checks a pool in which equal texts share one reference-counted entry, with CellAtom as the
 * handle to it. Equality, the search flag and the size hint all work through that shared entry, so
 * what one atom sets, another atom of the same text sees. The entry goes when its last atom does,
 * which is why the tests watch the pool size and use texts of their own.
 */
#include "editor/dataeditor/CellAtom.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

TEST(CellAtomTest, TheEmptyTextIsTheEmptyAtomWhicheverWayItIsMade)
{
    const QString longer = QStringLiteral("abc");
    for (const CellAtom& atom : {CellAtom(), CellAtom(QString()), CellAtom(QStringLiteral("")),
                                 CellAtom::fromRef(QStringView(longer).mid(1, 0))}) {
        EXPECT_EQ(atom.entry(), CellAtom::emptyAtom().entry());
        EXPECT_TRUE(atom.text().isEmpty());
    }
}

TEST(CellAtomTest, OneEntryPerTextReferenceCountedAndFreedWithItsLastAtom)
{
    // Measured rather than assumed to be zero, since atoms made elsewhere in the process may still
    // be alive.
    const qsizetype before = CellAtom::poolSize();
    {
        const CellAtom first(QStringLiteral("atom-test-unique-value"));
        const CellAtom second(QStringLiteral("atom-test-unique-value"));
        EXPECT_EQ(first, second);
        EXPECT_EQ(first.entry(), second.entry());
        EXPECT_EQ(first.refCount(), 2);
        EXPECT_EQ(CellAtom::poolSize(), before + 1);
        CellAtom assigned;
        assigned = first;
        EXPECT_EQ(first.refCount(), 3);
        // Assigning over an atom must release the entry it held, taking the count from 3 back to
        // 2.
        assigned = CellAtom::emptyAtom();
        EXPECT_EQ(first.refCount(), 2);
    }
    EXPECT_EQ(CellAtom::poolSize(), before);
}

TEST(CellAtomTest, TextsDifferingInCaseOrSpaceAreDifferentAtoms)
{
    const QString pairs[][2] = {
        {QStringLiteral("A"), QStringLiteral("a")},
        {QStringLiteral("1"), QStringLiteral(" 1")},
        {QStringLiteral("1"), QStringLiteral("1 ")},
        {QStringLiteral("x"), QStringLiteral("x\u00a0")},
    };
    for (const auto& pair : pairs) {
        EXPECT_NE(CellAtom(pair[0]), CellAtom(pair[1])) << pair[1].toStdString();
        EXPECT_EQ(CellAtom(pair[0]), CellAtom(QString(pair[0])));
    }
}

TEST(CellAtomTest, ASliceAndAStringOfTheSameCharactersShareAnEntryAndAFreshEntryForgetsItsFlags)
{
    const QString line = QStringLiteral("Subject\tRT\tslice-test");
    // The slice starts after "Subject", "RT" and two tabs, 7 + 1 + 2 + 1 = 11 characters.
    const CellAtom fromSlice = CellAtom::fromRef(QStringView(line).mid(11));
    const CellAtom fromString(QStringLiteral("slice-test"));
    EXPECT_EQ(fromSlice, fromString);
    EXPECT_EQ(fromSlice.hash(), qHash(QStringLiteral("slice-test")));
    EXPECT_EQ(fromString.displayValue().toString(), QStringLiteral("slice-test"));

    fromString.setSearchMatch(true);
    fromString.setSizeHint(QSize(10, 20));
    EXPECT_TRUE(fromSlice.searchMatch());
    {
        const CellAtom other(QStringLiteral("flag-test"));
        other.setSearchMatch(true);
        other.setSizeHint(QSize(3, 4));
    }
    // The block above held the only atoms of this text, so its entry is gone and this one starts
    // without flag or hint.
    const CellAtom again(QStringLiteral("flag-test"));
    EXPECT_FALSE(again.searchMatch());
    EXPECT_FALSE(again.sizeHint().isValid());

    CellAtom::clearSizeHints();
    // The live entry loses its hint as well; (-1, -1) is Qt's invalid size.
    EXPECT_EQ(fromString.sizeHint(), QSize(-1, -1));
}

TEST(CellAtomTest, SetsAndListsOfAtomsCompareByEntry)
{
    const CellAtomSet set{CellAtom(QStringLiteral("x")), CellAtom(QStringLiteral("x")), CellAtom(QStringLiteral("y"))};
    EXPECT_EQ(set.size(), 2);
    EXPECT_TRUE(set.contains(CellAtom(QStringLiteral("y"))));
    const CellAtomList list = CellAtom::fromRefList({u"p", u"q", u"p"});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], list[2]);
    EXPECT_NE(list[0], list[1]);
}

} // namespace
