/*
 * Runs runCapture on a simulated port whose register reads are scripted, mostly with a clock that
 * advances by 1 ms per reading instead of with real time, so that sample times are exact. A pass
 * reads the clock and the registers that have a mask, and a sample is kept when the masked value
 * differs from the previous one; a closing sample normally ends the list. The return value tells
 * whether the capture went through without failure, and samples is filled in either case.
 */
#include "editor/tools/ParallelCapture.h"
#include "editor/tools/ToolParallelPort.h"

#include "platform/ports/SimPortIo.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using arvella::platform::SimPortIo;

constexpr quint16 Base = 0x378;
constexpr quint16 Status = Base + 1;

// The stepped clock: the start reads 0 ms, pass k reads k ms.
class SteppedClock
{
public:
    CaptureClock clock()
    {
        // The function holds a pointer to this object, which must outlive it; clocks taken from
        // one object continue the same count.
        return [this] { return double(m_reads++); };
    }

private:
    int m_reads = 0;
};

std::vector<double> times(const CaptureSamples& samples)
{
    std::vector<double> result;
    for (const CaptureSample& sample : samples)
        result.push_back(sample.time);
    return result;
}

class ParallelCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port.setPortAddress(1, Base);
        ASSERT_TRUE(port.open());
        io.clearLog();
    }

    CaptureSettings statusCapture(quint8 statusMask) const
    {
        CaptureSettings settings;
        settings.portNumber = 1;
        settings.recordingTime = 10.0;
        settings.dataMask = 0;
        settings.statusMask = statusMask;
        return settings;
    }

    arvella::testing::MessageCapture capture;
    SimPortIo io;
    ToolParallelPort port{&io};
    SteppedClock stepped;
    std::atomic<bool> stop{false};
    CaptureSamples samples;
};

TEST_F(ParallelCaptureTest, RecordsChangesAndClosesAtTheRecordingTime)
{
    // Under mask 0x08, 0x47 gives 0 and 0x4F gives 0x08. Pass 1 is kept as the first sample,
    // passes 4 and 7 as changes, pass 10 as the closing one. The script has seven values; the last
    // one stays for passes 8 to 10.
    io.scriptReads(Status, {0x47, 0x47, 0x47, 0x4F, 0x4F, 0x4F, 0x47});
    EXPECT_TRUE(runCapture(&port, statusCapture(0x08), stepped.clock(), stop, samples));
    EXPECT_EQ(times(samples), (std::vector<double>{1, 4, 7, 10}));
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[1].status, 0x08);
    EXPECT_EQ(samples[3].status, 0x00);
    EXPECT_EQ(io.readCount(Status), 10);
    // A register without a mask is never read.
    EXPECT_EQ(io.readCount(Base), 0);
}

TEST_F(ParallelCaptureTest, TriggerAfterTheRecordingTimeGivesItsFirstSampleOnly)
{
    // s7 reads set from pass 12 on.
    QList<quint8> reads(11, 0x00);
    reads << 0x80;
    io.scriptReads(Status, reads);
    CaptureSettings settings = statusCapture(0xF8);
    settings.statusTriggerMask = 0x80;
    EXPECT_TRUE(runCapture(&port, settings, stepped.clock(), stop, samples));
    // 12 ms already exceeds the recording time of 10 ms, counted from the start of the capture, so
    // the triggering sample is also the last.
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].time, 12.0);
    EXPECT_EQ(samples[0].status, 0x80);
}

TEST_F(ParallelCaptureTest, StopBeforeTheFirstPassGivesOneEmptySample)
{
    stop = true;
    EXPECT_TRUE(runCapture(&port, statusCapture(0xF8), stepped.clock(), stop, samples));
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].time, 0.0);
    EXPECT_EQ(samples[0].data, 0);
    EXPECT_EQ(samples[0].status, 0);
    EXPECT_EQ(io.readCount(Status), 0);
}

TEST_F(ParallelCaptureTest, FailedReadKeepsTheSamplesSoFar)
{
    io.scriptReads(Status, {0x00, 0x08, 0x08});
    io.failReadAt(Status, 4, EIO);
    EXPECT_FALSE(runCapture(&port, statusCapture(0x08), stepped.clock(), stop, samples));
    // Passes 1 and 2 changed; pass 3 found nothing new; pass 4 failed: the final sample repeats
    // pass 3.
    EXPECT_EQ(times(samples), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(samples.back().status, 0x08);
}

TEST_F(ParallelCaptureTest, NoPortOrPortNumberZeroFails)
{
    CaptureSettings settings = statusCapture(0xF8);
    EXPECT_FALSE(runCapture(nullptr, settings, stepped.clock(), stop, samples));
    EXPECT_EQ(samples.size(), 1u);
    settings.portNumber = 0;
    EXPECT_FALSE(runCapture(&port, settings, stepped.clock(), stop, samples));
    // samples is reused: a size of 1 after the second failure too shows that a capture replaces
    // the old list rather than adding to it.
    EXPECT_EQ(samples.size(), 1u);
}

TEST_F(ParallelCaptureTest, UncapturedTriggerBitNeverFires)
{
    io.scriptReads(Status, {0x80});
    CaptureSettings settings = statusCapture(0x08);
    settings.statusTriggerMask = 0x80;
    int passes = 0;
    const CaptureClock clock = [&] {
        // The mask removes the trigger bit, so 0x80 counts as 0 and the wait has no end of its
        // own; the clock sets stop after 50 readings to end it.
        if (++passes > 50)
            stop = true;
        return double(passes);
    };
    EXPECT_TRUE(runCapture(&port, settings, clock, stop, samples));
    // Waited until stopped: only the closing sample.
    ASSERT_EQ(samples.size(), 1u);
}

} // namespace
