// The XID protocol byte for byte against an XID device emulated on a pseudo-terminal pair: the
// engine opens the pair through the real termios backend at the rates it probes, identifies the
// device, reads its key events with the reaction times it measured, and drives its accessory
// lines. The emulator records every command whole with the rate it came at. Real time: the
// device answers from its own thread, and the engine waits for it on the real clock.

#include "engine/devices/ComPortHandle.h"
#include "engine/devices/SerialPortInfo.h"
#include "engine/devices/XIDComPort.h"
#include "engine/devices/XIDDetection.h"
#include "engine/devices/XIDDevice.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/TermiosSerialPorts.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/XidEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace arvella {
namespace {

using namespace std::chrono_literals;
using testing::g_sent;
using testsupport::XidEmulator;

class XIDEmulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        forgetSerialPortList();
        resetXIDDetection();
        g_sent.clear();
    }
    void TearDown() override
    {
        resetXIDDetection();
        forgetSerialPortList();
        platform::setSerialPortsForTesting(nullptr);
    }

    // The machine's serial ports are the emulators given, as COM ports of the table.
    ::testing::AssertionResult install(const QList<std::pair<int, XidEmulator*>>& emulators)
    {
        platform::ComPortTable table;
        for (const auto& [number, emulator] : emulators) {
            if (!emulator->isValid())
                return ::testing::AssertionFailure() << "no pseudo-terminal";
            table.set(number, emulator->path());
        }
        m_ports = std::make_unique<platform::TermiosSerialPorts>(table, platform::TermiosSerialPorts::SystemPorts::Excluded);
        platform::setSerialPortsForTesting(m_ports.get());
        forgetSerialPortList();
        return ::testing::AssertionSuccess();
    }

    // The understood commands once at least count of them came (or two seconds passed).
    static QList<QByteArray> commands(XidEmulator& emulator, qsizetype count)
    {
        for (int i = 0; i < 2000 && emulator.device().commandBytes().size() < count; ++i)
            std::this_thread::sleep_for(1ms);
        return emulator.device().commandBytes();
    }

    // The next event the port reads within two seconds; false when none came.
    static bool readWithin(SerialDevice& port, quint8& byte)
    {
        for (int i = 0; i < 2000; ++i) {
            if (port.read(byte))
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    static QStringList sent(RuntimeMessageKind kind)
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == kind)
                texts << message.text();
        }
        return texts;
    }

    testing::MessageCapture capture;
    std::unique_ptr<platform::TermiosSerialPorts> m_ports;
    platform::RealTimeWatchdog watchdog{120s, QStringLiteral("an XID test on a pseudo-terminal")};
};

#define REQUIRE_PTY(emulator)                                                                                          \
    if (!(emulator).isValid())                                                                                         \
    ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal could be opened")

TEST_F(XIDEmulatorTest, TheHandshakeIdentifiesTheDeviceAndSelectsModeZeroOnlyWhenNeeded)
{
    struct Case
    {
        char mode;
        QList<QByteArray> handshake;
    };
    const Case cases[] = {
        {'0', {"_c1", "_d2"}},
        {'1', {"_c1", "c10", "_d2"}},
    };
    for (const Case& c : cases) {
        XidEmulator pad('2');
        REQUIRE_PTY(pad);
        pad.device().setMode(c.mode);
        const quint32 rateAtRest = pad.line().baudRate();
        ASSERT_TRUE(install({{5, &pad}}));
        resetXIDDetection();

        const QList<std::shared_ptr<XIDDevice>> devices = findXIDDevices(QString());
        ASSERT_NE(devices.value(0), nullptr) << "mode " << c.mode;
        EXPECT_EQ(devices.value(0)->productId(), '2');
        EXPECT_EQ(devices.value(0)->portPath(), pad.path());
        EXPECT_EQ(commands(pad, c.handshake.size()), c.handshake) << "mode " << c.mode;
        // The device stays open at the rate it answered at; once reset, the port is as it was.
        EXPECT_EQ(pad.line().baudRate(), 115200u);
        resetXIDDetection();
        EXPECT_EQ(pad.line().baudRate(), rateAtRest);
    }
}

TEST_F(XIDEmulatorTest, AnEventGivesItsByteAsTheResponseAndTheDevicesReactionTimeAsTheLatency)
{
    XidEmulator pad('2');
    REQUIRE_PTY(pad);
    ASSERT_TRUE(install({{5, &pad}}));
    XIDComPort port{QString()};
    ASSERT_TRUE(port.open()) << sent(RuntimeMessageKind::ExecutionError).join(u'\n').toStdString();
    // Opening resets the base and the reaction timer.
    EXPECT_EQ(commands(pad, 4), QList<QByteArray>({"_c1", "_d2", "e1", "e5"}));

    struct Case
    {
        int button;
        bool pressed;
        int port;
        quint32 reactionTime;
        quint8 event;
    };
    const Case cases[] = {
        {3, true, 0, 437, 0x70},
        {3, false, 0, 512, 0x60},
        {1, true, 5, 70000, 0x35},
        {7, true, 15, 0, 0xFF},
    };
    for (const Case& c : cases) {
        pad.device().sendEvent(c.button, c.pressed, c.port, c.reactionTime);
        quint8 byte = 0;
        ASSERT_TRUE(readWithin(port, byte)) << c.reactionTime;
        EXPECT_EQ(byte, c.event) << c.reactionTime;
        EXPECT_EQ(port.responseTime(), qint64(c.reactionTime));
        ASSERT_NE(port.device(), nullptr);
        EXPECT_EQ(port.device()->lastEvent(), c.event);
    }
    // The start of a response window resets the device's reaction timer.
    port.resetTimer();
    EXPECT_EQ(commands(pad, 5).mid(4), QList<QByteArray>({"e5"}));
    EXPECT_FALSE(port.close()) << "the last user closes the device";
    EXPECT_FALSE(port.device());
}

TEST_F(XIDEmulatorTest, AStrayByteIsDroppedAloneAndThePacketsAfterItArriveWhole)
{
    XidEmulator pad('2');
    REQUIRE_PTY(pad);
    ASSERT_TRUE(install({{5, &pad}}));
    XIDComPort port{QString()};
    ASSERT_TRUE(port.open());
    commands(pad, 4);

    // Junk before the first packet and between the two: each costs itself only.
    pad.send(QByteArray(1, '\0') + platform::SimXidDevice::eventPacket(2, true, 1, 250) + QByteArray("x")
             + platform::SimXidDevice::eventPacket(4, true, 2, 260));
    quint8 byte = 0;
    ASSERT_TRUE(readWithin(port, byte));
    EXPECT_EQ(byte, 0x51);
    EXPECT_EQ(port.responseTime(), 250);
    ASSERT_TRUE(readWithin(port, byte));
    EXPECT_EQ(byte, 0x92);
    EXPECT_EQ(port.responseTime(), 260);
}

TEST_F(XIDEmulatorTest, APacketWhoseRestNeverComesIsDroppedAndTheNextOneIsRead)
{
    XidEmulator pad('2');
    REQUIRE_PTY(pad);
    ASSERT_TRUE(install({{5, &pad}}));
    XIDComPort port{QString()};
    ASSERT_TRUE(port.open());
    commands(pad, 4);

    pad.send(QByteArray("k\x70\x10", 3));
    quint8 byte = 0;
    // The part arrives, waits its bounded time, and goes; no read hangs on it.
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(port.read(byte));
        std::this_thread::sleep_for(1ms);
    }
    pad.device().sendEvent(5, true, 3, 333);
    ASSERT_TRUE(readWithin(port, byte));
    EXPECT_EQ(byte, 0xB3);
    EXPECT_EQ(port.responseTime(), 333);
}

TEST_F(XIDEmulatorTest, DrainingSucceedsOnceTheDeviceIsQuietAndFailsWhileItKeepsTalking)
{
    XidEmulator talker('2');
    REQUIRE_PTY(talker);
    ASSERT_TRUE(install({{5, &talker}}));
    const QList<SerialPortInfo> ports = enumerateSerialPorts(true);
    ASSERT_EQ(ports.value(0).devicePath, talker.path());

    struct Case
    {
        const char* name;
        // Bytes every 5 ms for this long.
        qint64 talkingMs;
        bool drained;
    };
    const Case cases[] = {
        {"quiet", 0, true},
        {"a short burst", 10, true},
        {"still talking", 400, false},
    };
    for (const Case& c : cases) {
        auto handle = std::make_shared<ComPortHandle>(ports[0], 115200);
        XIDDevice device(handle);
        ASSERT_TRUE(handle->open());
        for (qint64 at = 0; at < c.talkingMs; at += 5)
            talker.line().writeAfter(at, "?");
        EXPECT_EQ(device.drainInput(), c.drained) << c.name;
        handle->close();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.talkingMs));
    }
}

TEST_F(XIDEmulatorTest, TheAccessoryCommandsAreTheExactBytesOfEachProduct)
{
    struct Case
    {
        char product;
        bool accessory;
        QList<QByteArray> sent;
    };
    const Case cases[] = {
        {'2', true, {"a10", QByteArray("a4\0", 3), "ah\xfc", "ap\x0a", "ap\xff"}},
        {'S', false, {QByteArray("mh\x03\0", 4), QByteArray("mp\x0a\0\0\0", 6), QByteArray("mp\x2c\x01\0\0", 6)}},
    };
    for (const Case& c : cases) {
        XidEmulator device(c.product);
        REQUIRE_PTY(device);
        ASSERT_TRUE(install({{6, &device}}));
        resetXIDDetection();
        const std::shared_ptr<XIDDevice> found = findXIDDevices(QString()).value(0);
        ASSERT_NE(found, nullptr) << c.product;
        commands(device, 2);
        device.device().clearCommands();

        EXPECT_EQ(found->setAccessoryMode(), c.accessory);
        EXPECT_EQ(found->setAccessoryIODirection(), c.accessory);
        EXPECT_TRUE(found->setOutputLines(3));
        EXPECT_TRUE(found->setDigitalPulseDuration(10));
        EXPECT_TRUE(found->setDigitalPulseDuration(300));
        EXPECT_EQ(commands(device, c.sent.size()), c.sent) << c.product;
        // The device lists a command as it hears it and acts on it a moment later, on its thread.
        for (int i = 0; i < 2000 && device.device().outputLines() != 3; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(device.device().outputLines(), 3);
    }
}

TEST_F(XIDEmulatorTest, DetectionProbesTheRatesInOrderAndKeepsTheOneThatAnswered)
{
    XidEmulator pad('2', 9600);
    REQUIRE_PTY(pad);
    ASSERT_TRUE(install({{5, &pad}}));
    const std::shared_ptr<XIDDevice> found = findXIDDevices(QString()).value(0);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->port(), nullptr);
    EXPECT_EQ(found->port()->baudRate(), 9600u);
    commands(pad, 2);

    // The commands at the rates it does not listen at are noise to it: 115200, then 19200, then
    // the handshake at its own.
    QList<quint32> noiseRates;
    QList<QByteArray> understood;
    for (const platform::SimXidDevice::Command& command : pad.device().commands()) {
        if (!command.understood) {
            if (noiseRates.isEmpty() || noiseRates.last() != command.baudRate)
                noiseRates << command.baudRate;
        } else {
            EXPECT_EQ(command.baudRate, 9600u);
            understood << command.bytes;
        }
    }
    EXPECT_EQ(noiseRates, QList<quint32>({115200, 19200}));
    EXPECT_EQ(understood, QList<QByteArray>({"_c1", "_d2"}));
}

TEST_F(XIDEmulatorTest, APortThatDoesNotAnswerIsProbedOnceAndLeftAloneUntilItGoesAway)
{
    // A device that speaks no XID: it takes every byte and answers nothing.
    XidEmulator silent('2', 0, true);
    REQUIRE_PTY(silent);
    ASSERT_TRUE(install({{1, &silent}}));

    EXPECT_TRUE(findXIDDevices(QString()).isEmpty());
    EXPECT_TRUE(silent.line().received().contains("_c1"));
    ASSERT_EQ(silentXIDPorts().value(0).devicePath, silent.path());

    // Every later detection, with or without a name, leaves it alone.
    silent.line().clearReceived();
    EXPECT_TRUE(findXIDDevices(QString()).isEmpty());
    g_sent.clear();
    EXPECT_TRUE(findXIDDevices(QStringLiteral("COM1")).isEmpty());
    EXPECT_EQ(sent(RuntimeMessageKind::ScriptWarning),
              QStringList(QStringLiteral("Unable to find XID compatible device! Device 'COM1' was not found!")));
    XIDComPort port{QString()};
    EXPECT_FALSE(port.open());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(silent.line().received(), QByteArray()) << "no command written into the device again";

    // A pad plugged in later is probed; the silent port still is not.
    XidEmulator pad('2');
    REQUIRE_PTY(pad);
    ASSERT_TRUE(install({{1, &silent}, {2, &pad}}));
    const QList<std::shared_ptr<XIDDevice>> devices = findXIDDevices(QString());
    ASSERT_NE(devices.value(0), nullptr);
    EXPECT_EQ(devices.value(0)->portPath(), pad.path());
    EXPECT_EQ(silent.line().received(), QByteArray());
}

} // namespace
} // namespace arvella
