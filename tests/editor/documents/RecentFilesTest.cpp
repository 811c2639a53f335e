/*
 * Checks saving, loading and removing recent files, partly against the settings keys themselves.
 * Each test starts and ends with cleared settings, so no stored list reaches another test. Keys
 * are also read directly, so the saved layout is checked apart from loadRecentFiles.
 */
#include "editor/app/ARConfig.h"
#include "editor/documents/RecentFiles.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

class RecentFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { editortest::clearSettings(); }
    void TearDown() override { editortest::clearSettings(); }

    // The paths need not exist, as only their text is compared.
    static QList<QFileInfo> files(int count)
    {
        QList<QFileInfo> list;
        for (int i = 1; i <= count; ++i)
            list.append(QFileInfo(QStringLiteral("/studies/s%1/script.arx").arg(i)));
        return list;
    }

    static QString stored(int position)
    {
        const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
        return settings->value(QStringLiteral("4/File%1").arg(position)).toString();
    }
};

TEST_F(RecentFilesTest, SavingThreeLeavesTheOtherKeysEmptyAndLoadingStopsThere)
{
    saveRecentFiles(files(3));
    EXPECT_EQ(stored(1), QStringLiteral("/studies/s1/script.arx"));
    EXPECT_EQ(stored(3), QStringLiteral("/studies/s3/script.arx"));
    for (int position = 4; position <= 9; ++position)
        EXPECT_TRUE(stored(position).isEmpty()) << position;

    // Left from a longer list: never read past the first empty key.
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    // Key 4 is empty and key 5 is filled, so a loader that skipped gaps would return four entries.
    settings->setValue(QStringLiteral("4/File5"), QStringLiteral("/studies/stale.arx"));
    settings->sync();

    // The list starts with an entry to show that loading replaces its content: 3 entries are
    // expected, not 4.
    QList<QFileInfo> loaded = {QFileInfo(QStringLiteral("/replaced.arx"))};
    loadRecentFiles(loaded);
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded[0].absoluteFilePath(), QStringLiteral("/studies/s1/script.arx"));
    EXPECT_EQ(loaded[2].absoluteFilePath(), QStringLiteral("/studies/s3/script.arx"));
}

TEST_F(RecentFilesTest, AtMostNineAreKept)
{
    // Of the 12 files the first nine are stored, and s10 to s12 are dropped.
    saveRecentFiles(files(12));
    EXPECT_EQ(stored(9), QStringLiteral("/studies/s9/script.arx"));
    EXPECT_TRUE(stored(10).isEmpty());
    QList<QFileInfo> loaded;
    loadRecentFiles(loaded);
    EXPECT_EQ(loaded.size(), 9);

    // Saving an empty list has to clear the nine stored entries, and loading then has to empty a
    // list that still holds them.
    saveRecentFiles({});
    loadRecentFiles(loaded);
    EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(RecentFilesTest, RemovingMatchesTheFirstEntryIgnoringCase)
{
    QList<QFileInfo> list = files(3);
    // The list is now s1, s2, s3, s2. Only the first s2 goes, which leaves s1, s3, s2.
    list.append(QFileInfo(QStringLiteral("/studies/s2/script.arx")));
    removeRecentFile(list, QFileInfo(QStringLiteral("/STUDIES/S2/Script.ARX")));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].absoluteFilePath(), QStringLiteral("/studies/s3/script.arx"));
    EXPECT_EQ(list[2].absoluteFilePath(), QStringLiteral("/studies/s2/script.arx"));

    removeRecentFile(list, QFileInfo(QStringLiteral("/elsewhere.arx")));
    EXPECT_EQ(list.size(), 3);
}

} // namespace
