// XID detection and the xid input device on the simulated machine, whose devices answer in
// virtual time: which ports are probed, which device a port takes, and the simulated responses of
// monkey runs.

#include "engine/devices/SerialPortInfo.h"
#include "engine/devices/XIDComPort.h"
#include "engine/devices/XIDDetection.h"
#include "engine/devices/XIDDevice.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/SimSerialLine.h"
#include "platform/ports/SimSerialPorts.h"
#include "platform/ports/SimXidDevice.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace arvella {
namespace {

using testing::g_sent;

// Detection keeps its port list and the devices it found outside the fixture, so both are cleared
// before and after each test. Without that, one test would start with the ports or pads of
// another.
class XIDDetectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setClockForTesting(&clock);
        platform::setSerialPortsForTesting(&ports);
        ports.clear();
        forgetSerialPortList();
        resetXIDDetection();
        setSimulated(false);
        g_sent.clear();
    }
    void TearDown() override
    {
        // The reset gives back the ports of devices that detection still holds open, so it runs
        // while the simulated ports are installed. The two pointers are cleared last because they
        // point at members that die with the fixture.
        resetXIDDetection();
        forgetSerialPortList();
        platform::setSerialPortsForTesting(nullptr);
        platform::setClockForTesting(nullptr);
    }

    // The flag is copied into the query, so a later switch needs another call, which replaces the
    // query.
    void setSimulated(bool simulated)
    {
        capture.context.setSimulatedRunQuery([simulated] { return simulated; });
    }
    // A port that sends back whatever is written to it. It answers a probe, but never as an XID
    // device would, and so stands for other serial equipment.
    std::shared_ptr<platform::SimSerialLine> loopback(const char* name, const char* path,
                                                      const char* description = "UART")
    {
        platform::SerialPortDescription port;
        port.portName = QLatin1String(name);
        port.devicePath = QLatin1String(path);
        port.description = QLatin1String(description);
        std::shared_ptr<platform::SimSerialLine> line = ports.addPort(port);
        // The line owns the callback. A shared pointer captured in it would make the line own
        // itself and never be freed.
        std::weak_ptr<platform::SimSerialLine> weak = line;
        line->setFarEnd([weak](const QByteArray& bytes, quint32) {
            if (auto self = weak.lock())
                self->send(bytes);
        });
        return line;
    }
    // The understood commands a device took, joined by "|".
    static std::string commands(const platform::SimXidDevice& device)
    {
        // Percent-encoding leaves letters, digits and "_" as they are, so "_c1" stays readable.
        // Other bytes become %XX, including "|" itself, which keeps the separator unambiguous.
        QStringList texts;
        for (const QByteArray& bytes : device.commandBytes())
            texts << QString::fromLatin1(bytes.toPercentEncoding());
        return texts.join(u'|').toStdString();
    }
    // Gives path and product in the order found, for example "/dev/ttyUSB1=S". The product id goes
    // through uchar so that a negative char does not become a wrong character.
    static std::string paths(const QList<std::shared_ptr<XIDDevice>>& devices)
    {
        QStringList texts;
        for (const std::shared_ptr<XIDDevice>& device : devices)
            texts << device->portPath() + u'=' + QChar(uchar(device->productId()));
        return texts.join(u'|').toStdString();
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

    platform::SimClock clock{1'000'000};
    platform::SimSerialPorts ports;
    testing::MessageCapture capture;
};

// Either sign of Bluetooth is enough: COM1 has an ordinary path and is ruled out by its
// description, COM2 has an ordinary description and is ruled out by its path.
TEST_F(XIDDetectionTest, BluetoothLinksAreNeverProbedAndOtherPortsAreProbedInListOrder)
{
    const auto named = loopback("COM1", "/dev/ttyS0", "Standard Serial over Bluetooth link");
    const auto rfcomm = loopback("COM2", "/dev/rfcomm0");
    const auto tracker = ports.addXidPort(QStringLiteral("COM5"), QStringLiteral("/dev/ttyUSB1"), 'S');
    // This pad listens at 19200 only, so detection has to go past its first rate to find it.
    const auto pad = ports.addXidPort(QStringLiteral("COM6"), QStringLiteral("/dev/ttyUSB2"), '2', 19200);

    EXPECT_EQ(paths(findXIDDevices(QString())), "/dev/ttyUSB1=S|/dev/ttyUSB2=2");
    EXPECT_TRUE(named->writes().isEmpty());
    EXPECT_TRUE(rfcomm->writes().isEmpty());
    // The pad took the first probe as noise and the handshake at its own rate.
    EXPECT_EQ(commands(*pad), "_c1|_d2");
    // commands() also lists what the device could not understand, so entry 0 is the failed probe
    // at 115200, which the understood list above leaves out.
    EXPECT_EQ(pad->commands().value(0).baudRate, 115200u);
    EXPECT_EQ(tracker->commands().value(0).baudRate, 115200u);
}

// The first opening probes the loopback and finds the pad. The second must write nothing to the
// loopback, yet greets the pad again in full: "_c1" and "_d2" to identify it, then "e1" and "e5"
// from opening.
TEST_F(XIDDetectionTest, AnUnchangedListWithKnownDevicesCostsNoProbingAndAReopenIdentifiesAgain)
{
    const auto other = loopback("COM1", "/dev/ttyS0");
    const auto pad = ports.addXidPort(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"), '2');
    {
        XIDComPort port{QString()};
        ASSERT_TRUE(port.open());
        EXPECT_EQ(commands(*pad), "_c1|_d2|e1|e5");
        EXPECT_FALSE(other->writes().isEmpty()) << "the loopback was probed once";
        // False here means that the last user is gone and the device was closed, so the next
        // opening starts from a closed device.
        EXPECT_FALSE(port.close());
    }
    // Both records are emptied so that the checks below see only what the second opening wrote.
    other->clearWrites();
    pad->clearCommands();
    XIDComPort again{QString()};
    ASSERT_TRUE(again.open());
    EXPECT_TRUE(other->writes().isEmpty());
    EXPECT_EQ(commands(*pad), "_c1|_d2|e1|e5");
}

TEST_F(XIDDetectionTest, WithTwoPadsThePortTakesTheFirstWhateverNameItAsks)
{
    ports.addXidPort(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"), '1');
    ports.addXidPort(QStringLiteral("COM4"), QStringLiteral("/dev/ttyUSB1"), '2');
    EXPECT_EQ(paths(findXIDDevices(QString())), "/dev/ttyUSB0=1|/dev/ttyUSB1=2");
    // COM4 exists and holds a pad of its own, yet the port takes the one on COM3, the first in the
    // list.
    XIDComPort port{QStringLiteral("COM4")};
    ASSERT_TRUE(port.open());
    EXPECT_EQ(port.device()->portPath(), QStringLiteral("/dev/ttyUSB0"));
}

// With no ports at all there are two warnings and no error. Once a port exists, a failed open
// gives one error and no warning, and names the port if one was asked for. A tracker does not
// count as a pad, even on that very port.
TEST_F(XIDDetectionTest, WhatIsMissingIsNamed)
{
    struct Case
    {
        const char* name;
        const char* portName;
        bool tracker;
        bool loop;
        QStringList warnings;
        QStringList errors;
    };
    const QString besure = QStringLiteral(
        "Besure the device is plugged in, turned on (if necessary), and the appropriate driver installed.");
    const Case cases[] = {
        {"no ports", "", false, false,
         {"No serial/COM ports detected. Nothing to perform XID device detection on!",
          "No XID compatible devices found. " + besure},
         {}},
        {"a tracker, no pad", "", true, false, {}, {"No XID devices found. " + besure}},
        {"a tracker on the port asked for", "COM4", true, false, {}, {"XID device 'COM4' not found. " + besure}},
        {"no device on the port asked for", "COM1", false, true, {}, {"XID device 'COM1' not found. " + besure}},
    };
    for (const Case& c : cases) {
        ports.clear();
        forgetSerialPortList();
        resetXIDDetection();
        if (c.tracker)
            ports.addXidPort(QStringLiteral("COM4"), QStringLiteral("/dev/ttyUSB1"), 'S');
        if (c.loop)
            loopback("COM1", "/dev/ttyS0");
        // Cleared after the ports are set up, so that only messages from constructing and opening
        // the port are compared.
        g_sent.clear();
        XIDComPort port{QLatin1String(c.portName)};
        EXPECT_FALSE(port.open()) << c.name;
        EXPECT_EQ(sent(RuntimeMessageKind::ScriptWarning), c.warnings) << c.name;
        EXPECT_EQ(sent(RuntimeMessageKind::ExecutionError), c.errors) << c.name;
    }
}

TEST_F(XIDDetectionTest, InSimulatedRunsTheSimulatedByteAnswersWithReactionTime909UntilReplacedOrFlushed)
{
    const auto pad = ports.addXidPort(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"), '2');
    XIDComPort port{QString()};
    ASSERT_TRUE(port.open());
    quint8 byte = 0;
    // The byte is set during a human run, where it gives no answer, but it is kept: the reads
    // after the switch to a simulated run return it without its being set again.
    port.setSimulatedByte(0x70);
    EXPECT_FALSE(port.read(byte)) << "a human run reads the device only";

    setSimulated(true);
    // Reading does not use the byte up, so the second read gives the same answer and time.
    for (int read = 0; read < 2; ++read) {
        ASSERT_TRUE(port.read(byte));
        EXPECT_EQ(byte, 0x70);
        EXPECT_EQ(port.responseTime(), XIDComPort::SimulatedReactionTime);
    }
    // A real event comes first, with the device's own time.
    pad->sendEvent(1, true, 0, 380);
    ASSERT_TRUE(port.read(byte));
    // The button sits in the top three bits, 0x10 marks a press, and the low four bits hold the
    // port: button 1 pressed on port 0 is 0x20 + 0x10 = 0x30.
    EXPECT_EQ(byte, 0x30);
    EXPECT_EQ(port.responseTime(), 380);
    port.setSimulatedByte(0);
    EXPECT_FALSE(port.read(byte)) << "0 is no response";
    port.setSimulatedByte(0x50);
    ASSERT_TRUE(port.read(byte));
    EXPECT_EQ(byte, 0x50);
    EXPECT_TRUE(port.flush());
    EXPECT_FALSE(port.read(byte)) << "a flushed byte answers no later window";
}

} // namespace
} // namespace arvella
