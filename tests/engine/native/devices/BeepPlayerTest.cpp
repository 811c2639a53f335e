// The system beep's player on the simulated clock: a tone starts without holding its caller up,
// sounds for its duration and ends by itself; the end of the run cuts a long one short and joins
// its worker; and what goes wrong on a worker is sent on the run thread.

#include "engine/native/devices/BeepPlayer.h"
#include "platform/audio/NullAudioOutput.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/window/RunQueue.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace arvella {
namespace {

using testing::g_sent;
// Clock counts in a millisecond. Times are multiplied by it to advance the clock and divided by it
// in played, so 400 * Ms is 4,000,000 counts and reads back as 400.
constexpr qint64 Ms = 10'000;

class BeepPlayerTest : public testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        platform::setClockForTesting(&clock);
        // The factory looks at failure each time an output is made, so a test can set it midway
        // and have only later openings fail. It captures the fixture and must be unset before the
        // fixture goes.
        platform::setAudioOutputFactoryForTesting([this] {
            auto output = std::make_unique<platform::NullAudioOutput>(clock);
            if (failure)
                output->failOpen(*failure);
            return output;
        });
    }
    void TearDown() override
    {
        // Empties the queue first, so that nothing a worker posted is left for the next test.
        platform::runQueue().drain();
        platform::setAudioOutputFactoryForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        MessageCaptureTest::TearDown();
    }

    // "kind label at ms" of the tones played, from start.
    QStringList played(BeepPlayer& player, qint64 start) const
    {
        // "end" is a tone that ran out by itself and "stop" one that was cut off. Instants are
        // taken relative to start, with fractions of a millisecond dropped.
        QStringList lines;
        for (const platform::SoundRecord& record : player.output()->soundLog().records()) {
            const char* kind = record.kind == platform::SoundRecord::Kind::Play   ? "play"
                               : record.kind == platform::SoundRecord::Kind::Stop ? "stop"
                                                                                  : "end";
            lines << QStringLiteral("%1 %2%3 at %4")
                         .arg(QLatin1String(kind), record.label, record.loop ? QStringLiteral(" looped") : QString())
                         .arg((record.instant - start) / Ms);
        }
        return lines;
    }

    platform::SimClock clock{1'000'000};
    std::optional<platform::AudioFailure> failure;
};

// The tones overlap: the second starts at 400 and ends at 400 + 250 = 650, before the first ends
// at 1000. By the time finish is called, at 2400, both are over, so the log shows no stop.
TEST_F(BeepPlayerTest, ToneSoundsItsDurationWithoutHoldingItsCallerUp)
{
    BeepPlayer player;
    const qint64 start = clock.counts();
    player.beep(750, 1000);
    EXPECT_EQ(clock.counts(), start) << "the caller goes on at once";
    clock.advance(400 * Ms);
    player.beep(440, 250);
    clock.advance(2000 * Ms);
    player.finish();
    EXPECT_EQ(played(player, start),
              QStringList({"play systembeep 750 Hz at 0", "play systembeep 440 Hz at 400", "end systembeep 440 Hz at 650",
                           "end systembeep 750 Hz at 1000"}));
    EXPECT_TRUE(g_sent.empty());
}

// The tone would last 90 seconds and is stopped at 61, so its last record is a stop and there is
// no end. finish also closes the output.
TEST_F(BeepPlayerTest, TheEndOfTheRunCutsTonesShort)
{
    BeepPlayer player;
    const qint64 start = clock.counts();
    // Longer than a buffer: a second of the tone, looped.
    player.beep(1000, 90'000);
    clock.advance(61'000 * Ms);
    player.finish();
    EXPECT_EQ(played(player, start), QStringList({"play systembeep 1000 Hz looped at 0", "stop systembeep 1000 Hz looped at 61000"}));
    EXPECT_FALSE(player.output()->isOpen());
}

TEST_F(BeepPlayerTest, WhatGoesWrongOnAWorkerIsSentOnTheRunThread)
{
    // The 20 Hz tone is refused for its frequency. The report waits in the run queue, and finish
    // has delivered it by the time it returns.
    BeepPlayer player;
    player.beep(20, 100);
    clock.advance(10 * Ms);
    EXPECT_TRUE(g_sent.empty()) << "posted, not sent by the worker";
    // Set only after the first beep, so that just the second one meets a busy device. EBUSY is 16
    // on Linux, the number the message must show.
    failure = platform::AudioFailure{platform::AudioFailure::Kind::Open, EBUSY, QStringLiteral("ALSA device \"default\": in use")};
    player.beep(750, 100);
    player.finish();
    // Fatal because both entries are indexed below; the reports arrive in the order of the beeps.
    ASSERT_EQ(g_sent.size(), 2u);
    const QString frequency = g_sent[0].text();
    EXPECT_TRUE(frequency.startsWith(QStringLiteral("System error 22: ")) && frequency.contains(QLatin1String("20 Hz")))
        << frequency.toStdString();
    EXPECT_TRUE(frequency.endsWith(QStringLiteral("File native\\devices\\BeepPlayer"))) << frequency.toStdString();
    const QString device = g_sent[1].text();
    EXPECT_TRUE(device.startsWith(QStringLiteral("System error 16: ")) && device.contains(QLatin1String("ALSA device \"default\": in use")))
        << device.toStdString();
    for (const RuntimeMessage& message : g_sent)
        EXPECT_EQ(message.kind(), RuntimeMessageKind::ExecutionError);
}

} // namespace
} // namespace arvella
