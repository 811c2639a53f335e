// The simulated register file: its log (writes, and runs of reads that found one value, on the
// clock), the lines a device sets, its faults, and the machine it starts as.

#include "platform/ports/SimPortIo.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace arvella::platform {
namespace {

using testsupport::lines;

class SimPortIoTest : public ::testing::Test
{
protected:
    void SetUp() override { setClockForTesting(&clock); }
    void TearDown() override { setClockForTesting(nullptr); }

    qint64 ms(qint64 count) const { return count * clock.frequency() / 1000; }

    SimClock clock{0};
    SimPortIo io;
};

TEST_F(SimPortIoTest, TheLogKeepsWritesAndRunsOfReadsOnTheClock)
{
    PortIoError error;
    quint8 value = 0;
    ASSERT_TRUE(io.writeByte(0x37A, 0xA0, error));
    for (int i = 0; i < 300; ++i) {
        clock.advance(ms(1));
        ASSERT_TRUE(io.readByte(0x378, value, error));
    }
    // The device on the cable sets the lines: the next read finds them.
    io.setRegister(0x378, 0x7F);
    ASSERT_TRUE(io.readByte(0x378, value, error));
    EXPECT_EQ(value, 0x7F);
    clock.advance(ms(5));
    ASSERT_TRUE(io.writeByte(0x37A, 0x00, error));

    EXPECT_EQ(lines(io.logText()), lines(QStringList{"w 37a=a0", "r 378=00", "r 378=7f", "w 37a=00"}));
    const QList<SimPortIo::Access> log = io.log();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log.at(0).stamp, 0);
    EXPECT_EQ(log.at(1).stamp, ms(1));
    EXPECT_EQ(log.at(1).lastStamp, ms(300));
    EXPECT_EQ(log.at(2).stamp, ms(300));
    EXPECT_EQ(log.at(3).stamp, ms(305));
}

TEST_F(SimPortIoTest, FaultsFailTheOperationsTheyNameUntilTakenAway)
{
    PortIoError error;
    quint8 value = 0;

    io.failOpen(EACCES);
    EXPECT_FALSE(io.open({0x378}, error));
    EXPECT_EQ(error.code, EACCES);
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("Permission denied"))) << error.text.toStdString();
    EXPECT_FALSE(io.readByte(0x378, value, error));
    EXPECT_FALSE(io.isOpen(0x378));
    io.failOpen(0);
    EXPECT_TRUE(io.open({0x378}, error));
    EXPECT_TRUE(io.isOpen(0x378));

    io.failAccess(0x379, EIO);
    EXPECT_FALSE(io.readByte(0x379, value, error));
    EXPECT_EQ(error.code, EIO);
    EXPECT_TRUE(io.readByte(0x378, value, error));
    io.failAccess(0x379, 0);
    EXPECT_TRUE(io.readByte(0x379, value, error));

    io.failLookup(EIO);
    EXPECT_EQ(io.findPortAddress(1, false, error), 0);
    EXPECT_EQ(error.code, EIO);

    // The machine it starts as: LPT1 at 0x378 with its second range at 0x778, nothing open.
    io.setRegister(0x379, 0x78);
    io.reset();
    EXPECT_EQ(io.findPortAddress(1, false, error), 0x378);
    EXPECT_EQ(io.findPortAddress(1, true, error), 0x778);
    EXPECT_EQ(io.findPortAddress(2, false, error), 0);
    EXPECT_EQ(io.registerValue(0x379), 0);
    EXPECT_FALSE(io.isOpen(0x378));
    EXPECT_TRUE(io.logText().isEmpty());
}

TEST_F(SimPortIoTest, ScriptedReadsFindTheirValuesInTurnAndMayFailFromOneOn)
{
    PortIoError error;
    quint8 value = 0;
    io.setRegister(0x379, 0x11);
    io.scriptReads(0x379, {0x47, 0x4F});
    io.failReadAt(0x379, 4, EIO);
    struct Read
    {
        bool ok;
        quint8 value;
    };
    // The last value stays; from read 4 on every read fails.
    const Read reads[] = {{true, 0x47}, {true, 0x4F}, {true, 0x4F}, {false, 0}, {false, 0}};
    for (const Read& expected : reads) {
        value = 0;
        EXPECT_EQ(io.readByte(0x379, value, error), expected.ok);
        if (expected.ok)
            EXPECT_EQ(value, expected.value);
        else
            EXPECT_EQ(error.code, EIO);
    }
    EXPECT_EQ(io.readCount(0x379), 5);
    // Other registers read as before; an empty script and no fault give the register again.
    EXPECT_TRUE(io.readByte(0x378, value, error));
    io.scriptReads(0x379, {});
    io.failReadAt(0x379, 0, 0);
    EXPECT_TRUE(io.readByte(0x379, value, error));
    EXPECT_EQ(value, 0x11);
    io.reset();
    EXPECT_EQ(io.readCount(0x379), 0);
}

} // namespace
} // namespace arvella::platform
