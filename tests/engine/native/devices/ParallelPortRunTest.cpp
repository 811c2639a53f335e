// Whole scripts whose trials listen on a parallel port, run through the engine host on the
// simulated register file: the status lines a device sets answer the trial at their time, data
// input switches the port's mode and direction for the window (the register log shows it), the
// script's and the system's addresses are both used, a driver that cannot be loaded stops the
// run or only warns, and the simulated participant answers each trial once at its own latency.

#include "platform/ports/PortIo.h"
#include "platform/ports/SimPortIo.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace arvella {
namespace {

using testsupport::lines;

const QString Columns =
    QStringLiteral("<data> /columns = [trialnum, trialcode, response, latency, correct] </data>\n");
const QStringList RowColumns = {"trialcode", "response", "latency", "correct"};

class ParallelPortRunTest : public testsupport::HostScriptRun
{
protected:
    void SetUp() override
    {
        HostScriptRun::SetUp();
        platform::setPortIoForTesting(&io);
    }
    void TearDown() override
    {
        platform::setPortIoForTesting(nullptr);
        HostScriptRun::TearDown();
    }

    // The register's lines change at ms after each response window opens (window numbers from 1;
    // none: every window).
    void linesAt(qint64 ms, quint16 address, quint8 value, int onlyWindow = 0)
    {
        afterWindowOpens(ms, [this, address, value, onlyWindow](int window) {
            if (onlyWindow == 0 || window == onlyWindow)
                io.setRegister(address, value);
        });
    }

    // Ctrl+Q, as the run window's hot-key filter posts it, at ms of the run.
    void ctrlQAt(qint64 ms)
    {
        clock.schedule(clock.counts() + countsOfMs(ms), [] {
            platform::runQueue().post(platform::RunMessageId::HotKey, platform::HotKeyId::CtrlQ,
                                      qint64(platform::HotKeyModifier::Control | (quint32('Q') << 16)));
        });
    }

    platform::SimPortIo io;
};

TEST_F(ParallelPortRunTest, TheStatusLinesADeviceSetsAnswerTheTrialAtTheirTime)
{
    linesAt(300, 0x379, 0x78);
    ASSERT_TRUE(run(Columns + QStringLiteral("<trial press>\n"
                                             "/inputdevice = lpt1\n/inputmask = \"00000111\"\n"
                                             "/validresponse = (127)\n/correctresponse = (127)\n"
                                             "</trial>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)),
              lines(QStringList{"trialcode=press response=127 latency=300 correct=1"}));
    // The trial polled the status register from the window's start until the lines changed, and
    // wrote nothing.
    const QList<platform::SimPortIo::Access> log = io.log();
    ASSERT_EQ(lines(io.logText()), lines(QStringList{"r 379=00", "r 379=78"}));
    EXPECT_EQ(log.at(1).stamp - log.at(0).stamp, countsOfMs(300));
    EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)), lines(QStringList()));
}

TEST_F(ParallelPortRunTest, DataInputSetsTheModeAndTheDirectionForTheWindow)
{
    linesAt(200, 0x378, 0x05);
    ASSERT_TRUE(
        run(Columns +
            QStringLiteral("<trial data> /inputdevice = lptdata1 /validresponse = (5) /correctresponse = (5) "
                           "</trial>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=data response=5 latency=200 correct=1"}));
    // Byte mode in the extended control register and the direction bit before the window's first
    // read; the direction back to output after its last.
    EXPECT_EQ(lines(io.logText()),
              lines(QStringList{"w 77a=34", "w 37a=a0", "r 378=00", "r 378=05", "w 37a=00"}));
    const QList<platform::SimPortIo::Access> log = io.log();
    ASSERT_EQ(log.size(), 5);
    EXPECT_LE(log.at(1).stamp, log.at(2).stamp);
    EXPECT_EQ(log.at(3).stamp - log.at(2).stamp, countsOfMs(200));
    EXPECT_GE(log.at(4).stamp, log.at(3).lastStamp);
}

TEST_F(ParallelPortRunTest, TheScriptsAddressesAndTheSystemsAreBothUsed)
{
    // The machine knows LPT1 only; the script names LPT2's address; LPT3 is nowhere.
    linesAt(150, 0x279, 0x09, 1);
    // The port without an address is an error of the run, which goes on without it.
    EXPECT_FALSE(run(
        Columns +
        QStringLiteral("<defaults> /lptaddresses = (lpt2 = 278) </defaults>\n"
                       "<trial t1> /inputdevice = lpt2 /validresponse = (9) /correctresponse = (9) </trial>\n"
                       "<trial t2> /inputdevice = lpt3 /validresponse = (9) /timeout = 100 "
                       "</trial>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=t1 response=9 latency=150 correct=1",
                                                         "trialcode=t2 response=0 latency=100 correct=0"}));
    // The port without an address says so once, not at every poll of its window.
    EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)),
              lines(QStringList{"Unable to obtain the address for parallel port 3."}));
}

TEST_F(ParallelPortRunTest, ADriverThatCannotBeLoadedStopsARunThatUsesAPort)
{
    io.failOpen(EACCES);
    const QString driverFailed = QStringLiteral(
        "Failed to load parallel port driver: Permission denied (the simulated port driver, address 0x378)");
    EXPECT_FALSE(
        run(Columns + QStringLiteral("<trial press> /inputdevice = lpt1 /validresponse = (1) </trial>\n")));
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).contains(driverFailed)) << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList()));
}

TEST_F(ParallelPortRunTest, ASignalOnAPortWithoutItsDriverOnlyWarnsAndEachFailureIsReportedOnce)
{
    io.failOpen(EACCES);
    // The signal never comes: the participant quits.
    ctrlQAt(500);
    run(Columns +
        QStringLiteral("<trial wait> /pretrialsignal = (lpt1, 1) /validresponse = (\" \") </trial>\n"));
    EXPECT_EQ(lines(received(RuntimeMessageKind::ScriptWarning)),
              lines(QStringList{
                  "Failed to load parallel port driver: Permission denied (the simulated port driver, "
                  "address 0x378)"}));
    EXPECT_EQ(
        lines(received(RuntimeMessageKind::ExecutionError)),
        lines(QStringList{"System error 13: Permission denied (the simulated port driver, address 0x378) | "
                          "File native\\devices\\ParallelPortDriver"}));
}

TEST_F(ParallelPortRunTest, TheSimulatedParticipantAnswersEachTrialOnceAtItsLatency)
{
    ASSERT_TRUE(run(
        Columns + QStringLiteral("<monkey> /latencydistribution = constant(250) /percentcorrect = 100 "
                                 "</monkey>\n"
                                 "<trial t1> /inputdevice = lpt1 /inputmask = \"111\" /validresponse = (127) "
                                 "/correctresponse = (127) </trial>\n"
                                 "<trial t2> /inputdevice = lpt1 /inputmask = \"111\" /validresponse = (127) "
                                 "/correctresponse = (127) </trial>\n"
                                 "<trial t3> /inputdevice = lpt1 /inputmask = \"111\" /validresponse = (7) "
                                 "/correctresponse = (7) </trial>\n"),
        QStringLiteral("monkey")))
        << receivedText();
    // The answer of a trial is gone when the next opens its window: each waits for its own, also
    // where a byte of 0 would read as a valid answer (t3).
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=t1 response=127 latency=250 correct=1",
                                                         "trialcode=t2 response=127 latency=250 correct=1",
                                                         "trialcode=t3 response=7 latency=250 correct=1"}));
    // Simulated reads make no driver request.
    EXPECT_EQ(lines(io.logText()), lines(QStringList()));
}

} // namespace
} // namespace arvella
