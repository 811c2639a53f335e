/*
 * Drives the Tobii plugin through its interface against a simulated SDK and clock. create turns a
 * JSON scenario into trackers, gaze items and faults; a test then sets attributes, connects,
 * activates and advances the clock. Results are read from return values, the host's messages and
 * samples, the SDK's journal and the log file. Taking messages or samples empties the host's
 * store, so a check sees only what is new. Tracking needs a connection, which a disconnect, a lost
 * tracker or a connection error ends.
 */
#include "tests/tobiiplugin/TobiiPluginTestSupport.h"

#include "tobiiplugin/EyeTrackerBuiltinLoader.h"

#include <QFile>

using arvella::testsupport::TobiiPluginTest;

namespace {

// Neither tracker is marked browsable, so they are reached by address or host name and not by a
// search. The gaze items of the first alternate between the validity pairs 0,0 and 0,1, and the
// conversion drops the second pair.
constexpr const char* TwoTrackers = R"({"trackers": [
    {"address": "127.0.0.2", "hostName": "first", "productId": "A", "model": "TX300", "serialNumber": "TX-1",
     "generation": "TX", "firmwareVersion": "1.2.3", "frameRates": [60, 120, 300], "unitName": "lab",
     "illuminationModes": ["Default", "Bright"], "lowBlinkMode": 1,
     "gaze": [{"left": [0.25, 0.5], "right": [0.75, 0.5], "validity": [0, 0], "pupil": [2, 3]},
              {"left": [0.25, 0.5], "right": [0.75, 0.5], "validity": [0, 1]}]},
    {"address": "127.0.0.3", "hostName": "second", "productId": "B", "model": "X2"}]})";

TEST_F(TobiiPluginTest, ABrowseThatFindsNothingTimesOutAfterFiveSecondsOfTheClock)
{
    // With no address or host name set, connect has to search, and this tracker is not marked
    // browsable. It exists but is never announced.
    create(R"({"trackers": [{"address": "127.0.0.2"}]})");
    EXPECT_FALSE(plugin->connect());
    // A reported error reads: message kind 5, the error number, the text in quotes and the plugin
    // function that failed.
    EXPECT_EQ(host.takeMessages(),
              QStringList{QStringLiteral("5 Tobii Eyetracker Error 30: 'Search for eye trackers on the "
                                         "network timed out.' [function connect]")});
    EXPECT_EQ(nowMs(), 5000);
    // The search must stop its browser when it gives up; after a successful one the browser goes
    // on running, as the next test shows.
    EXPECT_EQ(sdk->journal().filter(QStringLiteral("browser")),
              (QStringList{QStringLiteral("browser: start"), QStringLiteral("browser: stop")}));
}

TEST_F(TobiiPluginTest, ABrowseTakesTheFirstTrackerFoundAsSoonAsItIsFound)
{
    // The second tracker is announced at 300 ms and the first at 700 ms, so the order of discovery
    // decides and not the order in the list.
    create(
        R"({"trackers": [{"address": "127.0.0.2", "productId": "A", "browsable": true, "browseDelayMs": 700},
                            {"address": "127.0.0.3", "productId": "B", "model": "X2", "browsable": true,
                             "browseDelayMs": 300, "lostAfterMs": 1000}]})");
    EXPECT_TRUE(plugin->connect());
    EXPECT_EQ(nowMs(), 300);
    EXPECT_TRUE(host.takeMessages().isEmpty());
    EXPECT_TRUE(sdk->journal().contains(QStringLiteral("B: createEyeTracker 127.0.0.3")));
    EXPECT_EQ(property("model"), QStringLiteral("X2"));
    // Connected: a second connect does nothing.
    const qsizetype before = sdk->journal().size();
    EXPECT_TRUE(plugin->connect());
    // An unchanged journal length proves that the SDK was not called again.
    EXPECT_EQ(sdk->journal().size(), before);
    // The browser keeps running: the tracker that goes away is dropped, and tracking needs a new
    // connection.
    advanceMs(1500);
    // The clock now stands at 300 + 1500 = 1800 ms, past the 1000 ms after which this tracker is
    // lost. With no tracker the model falls back to the stored value, which is empty.
    EXPECT_EQ(property("model"), QString());
    EXPECT_FALSE(plugin->activate());
    EXPECT_EQ(host.takeMessages(),
              QStringList{QStringLiteral(
                  "5 Tobii Eyetracker Error 5: 'The eyetracker is not initialized.' [function activate]")});
}

TEST_F(TobiiPluginTest, TheIpAddressWinsOverTheHostName)
{
    const struct
    {
        const char* address;
        const char* hostName;
        // The first row names two different trackers, and the address decides. The second leaves
        // the address empty, so the host name is used; the third has an address alone.
        const char* model;
    } cases[] = {{"127.0.0.2", "second", "TX300"}, {"", "second", "X2"}, {"127.0.0.3", "", "X2"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.model);
        // A fresh plugin for each row, so no address or host name is left over from the row
        // before.
        destroy();
        create(TwoTrackers);
        ASSERT_TRUE(plugin->setAttributeValue("ipaddress", row.address));
        ASSERT_TRUE(plugin->setAttributeValue("hostname", row.hostName));
        ASSERT_TRUE(plugin->connect());
        EXPECT_EQ(property("model"), QLatin1String(row.model));
        // Both read back as they were set and not as the tracker has them: in the first row the
        // connected tracker is called first, yet hostname still gives second.
        EXPECT_EQ(property("ipaddress"), QLatin1String(row.address));
        EXPECT_EQ(property("hostname"), QLatin1String(row.hostName));
    }
}

TEST_F(TobiiPluginTest, TheTrackerIsConfiguredBeforeItTracks)
{
    create(TwoTrackers);
    for (const auto& [name, value] : {std::pair{"ipaddress", "127.0.0.2"},
                                      {"framerate", "120"},
                                      {"lowblinkmode", "1"},
                                      {"unitname", "booth 2"},
                                      {"illuminationmode", "Bright"}})
        ASSERT_TRUE(plugin->setAttributeValue(name, value)) << name;
    ASSERT_TRUE(plugin->connect());
    ASSERT_TRUE(plugin->activate());
    // The filter keeps the entries of tracker A and mid takes the first six, so the order is fixed
    // as well as the values: creation, four settings, and tracking last.
    EXPECT_EQ(
        sdk->journal().filter(QStringLiteral("A: ")).mid(0, 6),
        (QStringList{QStringLiteral("A: createEyeTracker 127.0.0.2"), QStringLiteral("A: setFrameRate 120"),
                     QStringLiteral("A: setLowBlinkMode 1"), QStringLiteral("A: setUnitName booth 2"),
                     QStringLiteral("A: setIlluminationMode Bright"), QStringLiteral("A: startTracking")}));
    EXPECT_EQ(property("framerate"), QStringLiteral("120"));
    EXPECT_EQ(property("unitname"), QStringLiteral("booth 2"));
    EXPECT_EQ(property("illuminationmode"), QStringLiteral("Bright"));
}

TEST_F(TobiiPluginTest, PropertiesComeFromTheTrackerWhileConnectedElseFromTheStoredValues)
{
    create(TwoTrackers);
    // With no frame rate or blink mode set, connecting does not impose the stored 0 on the
    // tracker: they read 60 and 1 afterwards. hostname stays empty although the scenario gives the
    // tracker one, because it is read from what was set; ipaddress shows the address set below.
    const struct
    {
        const char* name;
        const char* before; // not connected, nothing set
        const char* connected;
    } cases[] = {
        {"framerate", "0", "60"},
        {"framerates", "", "60,120,300"},
        {"generation", "", "TX"},
        {"hostname", "", ""},
        {"illuminationmode", "", "Default"},
        {"illuminationmodes", "", "Default,Bright"},
        {"ipaddress", "", "127.0.0.2"},
        {"lowblinkmode", "0", "1"},
        {"model", "", "TX300"},
        {"serialnumber", "", "TX-1"},
        {"unitname", "", "lab"},
        {"version", "", "1.2.3"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(property(row.name), QLatin1String(row.before)) << row.name;
    ASSERT_TRUE(plugin->setAttributeValue("ipaddress", "127.0.0.2"));
    ASSERT_TRUE(plugin->connect());
    for (const auto& row : cases)
        EXPECT_EQ(property(row.name), QLatin1String(row.connected)) << row.name;
    // The text <false> stands for a propertyValue call that returned false. Reading an unknown
    // name is silent, as the next check shows, while setting one is reported.
    EXPECT_EQ(property("unknown"), QStringLiteral("<false>"));
    EXPECT_TRUE(host.takeMessages().isEmpty());

    const char* const* names = nullptr;
    int count = 0;
    ASSERT_TRUE(plugin->propertyNames(&names, &count));
    ASSERT_EQ(count, int(std::size(cases)));
    // The table doubles as the expected list of names, so its rows must keep the plugin's order
    // and cover every property.
    for (int i = 0; i < count; ++i)
        EXPECT_STREQ(names[i], cases[i].name);
}

TEST_F(TobiiPluginTest, AttributesAndPropertiesAreSetByName)
{
    create(TwoTrackers);
    const char* const* names = nullptr;
    int count = 0;
    ASSERT_TRUE(plugin->attributeNames(&names, &count));
    ASSERT_EQ(count, 7);
    EXPECT_STREQ(names[0], "calibrationmode");
    EXPECT_STREQ(names[6], "unitname");

    // The rows share one plugin and build on each other. The text fast comes after 59.94 and x
    // after 3, so reading 0 shows that a text without a number overwrites the old value instead of
    // being ignored. FrameRate shows that case does not matter, and the blink mode set as an
    // attribute is the one reset as a property.
    const struct
    {
        bool attribute;
        const char* name;
        const char* value;
        bool accepted;
        const char* reads; // the "framerate" or "lowblinkmode" property afterwards, null: not read
    } cases[] = {
        {true, "framerate", "59.94", true, "59.94"},
        {true, "FrameRate", "fast", true, "0"}, // no number: 0
        {true, "lowblinkmode", "3", true, "3"},
        {false, "lowblinkmode", "x", true, "0"},
        {true, "calibrationmode", "fivepoint", true, nullptr},
        {false, "calibrationmode", "fivepoint", false, nullptr}, // no such property
        {false, "model", "X", false, nullptr},                   // read-only
        {true, "colour", "red", false, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const bool accepted = row.attribute ? plugin->setAttributeValue(row.name, row.value)
                                            : plugin->setPropertyValue(row.name, row.value);
        EXPECT_EQ(accepted, row.accepted);
        const QStringList messages = host.takeMessages();
        // An accepted value is silent; a refused one gives a single message that names the setter
        // called.
        if (row.accepted) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.first(),
                      row.attribute
                          ? QStringLiteral("5 Tobii Eyetracker Error 2: 'Invalid attribute "
                                           "name for Tobii eyetracker.' [function setAttributeValue]")
                          : QStringLiteral("5 Tobii Eyetracker Error 2: 'Invalid property "
                                           "name for Tobii eyetracker.' [function setPropertyValue]"));
        }
        if (row.reads != nullptr) {
            // Lower case here, so that mixed case is tried on the setter alone.
            EXPECT_EQ(property(QByteArray(row.name).toLower().constData()), QLatin1String(row.reads));
        }
    }
}

TEST_F(TobiiPluginTest, TextsFollowTheBufferProtocol)
{
    create(TwoTrackers);
    ASSERT_TRUE(plugin->setAttributeValue("hostname", "lab"));
    // sizeof a literal counts its ending null: 15 letters + 1 = 16. The lengths reported by the
    // plugin count it too.
    const int nameLength = int(sizeof("TobiiEyeTracker"));
    // Length 0 asks for the size: the call succeeds, stores it and writes no text. A short or null
    // buffer fails but still reports the size needed. When the text fits, the length stays as the
    // caller gave it, so 64 remains 64. The text lab needs 4 with its null: 3 fails and 4 just
    // fits.
    const struct
    {
        const char* what;
        int length;
        bool nullBuffer;
        bool result;
        int lengthAfter;
        const char* text; // what the buffer holds after, null: untouched
    } cases[] = {
        {"name", 0, false, true, nameLength, nullptr},
        {"name", nameLength - 1, false, false, nameLength, nullptr},
        {"name", nameLength, true, false, nameLength, nullptr},
        {"name", nameLength, false, true, nameLength, "TobiiEyeTracker"},
        {"name", 64, false, true, 64, "TobiiEyeTracker"},
        {"description", 0, false, true, int(sizeof("Tobii Eye Tracker")), nullptr},
        {"description", 64, false, true, 64, "Tobii Eye Tracker"},
        {"hostname", 3, false, false, 4, nullptr},
        {"hostname", 4, false, true, 4, "lab"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.what << " " << row.length);
        char buffer[64];
        // The filler makes an untouched buffer recognizable: a write of even an empty text would
        // replace the first character.
        std::memset(buffer, '#', sizeof buffer);
        int length = row.length;
        char* target = row.nullBuffer ? nullptr : buffer;
        const QByteArray what(row.what);
        const bool result = what == "name"          ? plugin->name(target, &length)
                            : what == "description" ? plugin->description(target, &length)
                                                    : plugin->propertyValue(row.what, target, &length);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(length, row.lengthAfter);
        if (row.text != nullptr)
            EXPECT_STREQ(buffer, row.text);
        else
            EXPECT_EQ(buffer[0], '#');
    }
    // Without a length pointer there is nowhere to read the capacity or report the size, so both
    // calls refuse.
    EXPECT_FALSE(plugin->name(nullptr, nullptr));
    EXPECT_FALSE(plugin->propertyValue("hostname", nullptr, nullptr));
}

TEST_F(TobiiPluginTest, SomeSdkErrorsOfPropertiesAreSwallowedAndTheRestReported)
{
    // Codes 20, 21 and 22 are tried on one property each and must stay quiet; code 23 on the frame
    // rates must be reported.
    create(R"({"trackers": [{"address": "127.0.0.2", "faults": {
        "illuminationMode": {"code": 20, "message": "quiet"}, "lowBlinkMode": {"code": 21, "message": "quiet"},
        "illuminationModes": {"code": 22, "message": "quiet"}, "frameRates": {"code": 23, "message": "loud"}}}]})");
    ASSERT_TRUE(plugin->setAttributeValue("ipaddress", "127.0.0.2"));
    ASSERT_TRUE(plugin->connect());
    for (const char* name : {"illuminationmode", "illuminationmodes", "lowblinkmode"}) {
        SCOPED_TRACE(name);
        char buffer[16] = "untouched";
        int length = 16;
        // A swallowed error returns true yet writes neither text nor length, so true alone does
        // not tell a caller that the buffer was filled.
        EXPECT_TRUE(plugin->propertyValue(name, buffer, &length));
        EXPECT_EQ(length, 16);
        EXPECT_STREQ(buffer, "untouched");
    }
    EXPECT_TRUE(host.takeMessages().isEmpty());
    EXPECT_EQ(property("framerates"), QStringLiteral("<false>"));
    EXPECT_EQ(host.takeMessages(),
              QStringList{QStringLiteral("5 Tobii Eyetracker Error 23: 'loud' [function propertyValue]")});
}

TEST_F(TobiiPluginTest, GazeSamplesReachTheHostInPixelsAndTheLogWhenTrackingStops)
{
    create(TwoTrackers);
    ASSERT_TRUE(plugin->setAttributeValue("ipaddress", "127.0.0.2"));
    ASSERT_TRUE(plugin->connect());
    ASSERT_TRUE(plugin->setMarker(7));
    ASSERT_TRUE(plugin->activate());
    // The size depends on the screen the test runs on, so the expected pixels are computed from it
    // and not written as numbers.
    const QRect screen = tobiiplugin::TobiiEyeTracker::instance()->displayRect();
    ASSERT_FALSE(screen.isEmpty());
    // 60 Hz: items at 16.7, 33.3, 50 and 66.7 ms; every second one has the pair (0, 1) and is dropped.
    advanceMs(70);
    std::vector<arvella::GazeSample> samples = host.takeSamples();
    // The two gaze items of the scenario repeat in turn, so of the four delivered the first and
    // the third are kept.
    ASSERT_EQ(samples.size(), 2u);
    for (const arvella::GazeSample& sample : samples) {
        EXPECT_EQ(sample.marker, 7);
        EXPECT_EQ(sample.leftPixelX, 0.25 * screen.width());
        EXPECT_EQ(sample.rightPixelX, 0.75 * screen.width());
        // The pair 0,0 averages both eyes: (0.25 + 0.75) / 2 = 0.5 of the width.
        EXPECT_EQ(sample.focusPixelX, 0.5 * screen.width());
        EXPECT_EQ(sample.focusPixelY, 0.5 * screen.height());
        EXPECT_EQ(sample.rightPupilHeight, 3.0f);
    }
    // Timestamps count microseconds from the start of tracking: 1/60 s is 16666.67, cut to 16666,
    // and the third item comes at 3/60 s = 50000.
    EXPECT_EQ(samples.at(0).timestamp, 16666);
    EXPECT_EQ(samples.at(1).timestamp, 50000);
    const auto logLines = [this] {
        QFile log(gazeFilePath());
        // A missing file gives an empty list, whereas splitting an empty array would give one
        // empty entry.
        return log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
    };
    EXPECT_EQ(logLines().size(), 2) << "only the header while tracking";
    // Stopping writes the samples that waited in the log's queue, so the file has to be read
    // again.
    ASSERT_TRUE(plugin->deactivate());
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 4); // the header, two records, the empty rest
    EXPECT_TRUE(lines.at(1).startsWith("121826\t09:15:00\tG1\tS1\t16666\t7\t"));

    // Nothing comes after tracking stopped; disconnecting reports the log.
    advanceMs(100);
    EXPECT_TRUE(host.takeSamples().empty());
    EXPECT_TRUE(host.takeMessages().isEmpty());
    ASSERT_TRUE(plugin->disconnect());
    // Kind 7 carries the path of the log file and is no error.
    EXPECT_EQ(host.takeMessages(), QStringList{QStringLiteral("7 ") + gazeFilePath()});
    // Not connected: no report, the tracker is dropped all the same.
    ASSERT_TRUE(plugin->disconnect());
    EXPECT_TRUE(host.takeMessages().isEmpty());
    EXPECT_EQ(property("model"), QString());
}

TEST_F(TobiiPluginTest, ALostConnectionIsReportedAndItsSamplesAreStillWritten)
{
    // The error comes 40 ms after tracking starts. At the default rate two items, at 16.7 and 33.3
    // ms, arrive before it, and nothing follows although the clock runs on to 100 ms.
    create(R"({"trackers": [{"address": "127.0.0.2", "gaze": [{"left": [0.5, 0.5], "right": [0.5, 0.5]}],
                            "connectionErrors": [{"code": 1234, "afterMs": 40, "from": "tracking"}]}]})");
    ASSERT_TRUE(plugin->setAttributeValue("ipaddress", "127.0.0.2"));
    ASSERT_TRUE(plugin->connect());
    ASSERT_TRUE(plugin->activate());
    advanceMs(100);
    EXPECT_EQ(host.takeSamples().size(), 2u);
    // The code is printed in hexadecimal: 1234 = 4 * 256 + 13 * 16 + 2, or 4d2. The scenario gives
    // no message, so the line ends after the colon.
    EXPECT_EQ(host.takeMessages(), QStringList{QStringLiteral(
                                       "5 handleConnectionError: Eye tracker failed with error code 4d2: ")});
    EXPECT_EQ(property("model"), QString()) << "the tracker was dropped";
    EXPECT_FALSE(plugin->deactivate());
    EXPECT_EQ(host.takeMessages(),
              QStringList{QStringLiteral(
                  "5 Tobii Eyetracker Error 5: 'The eyetracker is not initialized.' [function deactivate]")});
    QFile log(gazeFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The samples are in the file although deactivate was refused, so losing the connection must
    // not discard the queue.
    EXPECT_EQ(log.readAll().count('\n'), 3) << "the header and both samples";
    // Tracking again needs a connection.
    EXPECT_FALSE(plugin->activate());
    EXPECT_EQ(host.takeMessages().size(), 1);
}

TEST_F(TobiiPluginTest, SdkErrorsAreReportedWithTheirFunctionAndTheirTextCutToTheBuffer)
{
    // Longer than the plugin's message buffer, so that the cut shows.
    const QByteArray longText(400, 'x');
    create(R"({"trackers": [{"address": "127.0.0.2", "browsable": true,
                             "faults": {"factory": {"code": 255, "message": ")" +
           longText + R"("}}},
                            {"address": "127.0.0.3", "frameRates": [60],
                             "faults": {"startTracking": {"code": 77, "message": "busy"}}}]})");
    // The found tracker's description fails: reported from the SDK's thread, cut to 255 bytes;
    // the search goes on until its time is up.
    EXPECT_FALSE(plugin->connect());
    EXPECT_EQ(nowMs(), 5000);
    QStringList messages = host.takeMessages();
    // One message for the found tracker that could not be described, then one for the search
    // running out of time. The first fault does not end connect early.
    ASSERT_EQ(messages.size(), 2);
    const QString prefix =
        QStringLiteral("5 handleBrowserEvent: TRACKER_FOUND: Eye tracker failed with error code ff: xxx");
    EXPECT_TRUE(messages.at(0).startsWith(prefix)) << messages.at(0).toStdString();
    // The 2 is the kind and the space added by the host. The limit of 255 covers the whole
    // message, prefix included, so fewer than 255 of the 400 letters remain.
    EXPECT_EQ(messages.at(0).size(), 2 + 255);
    EXPECT_TRUE(messages.at(1).contains(QStringLiteral("Error 30:")));

    // A frame rate the tracker does not offer fails the set-up step, and connect with it.
    ASSERT_TRUE(plugin->setAttributeValue("ipaddress", "127.0.0.3"));
    // This tracker offers 60 alone. The address set above makes connect go straight to it without
    // a search.
    ASSERT_TRUE(plugin->setAttributeValue("framerate", "120"));
    EXPECT_FALSE(plugin->connect());
    messages = host.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    // The SDK's code is printed as an unsigned number, hence the cast.
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("5 Tobii Eyetracker Error %1: ")
                                                .arg(quint32(tobiisdk::SimTobiiSdk::InvalidFrameRate))));
    // The report names the step that failed, not the connect call around it.
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral("[function configureEyeTracker]")));
    EXPECT_EQ(property("model"), QString()) << "no tracker kept";

    // The same plugin can connect once the rate is one the tracker offers, so a failed attempt
    // leaves nothing behind that blocks the next.
    ASSERT_TRUE(plugin->setAttributeValue("framerate", "60"));
    ASSERT_TRUE(plugin->connect());
    // Here connect succeeds and the fault lies in starting to track, so the function named is
    // activate.
    EXPECT_FALSE(plugin->activate());
    EXPECT_EQ(host.takeMessages(),
              QStringList{QStringLiteral("5 Tobii Eyetracker Error 77: 'busy' [function activate]")});
}

TEST_F(TobiiPluginTest, OneInstanceIsHandedOutAndDestroyedOnlyThroughItsOwnPointer)
{
    create(TwoTrackers);
    arvella::IAREyeTracker* again = nullptr;
    // Creating again succeeds and hands out the existing instance instead of a second one.
    ASSERT_TRUE(tobiiplugin::CreateEyeTracker(&again));
    EXPECT_EQ(again, plugin);
    int dummy = 0;
    // The pointer leads to an int, so DestroyEyeTracker may compare it with the instance but must
    // not use it as an object.
    EXPECT_FALSE(tobiiplugin::DestroyEyeTracker(reinterpret_cast<arvella::IAREyeTracker*>(&dummy)));
    EXPECT_FALSE(plugin->setHost(nullptr));
    // The message arrives at the host set earlier, so a refused null does not replace it.
    EXPECT_EQ(host.takeMessages(),
              QStringList{QStringLiteral(
                  "5 Tobii Eyetracker Error 2: 'Invalid NULL pointer argument.' [function setHost]")});
    EXPECT_FALSE(plugin->setContext(nullptr));
    EXPECT_TRUE(plugin->setContext(&dummy));
    EXPECT_TRUE(plugin->isAvailable());
    // Destroyed while tracking: its thread ends by itself, in time.
    ASSERT_TRUE(plugin->setAttributeValue("ipaddress", "127.0.0.2"));
    ASSERT_TRUE(plugin->connect());
    ASSERT_TRUE(plugin->activate());
    advanceMs(20);
    destroy();
    EXPECT_EQ(tobiiplugin::TobiiEyeTracker::instance(), nullptr);
    // The pointer is stale by now; with no instance left to match, it is refused without being
    // used.
    EXPECT_FALSE(tobiiplugin::DestroyEyeTracker(again));
}

// Keeps messages of every type, unlike a filter for warnings, and is cleared before each failing
// creation.
QStringList g_debugLog;

void recordDebugLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_debugLog.append(text);
}

TEST_F(TobiiPluginTest, ACreationThatFailsIsLoggedAndLeavesNoInstance)
{
    // The first row fails while the SDK initializes, the second when the main loop is made, so
    // both stages have to end without an instance.
    const struct
    {
        const char* faults; // of the SDK
        const char* logged;
    } cases[] = {
        {R"({"initialize": {"code": 9, "message": "no library"}})",
         "CreateEyeTracker: Caught tobiisdk::EyeTrackerException ex.what()=no library ex.code()=9"},
        {R"({"createMainLoop": {"code": 10, "message": "no loop"}})",
         "CreateEyeTracker: Caught tobiisdk::EyeTrackerException ex.what()=no loop ex.code()=10"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.faults);
        tobiisdk::SimScenario scenario;
        QString error;
        ASSERT_TRUE(
            tobiisdk::SimScenario::parse(QByteArray(R"({"faults": )") + row.faults + "}", scenario, error))
            << error.toStdString();
        tobiisdk::SimTobiiSdk failing(std::move(scenario));
        tobiisdk::setSdkForTesting(&failing);
        g_debugLog.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordDebugLog);
        // Starting from a pointer that is not null proves that a failed creation clears it.
        arvella::IAREyeTracker* created = reinterpret_cast<arvella::IAREyeTracker*>(&host); // overwritten
        const bool ok = tobiiplugin::CreateEyeTracker(&created);
        qInstallMessageHandler(previous);
        EXPECT_FALSE(ok);
        EXPECT_EQ(created, nullptr);
        EXPECT_EQ(tobiiplugin::TobiiEyeTracker::instance(), nullptr);
        EXPECT_TRUE(g_debugLog.contains(QLatin1String(row.logged))) << g_debugLog.join(u'\n').toStdString();
    }
    // The last failing SDK ended with its pass through the loop, so the global pointer to it must
    // be cleared before anything is created again.
    tobiisdk::setSdkForTesting(nullptr);
    arvella::IAREyeTracker* none = nullptr;
    EXPECT_FALSE(tobiiplugin::CreateEyeTracker(&none)) << "no SDK";
    EXPECT_FALSE(tobiiplugin::CreateEyeTracker(nullptr));
}

TEST_F(TobiiPluginTest, TheLoaderOffersTobiiOnlyWhileAnSdkIsPresent)
{
    EyeTrackerBuiltinLoader loader;
    tobiisdk::setSdkForTesting(nullptr);
    // The name alone is not enough: with no SDK set, even the exact name is refused.
    EXPECT_FALSE(loader.isBuiltin(QStringLiteral("Tobii")));
    tobiisdk::SimTobiiSdk simulated({});
    tobiisdk::setSdkForTesting(&simulated);
    // The whole name is compared without regard to case, so TOBII matches, while Tobii2 and an
    // empty name do not.
    const struct
    {
        const char* name;
        bool builtin;
    } cases[] = {{"Tobii", true},   {"tobii", true},          {"TOBII", true},
                 {"Tobii2", false}, {"sampletracker", false}, {"", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(loader.isBuiltin(QLatin1String(row.name)), row.builtin);
        // Both pointers start out set, so a refused name shows that load resets them to null and
        // does not just leave them alone.
        arvella::CreateEyeTrackerFunction create = &tobiiplugin::CreateEyeTracker;
        arvella::DestroyEyeTrackerFunction destroy = &tobiiplugin::DestroyEyeTracker;
        EXPECT_EQ(loader.load(QLatin1String(row.name), &create, &destroy), row.builtin);
        EXPECT_EQ(create, row.builtin ? &tobiiplugin::CreateEyeTracker : nullptr);
        EXPECT_EQ(destroy, row.builtin ? &tobiiplugin::DestroyEyeTracker : nullptr);
    }
}

} // namespace
