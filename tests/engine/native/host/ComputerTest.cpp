#include "engine/native/host/Computer.h"

#include "engine/expressions/ExpressionError.h"
#include "engine/files/Path.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/FunctionRegistry.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"
#include "platform/core/Platform.h"
#include "platform/system/SimSystemInfo.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace arvella;

namespace {

std::vector<RuntimeMessage> g_messages;

void recordMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

QByteArray mac(const char* hex)
{
    return QByteArray::fromHex(hex);
}

class ComputerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        // A script for the computer's properties. Its registries start empty of computers (the
        // process-wide one registers in every new script), so this test's computer owns the
        // "computer" keys.
        script = Script::create(&context);
        ASSERT_NE(script, nullptr);
        script->properties().clear();
        script->functions().clear();
    }
    void TearDown() override { script.reset(); }

    // The property's value read through the script's registry, as an expression would.
    ExpressionValue read(const char* qualifiedName) const
    {
        Property* property = script ? script->properties().find(QString::fromLatin1(qualifiedName)) : nullptr;
        EXPECT_NE(property, nullptr) << qualifiedName;
        return property ? property->value() : ExpressionValue();
    }

    // Whether the current script knows the name (false without a script).
    bool registered(const QString& qualifiedName) const
    {
        return script && script->properties().contains(qualifiedName);
    }

    // The registered members of an indexed family, "computer.ipaddress.1" and on.
    int familySize(const char* keyword) const
    {
        const QString prefix = QStringLiteral("computer.%1.").arg(QLatin1String(keyword));
        int count = 0;
        for (const QString& key : script->properties().keys())
            count += key.startsWith(prefix) ? 1 : 0;
        return count;
    }

    platform::SimSystemInfo sim;
    // Every message of the run is recorded.
    arvella::testing::CapturingContext context{&recordMessage};
    std::unique_ptr<Script> script;
};

} // namespace

TEST_F(ComputerTest, AnswersEveryPropertyOfTheSimulatedMachine)
{
    Computer computer(sim);
    computer.collect();

    using Type = ExpressionValue::Type;
    struct Case
    {
        const char* name;
        Type type;
        const char* text;
    };
    const Case cases[] = {
        {"computer.os", Type::String, "\"linux\""},
        {"computer.platform", Type::String, "\"linux\""},
        {"computer.osmajorversion", Type::Integer, "6"},
        {"computer.osminorversion", Type::Integer, "1"},
        {"computer.timerresolution", Type::Double, "0.0001000000000000000"},
        {"computer.cpuspeed", Type::Integer, "2400"},
        {"computer.memory", Type::Integer, "6291456"},
        {"computer.availablememory", Type::Integer, "4194304"},
        {"computer.language", Type::String, "\"English\""},
        {"computer.languageid", Type::Integer, "1033"},
        {"computer.languagecode", Type::String, "en"},
        {"computer.countrycode", Type::String, "US"},
        {"computer.macaddress.1", Type::String, "\"02-00-5E-10-00-01\""},
        {"computer.macaddress.2", Type::String, "\"02-00-5E-10-00-02\""},
        {"computer.ipaddress.1", Type::String, "\"192.168.1.10\""},
        {"computer.ipaddress.2", Type::String, "\"10.0.0.7\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExpressionValue value = read(c.name);
        EXPECT_EQ(value.type(), c.type);
        if (c.type == Type::Double)
            EXPECT_DOUBLE_EQ(value.doubleValue(), 0.0001);
        else
            EXPECT_EQ(value.toString(), QString::fromLatin1(c.text));
        Property* property = script->properties().find(QString::fromLatin1(c.name));
        ASSERT_NE(property, nullptr);
        EXPECT_TRUE(property->isReadOnly());
        EXPECT_EQ(property->owner(), &computer);
    }
    EXPECT_FALSE(registered(QStringLiteral("computer.ipaddress.3")));
    EXPECT_FALSE(registered(QStringLiteral("computer.macaddress.3")));
    EXPECT_FALSE(registered(QStringLiteral("computer.ipaddress")));
    EXPECT_EQ(script->properties().size(), 16);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ComputerTest, IsTheProcessWideComputerForItsLifetime)
{
    EXPECT_EQ(ComputerBase::current(), nullptr);
    {
        Computer computer(sim);
        EXPECT_EQ(ComputerBase::current(), &computer);
        for (const QString& name : {computer.name(), computer.qualifiedName(), computer.baseName(),
                                    computer.typeName()})
            EXPECT_EQ(name, QStringLiteral("computer"));
        EXPECT_EQ(computer.elementType(), -1);
        EXPECT_FALSE(computer.isNamed());
        EXPECT_FALSE(computer.isElement());
        EXPECT_FALSE(computer.isImplicit());
        ExpressionValue result;
        EXPECT_EQ(computer.callFunction(0, {}, result), exprerr::NotSupported);
    }
    EXPECT_EQ(ComputerBase::current(), nullptr);
    // Its properties went with it.
    EXPECT_EQ(script->properties().size(), 0);
}

TEST_F(ComputerTest, EveryNewScriptFindsTheComputerAgain)
{
    // Made between scripts: no registry yet, so the computer holds its properties itself.
    script.reset();
    Computer computer(sim);
    computer.registerProperties();
    Property* held = computer.ownProperty(QStringLiteral("os"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->owner(), &computer);
    // The first script takes them over: the same objects, now found by qualified name.
    script = Script::create(&context);
    EXPECT_TRUE(registered(QStringLiteral("computer.os")));
    EXPECT_EQ(script->properties().find(QStringLiteral("computer.os")), held);
    EXPECT_EQ(computer.ownProperty(QStringLiteral("os")), held);
    // The first script emptied its registries when it ended; the next one gets the computer back.
    script.reset();
    EXPECT_FALSE(registered(QStringLiteral("computer.os")));
    EXPECT_TRUE(computer.ownProperties().isEmpty());
    script = Script::create(&context);
    EXPECT_TRUE(registered(QStringLiteral("computer.os")));
    EXPECT_EQ(computer.ownProperty(QStringLiteral("os")),
              script->properties().find(QStringLiteral("computer.os")));
}

TEST_F(ComputerTest, RefusesWritesAndUnknownOrOutOfRangeReads)
{
    Computer computer(sim);
    computer.collect();

    Property* os = script->properties().find(QStringLiteral("computer.os"));
    ASSERT_NE(os, nullptr);
    os->setValue(ExpressionValue(QStringLiteral("\"win7\"")));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_EQ(g_messages[0].text(),
              QStringLiteral("Unable to set the value of readonly property 'os' on element 'computer'."));
    EXPECT_EQ(read("computer.os").toString(), QStringLiteral("\"linux\""));
    EXPECT_FALSE(computer.setProperty(*os, ExpressionValue(qint32(1))));

    struct Case
    {
        PropertyCode code;
        int index;
    };
    const Case refused[] = {
        {prop::ipaddress, 0}, {prop::ipaddress, -1}, {prop::ipaddress, 3}, {prop::macaddress, 3},
        {prop::macaddress, 0}, {prop::name, -1}, {FirstNamedPropertyCode, -1},
    };
    for (const Case& c : refused) {
        Property probe(&computer, c.code, true, c.index);
        ExpressionValue value;
        EXPECT_FALSE(computer.getProperty(probe, value)) << c.code << "." << c.index;
    }
}

TEST_F(ComputerTest, VersionFollowsTheKernel)
{
    struct Case
    {
        const char* name;
        const char* system;
        const char* release;
        const char* machine;
        bool fails;
        const char* os;
        qint32 osCode;
        qint32 major, minor;
        const char* versionText;
        const char* osVersionName;
    };
    const Case cases[] = {
        {"debian", "Linux", "6.1.0-18-amd64", "x86_64", false, "\"linux\"", 14, 6, 1, "6.1.0",
         "Linux 6.1.0-18-amd64; x86_64"},
        {"arm", "Linux", "5.15.92-v8+", "aarch64", false, "\"linux\"", 14, 5, 15, "5.15.92",
         "Linux 5.15.92-v8+; aarch64"},
        {"other kernel", "GNU", "0.9", "i686-AT386", false, "\"future\"", 13, 0, 9, "0.9.0",
         "GNU 0.9; i686-AT386"},
        {"unreadable", "", "", "", true, "", -1, 0, 0, "", "Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->properties().clear();
        sim.reset();
        sim.setOsVersion(platform::makeOsVersion(QString::fromLatin1(c.system), QString::fromLatin1(c.release),
                                                 QString::fromLatin1(c.machine)));
        sim.failOsVersion(c.fails);
        Computer computer(sim);
        computer.collect();
        EXPECT_EQ(read("computer.os").toString(), QString::fromLatin1(c.os));
        EXPECT_EQ(read("computer.osmajorversion").toInteger(), c.major);
        EXPECT_EQ(read("computer.osminorversion").toInteger(), c.minor);
        EXPECT_EQ(computer.osCode(), c.osCode);
        EXPECT_EQ(computer.versionText(), QString::fromLatin1(c.versionText));
        EXPECT_EQ(computer.osVersionName(), QString::fromLatin1(c.osVersionName));
        // The web requests name the same system.
        EXPECT_EQ(webIdentity().osVersionName, QString::fromLatin1(c.osVersionName));
    }
}

TEST_F(ComputerTest, OsKeywordsKeepTheirCodes)
{
    const char* const expected[] = {"win32s", "win95", "win98", "winnt35", "winnt4", "win2000", "winme", "winxp",
                                    "win2003", "vista", "win7", "osx", "win8", "future", "linux"};
    ASSERT_EQ(std::size(expected), std::size_t(OsKeywordCount));
    for (int code = 0; code < OsKeywordCount; ++code)
        EXPECT_EQ(osKeyword(code), QString::fromLatin1(expected[code]));
    EXPECT_EQ(osKeyword(oscode::Linux), QStringLiteral("linux"));
    EXPECT_EQ(osKeyword(-1), QString());
    EXPECT_EQ(osKeyword(OsKeywordCount), QString());
}

TEST_F(ComputerTest, TheOsNeverChangesOnceCollected)
{
    Computer computer(sim);
    computer.collect();
    const QString name = computer.osVersionName();
    sim.setOsVersion(platform::makeOsVersion(QStringLiteral("Linux"), QStringLiteral("7.0.0"), QStringLiteral("riscv64")));
    EXPECT_EQ(read("computer.os").toString(), QStringLiteral("\"linux\""));
    EXPECT_EQ(read("computer.osmajorversion").toInteger(), 6);
    EXPECT_EQ(computer.osVersionName(), name);
}

TEST_F(ComputerTest, MemoryIsReadAfreshOnEveryRead)
{
    struct Case
    {
        const char* name;
        quint64 totalBytes;
        quint64 availableBytes;
        qint64 memoryKb;
        qint64 availableKb;
        quint32 load;
    };
    const Case cases[] = {
        {"6 GB", 6ull << 30, 3ull << 30, 6291456, 3145728, 50},
        {"halves round up", 1536, 1535, 2, 1, 0},
        {"available above total", 4096, 8192, 4, 4, 0},
        {"nearly full", 1000 * 1024, 1024, 1000, 1, 100},
        {"2 TB", 2ull << 40, 1ull << 40, 2147483648, 1073741824, 50},
        {"beyond 4 TiB", 5ull << 40, 0, 5368709120, 0, 100},
        {"no memory", 0, 0, 0, 0, 0},
    };
    Computer computer(sim);
    computer.collect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.setMemoryStatus({c.totalBytes, c.availableBytes});
        EXPECT_EQ(read("computer.memory").toInteger(), c.memoryKb);
        EXPECT_EQ(read("computer.availablememory").toInteger(), c.availableKb);
        EXPECT_EQ(computer.memoryLoad(), c.load);
    }

    // A failed read keeps the values of the last one.
    sim.setMemoryStatus({8ull << 30, 2ull << 30});
    EXPECT_EQ(read("computer.availablememory").toInteger(), 2097152);
    sim.failMemoryStatus(true);
    const int readsBefore = sim.memoryReads();
    EXPECT_EQ(read("computer.memory").toInteger(), 8388608);
    EXPECT_EQ(read("computer.availablememory").toInteger(), 2097152);
    EXPECT_EQ(sim.memoryReads(), readsBefore + 2);
}

TEST_F(ComputerTest, LanguageComesFromTheUserLocale)
{
    struct Case
    {
        const char* locale;
        const char* language;
        qint64 languageId;
        const char* languageCode;
        const char* countryCode;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"de_DE", "\"German\"", 1031, "de", "DE", false},
        {"fr_CA", "\"French\"", 3084, "fr", "CA", false},
        {"ar_EG", "\"Arabic\"", 3073, "ar", "EG", true},
        {"he_IL", "\"Hebrew\"", 1037, "he", "IL", true},
        {"C", "\"English\"", 1033, "en", "US", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        script->properties().clear();
        sim.setLocale(QString::fromLatin1(c.locale));
        Computer computer(sim);
        computer.collect();
        EXPECT_EQ(read("computer.language").toString(), QString::fromLatin1(c.language));
        EXPECT_EQ(read("computer.languageid").toInteger(), c.languageId);
        EXPECT_EQ(read("computer.languagecode").toString(), QString::fromLatin1(c.languageCode));
        EXPECT_EQ(read("computer.countrycode").toString(), QString::fromLatin1(c.countryCode));
        EXPECT_EQ(computer.isRightToLeft(), c.rightToLeft);
    }
}

TEST_F(ComputerTest, NetworkAddressesFromTheAdapters)
{
    using Adapters = QList<platform::NetworkAdapter>;
    struct Case
    {
        const char* name;
        Adapters adapters;
        QStringList macs;
        QStringList ips;
    };
    const Case cases[] = {
        {"no adapters", {}, {}, {}},
        {"only 0.0.0.0",
         {{QStringLiteral("eth0"), mac("00155D012A3B"), {QStringLiteral("0.0.0.0")}}},
         {QStringLiteral("00-15-5D-01-2A-3B")},
         {}},
        {"addresses that are not shown",
         {{QStringLiteral("eth0"), mac("A0B1C2D3E4F5"),
           {QStringLiteral("1.1.1.1"), QStringLiteral("127.0.0.1"), QStringLiteral("1.2.3"),
            QStringLiteral("1.2.3.4"), QStringLiteral("10.1.2.3")}}},
         {QStringLiteral("A0-B1-C2-D3-E4-F5")},
         {QStringLiteral("1.2.3.4"), QStringLiteral("10.1.2.3")}},
        {"adapter order kept, addresses numbered across adapters",
         {{QStringLiteral("wg0"), QByteArray(), {QStringLiteral("10.8.0.2")}},
          {QStringLiteral("ib0"), mac("0102030405060708"), {}},
          {QStringLiteral("eth1"), mac("0A0B0C"), {QStringLiteral("172.16.0.9"), QStringLiteral("172.16.0.10")}}},
         {QStringLiteral("00-00-00-00-00-00"), QStringLiteral("01-02-03-04-05-06"), QStringLiteral("0A-0B-0C-00-00-00")},
         {QStringLiteral("10.8.0.2"), QStringLiteral("172.16.0.9"), QStringLiteral("172.16.0.10")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->properties().clear();
        sim.setNetworkAdapters(c.adapters);
        Computer computer(sim);
        computer.collect();
        EXPECT_EQ(computer.macAddresses(), c.macs);
        EXPECT_EQ(computer.ipAddresses(), c.ips);
        EXPECT_EQ(familySize("macaddress"), c.macs.size());
        EXPECT_EQ(familySize("ipaddress"), c.ips.size());
        for (qsizetype i = 0; i < c.macs.size(); ++i) {
            EXPECT_EQ(read(QStringLiteral("computer.macaddress.%1").arg(i + 1).toLatin1()).toString(),
                      u'"' + c.macs[i] + u'"');
        }
        for (qsizetype i = 0; i < c.ips.size(); ++i) {
            EXPECT_EQ(read(QStringLiteral("computer.ipaddress.%1").arg(i + 1).toLatin1()).toString(),
                      u'"' + c.ips[i] + u'"');
        }
        EXPECT_EQ(computer.firstMacAddress(), c.macs.value(0));
        EXPECT_EQ(computer.firstIpAddress(), c.ips.value(0));
        const SessionFacts facts = computer.sessionFacts();
        EXPECT_EQ(facts.firstMacAddress, c.macs.value(0));
        EXPECT_EQ(facts.firstIpAddress, c.ips.value(0));
        EXPECT_EQ(webIdentity().macAddress, c.macs.value(0));
        EXPECT_EQ(webIdentity().ipAddress, c.ips.value(0));
    }
}

TEST_F(ComputerTest, MoreThan32AdaptersKeepTheFirst32)
{
    QList<platform::NetworkAdapter> adapters;
    for (int i = 0; i < 40; ++i) {
        const char bytes[] = {2, 0, 0, 0, 0, char(i)};
        adapters.append({QStringLiteral("veth%1").arg(i), QByteArray(bytes, sizeof bytes),
                         {QStringLiteral("10.0.%1.1").arg(i)}});
    }
    sim.setNetworkAdapters(adapters);
    Computer computer(sim);
    computer.collect();
    ASSERT_EQ(computer.macAddresses().size(), Computer::MaxAdapters);
    EXPECT_EQ(computer.macAddresses().first(), QStringLiteral("02-00-00-00-00-00"));
    EXPECT_EQ(computer.macAddresses().last(), QStringLiteral("02-00-00-00-00-1F"));
    EXPECT_EQ(computer.ipAddresses().size(), 32);
    EXPECT_EQ(computer.ipAddresses().last(), QStringLiteral("10.0.31.1"));
    EXPECT_EQ(familySize("macaddress"), 32);
    EXPECT_FALSE(registered(QStringLiteral("computer.macaddress.33")));
}

TEST_F(ComputerTest, EachRegistrationLeavesOnePropertyPerAddress)
{
    Computer computer(sim);
    computer.collect();

    // Again while registered, and again after a script emptied the registry.
    computer.registerProperties();
    EXPECT_EQ(familySize("macaddress"), 2);
    EXPECT_EQ(familySize("ipaddress"), 2);
    script->properties().clear();
    computer.registerProperties();
    EXPECT_EQ(familySize("macaddress"), 2);
    EXPECT_EQ(familySize("ipaddress"), 2);
    EXPECT_EQ(script->properties().size(), 16);

    // An adapter gone: its properties go too.
    sim.setNetworkAdapters(sim.defaultNetworkAdapters().mid(0, 1));
    computer.registerProperties();
    EXPECT_EQ(familySize("macaddress"), 1);
    EXPECT_EQ(familySize("ipaddress"), 1);
    EXPECT_FALSE(registered(QStringLiteral("computer.macaddress.2")));
    EXPECT_EQ(computer.ownProperty(QStringLiteral("macaddress.2")), nullptr);
    EXPECT_NE(computer.ownProperty(QStringLiteral("macaddress.1")), nullptr);
}

TEST_F(ComputerTest, AFailedAdapterListKeepsTheAddressesAndTheirProperties)
{
    Computer computer(sim);
    computer.collect();
    sim.failNetworkAdapters(true);
    sim.setNetworkAdapters({});

    computer.registerProperties();
    EXPECT_EQ(computer.macAddresses().size(), 2);
    EXPECT_EQ(familySize("macaddress"), 2);

    // A new script emptied the registry: the kept addresses are registered again.
    script->properties().clear();
    computer.registerProperties();
    EXPECT_EQ(familySize("macaddress"), 2);
    EXPECT_EQ(familySize("ipaddress"), 2);
    EXPECT_EQ(read("computer.ipaddress.2").toString(), QStringLiteral("\"10.0.0.7\""));
    EXPECT_EQ(computer.firstIpAddress(), QStringLiteral("192.168.1.10"));
}

TEST_F(ComputerTest, SessionFactsForTheLogHeader)
{
    Computer computer(sim);
    computer.collect();
    sim.setMemoryStatus({6ull << 30, 1ull << 30});
    const SessionFacts facts = computer.sessionFacts();
    EXPECT_EQ(facts.osVersionName, QStringLiteral("Linux 6.1.0-sim; x86_64"));
    EXPECT_EQ(facts.totalMemoryKb, 6291456u);
    EXPECT_EQ(facts.availableMemoryKb, 1048576u);
    EXPECT_EQ(facts.cpuSpeedMhz, 2400u);
    EXPECT_DOUBLE_EQ(facts.timerResolutionMs, 0.0001);
    EXPECT_EQ(facts.firstIpAddress, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(facts.firstMacAddress, QStringLiteral("02-00-5E-10-00-01"));
}

// Last in this file: the process-wide computer stays for the rest of the process.
TEST_F(ComputerTest, InstanceIsCreatedOnceOnTheProcessSystem)
{
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "needs ARVELLA_PLATFORM=sim";
    Computer& computer = Computer::instance();
    EXPECT_EQ(&Computer::instance(), &computer);
    EXPECT_EQ(ComputerBase::current(), &computer);
    EXPECT_EQ(computer.osVersionName(), QStringLiteral("Linux 6.1.0-sim; x86_64"));
    EXPECT_EQ(read("computer.memory").toInteger(), 6291456);
}
