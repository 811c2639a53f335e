// What every port I/O backend does alike: the system's table of parallel ports gives each LPT
// port's I/O ranges, and a register reads back what was written to it. The simulated register
// file and the ppdev backend (over a port table and a device folder of the test's own, where an
// address of no kernel port is a byte of the raw port file) pass the same cases.

#include "platform/ports/PpdevPortIo.h"
#include "platform/ports/SimPortIo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace arvella::platform {
namespace {

// LPT1 at 0x3BC with its second range at 0x7BC, LPT2 at 0x278 without one.
struct Backend
{
    const char* name;
    std::function<std::unique_ptr<IPortIo>(const QTemporaryDir&)> make;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

const Backend Backends[] = {
    {"simulated",
     [](const QTemporaryDir&) {
         auto io = std::make_unique<SimPortIo>();
         io->removePort(1);
         io->setPort(1, 0x3BC, 0x7BC);
         io->setPort(2, 0x278, 0);
         return std::unique_ptr<IPortIo>(std::move(io));
     }},
    {"ppdev",
     [](const QTemporaryDir& dir) {
         writeFile(dir.filePath("table/parport0/base-addr"), "956\t1980\n");
         writeFile(dir.filePath("table/parport1/base-addr"), "632\t0\n");
         writeFile(dir.filePath("table/default/timeslice"), "200\n");
         writeFile(dir.filePath("dev/port"), QByteArray());
         return std::unique_ptr<IPortIo>(
             std::make_unique<PpdevPortIo>(dir.filePath("table"), dir.filePath("dev")));
     }},
};

class PortIoContract : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        io = GetParam().make(dir);
    }

    QTemporaryDir dir;
    std::unique_ptr<IPortIo> io;
};

TEST_P(PortIoContract, TheSystemsTableGivesEachPortItsRanges)
{
    struct Case
    {
        int port;
        bool secondRange;
        quint16 address;
    };
    const Case cases[] = {
        {1, false, 0x3BC}, {1, true, 0x7BC}, {2, false, 0x278}, {2, true, 0}, {3, false, 0}, {0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "LPT" << c.port << (c.secondRange ? " second range" : ""));
        PortIoError error;
        EXPECT_EQ(io->findPortAddress(c.port, c.secondRange, error), c.address);
        EXPECT_EQ(error.code, 0) << error.text.toStdString();
    }
}

TEST_P(PortIoContract, ARegisterReadsBackWhatWasWrittenToIt)
{
    PortIoError error;
    ASSERT_TRUE(io->open({0, 0x2E8}, error)) << error.text.toStdString();
    for (const auto& [address, value] :
         {std::pair<quint16, quint8>{0x2E8, 0x5A}, {0x2E9, 0xA5}, {0x2E8, 0x00}}) {
        ASSERT_TRUE(io->writeByte(address, value, error)) << error.text.toStdString();
        quint8 read = 0xFF;
        ASSERT_TRUE(io->readByte(address, read, error)) << error.text.toStdString();
        EXPECT_EQ(read, value) << std::hex << address;
    }
    quint8 other = 0xFF;
    ASSERT_TRUE(io->readByte(0x2E9, other, error));
    EXPECT_EQ(other, 0xA5);
    // Closed, an access opens what it needs again.
    io->close();
    ASSERT_TRUE(io->writeByte(0x2E8, 0x11, error)) << error.text.toStdString();
    ASSERT_TRUE(io->readByte(0x2E8, other, error));
    EXPECT_EQ(other, 0x11);
}

INSTANTIATE_TEST_SUITE_P(Backends, PortIoContract, ::testing::ValuesIn(Backends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace arvella::platform
