// Whole scripts with port stimuli run on the simulated platform: each port writes its item to its
// register of the simulated parallel port at the onset of its frame (the frame log's onset, on the
// same clock) and its erase value when the frames are erased.

#include "platform/ports/PortIo.h"
#include "platform/ports/SimPortIo.h"
#include "tests/support/ScriptRunLogs.h"

#include <gtest/gtest.h>

#include <vector>

namespace arvella {
namespace {

constexpr qint64 Ms = 10'000;

// One byte written to a register, and when.
struct PortWrite
{
    int port = 0;
    QString reg;
    int value = 0;
    qint64 stamp = 0;
};

class PortRunTest : public testsupport::ScriptRunLogs
{
protected:
    void SetUp() override
    {
        ScriptRunLogs::SetUp();
        // LPT1 at 0x378 (the machine's own), LPT2 and LPT3 added.
        io.setPort(2, 0x278, 0);
        io.setPort(3, 0x3bc, 0);
        platform::setPortIoForTesting(&io);
    }
    void TearDown() override
    {
        platform::setPortIoForTesting(nullptr);
        ScriptRunLogs::TearDown();
    }

    // The writes of the simulated machine's log to the data and control registers, by port.
    std::vector<PortWrite> writes() const
    {
        static const std::pair<int, quint16> bases[] = {{1, 0x378}, {2, 0x278}, {3, 0x3bc}};
        std::vector<PortWrite> found;
        for (const platform::SimPortIo::Access& access : io.log()) {
            if (!access.write)
                continue;
            for (const auto& [port, base] : bases) {
                if (access.address == base)
                    found.push_back(PortWrite{port, QStringLiteral("data"), access.value, access.stamp});
                else if (access.address == base + 2)
                    found.push_back(PortWrite{port, QStringLiteral("control"), access.value, access.stamp});
            }
        }
        return found;
    }

    platform::SimPortIo io;
};

TEST_F(PortRunTest, PortsWriteTheirValuesAtTheirFramesOnsets)
{
    ASSERT_TRUE(run(QStringLiteral(R"(
<text word> /items = ("A") </text>
<text later> /items = ("B") /position = (20%, 20%) </text>
<port start> /port = lpt1 /items = ("10000001") </port>
<port control> /port = lpt2 /subport = control /items = (7) /erase = 3 </port>
<port status> /port = lpt1 /subport = status /items = ("00000010") </port>
<port kept> /port = lptdata1 /items = (200) /erase = false </port>
<trial t>
/stimulusframes = [1 = word, start; 6 = later, control, status, kept]
/validresponse = (" ")
/timeout = 500
</trial>
)")))
        << receivedText();

    const QList<platform::FrameRecord> shown = frames();
    ASSERT_GE(shown.size(), 4) << "the empty screen, the two frames and the erase";
    const qint64 first = shown[1].onsetTime;
    const qint64 sixth = shown[2].onsetTime;
    const qint64 erased = shown.last().presentTime;
    QStringList seen;
    for (const PortWrite& write : writes()) {
        QString when = QString::number(write.stamp);
        if (write.stamp == first)
            when = QStringLiteral("frame 1");
        else if (write.stamp == sixth)
            when = QStringLiteral("frame 6");
        else if (write.stamp == erased)
            when = QStringLiteral("erase");
        else if (write.stamp < first)
            when = QStringLiteral("prepare");
        seen << QStringLiteral("lpt%1 %2 %3 at %4").arg(write.port).arg(write.reg).arg(write.value).arg(when);
    }
    // The data lines of LPT1 drive output from the ports' preparation on. The status register is
    // only read: its port sends nothing. /erase = false keeps the last value on the lines.
    EXPECT_EQ(seen.join(u'\n').toStdString(), QStringList({
                                                  "lpt1 control 0 at prepare",
                                                  "lpt1 control 0 at prepare",
                                                  "lpt1 data 129 at frame 1",
                                                  "lpt2 control 7 at frame 6",
                                                  "lpt1 data 200 at frame 6",
                                                  "lpt1 data 0 at erase",
                                                  "lpt2 control 3 at erase",
                                              })
                                                  .join(u'\n')
                                                  .toStdString());
    EXPECT_GT(sixth - first, 60 * Ms);
}

TEST_F(PortRunTest, AValueOfMoreThanAByteIsReportedAndItsLowByteSent)
{
    // The item becomes 300 as the port is prepared; the run then counts an error.
    EXPECT_FALSE(run(QStringLiteral(R"(
<text word> /items = ("A") </text>
<port wide> /port = lpt3 /items = (1) /onprepare = [port.wide.setitem(300, 1)] </port>
<trial t> /stimulusframes = [1 = word, wide] /validresponse = (" ") /timeout = 100 </trial>
)")));
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).contains(QStringLiteral("'300' is not a valid setting.")))
        << receivedText();
    QStringList values;
    for (const PortWrite& write : writes())
        values << QStringLiteral("lpt%1 %2 %3").arg(write.port).arg(write.reg).arg(write.value);
    EXPECT_EQ(values.join(u'\n').toStdString(), "lpt3 control 0\nlpt3 data 44\nlpt3 data 0");
}

} // namespace
} // namespace arvella
