// The ppdev backend's failures, each carrying errno and a text that says which file failed and
// what helps: a kernel port without its ppdev device, a device file that is no ppdev device, raw
// access without /dev/port, raw access to the system board's registers (refused before any file is
// touched), a port table that cannot be read. No parallel port hardware is needed: the port table
// and the device folder are the test's own.

#include "platform/ports/PpdevPortIo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace arvella::platform {
namespace {

class PpdevPortIoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write("table/parport0/base-addr", "888\t1912\n");
        QDir().mkpath(dir.filePath("dev"));
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    PpdevPortIo io() const { return PpdevPortIo(dir.filePath("table"), dir.filePath("dev")); }

    QTemporaryDir dir;
};

TEST_F(PpdevPortIoTest, OpeningAPortSaysWhyItCannotBeReached)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        quint16 address;
        int code;
        QStringList mentions;
    };
    const Case cases[] = {
        // The kernel drives LPT1, but ppdev is not loaded.
        {"no ppdev device", [] {}, 0x378, ENOENT, {"parport0", "ppdev"}},
        // Any register of the port needs its device, the extended control register included.
        {"no ppdev device for the second range", [] {}, 0x77A, ENOENT, {"parport0"}},
        // A file of that name that is no ppdev device cannot be claimed.
        {"not a ppdev device", [this] { write("dev/parport0", ""); }, 0x379, ENOTTY, {"parport0", "PPCLAIM"}},
        // An address of no kernel port needs raw access, which this machine does not offer.
        {"no raw access", [] {}, 0x2E8, ENOENT, {"0x2e8", "port", "raw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath("dev/parport0"));
        c.prepare();
        PpdevPortIo ports = io();
        PortIoError error;
        EXPECT_FALSE(ports.open({c.address}, error));
        EXPECT_EQ(error.code, c.code) << error.text.toStdString();
        for (const QString& mention : c.mentions)
            EXPECT_TRUE(error.text.contains(mention))
                << error.text.toStdString() << " lacks " << mention.toStdString();
        // A read tries the same and fails the same way.
        quint8 value = 0;
        EXPECT_FALSE(ports.readByte(c.address, value, error));
        EXPECT_EQ(error.code, c.code);
    }
}

TEST_F(PpdevPortIoTest, RawAccessNeverReachesTheSystemBoard)
{
    write("dev/port", QByteArray(4096, '\0'));
    PpdevPortIo ports = io();
    for (const quint16 address : {quint16(0x60), quint16(0x64), quint16(0xCF8), quint16(0xCFF)}) {
        SCOPED_TRACE(address);
        PortIoError error;
        EXPECT_FALSE(ports.writeByte(address, 0xFE, error));
        EXPECT_EQ(error.code, EPERM);
        EXPECT_TRUE(error.text.contains(QStringLiteral("system board"))) << error.text.toStdString();
    }
    QFile raw(dir.filePath("dev/port"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), QByteArray(4096, '\0'));

    // Just above the board's range a card's port is written at its offset.
    PortIoError error;
    ASSERT_TRUE(ports.writeByte(0x100, 0x42, error)) << error.text.toStdString();
    ports.close();
    raw.seek(0x100);
    EXPECT_EQ(raw.read(1), QByteArray(1, 0x42));
}

TEST_F(PpdevPortIoTest, ThePortTableIsReadAsTheKernelWritesIt)
{
    // A port without a second range, a malformed entry and a folder that is no port are passed
    // over; a machine without the table has no ports.
    write("table/parport1/base-addr", "632\n");
    write("table/parport2/base-addr", "garbage\n");
    write("table/default/spintime", "500\n");
    PpdevPortIo ports = io();
    PortIoError error;
    EXPECT_EQ(ports.findPortAddress(1, false, error), 0x378);
    EXPECT_EQ(ports.findPortAddress(1, true, error), 0x778);
    EXPECT_EQ(ports.findPortAddress(2, false, error), 0x278);
    EXPECT_EQ(ports.findPortAddress(2, true, error), 0);
    EXPECT_EQ(ports.findPortAddress(3, false, error), 0);
    EXPECT_EQ(error.code, 0);

    PpdevPortIo none(dir.filePath("no-table"), dir.filePath("dev"));
    EXPECT_EQ(none.findPortAddress(1, false, error), 0);
    EXPECT_EQ(error.code, 0);

    // An entry that exists and cannot be read is a failure, not a missing port.
    QFile::remove(dir.filePath("table/parport1/base-addr"));
    QDir().mkpath(dir.filePath("table/parport1/base-addr"));
    EXPECT_EQ(ports.findPortAddress(1, false, error), 0);
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_TRUE(error.text.contains(QStringLiteral("base-addr"))) << error.text.toStdString();
}

} // namespace
} // namespace arvella::platform
