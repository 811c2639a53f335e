// The simulated XID device: what it answers, what it records, and what it makes of bytes at
// another rate and of junk.

#include "platform/ports/SimXidDevice.h"

#include <gtest/gtest.h>

namespace arvella::platform {
namespace {

// Each case feeds one byte stream to a fresh device and compares two results: the replies, joined
// in order through the output callback, and the list of commands it cut the stream into. Commands
// without a reply still have to appear in that list.
TEST(SimXidDeviceTest, ItAnswersTheHandshakeAndRecordsEveryCommandWhole)
{
    struct Case
    {
        const char* name;
        char product;
        char mode;
        QByteArray sent;
        QByteArray answered;
        QList<QByteArray> commands;
    };
    // Binary commands contain zero bytes, so their lengths are given explicitly; a plain literal
    // would end at the first one. The literal is split after \xfc because the following "a" would
    // otherwise be read as another hex digit. In the second case c10 itself gets no reply, but the
    // next _c1 answers _xid0 instead of _xid1.
    const Case cases[] = {
        {"mode 0 pad", '2', '0', "_c1_d2", "_xid02", {"_c1", "_d2"}},
        {"mode 1 pad switched to mode 0", '2', '1', "_c1c10_c1", "_xid1_xid0", {"_c1", "c10", "_c1"}},
        {"tracker", 'S', '0', "_d2e1e5", "S", {"_d2", "e1", "e5"}},
        {"accessory commands", '2', '0', QByteArray("a10a4\0ah\xfc" "ap\x0a", 12), "",
         {"a10", QByteArray("a4\0", 3), "ah\xfc", "ap\x0a"}},
        {"tracker lines and pulse", 'S', '0', QByteArray("mh\x03\0mp\x10\x27\0\0", 10), "",
         {QByteArray("mh\x03\0", 4), QByteArray("mp\x10\x27\0\0", 6)}},
        // A byte that begins no command is dropped on its own.
        {"junk between commands", '2', '0', "x_c1", "_xid0", {"_c1"}},
    };
    for (const Case& c : cases) {
        SimXidDevice device(c.product, 115200);
        device.setMode(c.mode);
        QByteArray answered;
        device.setOutput([&answered](const QByteArray& bytes) { answered += bytes; });
        // Byte by byte: a command split over reads is still one command.
        for (const char byte : c.sent)
            device.receive(QByteArray(1, byte), 115200);
        EXPECT_EQ(answered, c.answered) << c.name;
        EXPECT_EQ(device.commandBytes(), c.commands) << c.name;
    }
}

TEST(SimXidDeviceTest, TheLinesAndPulseAreWhatTheCommandsSet)
{
    SimXidDevice pad('2');
    EXPECT_EQ(pad.outputLines(), -1);
    pad.receive(QByteArray("ah\xfc" "ap\x0a", 6), 115200);
    EXPECT_EQ(pad.outputLines(), 3);
    EXPECT_EQ(pad.pulseDuration(), 10);

    SimXidDevice tracker('S');
    // Here the mask is not inverted, and the duration is four bytes, lowest first: 10 27 00 00 is
    // 0x2710, or 10000.
    tracker.receive(QByteArray("mh\x81\0mp\x10\x27\0\0", 10), 115200);
    EXPECT_EQ(tracker.outputLines(), 0x81);
    EXPECT_EQ(tracker.pulseDuration(), 10000);
}

TEST(SimXidDeviceTest, BytesAtAnotherRateAreNoiseAndGetNoAnswer)
{
    SimXidDevice device('2', 9600);
    QByteArray answered;
    device.setOutput([&answered](const QByteArray& bytes) { answered += bytes; });
    device.receive("_c", 9600);
    // The right byte at the wrong rate must not complete the pending _c.
    device.receive("1", 115200);
    device.receive("_c1", 115200);
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_TRUE(device.commandBytes().isEmpty());
    const QList<SimXidDevice::Command> commands = device.commands();
    ASSERT_EQ(commands.size(), 2);
    EXPECT_FALSE(commands[0].understood);
    EXPECT_EQ(commands[0].baudRate, 115200u);
    device.receive("_c1", 9600);
    EXPECT_EQ(answered, QByteArray("_xid0"));
}

TEST(SimXidDeviceTest, AnEventPacketCarriesButtonActionPortAndReactionTime)
{
    // The second byte is button << 5, plus 0x10 for a press, plus the port: 3 gives 0x60 + 0x10 =
    // 0x70. The time follows lowest byte first, 437 being 0x01b5.
    EXPECT_EQ(SimXidDevice::eventPacket(3, true, 0, 437), QByteArray("k\x70\xb5\x01\0\0", 6));
    EXPECT_EQ(SimXidDevice::eventPacket(1, true, 5, 0x01020304), QByteArray("k\x35\x04\x03\x02\x01", 6));
    EXPECT_EQ(SimXidDevice::eventPacket(7, false, 15, 0), QByteArray("k\xef\0\0\0\0", 6));
}

TEST(SimXidDeviceTest, AResetOfTheReactionTimerIsAnnounced)
{
    SimXidDevice device('2');
    QList<QByteArray> seenAtReset;
    // The handler reads the last command, so the device must record e5 before it calls back.
    device.setReactionTimerResetHandler([&] { seenAtReset << device.commandBytes().last(); });
    device.receive("e1_c1", 115200);
    EXPECT_TRUE(seenAtReset.isEmpty()) << "the base timer is another";
    device.receive("e5", 115200);
    EXPECT_EQ(seenAtReset, QList<QByteArray>({"e5"}));
}

} // namespace
} // namespace arvella::platform
