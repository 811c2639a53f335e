// The eyetracker element's area test and the plug-in lookup, without a plug-in.

#include "engine/eyetracking/EyeTrackerEngine.h"
#include "engine/eyetracking/EyeTrackerHost.h"
#include "engine/model/Property.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <vector>

namespace arvella {
namespace {

// Runs the area test on one rectangle of 100 by 100 pixels at the origin, under a simulated clock,
// so that dwell times are exact and no test has to wait.
class EyeTrackerAreasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the script and the tracker are made, so neither starts out on the real
        // clock.
        platform::setClockForTesting(&clock);
        scripted = std::make_unique<testing::StimulusScript>(false);
        ASSERT_TRUE(scripted->build(QStringLiteral("<shape box>\n/shape = rectangle\n/size = (100px, 100px)\n</shape>\n")));
        box = scripted->stimulus("box");
        ASSERT_NE(box, nullptr);
        // Sets the pixel rectangle directly, so the coordinates in the cases do not depend on
        // layout or screen size.
        box->setRect(PixelRect{0, 0, 100, 100});
        tracker = makeElement<EyeTrackerEngine>();
    }
    void TearDown() override
    {
        // The reverse of the set-up. The clock pointer has to be cleared before the fixture goes,
        // because it refers to a member of it.
        tracker.reset();
        scripted.reset();
        platform::setClockForTesting(nullptr);
    }
    // Sets a threshold through the element's property. The ASSERT leaves only this helper, so the
    // calling test goes on after a failure.
    void setThreshold(const char* name, qint32 value)
    {
        Property* property = tracker->findProperty(QString::fromLatin1(name));
        ASSERT_NE(property, nullptr);
        ExpressionValue number;
        number.setInt(value);
        property->setValue(number);
    }

    platform::SimClock clock{1'000'000};
    std::unique_ptr<testing::StimulusScript> scripted;
    Stimulus* box = nullptr;
    std::unique_ptr<EyeTrackerEngine> tracker;
};

struct Step
{
    qint64 afterMs; // the clock moves on this far first
    bool newSample; // false: the same sample is checked again (the correct check after the valid one)
    double x, y;
    bool matches;
};

// hitCount is how many consecutive samples must lie on the stimulus, and durationMs how long after
// the first of them a match may come; both have to be met.
struct AreaCase
{
    const char* what;
    qint32 hitCount;
    qint32 durationMs;
    std::vector<Step> steps;
};

TEST_F(EyeTrackerAreasTest, HitsAndDwellFollowConsecutiveSamplesOnAStimulus)
{
    // In the leaving case the second sample matches at 150 ms, the one at x = 500 clears
    // everything, and the next hit counts as the first again: 50 ms later there are two hits but
    // too little time, at 110 ms both conditions hold. In the last case the fifth sample comes 190
    // ms after the first and fails, the sixth at exactly 200 ms matches, so the limit is
    // inclusive.
    const std::vector<AreaCase> cases{
        {"the defaults: the first sample inside matches", 1, 0, {{0, true, 50, 50, true}}},
        {"outside, including the right and bottom edges", 1, 0,
         {{0, true, 100, 50, false}, {0, true, 50, 100, false}, {0, true, -1, 50, false}}},
        {"a dwell that starts at 0 ms still runs", 1, 200, {{0, true, 10, 10, false}, {250, true, 10, 10, true}}},
        {"a sample counts once however often it is checked", 2, 0,
         {{0, true, 10, 10, false}, {0, false, 10, 10, false}, {0, true, 10, 10, true}}},
        {"leaving restarts the count and the dwell", 2, 100,
         {{0, true, 10, 10, false}, {150, true, 10, 10, true}, {10, true, 500, 10, false}, {10, true, 10, 10, false},
          {50, true, 10, 10, false}, {60, true, 10, 10, true}}},
        {"five in a row, 200 ms after the first of them", 5, 200,
         {{10, true, 1, 1, false}, {50, true, 1, 1, false}, {50, true, 1, 1, false}, {50, true, 1, 1, false},
          {40, true, 1, 1, false}, {10, true, 1, 1, true}}},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.what);
        setThreshold("aoihitcountthreshold", c.hitCount);
        setThreshold("aoidurationthreshold", c.durationMs);
        // The tracker is shared by all cases and the clock is not set back, so hits and dwell of
        // the previous case must be dropped here.
        tracker->resetGazeStatistics();
        int index = 0;
        for (const Step& step : c.steps) {
            // Turns milliseconds into clock ticks, multiplying before the division so that little
            // is lost to rounding.
            clock.advance(step.afterMs * platform::performanceFrequency() / 1000);
            // A new sample is announced only by processGazeSample(). Without that call the check
            // below sees the old sample again, which must not raise the hit count.
            if (step.newSample) {
                GazeSample sample;
                sample.focusPixelX = step.x;
                sample.focusPixelY = step.y;
                tracker->processGazeSample(sample);
            }
            EXPECT_EQ(tracker->testAreasOfInterest({box}, step.x, step.y), step.matches) << "step " << index;
            ++index;
        }
    }
    EXPECT_FALSE(tracker->testAreasOfInterest({}, 10, 10)) << "no stimuli";
}

TEST(EyeTrackerLookupTest, AFolderThenTheUserThenTheSystemSettingsNameTheLibrary)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    dir.mkpath(QStringLiteral("plugins"));
    dir.mkpath(QStringLiteral("user"));
    dir.mkpath(QStringLiteral("system"));
    // The files stay empty, because the lookup only has to find them. both exists with and without
    // the lib prefix, to show which form is preferred.
    for (const char* name : {"plugins/both.so", "plugins/libboth.so", "plugins/libprefixed.so", "elsewhere.so",
                             "second.so"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Both scopes are redirected into the temporary folder before any QSettings object is made,
    // which keeps the real settings of the machine out of the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath(QStringLiteral("system")));
    {
        // The inner block matters: the two objects write their pending values when they are
        // destroyed, before the lookup reads the settings.
        QSettings user(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ternwick"), QStringLiteral("Arvella"));
        user.setValue(QStringLiteral("4/EyeTrackers/inuser"), dir.filePath(QStringLiteral("elsewhere.so")));
        // A list is tried in order: the first entry does not exist, so the second is the answer.
        user.setValue(QStringLiteral("4/EyeTrackers/listed"),
                      QStringList{dir.filePath(QStringLiteral("missing.so")), dir.filePath(QStringLiteral("second.so"))});
        user.setValue(QStringLiteral("4/EyeTrackers/gone"), dir.filePath(QStringLiteral("gone.so")));
        QSettings system(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Ternwick"), QStringLiteral("Arvella"));
        system.setValue(QStringLiteral("4/EyeTrackers/insystem"), dir.filePath(QStringLiteral("elsewhere.so")));
        // The same name as in the user settings but another file, so the result tells which scope
        // was used.
        system.setValue(QStringLiteral("4/EyeTrackers/inuser"), dir.filePath(QStringLiteral("second.so")));
    }
    // The environment belongs to the whole process, so the old content is kept and put back at the
    // end.
    const QByteArray saved = qgetenv("AREYETRACKERS");
    qputenv("AREYETRACKERS", dir.filePath(QStringLiteral("plugins")).toLocal8Bit());

    // Empty names and names with a slash or backslash give an empty path. That holds even for
    // ../plugins/both, which would lead from the plug-in folder back to the existing both.so.
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"both", dir.filePath(QStringLiteral("plugins/both.so"))},
        {"prefixed", dir.filePath(QStringLiteral("plugins/libprefixed.so"))},
        {"inuser", dir.filePath(QStringLiteral("elsewhere.so"))},
        {"insystem", dir.filePath(QStringLiteral("elsewhere.so"))},
        {"listed", dir.filePath(QStringLiteral("second.so"))},
        // Nothing exists: the last text read, which the library load then reports.
        {"gone", dir.filePath(QStringLiteral("gone.so"))},
        {"unknown", QString()},
        {"", QString()},
        {"../plugins/both", QString()},
        {"plugins/both", QString()},
        {"plugins\\both", QString()},
    };
    // EXPECT lets the loop run on after a mismatch, so the environment is still restored below.
    for (const auto& c : cases)
        EXPECT_EQ(findEyeTrackerPlugin(QString::fromLatin1(c.name)).toStdString(), c.path.toStdString()) << c.name;

    // A null array means that the variable was not set at all; writing it back would leave an
    // empty variable instead of none.
    if (saved.isNull())
        qunsetenv("AREYETRACKERS");
    else
        qputenv("AREYETRACKERS", saved);
}

} // namespace
} // namespace arvella
