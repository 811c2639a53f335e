// One contract for both serial backends: the simulated ports (a SimSerialLine's far end) and
// termios on a pseudo-terminal pair (PtyFarEnd). Bytes pass unchanged both ways, reads never wait,
// the line's rate is what the engine set, the port is the program's alone while open, and it goes
// back as it was found.

#include "platform/ports/SimSerialLine.h"
#include "platform/ports/SimSerialPorts.h"
#include "platform/ports/SimXidDevice.h"
#include "platform/ports/TermiosSerialPorts.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/PtyFarEnd.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include <cerrno>

namespace arvella::platform {
namespace {

using namespace std::chrono_literals;

// Runs the same cases against two serial backends by putting the device's side of the line behind
// one interface. A test opens a connection through ports() and path(), then acts as the device
// with send(), received() and hangUp(), and compares what both sides saw. The fixture picks the
// far end from the test parameter and owns it, while connections are locals of the test bodies and
// so go first. Cases that exchange data apply line settings before the first byte. The tests after
// the instantiation use a backend directly, for behaviour the other does not share.
class FarEnd
{
public:
    virtual ~FarEnd() = default;
    virtual ISerialPorts& ports() = 0;
    virtual QString path() const = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // What the engine wrote, once at least size bytes came (or a second passed).
    virtual QByteArray received(qsizetype size) = 0;
    // The rate of the line itself, not the one the connection remembers, so a setting that never
    // reached the line is noticed.
    virtual quint32 lineRate() const = 0;
    // Stops and resumes taking what the port sends, as a device that is slow to read would.
    virtual void holdReading(bool) {}
    // The device goes away for good (an adapter unplugged): the line hangs up.
    virtual void hangUp() = 0;
};

class SimFarEnd final : public FarEnd
{
public:
    SimFarEnd()
    {
        // A new SimSerialPorts already lists a loopback and two XID devices; they are removed so
        // that COM1 is the only port, as the listing test expects.
        m_ports.clear();
        SerialPortDescription port;
        port.portName = QStringLiteral("COM1");
        port.devicePath = QStringLiteral("/dev/ttyS0");
        // The line is the device's side of the port just added; sending, reading back and
        // injecting failures all go through it.
        m_line = m_ports.addPort(port);
    }
    ISerialPorts& ports() override { return m_ports; }
    QString path() const override { return QStringLiteral("/dev/ttyS0"); }
    void send(const QByteArray& bytes) override { m_line->send(bytes); }
    // No wait is needed: the line is asked directly for what was written, so the size is ignored.
    QByteArray received(qsizetype) override { return m_line->written(); }
    quint32 lineRate() const override { return m_line->lineSettings().baudRate; }
    // The simulated line has no real hang-up; a read failure of EIO stands for it, the code the
    // contract asks of both backends.
    void hangUp() override { m_line->setReadFailure(EIO); }

private:
    SimSerialPorts m_ports;
    std::shared_ptr<SimSerialLine> m_line;
};

class PtyEnd final : public FarEnd
{
public:
    PtyEnd()
    {
        // Starts taking what the port sends; holdReading() stops and restarts the same reading.
        m_pty.start();
        ComPortTable table;
        // The table entry is what gets the pseudo-terminal listed, and under the name COM1. With
        // the system's own ports excluded, it is the only entry whatever hardware the machine has.
        table.set(1, m_pty.path());
        m_ports = std::make_unique<TermiosSerialPorts>(table, TermiosSerialPorts::SystemPorts::Excluded);
    }
    bool isValid() const { return m_pty.isValid(); }
    ISerialPorts& ports() override { return *m_ports; }
    QString path() const override { return m_pty.path(); }
    void send(const QByteArray& bytes) override { m_pty.write(bytes); }
    QByteArray received(qsizetype size) override
    {
        // Waits up to 1000 times 1 ms and then returns whatever came, so missing bytes show as a
        // mismatch in the test rather than as a hang.
        for (int i = 0; i < 1000 && m_pty.received().size() < size; ++i)
            std::this_thread::sleep_for(1ms);
        return m_pty.received();
    }
    quint32 lineRate() const override { return m_pty.baudRate(); }
    void holdReading(bool hold) override
    {
        if (hold)
            m_pty.stop();
        else
            m_pty.start();
    }
    void hangUp() override { m_pty.hangUp(); }

private:
    // Declared before the ports so that it is destroyed after them: the pseudo-terminal outlasts
    // the backend that refers to its path.
    testsupport::PtyFarEnd m_pty;
    std::unique_ptr<TermiosSerialPorts> m_ports;
};

enum class Backend
{
    Simulated,
    Termios
};

class SerialConnectionContractTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Simulated) {
            m_far = std::make_unique<SimFarEnd>();
            return;
        }
        // Kept as a PtyEnd until it is checked, because isValid() is not part of FarEnd.
        auto pty = std::make_unique<PtyEnd>();
        if (!pty->isValid())
            ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal could be opened");
        m_far = std::move(pty);
    }

    std::unique_ptr<ISerialConnection> open()
    {
        // A failure is reported here with its text, but null still comes back, so callers assert
        // on the result before using it.
        SerialFailure failure;
        std::unique_ptr<ISerialConnection> connection = m_far->ports().open(m_far->path(), failure);
        EXPECT_NE(connection, nullptr) << failure.text.toStdString();
        return connection;
    }

    // Reads until size bytes came or a second passed.
    static QByteArray readUpTo(ISerialConnection& connection, qsizetype size)
    {
        QByteArray bytes;
        // Sleeps only after an empty read, so bytes already there are taken without delay. If too
        // few arrive, the shorter result is returned and the caller's comparison fails.
        for (int i = 0; i < 1000 && bytes.size() < size; ++i) {
            char buffer[64];
            qint64 count = 0;
            SerialFailure failure;
            EXPECT_TRUE(connection.read(buffer, sizeof buffer, count, failure)) << failure.text.toStdString();
            // Only the first count bytes of the buffer are valid; with a count of 0 nothing is
            // added.
            bytes.append(buffer, qsizetype(count));
            if (count == 0)
                std::this_thread::sleep_for(1ms);
        }
        return bytes;
    }

    std::unique_ptr<FarEnd> m_far;
};

TEST_P(SerialConnectionContractTest, ThePortIsListedUnderItsComName)
{
    QList<SerialPortDescription> ports;
    SerialFailure failure;
    ASSERT_TRUE(m_far->ports().enumerate(ports, failure)) << failure.text.toStdString();
    // Asserted, not merely expected, because the next lines index the first entry.
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports[0].portName, QStringLiteral("COM1"));
    EXPECT_EQ(ports[0].devicePath, m_far->path());
}

TEST_P(SerialConnectionContractTest, BytesPassUnchangedBothWaysAtTheRateSet)
{
    // Taken before the port is opened, to be compared with the rate after close().
    const quint32 found = m_far->lineRate();
    std::unique_ptr<ISerialConnection> connection = open();
    ASSERT_NE(connection, nullptr);
    SerialLineSettings settings;
    settings.baudRate = 19200;
    SerialFailure failure;
    ASSERT_TRUE(connection->applyLineSettings(settings, failure)) << failure.text.toStdString();
    // The rate is checked on both sides: on the line itself, and in what the connection reports.
    EXPECT_EQ(m_far->lineRate(), 19200u);
    EXPECT_EQ(connection->lineSettings().baudRate, 19200u);

    // Line ends, XON and XOFF, NUL and high bytes are data, never translated or acted on.
    const QByteArray out("_c1\r\n\x11\x13\x00\xff", 10);
    qint64 written = 0;
    ASSERT_TRUE(connection->write(out.constData(), out.size(), written, failure)) << failure.text.toStdString();
    EXPECT_EQ(written, out.size());
    EXPECT_EQ(m_far->received(out.size()), out);

    // Nothing sent: a read answers at once with nothing.
    char buffer[8];
    // Starts at -1 so that the 0 expected below must have been set by the read.
    qint64 count = -1;
    EXPECT_TRUE(connection->read(buffer, sizeof buffer, count, failure));
    EXPECT_EQ(count, 0);

    // The length is given because the literal holds a NUL as its fourth byte and would otherwise
    // end there: k, CR, LF, NUL, 0x11 and 0x7F make 6.
    const QByteArray in("k\r\n\x00\x11\x7f", 6);
    m_far->send(in);
    EXPECT_EQ(readUpTo(*connection, in.size()), in);

    ASSERT_TRUE(connection->close(failure)) << failure.text.toStdString();
    EXPECT_FALSE(connection->isOpen());
    EXPECT_EQ(m_far->lineRate(), found) << "the port goes back as it was found";
}

TEST_P(SerialConnectionContractTest, PurgeDiscardsWhatWasNotRead)
{
    std::unique_ptr<ISerialConnection> connection = open();
    ASSERT_NE(connection, nullptr);
    SerialFailure failure;
    ASSERT_TRUE(connection->applyLineSettings(SerialLineSettings(), failure)) << failure.text.toStdString();
    m_far->send("stale");
    // Gives the bytes time to reach the port's input. Were they still on their way, the purge
    // would miss them and they would turn up in front of the fresh ones.
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(connection->purge(failure)) << failure.text.toStdString();
    m_far->send("fresh");
    // Both words have five bytes, so anything left of the first would be among the five read here
    // and spoil the comparison.
    EXPECT_EQ(readUpTo(*connection, 5), QByteArray("fresh"));
}

TEST_P(SerialConnectionContractTest, WhatWasSentAndDrainedArrivesThoughAPurgeFollows)
{
    // A command flushed out before a response window opens (a device's timer reset) must reach
    // the device, though the window's start discards the port's pending input and output.
    std::unique_ptr<ISerialConnection> connection = open();
    ASSERT_NE(connection, nullptr);
    SerialFailure failure;
    ASSERT_TRUE(connection->applyLineSettings(SerialLineSettings(), failure)) << failure.text.toStdString();
    // With a slow device, the bytes are not yet taken when the purge comes, which is the moment
    // they could be lost. The simulated far end ignores this call, so the case is a hard one for
    // termios only.
    m_far->holdReading(true);
    qint64 written = 0;
    ASSERT_TRUE(connection->write("e5", 2, written, failure)) << failure.text.toStdString();
    // The order matters: drain() has to see the bytes out of the port's output before purge()
    // discards what is still pending there.
    ASSERT_TRUE(connection->drain(failure)) << failure.text.toStdString();
    ASSERT_TRUE(connection->purge(failure)) << failure.text.toStdString();
    // Reading must resume before received() is called, or its wait would run out with nothing
    // taken.
    m_far->holdReading(false);
    EXPECT_EQ(m_far->received(2), QByteArray("e5"));
}

TEST_P(SerialConnectionContractTest, AnOpenPortIsTheProgramsAloneUntilClosed)
{
    std::unique_ptr<ISerialConnection> first = open();
    ASSERT_NE(first, nullptr);
    SerialFailure failure;
    // The first connection is still open, so a second open of the same path gives null and EBUSY,
    // even within the same process.
    EXPECT_EQ(m_far->ports().open(m_far->path(), failure), nullptr);
    EXPECT_EQ(failure.code, EBUSY) << failure.text.toStdString();
    ASSERT_TRUE(first->close(failure));
    // The port is free as soon as close() succeeds, though the first connection object still
    // exists.
    EXPECT_NE(open(), nullptr);
}

TEST_P(SerialConnectionContractTest, RateZeroKeepsTheRateFoundAtOpen)
{
    const quint32 found = m_far->lineRate();
    std::unique_ptr<ISerialConnection> connection = open();
    ASSERT_NE(connection, nullptr);
    SerialLineSettings settings;
    settings.baudRate = 0;
    // A parity is given along with the zero rate: zero leaves the rate alone but does not make the
    // settings as a whole invalid.
    settings.parity = 2;
    SerialFailure failure;
    ASSERT_TRUE(connection->applyLineSettings(settings, failure)) << failure.text.toStdString();
    EXPECT_EQ(m_far->lineRate(), found);
}

TEST_P(SerialConnectionContractTest, SettingsALineCannotTakeAreRefused)
{
    std::unique_ptr<ISerialConnection> connection = open();
    ASSERT_NE(connection, nullptr);
    SerialLineSettings settings;
    // Termios has character sizes of 5 to 8 bits only. The simulated port must refuse 9 as well,
    // with the same code, rather than accept what a real line can't do.
    settings.dataBits = 9;
    SerialFailure failure;
    EXPECT_FALSE(connection->applyLineSettings(settings, failure));
    EXPECT_EQ(failure.code, EINVAL);
}

TEST_P(SerialConnectionContractTest, AHungUpLineFailsItsReadsOnceWhatCameIsRead)
{
    const std::unique_ptr<ISerialConnection> connection = open();
    ASSERT_NE(connection, nullptr);
    SerialFailure failure;
    ASSERT_TRUE(connection->applyLineSettings(SerialLineSettings{}, failure)) << failure.text.toStdString();
    m_far->send("ab");
    // Everything sent is read before the hang-up, so the next read has no bytes left to return and
    // must report the failure.
    EXPECT_EQ(readUpTo(*connection, 2), "ab");
    m_far->hangUp();
    // Not "nothing arrived" for ever: the read fails.
    char buffer[8];
    qint64 count = 0;
    EXPECT_FALSE(connection->read(buffer, sizeof buffer, count, failure));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(failure.code, EIO);
}

INSTANTIATE_TEST_SUITE_P(Backends, SerialConnectionContractTest, ::testing::Values(Backend::Simulated, Backend::Termios),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             // GoogleTest appends this to the test names, so a failure shows which
                             // backend it came from.
                             return info.param == Backend::Simulated ? std::string("Simulated") : std::string("Termios");
                         });

// ---- What only termios meets --------------------------------------------------------------------

TEST(TermiosSerialPortsTest, WhatIsNoSerialPortOrCannotBeOpenedSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plain"));
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The table is empty: open() goes by the path it is given, and the path need not be listed.
    TermiosSerialPorts ports(ComPortTable(), TermiosSerialPorts::SystemPorts::Excluded);
    // The plain file exists but is no terminal, hence ENOTTY; the other path was never created,
    // hence ENOENT.
    const std::pair<QString, int> cases[] = {
        {file, ENOTTY},
        {dir.filePath(QStringLiteral("missing")), ENOENT},
    };
    for (const auto& [path, code] : cases) {
        SerialFailure failure;
        EXPECT_EQ(ports.open(path, failure), nullptr) << path.toStdString();
        EXPECT_EQ(failure.code, code) << failure.text.toStdString();
        // The text must name the path, so that a user with several ports can see which one failed.
        EXPECT_TRUE(failure.text.contains(path)) << failure.text.toStdString();
    }
}

TEST(TermiosSerialPortsTest, OnlyBuiltInUartNodesWithoutAChipAreNoPorts)
{
    // Both conditions must hold: a ttyS node and a type of "0". ttyS0 with type "4" has a chip, an
    // empty type is not taken as proof that there is none, and for ttyUSB0 a "0" means nothing.
    const struct
    {
        const char* name;
        const char* type;
        bool phantom;
    } cases[] = {
        {"ttyS0", "0", true}, {"ttyS3", "0", true}, {"ttyS0", "4", false}, {"ttyS1", "", false},
        {"ttyUSB0", "0", false}, {"ttyACM0", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TermiosSerialPorts::isPhantomUart(QLatin1String(c.name), QLatin1String(c.type)), c.phantom)
            << c.name << " type " << c.type;
}

TEST(TermiosSerialPortsTest, ARateTermiosHasNoneForIsRefused)
{
    testsupport::PtyFarEnd pty;
    if (!pty.isValid())
        ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal could be opened");
    SerialFailure failure;
    // The ports object is a temporary that is gone after this statement, so the connection has to
    // work without it.
    std::unique_ptr<ISerialConnection> connection = TermiosSerialPorts().open(pty.path(), failure);
    ASSERT_NE(connection, nullptr) << failure.text.toStdString();
    SerialLineSettings settings;
    // Not one of the fixed rates termios has constants for. It is refused, not rounded to a
    // neighbour, and the text names the rate asked for.
    settings.baudRate = 12345;
    EXPECT_FALSE(connection->applyLineSettings(settings, failure));
    EXPECT_EQ(failure.code, EINVAL);
    EXPECT_TRUE(failure.text.contains(QStringLiteral("12345"))) << failure.text.toStdString();
}

TEST(SimSerialPortsTest, TheSimulatedMachineHasALoopbackAndTwoXidDevicesAndFaultsCanBeInjected)
{
    SimSerialPorts ports;
    QList<SerialPortDescription> listed;
    SerialFailure failure;
    ASSERT_TRUE(ports.enumerate(listed, failure));
    QStringList names;
    for (const SerialPortDescription& port : std::as_const(listed))
        names << port.portName + u' ' + port.devicePath;
    // Names and order are both checked; COM2 is absent, as the adapters count from COM3.
    EXPECT_EQ(names, QStringList({"COM1 /dev/ttyS0", "COM3 /dev/ttyUSB0", "COM4 /dev/ttyUSB1"}));
    // Asserted because the next line dereferences the result.
    ASSERT_NE(ports.xidDevice(QStringLiteral("/dev/ttyUSB0")), nullptr);
    EXPECT_EQ(ports.xidDevice(QStringLiteral("/dev/ttyUSB0"))->productId(), '2');
    EXPECT_EQ(ports.xidDevice(QStringLiteral("/dev/ttyUSB1"))->productId(), 'S');

    // The loopback plug sends back what is written.
    std::unique_ptr<ISerialConnection> loop = ports.open(QStringLiteral("/dev/ttyS0"), failure);
    ASSERT_NE(loop, nullptr);
    qint64 count = 0;
    ASSERT_TRUE(loop->write("echo", 4, count, failure));
    char buffer[8];
    // Read straight after the write without a retry: the simulated loopback has the bytes ready at
    // once.
    ASSERT_TRUE(loop->read(buffer, sizeof buffer, count, failure));
    EXPECT_EQ(QByteArray(buffer, qsizetype(count)), QByteArray("echo"));

    // Set while the connection is open, and it takes effect on that connection's next read.
    ports.line(QStringLiteral("/dev/ttyS0"))->setReadFailure(EIO);
    EXPECT_FALSE(loop->read(buffer, sizeof buffer, count, failure));
    EXPECT_EQ(failure.code, EIO);
    // Set before the port is opened; the code injected here is the one open() reports.
    ports.line(QStringLiteral("/dev/ttyUSB0"))->setOpenFailure(EACCES);
    EXPECT_EQ(ports.open(QStringLiteral("/dev/ttyUSB0"), failure), nullptr);
    EXPECT_EQ(failure.code, EACCES);
    ports.setEnumerationFails(true);
    EXPECT_FALSE(ports.enumerate(listed, failure));
    // The list still held the three ports from the first call, so a failed enumeration must clear
    // it rather than leave old entries behind.
    EXPECT_TRUE(listed.isEmpty());
}

} // namespace
} // namespace arvella::platform
