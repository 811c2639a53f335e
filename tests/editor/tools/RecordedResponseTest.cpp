#include "editor/tools/RecordedResponse.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

RecordedResponse parsed(const QString& path)
{
    RecordedResponse response;
    response.filePath = path;
    response.parseFileName();
    return response;
}

TEST(RecordedResponseTest, RecordingNamesGiveSubjectYearMonthDayTimeAndTheTwoNumbers)
{
    struct Case
    {
        const char* path;
        int parts;
        QStringList fields; // empty: does not follow the convention
    };
    const Case cases[] = {
        {"/v/s_1_010216_101500_1_2.wav", 6, {"1", "16", "01", "02", "101500", "1", "2"}},
        // The base name ends at the first '.'.
        {"/v/stroop_12_123117_235959_3_40.take2.wav", 6, {"12", "17", "12", "31", "235959", "3", "40"}},
        {"/v/s.x_1_010216_101500_1_2.wav", 1, {}},
        {"/v/s_1_010216.wav", 3, {}},
        {"/v/a_b_c_d_e_f_g.wav", 7, {}},
        // Empty parts count.
        {"/v/_1__101500__2.wav", 6, {"1", "", "", "", "101500", "", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const RecordedResponse response = parsed(QString::fromLatin1(c.path));
        EXPECT_EQ(response.partCount, c.parts);
        EXPECT_EQ(response.followsConvention(), !c.fields.isEmpty());
        for (int i = 0; i < RecordedResponse::SortFieldCount; ++i)
            EXPECT_EQ(response.sortFields[i], c.fields.isEmpty() ? QString() : c.fields[i]) << "field " << i;
    }
}

// The listing order of names in a folder.
QStringList sortedNames(const QStringList& names)
{
    std::vector<RecordedResponse> records;
    for (const QString& name : names)
        records.push_back(parsed(QStringLiteral("/v/") + name));
    std::stable_sort(records.begin(), records.end(), recordLessThan);
    QStringList sorted;
    for (const RecordedResponse& record : records)
        sorted << record.filePath.mid(3);
    return sorted;
}

TEST(RecordedResponseTest, RecordingsSortBySubjectAsNumbersAndDateYearFirstThenOtherFilesByPath)
{
    const QStringList expected = {
        "d_2_123116_090000_1_1.wav", // subject 2, 31 Dec 2016
        "d_2_010217_080000_1_1.wav", // subject 2, 2 Jan 2017: the year decides before the month
        "d_2_010217_080000_1_2.wav",
        "d_2_010217_080000_2_1.wav",
        "d_2_010217_100000_1_1.wav",
        "d_10_010116_080000_1_1.wav", // subject 10 after 2: numbers, not texts
        "a_b_c_d_e_f_g.wav",
        "s_1_010216.wav",
        "z.wav",
    };
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    EXPECT_EQ(sortedNames(shuffled), expected);
}

// A sort with an ordering that is not a strict weak ordering may read out of range; the order must
// hold for mixed fields too.
TEST(RecordedResponseTest, MixedNumericAndTextFieldsFormAStrictWeakOrder)
{
    const QStringList names = {
        "d_1_030116_080000_1_1.wav", "d_test_020116_080000_1_1.wav", "d_2_010116_080000_1_1.wav",
        "d__010116_080000_1_1.wav",  "d_x_0101zz_080000_1_1.wav",   "d_02_010116_080000_1_1.wav",
        "d_1_030116_080000_1_1.x.wav", "other.wav", "d_99999999999999999999_010116_0_0_0.wav",
    };
    std::vector<RecordedResponse> records;
    for (const QString& name : names)
        records.push_back(parsed(QStringLiteral("/v/") + name));
    for (const RecordedResponse& a : records) {
        EXPECT_FALSE(recordLessThan(a, a)) << a.filePath.toStdString();
        for (const RecordedResponse& b : records) {
            if (recordLessThan(a, b))
                EXPECT_FALSE(recordLessThan(b, a)) << a.filePath.toStdString() << " / " << b.filePath.toStdString();
            for (const RecordedResponse& c : records) {
                if (recordLessThan(a, b) && recordLessThan(b, c))
                    EXPECT_TRUE(recordLessThan(a, c)) << a.filePath.toStdString() << " < " << b.filePath.toStdString()
                                                      << " < " << c.filePath.toStdString();
            }
        }
    }
    // Subjects 1, "test" and 2 with months 03, 02 and 01: numbers first, as numbers, then the text.
    EXPECT_EQ(sortedNames({"d_test_020116_080000_1_1.wav", "d_2_010116_080000_1_1.wav", "d_1_030116_080000_1_1.wav"}),
              QStringList({"d_1_030116_080000_1_1.wav", "d_2_010116_080000_1_1.wav", "d_test_020116_080000_1_1.wav"}));
}

} // namespace
