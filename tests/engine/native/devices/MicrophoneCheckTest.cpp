// The microphone check shows the level of the sound input against the voice-key threshold, judged
// as the voice key judges a sample; it listens on the platform's sound input while it is open.

#include "engine/native/devices/MicrophoneCheck.h"
#include "platform/audio/RiffWave.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SpokenWords.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace arvella {
namespace {

TEST(MicrophoneCheckTest, TheLevelIsJudgedAsTheVoiceKeyJudgesASample)
{
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    struct Case
    {
        double threshold;
        qint16 sample;
        bool reaches;
    };
    const Case cases[] = {
        {5, -1639, true},
        {5, -1638, false},
        // Only the negative half of the wave counts.
        {5, 32767, false},
        {100, -32767, true},
        {0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threshold << " " << c.sample);
        MicrophoneCheck check(c.threshold);
        const qint16 block[] = {0, c.sample, 0};
        check.addSamples(block, 3);
        EXPECT_EQ(check.reachesThreshold(), c.reaches);
        EXPECT_EQ(check.findChild<QLabel*>(QStringLiteral("levelLabel"))->text().endsWith(QStringLiteral(": voice")),
                  c.reaches);
    }
    MicrophoneCheck check(5);
    QPushButton* close = check.findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    check.show();
    close->click();
    EXPECT_FALSE(check.isVisible());
}

TEST(MicrophoneCheckTest, ItShowsTheLevelOfTheSoundInput)
{
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    platform::SimClock clock(1'000'000);
    platform::setClockForTesting(&clock);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Half a second of silence, then a steady voice at half scale.
    std::vector<qint16> samples = testsupport::silence(500);
    samples.resize(samples.size() + 16000, -16384);
    const QString path = folder.filePath(QStringLiteral("input.wav"));
    ASSERT_TRUE(testsupport::writeSpokenWave(path, samples));
    {
        const testsupport::ScopedVariable input("ARVELLA_AUDIO_INPUT_FILE", QFile::encodeName(path));
        MicrophoneCheck check(5);
        QString failure;
        ASSERT_TRUE(check.listen(failure)) << failure.toStdString();
        const auto levelAt = [&](qint64 ms) {
            clock.sleepUntil(clock.counts() + ms * clock.frequency() / 1000);
            QCoreApplication::processEvents();
            return check.level();
        };
        EXPECT_LT(levelAt(300), 1.0);
        EXPECT_NEAR(levelAt(700), 50.0, 1.0);
        EXPECT_TRUE(check.reachesThreshold());
    }
    platform::setClockForTesting(nullptr);
}

} // namespace
} // namespace arvella
