/*
 * Drives selectedBackend() through a table of ARVELLA_PLATFORM values and checks both the backend
 * it picks and what it writes to stderr. Each row sets the variable, starts a capture, asks twice
 * and then compares, so the second call shows whether a warning repeats. The variable is shared by
 * the whole process, so a guard object puts it back when the test ends.
 */
#include "platform/core/Platform.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <optional>

using namespace arvella::platform;

namespace {

// Sets ARVELLA_PLATFORM for one test and restores the value the test program started with.
class PlatformVariable
{
public:
    PlatformVariable()
        : m_hadValue(qEnvironmentVariableIsSet("ARVELLA_PLATFORM")), m_value(qgetenv("ARVELLA_PLATFORM"))
    {
    }
    ~PlatformVariable()
    {
        if (m_hadValue)
            qputenv("ARVELLA_PLATFORM", m_value);
        else
            qunsetenv("ARVELLA_PLATFORM");
    }
    void set(const std::optional<QByteArray>& value)
    {
        // nullopt removes the variable, while an empty array leaves it set to nothing; the table
        // has a row for each.
        if (value)
            qputenv("ARVELLA_PLATFORM", *value);
        else
            qunsetenv("ARVELLA_PLATFORM");
    }

private:
    // An unset variable and one set to an empty text are restored differently, so presence is kept
    // apart from the value.
    bool m_hadValue;
    QByteArray m_value;
};

} // namespace

TEST(Platform, BackendFollowsTheVariableAndWarnsOnceAboutUnknownValues)
{
    struct Case
    {
        std::optional<QByteArray> value;
        Backend expected;
        const char* warningShows; // nullptr: no warning at all
    };
    const Case cases[] = {
        {std::nullopt, Backend::Real, nullptr},
        {QByteArray(""), Backend::Real, nullptr},
        {QByteArray("real"), Backend::Real, nullptr},
        {QByteArray("REAL"), Backend::Real, nullptr},
        {QByteArray("sim"), Backend::Sim, nullptr},
        {QByteArray("SIM"), Backend::Sim, nullptr},
        {QByteArray("sIm"), Backend::Sim, nullptr},
        // Near misses of "sim" must not turn into a silent real run, nor into a simulated one.
        {QByteArray("simulated"), Backend::Real, "\"simulated\""},
        {QByteArray(" sim"), Backend::Real, "\" sim\""},
        {QByteArray("1"), Backend::Real, "\"1\""},
        // The bad value is echoed without its escape sequence.
        {QByteArray("\x1b[2Jsim"), Backend::Real, "\"?[2Jsim\""},
    };
    PlatformVariable variable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value->constData() : "(unset)");
        variable.set(c.value);
        arvella::testsupport::StderrCapture capture;
        const Backend first = selectedBackend();
        const Backend second = selectedBackend();
        const QByteArray output = capture.finish();
        EXPECT_EQ(first, c.expected);
        EXPECT_EQ(second, c.expected);
        if (c.warningShows == nullptr) {
            EXPECT_TRUE(output.isEmpty()) << output.constData();
        } else {
            // The expected text includes the quotes, so the row for " sim" matches only if the
            // message keeps the leading blank.
            EXPECT_EQ(output.count(c.warningShows), 1) << output.constData();
            EXPECT_EQ(output.count('\n'), 1) << "one warning for two calls: " << output.constData();
            EXPECT_FALSE(output.contains('\x1b'));
        }
    }
}
