// The COM port table: what the setting's text gives, and the names the listed ports get from it
// and from the rule.

#include "platform/ports/ComPortTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace arvella::platform {
namespace {

TEST(ComPortTableTest, TheSettingTextGivesItsEntriesAndNamesWhatItCannotRead)
{
    struct Case
    {
        const char* text;
        QMap<int, QString> entries;
        int problems;
    };
    const Case cases[] = {
        {"", {}, 0},
        {"COM1=/dev/ttyUSB0", {{1, "/dev/ttyUSB0"}}, 0},
        {" com3 = /dev/serial/by-id/usb-x-if00 ;COM12=/dev/ttyACM1\n", {{3, "/dev/serial/by-id/usb-x-if00"}, {12, "/dev/ttyACM1"}}, 0},
        {"COM2=/a,COM256=/b", {{2, "/a"}, {256, "/b"}}, 0},
        // Not entries: no number, out of range, no path, no "=".
        {"COMx=/a; COM0=/a; COM257=/a; COM4=; /dev/ttyUSB0", {}, 5},
        // The last of two entries of one port counts.
        {"COM5=/a; COM5=/b", {{5, "/b"}}, 1},
    };
    for (const Case& c : cases) {
        QStringList problems;
        const ComPortTable table = ComPortTable::parse(QString::fromUtf8(c.text), problems);
        EXPECT_EQ(table.entries(), c.entries) << c.text;
        EXPECT_EQ(problems.size(), c.problems) << c.text << ": " << problems.join(u'|').toStdString();
    }
}

TEST(ComPortTableTest, ComNamesAreReadInAnyCaseWithinTheTablesRange)
{
    const std::pair<const char*, int> cases[] = {
        {"COM1", 1}, {"com7", 7}, {"Com256", 256}, {"COM0", 0}, {"COM257", 0}, {"COM", 0}, {"LPT1", 0}, {"/dev/ttyS0", 0},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(ComPortTable::portNumber(QString::fromLatin1(name)), number) << name;
}

class ComPortNamingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A node file in the test's folder, standing for a device node.
    QString node(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    QString link(const QString& name, const QString& target)
    {
        QDir().mkpath(QFileInfo(m_dir.filePath(name)).path());
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }
    static SerialPortDescription listed(const QString& path)
    {
        SerialPortDescription port;
        port.devicePath = path;
        return port;
    }
    // "COMn path-relative-to-the-folder" for each named port, in order, joined by ", ".
    std::string names(const QList<SerialPortDescription>& ports) const
    {
        QStringList result;
        for (const SerialPortDescription& port : ports)
            result << port.portName + u' ' + QDir(m_dir.path()).relativeFilePath(port.devicePath);
        return result.join(QStringLiteral(", ")).toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(ComPortNamingTest, WithoutATableUartsKeepTheirIndexAndAdaptersCountFromCom3InNodeOrder)
{
    const QList<SerialPortDescription> ports = {
        listed(node("ttyUSB10")), listed(node("ttyS1")), listed(node("ttyUSB2")),
        listed(node("ttyACM0")),  listed(node("ttyS0")), listed(node("ttyUSB0")),
    };
    EXPECT_EQ(names(ComPortTable().name(ports)),
              "COM1 ttyS0, COM2 ttyS1, COM3 ttyACM0, COM4 ttyUSB0, COM5 ttyUSB2, COM6 ttyUSB10");
}

TEST_F(ComPortNamingTest, TheTableNamesPortsByNodeOrLinkAddsTerminalsItNamesAndTheRuleFillsTheRest)
{
    const QString usb0 = node("ttyUSB0");
    const QString usb1 = node("ttyUSB1");
    const QString uart = node("ttyS0");
    const QString pseudo = node("pts/7");
    ComPortTable table;
    // A stable link to the second adapter; the UART moved to COM9; a terminal nobody lists; a
    // path that does not exist (left out).
    table.set(3, link("by-id/usb-adapter-if00", usb1));
    table.set(9, uart);
    table.set(4, pseudo);
    table.set(5, m_dir.filePath("ttyUSB7"));
    const QList<SerialPortDescription> named = table.name({listed(usb0), listed(usb1), listed(uart)});
    EXPECT_EQ(names(named), "COM3 ttyUSB1, COM4 pts/7, COM6 ttyUSB0, COM9 ttyS0");
}

TEST_F(ComPortNamingTest, AUartWhoseNumberIsTakenFollowsTheRule)
{
    ComPortTable table;
    table.set(1, node("ttyUSB0"));
    const QList<SerialPortDescription> named = table.name({listed(m_dir.filePath("ttyUSB0")), listed(node("ttyS0"))});
    EXPECT_EQ(names(named), "COM1 ttyUSB0, COM3 ttyS0");
}

} // namespace
} // namespace arvella::platform
