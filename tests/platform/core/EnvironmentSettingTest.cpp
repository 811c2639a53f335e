#include "platform/core/EnvironmentSetting.h"

#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

using namespace arvella::platform;

namespace {

const QString Message = QStringLiteral("Arvella: %1 has the value \"%2\". Using the default.");

// What one warning call writes to stderr.
QByteArray warn(const char* variable, const QByteArray& value)
{
    arvella::testsupport::StderrCapture capture;
    warnAboutEnvironmentSetting(variable, value, Message);
    return capture.finish();
}

} // namespace

TEST(EnvironmentSetting, ReadsTheVariableAndIsEmptyWhenUnset)
{
    qputenv("ARVELLA_TEST_ENVIRONMENT_SETTING", " 59.94 ");
    EXPECT_EQ(environmentSetting("ARVELLA_TEST_ENVIRONMENT_SETTING"), QByteArray(" 59.94 "));
    qunsetenv("ARVELLA_TEST_ENVIRONMENT_SETTING");
    EXPECT_TRUE(environmentSetting("ARVELLA_TEST_ENVIRONMENT_SETTING").isEmpty());
}

TEST(EnvironmentSetting, WarnsOncePerVariableAndValueWithControlCharactersShownAsQuestionMarks)
{
    struct Case
    {
        const char* variable;
        QByteArray value;
        QByteArray written; // empty: nothing written
    };
    const Case cases[] = {
        {"ARVELLA_TEST_SETTING_A", "bad", "Arvella: ARVELLA_TEST_SETTING_A has the value \"bad\". Using the default.\n"},
        {"ARVELLA_TEST_SETTING_A", "bad", ""},
        // The same value of another variable is a report of its own.
        {"ARVELLA_TEST_SETTING_B", "bad", "Arvella: ARVELLA_TEST_SETTING_B has the value \"bad\". Using the default.\n"},
        // An escape sequence in the value never reaches the terminal.
        {"ARVELLA_TEST_SETTING_A", "\x1b[2Jx\x07", "Arvella: ARVELLA_TEST_SETTING_A has the value \"?[2Jx?\". Using the default.\n"},
        // "%1" in the value is shown as it is, not replaced.
        {"ARVELLA_TEST_SETTING_A", "%1%2", "Arvella: ARVELLA_TEST_SETTING_A has the value \"%1%2\". Using the default.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(warn(c.variable, c.value), c.written);
    }
}
