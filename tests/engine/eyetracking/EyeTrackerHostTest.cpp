// The host with built-in plug-ins: the installed loader is asked before any library is searched,
// its failures have texts of their own, and a loaded plug-in's samples reach the run queue as
// copies.

#include "engine/eyetracking/AREyeTrackerBuiltinLoader.h"
#include "engine/eyetracking/EyeTrackerHost.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>

namespace arvella {
namespace {

// A plug-in compiled into the test, recording its calls.
class FakeTracker final : public IAREyeTracker
{
public:
    // The order of the entries is what the tests compare. Methods that do not go through record()
    // leave no trace here.
    QStringList calls;
    IAREyeTrackerHost* host = nullptr;

    bool setHost(IAREyeTrackerHost* h) override
    {
        // Recorded before the null check, so a refused call shows up as well.
        record("setHost");
        host = h;
        return h != nullptr;
    }
    bool setContext(void*) override { return record("setContext"); }
    bool setSessionData(const char*, const char*, const char*, const char*, const char*, const char*) override
    {
        return record("setSessionData");
    }
    // The queries for names and properties answer false and are not recorded, so a host that asks
    // them does not disturb the expected call list.
    bool name(char*, int*) override { return false; }
    bool description(char*, int*) override { return false; }
    bool connect() override { return record("connect"); }
    bool disconnect() override { return record("disconnect"); }
    bool calibrate() override { return record("calibrate"); }
    bool activate() override { return record("activate"); }
    bool deactivate() override { return record("deactivate"); }
    bool setMarker(int) override { return record("setMarker"); }
    bool attributeNames(const char* const**, int*) override { return false; }
    bool setAttributeValue(const char*, const char*) override { return false; }
    bool propertyNames(const char* const**, int*) override { return false; }
    bool setPropertyValue(const char*, const char*) override { return false; }
    bool propertyValue(const char*, char*, int*) override { return false; }
    bool isAvailable() override { return true; }

private:
    // Returns true so that a recording method can note its call and report success in one
    // statement.
    bool record(const char* call)
    {
        calls << QString::fromLatin1(call);
        return true;
    }
};

// Globals, because the loader hands out createFake() and destroyFake() as plain functions, which
// carry no state of their own. At most one tracker exists at a time.
FakeTracker* g_tracker = nullptr;
int g_destroyed = 0;

// Asking again before the tracker is destroyed returns the same object, so the test and the host
// look at one instance.
bool createFake(IAREyeTracker** tracker)
{
    if (g_tracker == nullptr)
        g_tracker = new FakeTracker;
    *tracker = g_tracker;
    return true;
}

// Accepts only the tracker that createFake() handed out. Clearing the pointer lets the next
// creation start afresh and lets a test see that the plug-in is gone.
bool destroyFake(IAREyeTracker* tracker)
{
    if (tracker == nullptr || tracker != g_tracker)
        return false;
    delete g_tracker;
    g_tracker = nullptr;
    ++g_destroyed;
    return true;
}

// Serves "Fake" (any case) as the loader of the program would.
class FakeLoader final : public AREyeTrackerBuiltinLoader
{
public:
    // NoCreate is the halfway case: load() succeeds but leaves the create function null, which the
    // host reports with a different text from a failed load.
    enum class Load { Fails, NoCreate, Works };
    Load loadResult = Load::Works;

    bool isBuiltin(const QString& name) override { return name.compare(QLatin1String("Fake"), Qt::CaseInsensitive) == 0; }
    bool load(const QString& name, CreateEyeTrackerFunction* create, DestroyEyeTrackerFunction* destroy) override
    {
        *create = nullptr;
        *destroy = nullptr;
        // Both outputs are already null at this point, so a failed load leaves no stale function
        // behind.
        if (!isBuiltin(name) || loadResult == Load::Fails)
            return false;
        if (loadResult == Load::Works)
            *create = createFake;
        *destroy = destroyFake;
        return true;
    }
};

class EyeTrackerHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setBuiltinEyeTrackerLoader(&loader);
        // The counter and the run queue outlive a single test, so both start out empty here.
        g_destroyed = 0;
        platform::runQueue().drain();
    }
    void TearDown() override
    {
        // The loader is a member of this fixture; the global pointer must not outlive it.
        setBuiltinEyeTrackerLoader(nullptr);
        platform::runQueue().drain();
    }

    FakeLoader loader;
};

TEST_F(EyeTrackerHostTest, TheBuiltInLoaderIsAskedFirstAndItsFailuresSaySo)
{
    // The error texts repeat the name as the caller wrote it, while the loader accepts it in any
    // case.
    const struct
    {
        FakeLoader::Load load;
        const char* name;
        const char* error;
    } cases[] = {
        {FakeLoader::Load::Fails, "fake", "Failed to load builtin plugin 'fake'!"},
        {FakeLoader::Load::NoCreate, "FAKE", "Failed to resove CreateEyeTracker from FAKE!"},
        {FakeLoader::Load::Works, "Fake", ""},
    };
    for (const auto& c : cases) {
        loader.loadResult = c.load;
        // A new host for each case, destroyed at the end of the pass. Only the last case ever gets
        // a create function, hence a single destruction in total.
        EyeTrackerHost host(nullptr);
        // An empty expected text stands for a load that succeeds.
        EXPECT_EQ(host.loadPlugin(QString::fromLatin1(c.name)), *c.error == 0) << c.name;
        EXPECT_EQ(host.lastError().toStdString(), c.error) << c.name;
    }
    // The host that loaded the plug-in destroyed it as it went.
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(EyeTrackerHostTest, ASampleIsPostedAsACopyOfWholeSize)
{
    // Held by pointer so that the test can destroy the host midway and look at what remains.
    auto host = std::make_unique<EyeTrackerHost>(nullptr);
    ASSERT_TRUE(host->loadPlugin(QStringLiteral("fake")));
    ASSERT_NE(g_tracker, nullptr);
    // Loading hands over the host first and the session data second, and goes no further: there is
    // no connect or activate yet.
    EXPECT_EQ(g_tracker->calls, (QStringList{QStringLiteral("setHost"), QStringLiteral("setSessionData")}));
    ASSERT_EQ(g_tracker->host, host.get());

    GazeSample sample;
    // A size that does not fit the record. The posted copy has to say 200 whatever the sender
    // wrote.
    sample.size = 3;
    sample.focusPixelX = 12.5;
    sample.marker = 9;
    ASSERT_TRUE(g_tracker->host->sendGazeData(&sample));
    // The plug-in may reuse its record at once.
    sample.focusPixelX = -1;
    // A null sample is refused.
    EXPECT_FALSE(g_tracker->host->sendGazeData(nullptr));

    std::optional<platform::RunMessage> message = platform::runQueue().take(platform::RunMessageId::GazeSample,
                                                                            platform::RunMessageId::GazeSample);
    ASSERT_TRUE(message.has_value());
    const GazeSample* posted = message->payloadAs<GazeSample>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->size, 200u);
    EXPECT_EQ(posted->focusPixelX, 12.5);
    EXPECT_EQ(posted->marker, 9);
    // One message was taken and none is left, so the refused null sample posted nothing.
    EXPECT_FALSE(platform::runQueue().contains(platform::RunMessageId::GazeSample, platform::RunMessageId::GazeSample));

    // Destroying the host gives the plug-in back through destroyFake(), which counts the call and
    // clears the global.
    host.reset();
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(g_tracker, nullptr);
}

} // namespace
} // namespace arvella
