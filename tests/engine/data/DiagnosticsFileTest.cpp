// The property dump that ARDIAGNOSTICS asks for: every script property with its value, beside
// the script, without the placeholders and without the secrets.

#include "engine/data/DiagnosticsFile.h"
#include "engine/language/KeywordCodes.h"
#include "tests/support/DataScriptTest.h"

namespace arvella::testing {
namespace {

class DiagnosticsFileTest : public DataScriptTest
{
protected:
    void TearDown() override
    {
        qunsetenv("ARDIAGNOSTICS");
        DataScriptTest::TearDown();
    }
};

TEST_F(DiagnosticsFileTest, DumpsEveryPropertyButTheSecrets)
{
    ASSERT_TRUE(build(QStringLiteral("<values>\n/score = 12\n</values>\n<trial t1>\n/validresponse = (\"a\")\n</trial>\n"
                                     "<data>\n/password = \"hunter2\"\n/encrypt = true(\"k3y\")\n</data>\n")));
    const QString dump = path(QStringLiteral("exp_properties.txt"));

    qunsetenv("ARDIAGNOSTICS");
    EXPECT_TRUE(writeDiagnosticsFile(*script));
    EXPECT_FALSE(QFile::exists(dump)) << "nothing without the variable";

    // Set, even to nothing, it asks for the dump.
    qputenv("ARDIAGNOSTICS", QByteArray());
    ASSERT_TRUE(writeDiagnosticsFile(*script));
    const QString text = QString::fromUtf8(readBytes(dump));
    EXPECT_FALSE(text.contains(QStringLiteral("\r"))) << "lines end with a line feed alone";
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("parenttype\tparentname\tname\tvalue\tindex\tid"));
    const auto count = [&lines](const QString& pattern) {
        return lines.filter(QRegularExpression(QRegularExpression::anchoredPattern(pattern))).size();
    };
    EXPECT_EQ(count(QStringLiteral("values\t[^\t]*\tscore\t12\t-1\t\\d+")), 1);
    // The secrets' lines are there, their values empty.
    EXPECT_EQ(count(QStringLiteral("data\t[^\t]*\tpassword\t\t-1\t%1").arg(prop::password)), 1);
    EXPECT_EQ(count(QStringLiteral("data\t[^\t]*\tencryptionkey\t\t-1\t%1").arg(prop::encryptionkey)), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(text.contains(QStringLiteral("k3y")));
    EXPECT_FALSE(text.contains(QString(PlaceholderElementName)));
    EXPECT_FALSE(script->recordingInProgress());
}

} // namespace
} // namespace arvella::testing
