// The parallel ports through the port driver, on the simulated register file: the address table
// (looked up once, 0 for a port the system lacks), the driver that stops only a run whose stimuli
// or inputs use a port, the registers at base + 0, 1, 2 with the mask on reads, input switched on
// through the extended control register and the direction bit, the simulated byte of the
// simulated run modes, and the failures reported once until the ports close.

#include "engine/native/devices/ParallelPortDriver.h"
#include "platform/ports/SimPortIo.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cerrno>
#include <functional>

namespace arvella {
namespace {

using testsupport::lines;

using testing::g_sent;

class ParallelPortDriverTest : public testing::MessageCaptureTest
{
protected:
    // The messages sent, "kind: text" with the line and file of system errors cut off; cleared.
    static QStringList sent()
    {
        static const QRegularExpression tail(QStringLiteral("\\s*Line \\d+, File .*$"));
        QStringList texts;
        for (const RuntimeMessage& message : g_sent)
            texts << message.kindName() + QStringLiteral(": ") + message.text().remove(tail);
        g_sent.clear();
        return texts;
    }

    platform::SimPortIo io;
};

TEST_F(ParallelPortDriverTest, ADriverThatCannotBeLoadedStopsOnlyARunThatUsesAPort)
{
    struct Case
    {
        const char* name;
        bool used;
        bool opens;
        QStringList messages;
    };
    const Case cases[] = {
        {"an input port",
         true,
         false,
         {"ExecutionError: Failed to load parallel port driver: Permission denied (the simulated port "
          "driver, "
          "address 0x378)"}},
        {"a trial's signal only",
         false,
         true,
         {"ScriptWarning: Failed to load parallel port driver: Permission denied (the simulated port driver, "
          "address 0x378)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io.failOpen(EACCES);
        ParallelPortDriver ports(context, &io);
        ports.registerPort(1, c.used);
        EXPECT_EQ(ports.open(), c.opens);
        EXPECT_EQ(lines(sent()), lines(c.messages));
        if (!c.opens)
            continue;
        // The port counts as open, and every access says why it fails: once, however often the
        // trial polls.
        quint32 value = 0;
        EXPECT_FALSE(ports.readStatus(1, value, 0));
        EXPECT_FALSE(ports.readStatus(1, value, 0));
        EXPECT_FALSE(ports.writeData(1, 0x0F));
        EXPECT_EQ(lines(sent()),
                  lines(QStringList{"ExecutionError: System error 13: Permission denied (the simulated port "
                                    "driver, address 0x378)"}));
        EXPECT_TRUE(io.logText().isEmpty());
    }
}

TEST_F(ParallelPortDriverTest, RegistersLieAtTheBaseAndInputSwitchesModeAndDirection)
{
    io.setPort(2, 0x278, 0);
    ParallelPortDriver ports(context, &io);
    ports.registerPort(1, true);
    ports.registerPort(2, true);
    ASSERT_TRUE(ports.open());

    io.setRegister(0x379, 0x78);
    quint32 value = 0;
    EXPECT_TRUE(ports.writeData(1, 0x55));
    EXPECT_TRUE(ports.readData(1, value, 0));
    EXPECT_EQ(value, 0x55u);
    // A read is the byte OR the mask.
    EXPECT_TRUE(ports.readStatus(1, value, 0x07));
    EXPECT_EQ(value, 0x7Fu);
    EXPECT_TRUE(ports.writeControl(1, 0x04));
    EXPECT_TRUE(ports.enableDataInput(1));
    EXPECT_TRUE(ports.disableDataInput(1));
    EXPECT_EQ(lines(io.logText()), lines(QStringList{"w 378=55", "r 378=55", "r 379=78", "w 37a=04",
                                                     "w 77a=34", "w 37a=a0", "w 37a=00"}));
    EXPECT_EQ(lines(sent()), lines(QStringList()));

    // A port with one I/O range has no mode to set: that is reported, and the direction bit is
    // set all the same.
    io.clearLog();
    EXPECT_TRUE(ports.enableDataInput(2));
    EXPECT_EQ(lines(io.logText()), lines(QStringList{"w 27a=a0"}));
    EXPECT_EQ(lines(sent()),
              lines(QStringList{"ExecutionError: Unable to obtain the address for parallel port 2."}));
}

TEST_F(ParallelPortDriverTest, AddressesAreLookedUpOnceAndForgottenAfterAnOpenedRun)
{
    ParallelPortDriver ports(context, &io);
    // The script's parsers register the ports it names; /lptaddresses sets one.
    ports.registerPort(1, false);
    ports.registerPort(3, true);
    ports.setPortAddress(4, 0x3BC);
    EXPECT_EQ(ports.portCount(), 3);
    EXPECT_EQ(ports.addressOf(1), 0x378);
    // LPT3 was looked up and is not there.
    EXPECT_EQ(ports.addressOf(3), 0);
    EXPECT_FALSE(ports.isUsed(1));
    EXPECT_TRUE(ports.isUsed(3));
    // Remembered: the system's table is not asked again.
    io.setPort(1, 0x3BC, 0);
    EXPECT_EQ(ports.lookupPortAddress(1), 0x378);

    // Closing ports that were never opened keeps the table.
    ports.close();
    EXPECT_EQ(ports.portCount(), 3);

    ASSERT_TRUE(ports.open());
    quint32 value = 0;
    EXPECT_FALSE(ports.readStatus(3, value, 0));
    EXPECT_FALSE(ports.readStatus(3, value, 0));
    EXPECT_EQ(lines(sent()),
              lines(QStringList{"ExecutionError: Unable to obtain the address for parallel port 3."}));
    EXPECT_TRUE(ports.writeData(4, 1));
    EXPECT_EQ(lines(io.logText()), lines(QStringList{"w 3bc=01"}));

    ports.close();
    EXPECT_EQ(ports.portCount(), 0);
    EXPECT_FALSE(ports.isUsed(3));
    EXPECT_FALSE(io.isOpen(0x378));
    // The next script looks its ports up again, and its failures are reported again.
    ports.registerPort(1, true);
    EXPECT_EQ(ports.addressOf(1), 0x3BC);
    ports.registerPort(3, true);
    ASSERT_TRUE(ports.open());
    EXPECT_FALSE(ports.readStatus(3, value, 0));
    EXPECT_EQ(lines(sent()),
              lines(QStringList{"ExecutionError: Unable to obtain the address for parallel port 3."}));
}

TEST_F(ParallelPortDriverTest, SimulatedRunsReadTheSimulatedByteUntilItIsCleared)
{
    context.setSimulatedRunQuery([] { return true; });
    ParallelPortDriver ports(context, &io);
    // No address is needed for LPT5, but the driver (which LPT1 needs) must be open.
    ports.registerPort(1, true);
    ports.registerPort(5, true);
    quint32 value = 0;
    io.failOpen(ENOENT);
    EXPECT_FALSE(ports.readStatus(5, value, 0));
    EXPECT_EQ(
        lines(sent()),
        lines(QStringList{"ExecutionError: Failed to load parallel port driver: No such file or directory "
                          "(the simulated port driver, address 0x378)"}));
    io.failOpen(0);
    ASSERT_TRUE(ports.open());

    struct Step
    {
        std::function<void()> action;
        bool reads;
        quint32 value;
    };
    const Step steps[] = {
        // Nothing before the simulated participant answers.
        {[] {}, false, 0},
        {[&] { ports.setSimulatedValue(0x70); }, true, 0x77},
        // Every read of the window finds it.
        {[] {}, true, 0x77},
        // A byte of 0 is an answer too.
        {[&] { ports.setSimulatedValue(0); }, true, 0x07},
        // The window closed: nothing until the next answer.
        {[&] { ports.clearSimulatedValue(); }, false, 0},
    };
    for (const Step& step : steps) {
        step.action();
        value = 0;
        EXPECT_EQ(ports.readStatus(5, value, 0x07), step.reads);
        EXPECT_EQ(ports.readData(5, value, 0x07), step.reads);
        EXPECT_EQ(value, step.value);
    }
    // No driver request was made.
    EXPECT_TRUE(io.logText().isEmpty());
    EXPECT_EQ(lines(sent()), lines(QStringList()));
}

} // namespace
} // namespace arvella
