/*
 * Runs a disabled test in a child process under several CI values and checks how
 * ARVELLA_ENVIRONMENT_SKIP ended it. The child's TearDown sends the outcome back as text, which
 * the parent compares along with the exit code.
 */
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

using namespace arvella::testsupport;

namespace {

// The child of the test below: a test whose environment cannot be set up. It reports what became
// of it once it is over.
class EnvironmentSkipChild : public ::testing::Test
{
protected:
    // Runs even after the macro has returned from the test body, so the outcome still gets
    // reported.
    void TearDown() override
    {
        if (isChildRun())
            reportFromChild(IsSkipped()    ? QStringLiteral("skipped")
                            : HasFailure() ? QStringLiteral("failed")
                                           : QStringLiteral("passed"));
    }
};

TEST_F(EnvironmentSkipChild, DISABLED_CannotSetUp)
{
    if (!isChildRun())
        GTEST_SKIP() << "runs only as the child of EnvironmentSkip.FailsOnlyWhereCiIsSet";
    ARVELLA_ENVIRONMENT_SKIP("the machine has no such tool");
    // Reached only if the macro did not leave the body.
    reportFromChild(QStringLiteral("went on"));
}

TEST(EnvironmentSkip, FailsOnlyWhereCiIsSet)
{
    struct Case
    {
        QByteArray ci; // empty: not set
        int exitCode;
        const char* report;
    };
    // A skipped test leaves GoogleTest's exit code at 0; a failed one makes it 1.
    const Case cases[] = {
        {"", 0, "skipped"},
        {"true", 1, "failed"},
        {"1", 1, "failed"},
    };
    for (const Case& c : cases) {
        const ChildResult child =
            runTestInChild(QStringLiteral("EnvironmentSkipChild.DISABLED_CannotSetUp"), {{"CI", c.ci}});
        ASSERT_TRUE(child.started);
        EXPECT_EQ(child.exitCode, c.exitCode) << "CI=" << c.ci.constData();
        EXPECT_EQ(child.report.trimmed(), QString::fromLatin1(c.report))
            << "CI=" << c.ci.constData() << " ended the test, without going on";
    }
}

} // namespace
