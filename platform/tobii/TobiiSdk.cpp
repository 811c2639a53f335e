/*
 * Picks the process's SDK once, from two environment settings, and hands out the same pointer
 * afterwards. A test override is looked at first: while one is set, sdk() neither reads the
 * settings nor uses up the one-time choice. One mutex guards all of this state, so first calls
 * from two threads still build a single SDK.
 */
#include "platform/tobii/TobiiSdk.h"

#include "platform/core/EnvironmentSetting.h"
#include "platform/tobii/SimTobiiSdk.h"

#include <QFile>
#include <QMutex>

#include <memory>
#include <optional>

namespace tobiisdk {

namespace {

constexpr const char* SdkVariable = "ARVELLA_TOBII_SDK";
constexpr const char* ScenarioVariable = "ARVELLA_TOBII_SCENARIO";

QMutex g_mutex;
std::unique_ptr<Sdk> g_own;
bool g_chosen = false;
// Empty means no override. A held null pointer is an override too: sdk() then reports that there
// is no SDK.
std::optional<Sdk*> g_testing;

// The SDK the settings name; null when they name none or one that cannot start.
std::unique_ptr<Sdk> chooseSdk()
{
    using arvella::platform::environmentSetting;
    using arvella::platform::warnAboutEnvironmentSetting;
    // Trimmed, so a value of blanks counts as unset and gives no warning.
    const QByteArray kind = environmentSetting(SdkVariable).trimmed();
    if (kind.isEmpty())
        return nullptr;
    if (kind.toLower() != "sim") {
        warnAboutEnvironmentSetting(
            SdkVariable, kind,
            QStringLiteral("Warning: %1=\"%2\" names no eye-tracker SDK (only \"sim\" is "
                           "known); the built-in Tobii plug-in is not offered."));
        return nullptr;
    }
    const QByteArray path = environmentSetting(ScenarioVariable);
    SimScenario scenario;
    QString error;
    if (path.isEmpty()) {
        error = QStringLiteral("no scenario file is named");
    } else if (SimScenario::load(QFile::decodeName(path), scenario, error)) {
        return std::make_unique<SimTobiiSdk>(std::move(scenario));
    }
    warnAboutEnvironmentSetting(
        ScenarioVariable, path,
        QStringLiteral("Warning: the simulated eye-tracker SDK cannot start (%1=\"%2\": ") + error +
            QStringLiteral("); the built-in Tobii plug-in is not offered."));
    return nullptr;
}

} // namespace

Sdk* sdk()
{
    QMutexLocker lock(&g_mutex);
    if (g_testing)
        return *g_testing;
    if (!g_chosen) {
        g_own = chooseSdk();
        // Set for a null result too, so a failed choice is not tried again and its warning is not
        // repeated.
        g_chosen = true;
    }
    return g_own.get();
}

void setSdkForTesting(Sdk* sdk)
{
    QMutexLocker lock(&g_mutex);
    g_testing = sdk;
}

void restoreSdkForTesting()
{
    QMutexLocker lock(&g_mutex);
    g_testing.reset();
}

} // namespace tobiisdk
