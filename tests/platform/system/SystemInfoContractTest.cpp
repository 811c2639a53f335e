/*
 * Runs one set of expectations against the simulated and the Linux system information through
 * ISystemInfo. SetUp builds a fresh backend from the test parameter, and the tests read it through
 * the interface alone. The Linux backend answers for whatever machine runs the tests, so most
 * facts are checked by ranges and relations instead of exact values.
 */
#include "platform/system/LinuxSystemInfo.h"
#include "platform/system/SimSystemInfo.h"

#include <gtest/gtest.h>

#include <QHostAddress>

#include <functional>
#include <memory>

using namespace arvella::platform;

namespace {

struct Backend
{
    const char* name;
    // A factory and not an object, so that a test does not inherit a backend that another one has
    // used.
    std::function<std::unique_ptr<ISystemInfo>()> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Backend& backend, std::ostream* os)
{
    *os << backend.name;
}

// What the engine relies on from any machine, real or simulated.
class SystemInfoContract : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override { info = GetParam().make(); }
    std::unique_ptr<ISystemInfo> info;
};

} // namespace

TEST_P(SystemInfoContract, NamesTheSystem)
{
    OsVersion version;
    ASSERT_TRUE(info->osVersion(version));
    EXPECT_EQ(version.systemName, QStringLiteral("Linux"));
    EXPECT_FALSE(version.release.isEmpty());
    EXPECT_FALSE(version.machine.isEmpty());
    EXPECT_GE(version.major, 2);
}

TEST_P(SystemInfoContract, ReportsMemory)
{
    MemoryStatus status;
    ASSERT_TRUE(info->memoryStatus(status));
    // 16 << 20 is 16777216 bytes, or 16 MiB.
    EXPECT_GT(status.totalBytes, quint64(16) << 20);
    EXPECT_GT(status.availableBytes, 0u);
    EXPECT_LE(status.availableBytes, status.totalBytes);
}

TEST_P(SystemInfoContract, DescribesTheUserLocale)
{
    const LocaleFacts facts = info->userLocale();
    EXPECT_FALSE(facts.languageName.isEmpty());
    EXPECT_GE(facts.languageCode.size(), 2);
    EXPECT_NE(facts.languageId, 0);
}

TEST_P(SystemInfoContract, ListsAdaptersWithoutLoopback)
{
    QList<NetworkAdapter> adapters;
    ASSERT_TRUE(info->networkAdapters(adapters));
    // An empty list passes, since a machine may have no adapter but loopback.
    for (const NetworkAdapter& adapter : adapters) {
        SCOPED_TRACE(adapter.name.toStdString());
        EXPECT_FALSE(adapter.name.isEmpty());
        EXPECT_NE(adapter.name, QStringLiteral("lo"));
        // A colon marks a Linux alias such as eth0:1, which is not an adapter of its own.
        EXPECT_FALSE(adapter.name.contains(u':'));
        for (const QString& address : adapter.ipv4Addresses) {
            QHostAddress parsed;
            EXPECT_TRUE(parsed.setAddress(address)) << address.toStdString();
            EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol);
            EXPECT_FALSE(parsed.isLoopback()) << address.toStdString();
        }
    }
}

TEST_P(SystemInfoContract, TimerResolutionIsTheCounterTickOrCoarser)
{
    const double resolution = info->timerResolutionMs();
    EXPECT_GE(resolution, 0.0001);
    EXPECT_LT(resolution, 100.0);
}

// The last argument names the runs after the backend, so they end in /Sim and /Linux instead of /0
// and /1.
INSTANTIATE_TEST_SUITE_P(
    Backends, SystemInfoContract,
    ::testing::Values(Backend{"Sim", [] { return std::make_unique<SimSystemInfo>(); }},
                      Backend{"Linux", [] { return std::make_unique<LinuxSystemInfo>(); }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });
