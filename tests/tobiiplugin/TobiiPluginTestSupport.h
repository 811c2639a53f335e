/*
 * Lets a test drive the plug-in step by step: create installs the simulated SDK and opens the
 * plug-in, advanceMs moves the clock and runs queued events, and the recording host, the SDK's
 * journal and the property reader show the outcome. The clock and the SDK are installed through
 * free functions instead of being handed to the plug-in, so TearDown has to take both back before
 * the fixture's members are destroyed.
 */
#pragma once

// The built-in Tobii plug-in on the simulated SDK and a simulated clock, with a host that records
// what the plug-in reports.

#include "tobiiplugin/TobiiEyeTracker.h"
#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/tobii/SimTobiiSdk.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

// Texts in failure messages as text.
static inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace arvella::testsupport {

class RecordingEyeTrackerHost final : public arvella::IAREyeTrackerHost
{
public:
    void notify(int kind, const char* text) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append(QStringLiteral("%1 %2").arg(kind).arg(QString::fromUtf8(text)));
    }
    bool sendGazeData(const arvella::GazeSample* sample) override
    {
        std::lock_guard lock(m_mutex);
        // Stored as a copy, so the caller's sample need not outlive the call.
        m_samples.push_back(*sample);
        return true;
    }
    QStringList takeMessages()
    {
        std::lock_guard lock(m_mutex);
        // Returns the messages and leaves the list empty, so a second call yields only what was
        // reported since the first.
        return std::exchange(m_messages, {});
    }
    std::vector<arvella::GazeSample> takeSamples()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_samples, {});
    }

private:
    std::mutex m_mutex;
    QStringList m_messages;
    std::vector<arvella::GazeSample> m_samples;
};

class TobiiPluginTest : public ::testing::Test
{
protected:
    static constexpr qint64 Ms = arvella::platform::CountsPerSecond / 1000;
    static constexpr const char* GazeFileName = "run_gaze_S1_2026-12-18-09-15-00-123.ardat";

    void SetUp() override
    {
        ASSERT_NE(widgetApplication(), nullptr);
        arvella::platform::setClockForTesting(&clock);
    }

    void TearDown() override
    {
        // The plug-in goes first, while the SDK and the clock it was created with are still
        // installed.
        destroy();
        tobiisdk::restoreSdkForTesting();
        arvella::platform::setClockForTesting(nullptr);
    }

    // The plug-in on a simulated SDK with this scenario, its host and session set.
    void create(const QByteArray& json)
    {
        tobiisdk::SimScenario scenario;
        QString error;
        // A fatal assertion leaves only this function: the calling test goes on, possibly with
        // plugin still null.
        ASSERT_TRUE(tobiisdk::SimScenario::parse(json, scenario, error)) << error.toStdString();
        sdk = std::make_unique<tobiisdk::SimTobiiSdk>(std::move(scenario));
        tobiisdk::setSdkForTesting(sdk.get());
        ASSERT_TRUE(tobiiplugin::CreateEyeTracker(&plugin));
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->setHost(&host));
        ASSERT_TRUE(plugin->setSessionData("121826", "09:15:00", "G1", "S1",
                                           folder.path().toUtf8().constData(), GazeFileName));
    }

    void destroy()
    {
        if (plugin != nullptr) {
            EXPECT_TRUE(tobiiplugin::DestroyEyeTracker(plugin));
        }
        plugin = nullptr;
    }

    // The property as the engine reads it: a size query, then the value.
    QString property(const char* name)
    {
        // The length goes in as well as out: the first call, without a buffer, stores the size
        // needed, and the second gets a buffer of that size. Reading the buffer as a C string
        // stops at the first zero byte, so a counted terminator does not end up in the text.
        int length = 0;
        if (!plugin->propertyValue(name, nullptr, &length))
            return QStringLiteral("<false>");
        QByteArray buffer(length, '\0');
        if (!plugin->propertyValue(name, buffer.data(), &length))
            return QStringLiteral("<false>");
        return QString::fromUtf8(buffer.constData());
    }

    // Moves virtual time on, then delivers what the SDK's thread queued for the plug-in.
    void advanceMs(qint64 ms)
    {
        // The clock moves before the events run, so whatever this step made due and queued is
        // handled within the same call.
        clock.sleepUntil(clock.counts() + ms * Ms);
        QCoreApplication::processEvents();
    }

    qint64 nowMs() const { return clock.counts() / Ms; }

    QString gazeFilePath() const
    {
        return folder.filePath(QStringLiteral("eyetracker/") + QLatin1String(GazeFileName));
    }

    // With the journal's size noted before a step as from, this gives just the entries added by
    // that step; a from of 4 starts at the fifth entry.
    QStringList journalSince(qsizetype from) const { return sdk->journal().mid(from); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    arvella::platform::RealTimeWatchdog watchdog{std::chrono::seconds(90),
                                                 QStringLiteral("Tobii plug-in test")};
    arvella::platform::SimClock clock;
    QTemporaryDir folder;
    RecordingEyeTrackerHost host;
    std::unique_ptr<tobiisdk::SimTobiiSdk> sdk;
    arvella::IAREyeTracker* plugin = nullptr;
};

} // namespace arvella::testsupport
