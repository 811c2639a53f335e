/*
 * Tests the simulated eye tracker SDK: the parsing of its JSON scenario, then the trackers,
 * browser, gaze, calibration, faults and journal played from it, and last the setting that chooses
 * it. The fixture runs the SDK's main loop on a second thread, on a simulated clock that the test
 * moves. A typical test starts a scenario, connects, registers handlers that record lines,
 * advances the clock and compares the lines with exact times. Handlers run on the loop's thread,
 * so advanceMs comes between an action and the check of what they saw.
 */
#include "platform/tobii/SimTobiiSdk.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <mutex>
#include <thread>

// Texts in failure messages as text.
static inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace tobiisdk;
using arvella::platform::CountsPerSecond;
using arvella::platform::SimClock;

namespace {

// Clock counts in a millisecond; dividing counts by it gives the whole milliseconds shown in the
// expected lines.
constexpr qint64 Ms = CountsPerSecond / 1000;

SimScenario scenarioOf(const char* json)
{
    SimScenario scenario;
    QString error;
    EXPECT_TRUE(SimScenario::parse(QByteArray(json), scenario, error)) << error.toStdString();
    return scenario;
}

// The simulated SDK with its main loop running on a thread of its own, on a simulated clock that
// the test moves.
class SimSdkTest : public ::testing::Test
{
protected:
    void start(const char* json)
    {
        // Installed before the SDK and its loop are made, so that what they time runs on the
        // simulated clock.
        arvella::platform::setClockForTesting(&clock);
        sdk = std::make_unique<SimTobiiSdk>(scenarioOf(json));
        loop = sdk->createMainLoop();
        thread = std::thread([this] { loop->run(); });
    }

    // Also called between the rows of a test that starts several scenarios. It works before
    // start() and after an earlier call, because a null loop skips the join; joining the same
    // thread twice would throw.
    void TearDown() override
    {
        if (loop) {
            loop->quit();
            thread.join();
        }
        // The tracker was made on the loop and goes first. The clock is withdrawn last, when the
        // loop's thread has ended.
        tracker.reset();
        loop.reset();
        arvella::platform::setClockForTesting(nullptr);
    }

    // Moves the clock on from where it stands, so calls add up: 100 ms and then 25 ms end at 125
    // ms. Tests check right after it returns and so rely on the handlers due in that span having
    // run.
    void advanceMs(qint64 ms) { clock.sleepUntil(clock.counts() + ms * Ms); }

    EyeTracker::pointer_t connectTo(const QString& address)
    {
        tracker = sdk->createFactory(address)->createEyeTracker(*loop);
        return tracker;
    }

    // What the handlers saw, on the loop's thread.
    void record(const QString& line)
    {
        std::lock_guard lock(mutex);
        seen.append(line);
    }
    QStringList takeSeen()
    {
        std::lock_guard lock(mutex);
        // Taking the lines empties the list, so a later check sees just what came after this one.
        return std::exchange(seen, {});
    }

    // Counts real time, unlike the clock below. Being declared first, it is destroyed after the
    // other members.
    arvella::platform::RealTimeWatchdog watchdog{std::chrono::seconds(60),
                                                 QStringLiteral("simulated SDK test")};
    SimClock clock;
    std::unique_ptr<SimTobiiSdk> sdk;
    MainLoop::pointer_t loop;
    EyeTracker::pointer_t tracker;
    std::thread thread;
    std::mutex mutex;
    QStringList seen;
};

TEST(SimScenarioTest, MistakesAreNamed)
{
    const struct
    {
        const char* json;
        const char* problem;
    } cases[] = {
        {"[1]", "must be a JSON object"},
        {"{\"trackers\": [{\"adress\": \"127.0.0.2\"}]}", "tracker 1: unknown key \"adress\""},
        {"{\"trackers\": [{\"frameRate\": \"fast\"}]}", "\"frameRate\" must be a number"},
        {"{\"trackers\": [{\"gaze\": [{\"left\": [0.5]}]}]}", "tracker 1 gaze 1: \"left\" must be 2 numbers"},
        {"{\"trackers\": [{\"connectionErrors\": [{\"from\": \"later\"}]}]}", "\"from\" must be connect"},
        {"{\"faults\": {\"initialize\": 3}}", "fault \"initialize\" must be an object"},
        {"{\"trackers\": {}}", "\"trackers\" must be a list"},
        {"{", "not JSON"},
    };
    // List elements are numbered from 1 in the messages. The key "adress" is misspelt: an unknown
    // key is an error and is not ignored.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.json);
        SimScenario scenario;
        QString error;
        EXPECT_FALSE(SimScenario::parse(QByteArray(row.json), scenario, error));
        EXPECT_TRUE(error.contains(QLatin1String(row.problem))) << error.toStdString();
    }
}

TEST(SimScenarioTest, ReadsATrackerWhole)
{
    // Parsing alone is tested; no SDK is made from this scenario. The pairs in validity and pupil
    // are left then right, so 1 and 3.5 belong to the right eye.
    const SimScenario scenario = scenarioOf(R"({"journal": "/tmp/j", "trackers": [{
        "address": "127.0.0.2", "hostName": "lab", "model": "TX300", "serialNumber": "S1",
        "frameRates": [120, 300], "illuminationModes": ["Default", "Bright"], "lowBlinkMode": 1,
        "gaze": [{"left": [0.25, 0.5], "right": [0.75, 0.5], "validity": [0, 1], "pupil": [2.5, 3.5],
                  "leftEye": [1, 2, 3], "timestamp": 77}],
        "connectionErrors": [{"code": 9, "afterMs": 40, "from": "calibration"}],
        "faults": {"startTracking": {"code": 3, "message": "no", "times": 1}}}]})");
    ASSERT_EQ(scenario.trackers.size(), 1);
    const SimTrackerScript& tracker = scenario.trackers.first();
    EXPECT_EQ(scenario.journalPath, QStringLiteral("/tmp/j"));
    EXPECT_EQ(tracker.productId, QStringLiteral("127.0.0.2")); // the address when none is given
    EXPECT_EQ(tracker.unit.model, QStringLiteral("TX300"));
    EXPECT_EQ(tracker.frameRate, 120.0f); // the first offered
    EXPECT_EQ(tracker.illuminationMode, QStringLiteral("Default"));
    ASSERT_EQ(tracker.gaze.size(), 1);
    EXPECT_EQ(tracker.gaze.first().rightValidity, 1u);
    EXPECT_EQ(tracker.gaze.first().rightPupil, 3.5f);
    EXPECT_EQ(tracker.gaze.first().leftEye.z, 3.0);
    EXPECT_EQ(tracker.gaze.first().timestamp, 77);
    ASSERT_EQ(tracker.connectionErrors.size(), 1);
    EXPECT_EQ(tracker.connectionErrors.first().from, SimConnectionError::Calibration);
    EXPECT_EQ(tracker.faults.value(QStringLiteral("startTracking")).times, 1);
}

TEST_F(SimSdkTest, TrackersAreFoundByAddressOrHostNameAndNothingElse)
{
    start(R"({"trackers": [{"address": "127.0.0.2", "productId": "A"},
                           {"address": "127.0.0.3", "hostName": "Lab-Tracker", "productId": "B"}]})");
    const struct
    {
        const char* name;
        const char* product; // null: nothing answers
    } cases[] = {
        {"127.0.0.2", "A"}, {"lab-tracker", "B"}, {"127.0.0.3", "B"}, {"127.0.0.9", nullptr}, {"A", nullptr}};
    // A host name matches in any letter case. The product id A finds nothing, though a tracker has
    // it, and the failure comes on connecting, not on making the factory.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EyeTrackerFactory::pointer_t factory = sdk->createFactory(QString::fromLatin1(row.name));
        ASSERT_TRUE(factory);
        if (row.product == nullptr) {
            try {
                factory->createEyeTracker(*loop);
                ADD_FAILURE() << "connected to nothing";
            } catch (const EyeTrackerException& e) {
                EXPECT_EQ(e.code(), quint32(SimTobiiSdk::ConnectionFailed));
            }
            continue;
        }
        EyeTracker::pointer_t tracker = factory->createEyeTracker(*loop);
        // Called for its journal line, which starts with the product id and so tells which tracker
        // answered.
        tracker->unitInfo();
        EXPECT_TRUE(
            sdk->journal().last().startsWith(QLatin1String(row.product) + QStringLiteral(": unitInfo")));
    }
}

TEST_F(SimSdkTest, TheBrowserReportsBrowsableTrackersAtTheirTimeUntilStopped)
{
    start(R"({"trackers": [{"productId": "A", "address": "127.0.0.2", "browsable": true, "browseDelayMs": 300,
                            "lostAfterMs": 200},
                           {"productId": "B", "address": "127.0.0.3"},
                           {"productId": "C", "hostName": "c", "browsable": true, "browseDelayMs": 800}]})");
    EyeTrackerBrowser::pointer_t browser = sdk->createBrowser(*loop);
    // The leading digit is the kind of event: 0 comes with a found tracker and 2 with a lost one.
    browser->setEventHandler([this](int kind, EyeTrackerInfo::pointer_t info) {
        record(QStringLiteral("%1 %2 at %3 ms").arg(kind).arg(info->productId()).arg(clock.counts() / Ms));
        if (kind == EyeTrackerBrowser::TrackerFound)
            record(info->factory()->representation());
    });
    const qint64 started = clock.counts() / Ms;
    // The expected lines carry absolute times, which hold only if browsing starts at 0.
    ASSERT_EQ(started, 0);
    browser->start();
    // A is found at 300 ms and lost 200 ms later, at 500. B is not browsable and goes unreported,
    // and C is not yet due.
    advanceMs(600);
    EXPECT_EQ(takeSeen(), (QStringList{QStringLiteral("0 A at 300 ms"),
                                       QStringLiteral("simulated eye tracker A at 127.0.0.2"),
                                       QStringLiteral("2 A at 500 ms")}));
    browser->stop();
    advanceMs(1000);
    EXPECT_TRUE(takeSeen().isEmpty()); // C would have come at 800 ms
}

TEST_F(SimSdkTest, GazeItemsComeAtTheFrameRateWhileTracking)
{
    start(R"({"trackers": [{"address": "127.0.0.2", "frameRates": [50, 100], "repeatGaze": false,
        "gaze": [{"left": [0.1, 0.2], "right": [0.3, 0.4], "validity": [0, 4], "pupil": [2, 3], "rightGaze": [7, 8, 9]},
                 {"left": [0.5, 0.6], "timestamp": 12345},
                 {"right": [0.9, 0.9]}]}]})");
    connectTo(QStringLiteral("127.0.0.2"));
    tracker->addGazeDataHandler([this](GazeDataItem::pointer_t item) {
        record(QStringLiteral("%1 ms: t=%2 L(%3,%4) R(%5,%6) v=%7/%8 p=%9")
                   .arg(clock.counts() / Ms)
                   .arg(item->timestamp)
                   .arg(item->leftGazePoint2d.x)
                   .arg(item->leftGazePoint2d.y)
                   .arg(item->rightGazePoint2d.x)
                   .arg(item->rightGazePoint2d.y)
                   .arg(item->leftValidity)
                   .arg(item->rightValidity)
                   .arg(item->rightPupilDiameter) +
               QStringLiteral(" g=%1").arg(item->rightGazePoint3d.z));
    });
    // One item every 10 ms; the first offered rate, 50, would give one every 20.
    tracker->setFrameRate(100);
    advanceMs(100);
    EXPECT_TRUE(takeSeen().isEmpty()) << "nothing before tracking";
    tracker->startTracking();
    // Tracking starts at 100 ms, so items fall at 110 and 120, and the third, due at 130, lies
    // past the end at 125. The first has no timestamp of its own and gets 10000, the microseconds
    // since tracking began; the second keeps its scripted 12345. Points left out of the second
    // item read 0, while its pupil reads 3.
    advanceMs(25);
    EXPECT_EQ(takeSeen(), (QStringList{QStringLiteral("110 ms: t=10000 L(0.1,0.2) R(0.3,0.4) v=0/4 p=3 g=9"),
                                       QStringLiteral("120 ms: t=12345 L(0.5,0.6) R(0,0) v=0/0 p=3 g=0")}));
    tracker->stopTracking();
    advanceMs(100);
    EXPECT_TRUE(takeSeen().isEmpty()) << "nothing after tracking";
    // Tracking again starts the timeline again; without repeating it ends after the last item.
    tracker->startTracking();
    // Room for ten frames of 10 ms, but the script has three items and repeatGaze is false. Had
    // the timeline gone on from where it stopped, just the third item would have come.
    advanceMs(100);
    EXPECT_EQ(takeSeen().size(), 3);
}

TEST_F(SimSdkTest, FrameRatesAndModesOutsideTheOfferedOnesAreRefused)
{
    start(
        R"({"trackers": [{"address": "127.0.0.2", "frameRates": [60, 120], "illuminationModes": ["Default"]}]})");
    connectTo(QStringLiteral("127.0.0.2"));
    float changedTo = 0;
    tracker->addFrameRateChangedHandler([&](float rate) { changedTo = rate; });
    tracker->setFrameRate(120);
    // The handler runs on the loop, so the clock has to move before changedTo is read.
    advanceMs(1);
    EXPECT_EQ(changedTo, 120.0f);
    EXPECT_EQ(tracker->frameRate(), 120.0f);
    // 90 lies between the offered rates but is not one of them; a refusal leaves the old value in
    // force.
    EXPECT_THROW(tracker->setFrameRate(90), EyeTrackerException);
    EXPECT_THROW(tracker->setIlluminationMode(QStringLiteral("Dim")), EyeTrackerException);
    EXPECT_EQ(tracker->frameRate(), 120.0f);
    EXPECT_EQ(tracker->illuminationMode(), QStringLiteral("Default"));
}

TEST_F(SimSdkTest, CalibrationMeasuresPointsInOrderAndComputesTheScriptedResult)
{
    const struct
    {
        const char* json;
        int points;
        quint32 result;
    } cases[] = {
        {R"({"trackers": [{"address": "127.0.0.2", "pointDelayMs": 50, "computeDelayMs": 400}]})", 2, 0},
        {R"({"trackers": [{"address": "127.0.0.2", "pointDelayMs": 50, "computeDelayMs": 400, "computeResult": 7}]})",
         2, 7},
        {R"({"trackers": [{"address": "127.0.0.2", "computeDelayMs": 400}]})", 0,
         SimTobiiSdk::CalibrationFailed},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.json);
        // Ends the previous row's loop; on the first row there is nothing to end. The clock is not
        // set back, so later rows start at a later time.
        TearDown();
        start(row.json);
        connectTo(QStringLiteral("127.0.0.2"));
        EXPECT_THROW(tracker->addCalibrationPoint({0.5, 0.5}, {}), EyeTrackerException)
            << "not calibrating yet";
        // Times are counted from here, because the clock runs on from row to row. The name hides
        // the fixture's start() for the rest of the loop body.
        const qint64 start = clock.counts() / Ms;
        tracker->startCalibration();
        for (int i = 0; i < row.points; ++i) {
            const double x = 0.1 + 0.8 * i;
            tracker->addCalibrationPoint({x, 0.1}, [this, x, start](quint32 code) {
                record(QStringLiteral("point %1 done %2 at %3")
                           .arg(x)
                           .arg(code)
                           .arg(clock.counts() / Ms - start));
            });
            // Longer than the 50 ms a point takes, so one is done before the next is added: they
            // finish at 50 and 110 ms.
            advanceMs(60);
        }
        // With two points this is called at 120 ms, so the 400 ms of computing end at 520, within
        // the 500 ms that follow. With no points the computation still takes its 400 ms and then
        // reports CalibrationFailed.
        tracker->computeCalibration([this, start](quint32 code) {
            record(QStringLiteral("computed %1 at %2").arg(code).arg(clock.counts() / Ms - start));
        });
        advanceMs(500);
        QStringList expected;
        for (int i = 0; i < row.points; ++i)
            expected << QStringLiteral("point %1 done 0 at %2").arg(0.1 + 0.8 * i).arg(50 + 60 * i);
        expected << QStringLiteral("computed %1 at %2").arg(row.result).arg(60 * row.points + 400);
        EXPECT_EQ(takeSeen(), expected);
        Calibration::pointer_t calibration = tracker->calibration();
        // The scripted result 7 and the calibration without points both leave no calibration to
        // fetch.
        EXPECT_EQ(calibration != nullptr, row.result == 0);
        if (calibration) {
            ASSERT_EQ(calibration->points().size(), row.points);
            EXPECT_EQ(calibration->points().at(1).x, 0.9);
        }
    }
}

TEST_F(SimSdkTest, ALostConnectionIsReportedOnceAndLaterCallsFail)
{
    start(R"({"trackers": [{"address": "127.0.0.2", "gaze": [{"left": [0.5, 0.5]}],
                            "connectionErrors": [{"code": 1234, "afterMs": 45, "from": "tracking"}]}]})");
    connectTo(QStringLiteral("127.0.0.2"));
    int items = 0;
    tracker->addGazeDataHandler([&](GazeDataItem::pointer_t) { ++items; });
    tracker->addConnectionErrorHandler(
        [this](quint32 code) { record(QStringLiteral("lost %1 at %2").arg(code).arg(clock.counts() / Ms)); });
    // Half a second of mere connection uses up none of the 45 ms, because the delay starts with
    // tracking.
    advanceMs(500);
    EXPECT_TRUE(takeSeen().isEmpty()) << "counted from tracking";
    tracker->startTracking();
    advanceMs(500);
    EXPECT_EQ(takeSeen(), QStringList{QStringLiteral("lost 1234 at 545")});
    // With no rate scripted, items come at 60 Hz; the third, due at 50 ms, falls after the loss at
    // 45. The single scripted item is repeated.
    EXPECT_EQ(items, 2); // at 16.7 and 33.3 ms of tracking, none after the loss
    try {
        // Later calls throw ConnectionLost; the scripted code goes to the handler.
        tracker->stopTracking();
        ADD_FAILURE() << "a lost tracker answered";
    } catch (const EyeTrackerException& e) {
        EXPECT_EQ(e.code(), quint32(SimTobiiSdk::ConnectionLost));
    }
}

TEST_F(SimSdkTest, ScriptedFaultsRaiseTheirCodeAndTextAsOftenAsScripted)
{
    start(R"({"faults": {"createBrowser": {"code": 11, "message": "no network"}},
              "trackers": [{"address": "127.0.0.2",
                            "faults": {"startTracking": {"code": 12, "message": "busy", "times": 1},
                                       "unitInfo": {"code": 13, "message": "mute"}}}]})");
    connectTo(QStringLiteral("127.0.0.2"));
    // Turns a call into text: the code and message of the exception, or ok when none is thrown.
    const auto failure = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EyeTrackerException& e) {
            return QStringLiteral("%1 %2").arg(e.code()).arg(QString::fromUtf8(e.what()));
        }
        return QStringLiteral("ok");
    };
    EXPECT_EQ(failure([&] { sdk->createBrowser(*loop); }), QStringLiteral("11 no network"));
    EXPECT_EQ(failure([&] { tracker->startTracking(); }), QStringLiteral("12 busy"));
    EXPECT_EQ(failure([&] { tracker->startTracking(); }), QStringLiteral("ok")) << "once only";
    // Without "times" the fault does not wear off, so the second call fails like the first.
    EXPECT_EQ(failure([&] { tracker->unitInfo(); }), QStringLiteral("13 mute"));
    EXPECT_EQ(failure([&] { tracker->unitInfo(); }), QStringLiteral("13 mute"));
}

TEST_F(SimSdkTest, TheJournalFileListsEveryCall)
{
    QTemporaryDir folder;
    const QString journal = folder.filePath(QStringLiteral("journal.txt"));
    const QByteArray json = R"({"journal": ")" + journal.toUtf8() +
                            R"(", "trackers": [{"address": "127.0.0.2", "productId": "A"}]})";
    start(json.constData());
    connectTo(QStringLiteral("127.0.0.2"));
    tracker->setFrameRate(60);
    tracker->startTracking();
    // Read while the loop still runs, so a line has to be in the file once its call has returned.
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SDK calls are listed bare and tracker calls after the product id. Creating the main loop
    // leaves no line, so the list begins with createFactory.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("createFactory 127.0.0.2"),
                           QStringLiteral("A: createEyeTracker 127.0.0.2"),
                           QStringLiteral("A: setFrameRate 60"), QStringLiteral("A: startTracking")}));
}

TEST_F(SimSdkTest, ALoopQuitBeforeItRunsEndsAtOnceAndSchedulesNothing)
{
    // start() is not used, because the loop has to run on this thread; the fixture's loop stays
    // null and TearDown has no thread to join.
    arvella::platform::setClockForTesting(&clock);
    sdk = std::make_unique<SimTobiiSdk>(scenarioOf(R"({"trackers": [{"address": "127.0.0.2"}]})"));
    MainLoop::pointer_t early = sdk->createMainLoop();
    early->quit();
    // Returns because the earlier quit() is remembered; otherwise the test would wait here.
    early->run();
    // A tracker on the ended loop schedules nothing, so the clock's waits are not held up.
    EyeTracker::pointer_t orphan = sdk->createFactory(QStringLiteral("127.0.0.2"))->createEyeTracker(*early);
    orphan->setFrameRate(60);
    EXPECT_EQ(clock.participantCount(), 0);
    advanceMs(10);
    arvella::platform::setClockForTesting(nullptr);
}

// ---- Choosing the SDK: only its own setting, in a process of its own each.

TEST(TobiiSdkChoice, DISABLED_Child)
{
    using arvella::testsupport::reportFromChild;
    // Run by name in a child process by the test below; the DISABLED_ prefix keeps GoogleTest from
    // running it in an ordinary pass. The report tells the parent whether sdk() gave an SDK.
    reportFromChild(sdk() == nullptr ? QStringLiteral("none") : QStringLiteral("sdk"));
}

TEST(TobiiSdkChoice, OnlyItsOwnSettingChoosesTheSimulatedSdk)
{
    QTemporaryDir folder;
    const QString scenario = folder.filePath(QStringLiteral("scenario.json"));
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"trackers": [{"address": "127.0.0.2"}]})");
    // Writes are buffered, so the file is closed before a child reads it.
    file.close();
    const QByteArray path = QFile::encodeName(scenario);
    const struct
    {
        QByteArray sdk;
        QByteArray scenario;
        const char* chosen;
    } cases[] = {
        {"", path, "none"}, // the platform's sim setting does not choose it
        {"sim", path, "sdk"},
        {"SIM", path, "sdk"},
        {"sim", "", "none"}, // no scenario
        {"sim", path + ".missing", "none"},
        {"vendor", path, "none"}, // no other SDK exists
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sdk.toStdString() + " " + row.scenario.toStdString());
        // ARVELLA_PLATFORM is sim in every row, so it cannot be what decides. The SDK needs both
        // its own setting, in any letter case, and a scenario file that exists.
        const auto child = arvella::testsupport::runTestInChild(
            QStringLiteral("TobiiSdkChoice.DISABLED_Child"), {{"ARVELLA_PLATFORM", "sim"},
                                                              {"ARVELLA_TOBII_SDK", row.sdk},
                                                              {"ARVELLA_TOBII_SCENARIO", row.scenario}});
        ASSERT_TRUE(child.started);
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.report.trimmed(), QLatin1String(row.chosen));
    }
}

} // namespace
