// The run manager's run sequence over elements that take part in a run through the flow and data
// services: which events run, in what order and with what numbers, and that the data files are
// closed on every way out of the run.

#include "engine/native/host/Manager.h"

#include "engine/attributes/PortSetting.h"
#include "engine/data/DataServices.h"
#include "engine/devices/SerialPort.h"
#include "engine/devices/XIDComPort.h"
#include "engine/flow/EventServices.h"
#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/PlainElement.h"
#include "engine/model/SubjectGroups.h"
#include "engine/script/Script.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace arvella {
namespace {

// What happened in the run, in order: "open", "close", and "name first second" for each event run.
QStringList g_events;

void ignoreMessage(const RuntimeMessage&) {}

class NullLog final : public MessageLog
{
public:
    void logMessage(const RuntimeMessage&) override {}
};

// An event of any type: records its runs, and can be told to fail, to be skipped, to give the
// quit command or to branch.
class TestEvent final : public PlainElement, public ExptServices
{
public:
    TestEvent(const QString& name, ElementTypeCode type) : PlainElement(name, QString(), type) {}

    bool shouldSkip() override { return skip; }
    bool run(qint32 first, qint32 second) override
    {
        g_events << QStringLiteral("%1 %2 %3").arg(name()).arg(first).arg(second);
        if (quit)
            Script::current()->runContext().stopFlags().quitCommandRequested = true;
        return !fail;
    }
    Element* takeBranchTarget() override { return std::exchange(branch, nullptr); }

    bool skip = false;
    bool fail = false;
    bool quit = false;
    Element* branch = nullptr;
};

class TestData final : public PlainElement, public DataServices
{
public:
    TestData() : PlainElement(QString(), QString(), element::data) {}

    bool open() override
    {
        if (!m_open)
            g_events << QStringLiteral("open");
        m_open = true;
        return true;
    }
    bool isOpen() const override { return m_open; }
    bool close() override
    {
        g_events << QStringLiteral("close");
        m_open = false;
        return true;
    }
    bool wasWritten() const override { return false; }

private:
    bool m_open = false;
};

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        platform::setPromptsForTesting(&m_prompts);
        m_context.setNotifyCallback(&ignoreMessage);
        m_context.setMessageLog(&m_log);
        g_events.clear();
        m_manager = std::make_unique<Manager>(m_context);
        std::unique_ptr<Script> script = Script::create(&m_context);
        ASSERT_NE(script, nullptr);
        m_script = script.get();
        m_script->createElement<TestData>();
        m_manager->adoptScript(std::move(script));
    }

    void TearDown() override
    {
        m_manager.reset();
        platform::setPromptsForTesting(nullptr);
        if (m_savedRuntimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_savedRuntimeDir);
    }

    TestEvent* event(const char* name, ElementTypeCode type)
    {
        return m_script->createElement<TestEvent>(QString::fromLatin1(name), type);
    }

    // Loads a script text beside the events declared, for the participant, and runs it.
    bool loadAndRun(const QString& subjectId = QStringLiteral("1"))
    {
        const QString path = m_dir.filePath(QStringLiteral("run.arx"));
        const QString text = QStringLiteral("<text greeting>\n/items = (\"Hello!\")\n</text>\n");
        if (!m_manager->load(path, text, QStringLiteral("1"), subjectId))
            return false;
        return m_manager->run();
    }

    QTemporaryDir m_dir;
    QByteArray m_savedRuntimeDir;
    platform::SimPrompts m_prompts;
    NullLog m_log;
    RunContext m_context;
    std::unique_ptr<Manager> m_manager;
    Script* m_script = nullptr;
};

TEST_F(ManagerTest, ExptsRunInNameOrderWithTheirBranchesAndTheDataIsStoredOnEveryWayOut)
{
    struct Case
    {
        const char* name;
        const char* failing; // the expt that fails, or ""
        const char* quitting; // the expt that gives the quit command, or ""
        bool result;
        QStringList events;
    };
    const Case cases[] = {
        {"all run", "", "", true, {"open", "a 1 0", "b 1 0", "c 1 0", "close"}},
        {"a failure ends the run", "b", "", false, {"open", "a 1 0", "b 1 0", "close"}},
        {"the quit command", "a", "a", false, {"open", "a 1 0", "close"}},
        {"quit without failure", "", "b", false, {"open", "a 1 0", "b 1 0", "close"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        TearDown();
        SetUp();
        for (const char* name : {"c", "A", "b"}) {
            TestEvent* expt = event(name, element::expt);
            const QString lower = QString::fromLatin1(name).toLower();
            expt->fail = lower == QString::fromLatin1(entry.failing);
            expt->quit = lower == QString::fromLatin1(entry.quitting);
        }
        EXPECT_EQ(loadAndRun(), entry.result);
        QStringList expected = entry.events;
        expected.replaceInStrings(QStringLiteral("a 1 0"), QStringLiteral("A 1 0"));
        EXPECT_EQ(g_events, expected);
    }
}

TEST_F(ManagerTest, ABranchIsTakenNextAndExptsRunOnlyForTheirGroup)
{
    TestEvent* a = event("a", element::expt);
    TestEvent* b = event("b", element::expt);
    TestEvent* c = event("c", element::expt);
    // Subject 3 of two groups is in group 1: b is for group 2 only.
    b->subjectGroups()->groupCount = 2;
    b->subjectGroups()->groups = {2};
    c->subjectGroups()->groupCount = 2;
    c->subjectGroups()->groups = {1};
    a->branch = c;
    EXPECT_TRUE(loadAndRun(QStringLiteral("3")));
    EXPECT_EQ(g_events, QStringList({"open", "a 1 0", "c 1 0", "c 1 0", "close"}));
    EXPECT_EQ(c->subjectGroups()->assignedGroup, 1);
}

TEST_F(ManagerTest, WithoutExptsTheTrialsRunNumberedOverThoseThatRun)
{
    event("t2", element::trial);
    event("T1", element::trial)->skip = true;
    event("t3", element::trial);
    event("t0", element::trial);
    EXPECT_TRUE(loadAndRun());
    EXPECT_EQ(g_events, QStringList({"open", "t0 1 1", "t2 1 2", "t3 1 3", "close"}));
}

TEST_F(ManagerTest, WithoutExptsTheBlocksRunNumberedFromOne)
{
    event("second", element::block);
    event("first", element::block);
    event("trial", element::trial);
    EXPECT_TRUE(loadAndRun());
    EXPECT_EQ(g_events, QStringList({"open", "first 1 0", "second 2 0", "close"}));
}

TEST(ManagerNames, ApplicationModes)
{
    const char* const names[] = {"desktop", "activex", "mozilla", ".net", "java", "player", "", ""};
    const qint32 modes[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Manager::applicationModeName(modes[i]), QString::fromLatin1(names[i])) << modes[i];
}

// The run's serial devices: one per kind and name, a serial port for com and an XID pad for xid,
// made for the port settings of the script as it is built (through the run context).
TEST_F(ManagerTest, TheRunsSerialDevicesAreOnePerKindAndName)
{
    const auto setting = [](qint32 kind, const char* name) {
        PortSetting port;
        port.kind = kind;
        port.name = QLatin1String(name);
        return port;
    };
    SerialDevice* com = m_manager->serialPort(setting(InputDeviceCom, "COM1"));
    SerialDevice* pad = m_manager->serialPort(setting(InputDeviceXid, "COM1"));
    EXPECT_NE(dynamic_cast<SerialPort*>(com), nullptr);
    EXPECT_EQ(dynamic_cast<XIDComPort*>(com), nullptr);
    EXPECT_NE(dynamic_cast<XIDComPort*>(pad), nullptr);
    EXPECT_EQ(m_manager->serialPort(setting(InputDeviceCom, "COM1")), com);
    EXPECT_NE(m_manager->serialPort(setting(InputDeviceCom, "/dev/ttyUSB0")), com);
    EXPECT_EQ(m_manager->serialPort(setting(InputDeviceLpt, "")), nullptr);
    EXPECT_EQ(m_manager->serialPort(setting(InputDeviceKeyboard, "")), nullptr);

    // The settings a script names get their devices while it is built.
    ASSERT_TRUE(m_manager->load(m_dir.filePath(QStringLiteral("ports.arx")),
                                QStringLiteral("<defaults>\n/refreshrate = 60\n</defaults>\n"
                                               "<trial t>\n/inputdevice = com2\n/pretrialsignal = (com2, 5)\n"
                                               "/posttrialsignal = (xid, 1)\n/validresponse = (1)\n</trial>\n"),
                                QStringLiteral("1"), QStringLiteral("1")));
    const Trial* trial = dynamic_cast<Trial*>(m_script->findElement(ElementFamily::Trials, QStringLiteral("t")));
    ASSERT_NE(trial, nullptr);
    SerialDevice* com2 = trial->preTrialSignal().port.serialDevice;
    EXPECT_NE(dynamic_cast<SerialPort*>(com2), nullptr);
    EXPECT_EQ(m_manager->serialPort(setting(InputDeviceCom, "COM2")), com2);
    EXPECT_NE(dynamic_cast<XIDComPort*>(trial->postTrialSignal().port.serialDevice), nullptr);
}

} // namespace
} // namespace arvella
