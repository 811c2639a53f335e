// The engine's serial ports on the simulated machine: finding a port by name or path, the port
// list's cache, the bytes a read gives, simulated bytes, the baud rate of the script's defaults,
// and what a failing port reports.

#include "engine/devices/ComPortHandle.h"
#include "engine/devices/SerialPort.h"
#include "engine/devices/SerialPortInfo.h"
#include "engine/host/Logger.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/SimSerialLine.h"
#include "platform/ports/SimSerialPorts.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>

namespace arvella {
namespace {

using testing::g_sent;

class SerialPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setClockForTesting(&clock);
        platform::setSerialPortsForTesting(&ports);
        forgetSerialPortList();
        ports.clear();
        line = ports.addPort(port("COM1", "/dev/ttyS0"));
        ports.addPort(port("COM3", "/dev/ttyUSB0"));
        setSimulated(false);
        g_sent.clear();
    }
    void TearDown() override
    {
        forgetSerialPortList();
        platform::setSerialPortsForTesting(nullptr);
        platform::setClockForTesting(nullptr);
    }

    static platform::SerialPortDescription port(const char* name, const char* path)
    {
        platform::SerialPortDescription description;
        description.portName = QLatin1String(name);
        description.devicePath = QLatin1String(path);
        return description;
    }
    void setSimulated(bool simulated)
    {
        scripted.context.setSimulatedRunQuery([simulated] { return simulated; });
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
    std::shared_ptr<platform::SimSerialLine> line;
    testing::StimulusScript scripted{false};
};

TEST_F(SerialPortTest, ANameFindsItsPortByComNameOrDevicePathInAnyCase)
{
    struct Case
    {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},   {"com3", "/dev/ttyUSB0"}, {"/dev/ttyusb0", "/dev/ttyUSB0"},
        {"\\dev\\x", nullptr},    {"COM13", nullptr},       {"ttyS0", nullptr},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        SerialPort serial(QLatin1String(c.name));
        EXPECT_EQ(serial.open(), c.path != nullptr) << c.name;
        if (c.path != nullptr) {
            ASSERT_NE(serial.handle(), nullptr);
            EXPECT_EQ(serial.handle()->devicePath(), QLatin1String(c.path)) << c.name;
        } else {
            EXPECT_EQ(sent(RuntimeMessageKind::ExecutionError),
                      QStringList(QStringLiteral("Unable to find the '%1' serial device.").arg(QLatin1String(c.name))));
        }
    }
}

// The port names of a listing.
QStringList names(const QList<SerialPortInfo>& ports)
{
    QStringList result;
    for (const SerialPortInfo& info : ports)
        result << info.portName;
    return result;
}

TEST_F(SerialPortTest, ThePortListIsListedAgainOnlyAfterFifteenSecondsOrWhenForced)
{
    const QStringList before{"COM1", "COM3"};
    const QStringList after{"COM1", "COM3", "COM4"};
    EXPECT_EQ(names(enumerateSerialPorts()), before);
    ports.addPort(port("COM4", "/dev/ttyUSB1"));
    // LPT names are never serial ports.
    ports.addPort(port("LPT1", "/dev/lp0"));
    clock.advance(14 * clock.frequency());
    EXPECT_EQ(names(enumerateSerialPorts()), before);
    EXPECT_EQ(names(enumerateSerialPorts(true)), after);
    ports.removePort(QStringLiteral("/dev/ttyUSB1"));
    clock.advance(14 * clock.frequency());
    EXPECT_EQ(names(enumerateSerialPorts()), after);
    clock.advance(1 * clock.frequency());
    EXPECT_EQ(names(enumerateSerialPorts()), before);
    // A listing that fails changes nothing of the cache.
    ports.setEnumerationFails(true);
    EXPECT_TRUE(enumerateSerialPorts(true).isEmpty());
    ports.setEnumerationFails(false);
    EXPECT_EQ(names(enumerateSerialPorts()), before);
}

TEST_F(SerialPortTest, AByteReadIsTheComplementOfItsLowSixBits)
{
    SerialPort serial(QStringLiteral("COM1"));
    ASSERT_TRUE(serial.open());
    const std::pair<quint8, quint8> cases[] = {{0xFE, 1}, {0x3F, 0}, {0xFF, 0}, {0xC0, 63}, {0x00, 63}, {0xFA, 5}};
    for (const auto& [received, response] : cases) {
        line->send(QByteArray(1, char(received)));
        quint8 byte = 0xAA;
        EXPECT_TRUE(serial.read(byte)) << int(received);
        EXPECT_EQ(byte, response) << int(received);
    }
    quint8 byte = 0;
    EXPECT_FALSE(serial.read(byte));
}

TEST_F(SerialPortTest, ASimulatedByteAnswersOnceAndFlushDiscardsIt)
{
    SerialPort serial(QStringLiteral("COM1"));
    ASSERT_TRUE(serial.open());
    quint8 byte = 0;
    serial.setSimulatedByte(7);
    EXPECT_FALSE(serial.read(byte)) << "a human run reads the port only";

    setSimulated(true);
    EXPECT_TRUE(serial.read(byte));
    EXPECT_EQ(byte, 7);
    EXPECT_FALSE(serial.read(byte)) << "once";
    serial.setSimulatedByte(0);
    EXPECT_FALSE(serial.read(byte)) << "0 is no response";
    // A late byte meant for a window that closed goes with the port's pending input.
    serial.setSimulatedByte(9);
    EXPECT_TRUE(serial.flush());
    EXPECT_FALSE(serial.read(byte));
    // A real byte comes first.
    serial.setSimulatedByte(9);
    line->send(QByteArray(1, char(0xFE)));
    EXPECT_TRUE(serial.read(byte));
    EXPECT_EQ(byte, 1);
}

TEST_F(SerialPortTest, TheDefaultsBaudRateOfTheComNumberIsUsedAndZeroKeepsThePortsRate)
{
    ASSERT_TRUE(scripted.build(QStringLiteral("<defaults>\n/refreshrate = 60\n/combaudrates = (com3 = 57600)\n</defaults>\n")))
        << sent(RuntimeMessageKind::ScriptError).join(u'\n').toStdString();
    SerialPort withRate(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(withRate.open());
    EXPECT_EQ(ports.line(QStringLiteral("/dev/ttyUSB0"))->lineSettings().baudRate, 57600u);

    SerialPort without(QStringLiteral("COM1"));
    ASSERT_TRUE(without.open());
    EXPECT_EQ(line->lineSettings().baudRate, platform::SimSerialLine::RestingBaudRate);
    EXPECT_TRUE(without.close());
    EXPECT_FALSE(line->isOpen());
}

TEST_F(SerialPortTest, APortThatCannotBeOpenedSaysWhy)
{
    line->setOpenFailure(EACCES);
    SerialPort serial(QStringLiteral("COM1"));
    EXPECT_FALSE(serial.open());
    const QStringList errors = sent(RuntimeMessageKind::ExecutionError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error opening /dev/ttyS0: System error 13: Permission denied")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("File devices\\ComPortHandle"))) << errors[0].toStdString();

    ports.clear();
    forgetSerialPortList();
    g_sent.clear();
    EXPECT_FALSE(serial.open());
    EXPECT_EQ(sent(RuntimeMessageKind::ScriptWarning), QStringList(QStringLiteral("No serial/COM ports detected!")));
}

TEST_F(SerialPortTest, AFailingPortIsReportedOnceUntilItWorksAgainNotOncePerPoll)
{
    SerialPort serial(QStringLiteral("COM1"));
    ASSERT_TRUE(serial.open());
    line->setReadFailure(EIO);
    quint8 byte = 0;
    for (int poll = 0; poll < 50; ++poll)
        EXPECT_FALSE(serial.read(byte));
    const QStringList errors = sent(RuntimeMessageKind::ExecutionError);
    const QStringList expected{
        // The system text goes on with the Linux detail and the source line.
        QStringLiteral("Error reading from /dev/ttyS0: System error 5: Input/output error"),
        QStringLiteral("Arvella can not access port COM1. Verify that this is a valid port on this machine."),
    };
    EXPECT_TRUE(errors.value(0).startsWith(expected[0])) << errors.join(u'\n').toStdString();
    EXPECT_EQ(errors.mid(1), expected.mid(1)) << "reported once, not once per poll";

    line->setReadFailure(0);
    EXPECT_FALSE(serial.read(byte));
    line->setReadFailure(EIO);
    g_sent.clear();
    EXPECT_FALSE(serial.read(byte));
    EXPECT_EQ(sent(RuntimeMessageKind::ExecutionError).value(1), expected[1]) << "a new failure is reported again";
}

QStringList g_debugLines;

void recordDebugLine(const QString& line)
{
    g_debugLines << line;
}

TEST_F(SerialPortTest, FlowControlTwoHoldsDtrAndSaysSoInTheDebugLog)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDebug = qgetenv("DEBUGARVELLALOG");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("DEBUGARVELLALOG", "1");
    g_debugLines.clear();
    Logger::setDebugOutputForTesting(&recordDebugLine);
    {
        Logger logger;
        ComPortHandle handle(enumerateSerialPorts().value(0), 0);
        handle.setFlowControl(2);
        EXPECT_TRUE(handle.open()) << handle.lastError().toStdString();
        EXPECT_EQ(line->lineSettings().flowControl, 2);
    }
    Logger::setDebugOutputForTesting(nullptr);
    if (savedHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedHome);
    if (savedDebug.isNull())
        qunsetenv("DEBUGARVELLALOG");
    else
        qputenv("DEBUGARVELLALOG", savedDebug);
    EXPECT_TRUE(g_debugLines.join(u'\n').contains(QStringLiteral(
        "COM1 (/dev/ttyS0): flow control 2, the DTR handshake with RTS toggle, is not available on Linux: DTR is held "
        "asserted instead")))
        << g_debugLines.join(u'\n').toStdString();
}

} // namespace
} // namespace arvella
