/*
 * Pins down the simulated machine behind ISystemInfo: its fixed answers, injected faults and
 * settable facts, and the systemInfo() accessor that hands it out. Reads return a bool and fill an
 * argument, so the tests check both the result and what is left in the argument. Setters and fault
 * switches change one SimSystemInfo object, and reset() takes it back to its first state, read
 * counters included. The accessor test also changes process-wide state and has to put it back.
 */
#include "platform/system/SimSystemInfo.h"
#include "platform/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace arvella::platform;

// The documented machine: tests of the engine compare against exactly these facts.
TEST(SimSystemInfo, AnswersTheDocumentedMachine)
{
    SimSystemInfo sim;
    OsVersion version;
    ASSERT_TRUE(sim.osVersion(version));
    EXPECT_EQ(version.systemName, QStringLiteral("Linux"));
    EXPECT_EQ(version.release, QStringLiteral("6.1.0-sim"));
    EXPECT_EQ(version.machine, QStringLiteral("x86_64"));
    EXPECT_EQ(version.major, 6);
    EXPECT_EQ(version.minor, 1);
    EXPECT_EQ(version.build, 0);

    MemoryStatus memory;
    ASSERT_TRUE(sim.memoryStatus(memory));
    // 6ull << 30 is 6 GiB, or 6442450944 bytes; without the suffix the shift would overflow a
    // 32-bit int.
    EXPECT_EQ(memory.totalBytes, 6ull << 30);
    EXPECT_EQ(memory.availableBytes, 4ull << 30);

    EXPECT_EQ(sim.cpuSpeedMhz(), 2400u);
    EXPECT_DOUBLE_EQ(sim.timerResolutionMs(), 0.0001);

    const LocaleFacts locale = sim.userLocale();
    EXPECT_EQ(locale.languageName, QStringLiteral("English"));
    EXPECT_EQ(locale.languageCode, QStringLiteral("en"));
    EXPECT_EQ(locale.countryCode, QStringLiteral("US"));
    // 1033 is 0x0409, the Windows language identifier of US English.
    EXPECT_EQ(locale.languageId, 1033);
    EXPECT_FALSE(locale.rightToLeft);

    QList<NetworkAdapter> adapters;
    ASSERT_TRUE(sim.networkAdapters(adapters));
    ASSERT_EQ(adapters.size(), 2);
    EXPECT_EQ(adapters[0].name, QStringLiteral("eth0"));
    // fromHex turns the twelve digits into six raw bytes, so the address is compared as binary and
    // not as text.
    EXPECT_EQ(adapters[0].hardwareAddress, QByteArray::fromHex("02005E100001"));
    EXPECT_EQ(adapters[0].ipv4Addresses, QStringList{QStringLiteral("192.168.1.10")});
    EXPECT_EQ(adapters[1].name, QStringLiteral("wlan0"));
    EXPECT_EQ(adapters[1].hardwareAddress, QByteArray::fromHex("02005E100002"));
    EXPECT_EQ(adapters[1].ipv4Addresses, QStringList{QStringLiteral("10.0.0.7")});
}

TEST(SimSystemInfo, InjectedFaultsLeaveArgumentsUntouchedUntilReset)
{
    SimSystemInfo sim;
    sim.failOsVersion(true);
    sim.failMemoryStatus(true);
    sim.failNetworkAdapters(true);

    OsVersion version;
    // A marker that the failed call must leave in place.
    version.release = QStringLiteral("kept");
    EXPECT_FALSE(sim.osVersion(version));
    EXPECT_EQ(version.release, QStringLiteral("kept"));

    MemoryStatus memory{1, 1};
    EXPECT_FALSE(sim.memoryStatus(memory));
    EXPECT_EQ(memory.totalBytes, 1u);

    QList<NetworkAdapter> adapters{{QStringLiteral("kept"), {}, {}}};
    EXPECT_FALSE(sim.networkAdapters(adapters));
    ASSERT_EQ(adapters.size(), 1);
    EXPECT_EQ(adapters[0].name, QStringLiteral("kept"));
    // A failed read still counts, so one failing call to each gives 1.
    EXPECT_EQ(sim.memoryReads(), 1);
    EXPECT_EQ(sim.adapterReads(), 1);

    sim.setCpuSpeedMhz(1);
    sim.setLocale(QStringLiteral("he_IL"));
    // Has to undo the three faults, the CPU speed and the locale together.
    sim.reset();
    EXPECT_TRUE(sim.osVersion(version));
    EXPECT_TRUE(sim.memoryStatus(memory));
    EXPECT_TRUE(sim.networkAdapters(adapters));
    EXPECT_EQ(adapters.size(), 2);
    EXPECT_EQ(sim.cpuSpeedMhz(), 2400u);
    EXPECT_EQ(sim.userLocale().languageCode, QStringLiteral("en"));
    // The count is 1 and not 2: reset() cleared the failed read, and one successful read followed
    // it.
    EXPECT_EQ(sim.memoryReads(), 1);
}

TEST(SimSystemInfo, LocaleNamesGiveTheirFacts)
{
    SimSystemInfo sim;
    sim.setLocale(QStringLiteral("ar_SA"));
    const LocaleFacts facts = sim.userLocale();
    EXPECT_EQ(facts.languageName, QStringLiteral("Arabic"));
    EXPECT_EQ(facts.countryCode, QStringLiteral("SA"));
    EXPECT_EQ(facts.languageId, 0x0401);
    EXPECT_TRUE(facts.rightToLeft);
}

// Tests run with ARVELLA_PLATFORM=sim: the process's facts are the simulated machine, and a test
// may put its own in their place.
TEST(SystemInfoAccessor, ChoosesSimAndAcceptsAReplacement)
{
    EXPECT_EQ(&systemInfo(), static_cast<ISystemInfo*>(&simSystemInfo()));
    SimSystemInfo replacement;
    replacement.setCpuSpeedMhz(1234);
    // The accessor returns this very object from here on, so it must be withdrawn before
    // replacement goes out of scope.
    setSystemInfoForTesting(&replacement);
    EXPECT_EQ(systemInfo().cpuSpeedMhz(), 1234u);
    setSystemInfoForTesting(nullptr);
    EXPECT_EQ(&systemInfo(), static_cast<ISystemInfo*>(&simSystemInfo()));
}

TEST(SimSystemInfo, TheDesktopIsAPrivateFolderUnlessTestsChooseAnother)
{
    SimSystemInfo sim;
    QString folder = QStringLiteral("kept");
    ASSERT_TRUE(sim.desktopFolder(folder));
    // Never the user's own desktop: a folder of its own in the temporary folder, made 0700.
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QStringLiteral("/arvella-sim-desktop-"))) << folder.toStdString();
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    // isDir() follows links, so a link to a folder would pass the check above.
    EXPECT_FALSE(info.isSymLink());
    // The result is non-empty as soon as one of the three bits is set.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    sim.setDesktopFolder(QStringLiteral("/somewhere/desktop"));
    ASSERT_TRUE(sim.desktopFolder(folder));
    EXPECT_EQ(folder, QStringLiteral("/somewhere/desktop"));

    // The fault wins over the chosen folder, and the argument keeps the path from the previous
    // read.
    sim.failDesktopFolder(true);
    EXPECT_FALSE(sim.desktopFolder(folder));
    EXPECT_EQ(folder, QStringLiteral("/somewhere/desktop"));

    // Clears both the fault and the chosen path, so the private folder is answered again.
    sim.reset();
    ASSERT_TRUE(sim.desktopFolder(folder));
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QStringLiteral("/arvella-sim-desktop-")));
}
