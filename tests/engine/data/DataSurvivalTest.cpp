// A run that dies keeps its rows: a process killed outright after some trials leaves every row
// written until then, whole, in the local data file.

#include "tests/support/ChildProcess.h"
#include "tests/support/DataScriptTest.h"

#include <csignal>

namespace arvella::testing {
namespace {

constexpr char FolderVariable[] = "ARVELLA_TEST_DATA_FOLDER";
constexpr char RowsVariable[] = "ARVELLA_TEST_DATA_ROWS";

const QString RunScript = QStringLiteral(
    "<trial t1>\n/validresponse = (\"a\")\n</trial>\n<data>\n/columns = [subject, trialcode, latency, response]\n</data>\n");

class DataSurvivalTest : public DataScriptTest
{
};

// Run only by the test below, in a process of its own: writes rows for a while and is then
// killed without any chance to close or flush anything.
TEST_F(DataSurvivalTest, DISABLED_WritesRowsAndIsKilled)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP() << "runs in a child process";
    const QString scriptPath = QDir(qEnvironmentVariable(FolderVariable)).filePath(QStringLiteral("run.arx"));
    const int rows = qEnvironmentVariableIntValue(RowsVariable);
    // The real disk, as a participant's run has it.
    platform::setFileSystemForTesting(nullptr);
    script = Script::create(&context);
    script->setSubjectId(QStringLiteral("9"));
    ASSERT_TRUE(script->buildScript(scriptPath, RunScript));
    ASSERT_TRUE(data()->open());
    for (int row = 1; row <= rows; ++row)
        record(QStringLiteral("t1"), true, row, QStringLiteral("answer %1").arg(row));
    testsupport::reportFromChild(QStringLiteral("wrote %1").arg(rows));
    // Half of a next row's work, then the end.
    trial(QStringLiteral("t1"))->setResult(true, rows + 1, true, QStringLiteral("never written"));
    std::raise(SIGKILL);
}

TEST_F(DataSurvivalTest, AKilledRunKeepsEveryRowWrittenBeforeIt)
{
    for (const int rows : {1, 7}) {
        SCOPED_TRACE(rows);
        QTemporaryDir runFolder;
        ASSERT_TRUE(runFolder.isValid());
        const testsupport::ChildResult child = testsupport::runTestInChild(
            QStringLiteral("DataSurvivalTest.DISABLED_WritesRowsAndIsKilled"),
            {{FolderVariable, QFile::encodeName(runFolder.path())}, {RowsVariable, QByteArray::number(rows)}});
        ASSERT_TRUE(child.started);
        EXPECT_EQ(child.signal, SIGKILL);
        EXPECT_EQ(child.report.trimmed(), QStringLiteral("wrote %1").arg(rows));

        QStringList expected = {QStringLiteral("subject\ttrialcode\tlatency\tresponse")};
        for (int row = 1; row <= rows; ++row)
            expected << QStringLiteral("9\tt1\t%1\tanswer %1").arg(row);
        EXPECT_EQ(lines(QDir(runFolder.path()).filePath(QStringLiteral("run.ardat"))), expected);
    }
}

} // namespace
} // namespace arvella::testing
