// Whole scripts with serial ports and XID devices, run through the engine host with the real
// termios backend on pseudo-terminal pairs: at the far end a device of the test's process (a
// plain line the test writes bytes into, or an XID device emulator). The data file the run writes
// beside the script holds what the devices sent. Runs on the real clock where latencies are
// compared with the far end's own time, and where a device answers in real time.

#include "engine/devices/SerialPortInfo.h"
#include "engine/devices/XIDDetection.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/EngineHost.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/present/FrameLogReader.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/TermiosSerialPorts.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/PtyFarEnd.h"
#include "tests/support/TestApplication.h"
#include "tests/support/XidEmulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace arvella {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyFarEnd;
using testsupport::XidEmulator;

std::vector<RuntimeMessage> g_received;

void receive(const RuntimeMessage& message)
{
    g_received.push_back(message);
}

const QString Columns = QStringLiteral("<data>\n/columns = [trialcode, response, latency, correct]\n</data>\n");

class SerialScriptRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        for (const char* folder : {"home", "runtime"})
            QDir().mkpath(m_dir.filePath(QLatin1String(folder)));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))));
        platform::setPromptsForTesting(&m_prompts);
        platform::setClockForTesting(&m_simClock);
        forgetSerialPortList();
        resetXIDDetection();
        g_received.clear();
        ASSERT_TRUE(initializeEngine(QByteArray(), &receive, nullptr));
    }

    void TearDown() override
    {
        resetXIDDetection();
        forgetSerialPortList();
        platform::setSerialPortsForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        platform::setPromptsForTesting(nullptr);
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        if (m_savedRuntimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_savedRuntimeDir);
    }

    // The machine's serial ports: the pseudo-terminals given, as COM ports of the table.
    void installPorts(const QList<std::pair<int, QString>>& ports)
    {
        platform::ComPortTable table;
        for (const auto& [number, path] : ports)
            table.set(number, path);
        m_ports = std::make_unique<platform::TermiosSerialPorts>(table, platform::TermiosSerialPorts::SystemPorts::Excluded);
        platform::setSerialPortsForTesting(m_ports.get());
    }
    void useRealClock() { platform::setClockForTesting(&m_realClock); }

    bool run(const QString& text, const QString& mode)
    {
        const QString path = m_dir.filePath(QStringLiteral("exp.arx"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        return runScript(path, text, QString(), QStringLiteral("1"), QStringLiteral("8"), mode, QString(), QString());
    }

    // The data file's rows without the header.
    QStringList rows() const
    {
        QFile file(m_dir.filePath(QStringLiteral("exp.ardat")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }

    static std::string receivedText()
    {
        QString text;
        for (const RuntimeMessage& message : g_received)
            text += message.kindName() + QStringLiteral(": ") + message.text() + QLatin1Char('\n');
        return text.toStdString();
    }

    // The understood commands of an XID device, percent-encoded, joined by "|", once at least
    // count came (the device reads them on its own thread) or two seconds passed.
    static std::string commands(XidEmulator& emulator, qsizetype count = 0)
    {
        for (int i = 0; i < 2000 && emulator.device().commandBytes().size() < count; ++i)
            std::this_thread::sleep_for(1ms);
        QStringList texts;
        for (const QByteArray& bytes : emulator.device().commandBytes())
            texts << QString::fromLatin1(bytes.toPercentEncoding());
        return texts.join(u'|').toStdString();
    }

    QTemporaryDir m_dir;
    platform::SimClock m_simClock{1'000'000};
    platform::MonotonicClock m_realClock;
    platform::SimPrompts m_prompts;
    std::unique_ptr<platform::TermiosSerialPorts> m_ports;
    QByteArray m_savedDataHome;
    QByteArray m_savedRuntimeDir;
    // A run that waits for a byte that never comes fails the test instead of hanging it.
    platform::RealTimeWatchdog m_watchdog{120s, QStringLiteral("a script run on pseudo-terminals")};
};

// The run tests' devices answer at any rate: the pair's one set of line settings is what the far
// end reads the rate from, and the engine puts the settings back as it closes the port, so bytes
// the far end's thread reads only after the close would seem to come at the old rate. The rate a
// device listens at is the detection tests' matter.
constexpr quint32 AnyRate = 0;

// Bytes of a plain serial line: a button pulls its line low, so the response is the complement
// of the byte's low 6 bits.
constexpr char Go = char(0xFA);     // reads 5: the pretrial signal
constexpr char Two = char(0xFD);    // reads 2
constexpr char Nothing = char(0xFF); // reads 0

TEST_F(SerialScriptRunTest, AComPortTrialRecordsTheByteFromTheFarEndWithItsArrivalLatency)
{
    PtyFarEnd line;
    if (!line.isValid())
        ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal could be opened");
    line.start();
    installPorts({{7, line.path()}});
    useRealClock();
    // The run logs the counter at which it accepted each response, the end of its latency.
    const QString frameLog = m_dir.filePath(QStringLiteral("frames.log"));
    const QByteArray savedFrameLog = qgetenv("ARVELLA_FRAMELOG");
    qputenv("ARVELLA_FRAMELOG", QFile::encodeName(frameLog));

    // Each trial waits for the go byte, then takes its response from the line. Trials without
    // blocks run in the order of their names.
    const QString script = QStringLiteral(
        "<defaults>\n/refreshrate = 60\n/combaudrates = (com7 = 19200)\n</defaults>\n"
        "<trial t1answer>\n/inputdevice = com7\n/pretrialsignal = (com7, 5)\n/validresponse = (1, 2)\n"
        "/correctresponse = (2)\n/timeout = 5000\n</trial>\n"
        "<trial t2refused>\n/inputdevice = com7\n/pretrialsignal = (com7, 5)\n/validresponse = (1)\n/timeout = 600\n"
        "</trial>\n"
        "<trial t3accepted>\n/inputdevice = com7\n/pretrialsignal = (com7, 5)\n/validresponse = (noresponse, 1)\n"
        "/timeout = 600\n</trial>\n") + Columns;

    // When the far end sent each byte, in counts of the run's (real) counter: just before the
    // write and just after it.
    struct Sent
    {
        qint64 before = 0;
        qint64 after = 0;
    };
    Sent go1;
    Sent sent1;
    Sent go3;
    Sent sent3;
    const auto send = [&](char byte) {
        Sent sent;
        sent.before = m_realClock.counts();
        line.write(QByteArray(1, byte));
        sent.after = m_realClock.counts();
        return sent;
    };
    std::thread farEnd([&] {
        // The run has opened the port once the line runs at the script's rate.
        for (int i = 0; i < 30000 && line.baudRate() != 19200; ++i)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(1000ms);
        go1 = send(Go);
        std::this_thread::sleep_for(300ms);
        sent1 = send(Two);
        // A byte that reads 0 is no response where the trial does not accept none: its time-out.
        std::this_thread::sleep_for(1000ms);
        send(Go);
        std::this_thread::sleep_for(200ms);
        send(Nothing);
        // Where it does, it is one.
        std::this_thread::sleep_for(1100ms);
        go3 = send(Go);
        std::this_thread::sleep_for(200ms);
        sent3 = send(Nothing);
    });
    const bool completed = run(script, QStringLiteral("human"));
    farEnd.join();
    if (savedFrameLog.isNull())
        qunsetenv("ARVELLA_FRAMELOG");
    else
        qputenv("ARVELLA_FRAMELOG", savedFrameLog);
    ASSERT_TRUE(completed) << receivedText();

    const QStringList lines = rows();
    QStringList trials;
    for (const QString& row : lines)
        trials << row.section(u'\t', 0, 0);
    ASSERT_EQ(trials, QStringList({"t1answer", "t2refused", "t3accepted"})) << lines.join(u'\n').toStdString();
    const QStringList answer = lines[0].split(u'\t');
    const QStringList accepted = lines[2].split(u'\t');
    EXPECT_EQ(answer.mid(0, 2), QStringList({"t1answer", "2"})) << lines[0].toStdString();
    EXPECT_EQ(answer.value(3), QStringLiteral("1"));
    EXPECT_EQ(lines[1].toStdString(), "t2refused\t0\t600\t0");
    EXPECT_EQ(accepted.mid(0, 2), QStringList({"t3accepted", "0"})) << lines[2].toStdString();

    // Each latency ends where its byte arrived, as the far end's own clock saw it (at most 25 ms on:
    // a loaded machine may keep the reading thread waiting that long, where a latency taken at
    // the next frame would be a frame or more late on each side); and it began once the go byte
    // had come.
    QList<platform::FrameLogEntry> entries;
    platform::FrameLogReader reader(frameLog);
    ASSERT_TRUE(reader.readNew(entries)) << reader.error().toStdString();
    QList<qint64> acceptedAt;
    for (const platform::FrameLogEntry& entry : std::as_const(entries)) {
        if (entry.kind == platform::FrameLogEntry::Kind::Input)
            acceptedAt << entry.input.stamp;
    }
    const double countsPerMs = double(m_realClock.frequency()) / 1000.0;
    const struct
    {
        const QStringList& row;
        Sent go;
        Sent sent;
        qint64 accepted;
    } timed[] = {{answer, go1, sent1, acceptedAt.value(0)}, {accepted, go3, sent3, acceptedAt.value(1)}};
    for (const auto& t : timed) {
        const std::string row = t.row.join(u' ').toStdString();
        EXPECT_GE(double(t.accepted - t.sent.before) / countsPerMs, -5.0) << row;
        EXPECT_LE(double(t.accepted - t.sent.after) / countsPerMs, 25.0) << row;
        const double latency = t.row.value(2).toDouble();
        EXPECT_GT(latency, 0.0) << row;
        EXPECT_LE(latency, double(t.accepted - t.go.before) / countsPerMs) << row;
    }
}

TEST_F(SerialScriptRunTest, AnXidTrialRecordsTheEventByteWithTheDevicesOwnReactionTime)
{
    XidEmulator pad('2', AnyRate);
    if (!pad.isValid())
        ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal could be opened");
    installPorts({{5, pad.path()}});
    useRealClock();
    // Button 3 pressed on the pad's port 0: event byte 112. The first reset of the reaction timer
    // comes as the port opens; each trial's window resets it again. The second press comes after
    // a stray byte.
    pad.pressAfterTimerReset(3, true, 0, 437, 80, QByteArray(), 1);
    pad.pressAfterTimerReset(3, true, 0, 512, 80, QByteArray(1, '\0'));
    const QString script = QStringLiteral(
        "<defaults>\n/refreshrate = 60\n</defaults>\n"
        "<trial first>\n/inputdevice = xid\n/validresponse = (112)\n/correctresponse = (112)\n/timeout = 10000\n</trial>\n"
        "<trial second>\n/inputdevice = xid\n/validresponse = (112)\n/correctresponse = (112)\n/timeout = 10000\n"
        "</trial>\n") + Columns;
    ASSERT_TRUE(run(script, QStringLiteral("human"))) << receivedText();
    EXPECT_EQ(rows().join(u'\n').toStdString(), "first\t112\t437\t1\nsecond\t112\t512\t1");
    EXPECT_EQ(commands(pad, 6), "_c1|_d2|e1|e5|e5|e5");
}

TEST_F(SerialScriptRunTest, TheXidStimulusSendsEachProductsPulseAndLines)
{
    XidEmulator pad('2', AnyRate);
    XidEmulator tracker('S', AnyRate);
    if (!pad.isValid() || !tracker.isValid())
        ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal could be opened");
    installPorts({{5, pad.path()}, {6, tracker.path()}});
    // Both show from the first frame and are erased by the response.
    const QString script = QStringLiteral(
        "<defaults>\n/refreshrate = 60\n</defaults>\n"
        "<xid padlines>\n/product = responsepad\n/items = (\"00000011\")\n/pulseduration = 10\n/erase = \"00000000\"\n</xid>\n"
        "<xid trackerlines>\n/product = stimtracker\n/items = (\"00000011\")\n/pulseduration = 10\n"
        "/erase = \"00000000\"\n</xid>\n"
        "<trial signal>\n/stimulustimes = [0 = padlines, trackerlines]\n/validresponse = (\" \")\n/timeout = 2000\n"
        "</trial>\n") + Columns;
    ASSERT_TRUE(run(script, QStringLiteral("monkey"))) << receivedText();
    EXPECT_EQ(commands(pad, 7), "_c1|_d2|a10|a4%00|ap%0A|ah%FC|ah%FF");
    EXPECT_EQ(commands(tracker, 5), "_c1|_d2|mp%0A%00%00%00|mh%03%00|mh%00%00");
}

TEST_F(SerialScriptRunTest, InAMonkeyRunAPadNobodyPressesAnswersWithTheMonkeysValuesEachInItsOwnWindow)
{
    XidEmulator pad('2', AnyRate);
    if (!pad.isValid())
        ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal could be opened");
    installPorts({{5, pad.path()}});
    // The monkey answers after 250 ms: too late for the third trial, which must not take the
    // second one's answer for its own.
    const QString script = QStringLiteral(
        "<defaults>\n/refreshrate = 60\n</defaults>\n"
        "<monkey>\n/latencydistribution = constant(250)\n/percentcorrect = 100\n</monkey>\n"
        "<trial first>\n/inputdevice = xid\n/validresponse = (112)\n/correctresponse = (112)\n/timeout = 3000\n"
        "</trial>\n"
        "<trial second>\n/inputdevice = xid\n/validresponse = (96)\n/correctresponse = (96)\n/timeout = 3000\n"
        "</trial>\n"
        "<trial third>\n/inputdevice = xid\n/validresponse = (96)\n/correctresponse = (96)\n/timeout = 100\n"
        "</trial>\n") + Columns;
    ASSERT_TRUE(run(script, QStringLiteral("monkey"))) << receivedText();
    EXPECT_EQ(rows().join(u'\n').toStdString(), "first\t112\t909\t1\nsecond\t96\t909\t1\nthird\t0\t100\t0");
    EXPECT_EQ(commands(pad, 7), "_c1|_d2|e1|e5|e5|e5|e5");
}

} // namespace
} // namespace arvella
