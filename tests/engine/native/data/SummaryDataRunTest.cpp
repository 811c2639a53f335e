// Whole scripts with summary data elements run by the monkey through the engine host on the
// simulated platform: each writes one row of its columns' final values per run to its own file
// beside the script, named after the element; nothing when no trial was recorded; columns that
// name nothing are refused at build, or, indexed, reported at the end of the run.

#include "tests/support/HostScriptRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace arvella {
namespace {

// Three trials that count themselves in values.n.
const QString Counting = QStringLiteral(R"(
<values>
/n = 0
</values>
<text x>
/items = ("x")
</text>
<trial t>
/stimulustimes = [0 = x]
/validresponse = (" ")
/timeout = 1000
/ontrialend = [values.n = values.n + 1]
%1
</trial>
<block b>
/trials = [1-3 = t]
</block>
)");

const QString TwoSummaries = QStringLiteral(R"(
<summarydata zz>
/columns = [values.n]
</summarydata>
<summarydata aa>
/columns = [values.n]
</summarydata>
)");

class SummaryDataRunTest : public testsupport::HostScriptRun
{
protected:
    bool exists(const char* name) const { return QFile::exists(QDir(folderPath()).filePath(QLatin1String(name))); }
};

TEST_F(SummaryDataRunTest, EachSummaryWritesOneRowPerRunToAFileOfItsName)
{
    const QString script = Counting.arg(QString()) + TwoSummaries;
    ASSERT_TRUE(run(script, QStringLiteral("monkey"))) << receivedText();
    for (const char* name : {"aa.ardat", "zz.ardat"})
        EXPECT_EQ(dataLines(QLatin1String(name)), (QStringList{QStringLiteral("values.n"), QStringLiteral("3")})) << name;

    // A second run appends its row under the same header.
    ASSERT_TRUE(run(script, QStringLiteral("monkey"))) << receivedText();
    for (const char* name : {"aa.ardat", "zz.ardat"}) {
        EXPECT_EQ(dataLines(QLatin1String(name)),
                  (QStringList{QStringLiteral("values.n"), QStringLiteral("3"), QStringLiteral("3")}))
            << name;
    }
}

TEST_F(SummaryDataRunTest, NoRecordedTrialNoSummary)
{
    ASSERT_TRUE(run(Counting.arg(QStringLiteral("/recorddata = false")) + TwoSummaries, QStringLiteral("monkey")))
        << receivedText();
    EXPECT_FALSE(exists("aa.ardat"));
    EXPECT_FALSE(exists("zz.ardat"));
}

TEST_F(SummaryDataRunTest, ColumnsThatNameNoProperty)
{
    // Refused when the script is built.
    EXPECT_FALSE(run(Counting.arg(QString()) + QStringLiteral("<summarydata s>\n/columns = [foo]\n</summarydata>\n"),
                     QStringLiteral("monkey")));
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).join(u'\n').contains(QStringLiteral("'foo' is not a valid setting.")))
        << receivedText();
    EXPECT_FALSE(exists("s.ardat"));

    // An index behind a known name passes the build; naming nothing at the end of the run, it is
    // an execution error and an empty cell of a row that is still written.
    clearReceived();
    EXPECT_FALSE(run(Counting.arg(QString())
                         + QStringLiteral("<summarydata s>\n/columns = [values.n, values.n.2]\n</summarydata>\n"),
                     QStringLiteral("monkey")));
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).isEmpty()) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).join(u'\n').contains(QStringLiteral("Invalid expression 'values.n.2'")))
        << receivedText();
    EXPECT_EQ(dataLines(QStringLiteral("s.ardat")),
              (QStringList{QStringLiteral("values.n\tvalues.n.2"), QStringLiteral("3\t")}));
}

} // namespace
} // namespace arvella
