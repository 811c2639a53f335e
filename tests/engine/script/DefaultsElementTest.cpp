/*
 * Checks what the body of a <defaults> element stores, which messages it causes and what it passes
 * on to the display, the parallel port and the script. Each test calls build(), which makes a new
 * display, script and element, parses the body and builds it. The test then compares the element's
 * state and its collected messages with the expected ones, often from a table of bodies. The
 * finish page and the default reset interval belong to no fixture object, so build() and
 * TearDown() both put them back.
 */
#include "engine/script/DefaultsElement.h"

#include "engine/attributes/ResponseFeedback.h"
#include "engine/devices/ParallelPort.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/ComputerBase.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"

#include "tests/support/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

using namespace arvella;

namespace {

// A display whose refresh rate the test gives; it draws nothing. It records what the defaults
// hand it.
class RateDisplay final : public arvella::testing::StubDisplay
{
public:
    RateDisplay(RunContext& context, quint32 refreshRate)
        : StubDisplay(context, vblankmode::WaitForVerticalBlank)
    {
        // The size is fixed. A refresh rate of 0 plays a display whose rate could not be detected.
        m_screenRect = QRect(0, 0, 800, 600);
        m_refreshRate = refreshRate;
        m_colorDepth = 32;
    }

    // These hand out the pointers that the display was given, so a test can tell whether it holds
    // the element's own setting objects or others.
    ExpressionSetting* canvasWidthSetting() const { return m_canvasWidthSetting; }
    ExpressionSetting* windowHeightSetting() const { return m_windowHeightSetting; }
    ExpressionSetting* canvasYSetting() const { return m_canvasYSetting; }
    double canvasAspectWidth() const { return m_canvasAspectWidth; }
    double windowAspectHeight() const { return m_windowAspectHeight; }
};

// A computer whose layout direction the test gives.
using DirectionComputer = arvella::testing::TestComputer;

// Remembers the addresses entered and the ports looked up.
class RecordingParallelPort final : public ParallelPort
{
public:
    // Counts the ports with an address, not the highest number: with only port 2 entered it gives
    // 1.
    int portCount() const override { return int(addresses.size()); }
    // Succeeds without touching any hardware, so the tests run on a machine without a port.
    bool open() override { return true; }
    void close() override {}
    // A port that was never entered gives 0. Plain reads are not recorded, only those that ask for
    // a look-up.
    quint16 portAddress(int portNumber, bool lookUp) override
    {
        if (lookUp)
            lookedUp << portNumber;
        return addresses.value(portNumber);
    }
    void setPortAddress(int portNumber, quint16 address) override { addresses[portNumber] = address; }

    // Keyed by port number, so a second address for the same port replaces the first.
    QMap<int, quint16> addresses;
    // Keeps order and repeats, so a look-up made twice would show.
    QList<int> lookedUp;
};

// A script whose one defaults element is declared by a body text and built as the script's build
// does, on a display that reports the given refresh rate.
class DefaultsElementTest : public ::testing::Test
{
public:
    void TearDown() override
    {
        // The pointer leads into the script, so it is cleared before the script goes. The script
        // in turn goes before the display it was built on.
        defaults = nullptr;
        script.reset();
        display.reset();
        setFinishPage(QString());
        setDefaultResetInterval(NoDefaultResetInterval);
    }

    // Can be called several times in one test; nothing of the earlier build stays except what the
    // port has recorded.
    void build(const QString& body, quint32 displayRate = 60)
    {
        // The same steps as in TearDown, in the same order. They are needed here as well because
        // the table tests build many bodies within one test.
        defaults = nullptr;
        script.reset();
        display.reset();
        setFinishPage(QString());
        setDefaultResetInterval(NoDefaultResetInterval);
        // The element is never handed the display directly; the context is their only link. The
        // display therefore has to be in place before the element is built, as the element takes
        // its refresh rate from there.
        display = std::make_unique<RateDisplay>(context, displayRate);
        script = Script::create(&context);
        // The script keeps the element, so defaults must not be deleted here and is valid only
        // until the next build.
        defaults = script->createElement<Defaults>();
        // Has to come before parsing, since the addresses and look-ups of a body reach the port
        // during the build.
        defaults->setParallelPort(&port);
        script->setBuilding(true);
        // The body is given without its opening tag, and only the closing one is added, so a table
        // entry can be just the attributes.
        defaults->parseDefinition(body + QStringLiteral("</defaults>"), 0);
        defaults->build();
        script->setBuilding(false);
    }

    // "Kind: text [attribute]" of every collected message.
    QStringList messages() const
    {
        // A message that belongs to no attribute ends in " []", as the one about the refresh rate
        // does.
        QStringList texts;
        for (const RuntimeMessage& message : defaults->collectedMessages()) {
            texts << runtimeMessageKindName(message.kind()) + QStringLiteral(": ") + message.text()
                         + QStringLiteral(" [") + message.attribute() + u']';
        }
        return texts;
    }

    static QString settingText(const ExpressionSetting* setting)
    {
        // The word "null" marks a setting that was never made, as after a size that could not be
        // parsed.
        return setting ? setting->text() : QStringLiteral("null");
    }

    // Members are destroyed in reverse order, so the port and the context outlive the display and
    // the script that use them. The port also lives on from one build to the next.
    RecordingParallelPort port;
    RunContext context;
    std::unique_ptr<RateDisplay> display;
    std::unique_ptr<Script> script;
    Defaults* defaults = nullptr;
};

QString flagsText(const BlockFeedback& flags)
{
    // The names come in a fixed order, whatever the order in the body: "(MedianLatency window)"
    // followed by "(meanlatency)" reads "latency median window".
    QStringList set;
    if (flags.latency)
        set << QStringLiteral("latency");
    if (flags.medianLatency)
        set << QStringLiteral("median");
    if (flags.correct)
        set << QStringLiteral("correct");
    if (flags.window)
        set << QStringLiteral("window");
    return set.join(u' ');
}

// The device and what the run opens for it as it starts.
QString deviceText(const InputDeviceSetting& device, const Script& script)
{
    // Reads as kind, port number and name: com2 gives "0 2 'COM2'". The words behind it come from
    // the script and show which devices the element has asked it to open.
    QString text = QStringLiteral("%1 %2 '%3'").arg(device.kind).arg(device.portNumber).arg(device.name);
    if (script.joystickRequested())
        text += QStringLiteral(" joystick");
    if (script.speechRequested())
        text += QStringLiteral(" speech");
    if (script.voiceKeyRequested())
        text += QStringLiteral(" voicekey");
    return text;
}

} // namespace

// Each attribute of a <defaults> body: what it stores, and every message of the build (the display
// reports 60 Hz, so validation adds nothing of its own).
TEST_F(DefaultsElementTest, AttributesStoreTheirSettings)
{
    using Reader = std::function<QString(DefaultsElementTest&)>;
    // The frame duration is in milliseconds, 1000 divided by the rate: 100 Hz gives 10. At 60 Hz
    // the text is "16.6667", because arg() writes six significant digits.
    const Reader rate = [](DefaultsElementTest& t) {
        return QStringLiteral("%1 %2").arg(t.defaults->refreshRate()).arg(t.defaults->frameDuration());
    };
    const Reader device = [](DefaultsElementTest& t) { return deviceText(t.defaults->inputDevice(), *t.script); };
    const Reader feedback = [](DefaultsElementTest& t) { return flagsText(t.defaults->blockFeedback()); };
    const Reader position = [](DefaultsElementTest& t) {
        return settingText(t.defaults->horizontalPosition()) + u'|'
               + settingText(t.defaults->verticalPosition());
    };
    const Reader baud = [](DefaultsElementTest& t) {
        // Index 0 is com1, so com3 = 115200 shows up as the third number.
        const auto& rates = t.defaults->baudRates();
        return QStringLiteral("%1 %2 %3").arg(rates[0]).arg(rates[1]).arg(rates[2]);
    };
    const Reader alignment = [](DefaultsElementTest& t) {
        return QStringLiteral("%1 %2").arg(t.defaults->horizontalAlignment()).arg(t.defaults->verticalAlignment());
    };
    const Reader canvas = [](DefaultsElementTest& t) {
        return settingText(t.defaults->canvasWidth()) + u'|' + settingText(t.defaults->canvasHeight());
    };
    const Reader window = [](DefaultsElementTest& t) {
        return settingText(t.defaults->windowWidth()) + u'|' + settingText(t.defaults->windowHeight());
    };

    struct Case
    {
        // The attributes only; build() adds the closing tag.
        const char* body;
        Reader read;
        const char* stored;
        // The complete list in order, so an unexpected message fails the case too.
        QStringList messages;
    };
    // Filled with the refused text and then the attribute's name.
    const QString invalid = QStringLiteral("ScriptError: '%1' is not a valid setting. [%2]");
    const QStringList none;
    // A failing attribute keeps what was read before the fault: "(latency, speed)" still sets
    // latency, and com1 keeps 9600 when the entry behind it is refused. Where nothing was read,
    // the earlier value stands, such as 50pct for a position or null for a size. Commas inside
    // brackets or quotes do not split a pair, so "(max(1,2), 3)" has two parts. The joystick
    // threshold is stored times 100, 30 as 3000, while the voice key's stays as given. Repeated
    // /blockfeedback lines add up.
    const Case cases[] = {
        // A script's rate replaces the display's, frame duration included.
        {"/refreshrate = 100", rate, "100 10", none},
        {"", rate, "60 16.6667", none},
        {"/joystickthreshold = 30", [](DefaultsElementTest& t) { return QString::number(t.defaults->joystickThreshold()); }, "3000", none},
        {"/voicekeythreshold = 20", [](DefaultsElementTest& t) { return QString::number(t.defaults->voiceKeyThreshold()); }, "20", none},
        {"/videosync = true", rate, "60 16.6667",
         {QStringLiteral("ScriptWarning: This command is obsolete and will be ignored. [videosync]")}},
        {"/halign = right /valign = top", alignment, "2 2", none},
        {"/halign = middle", alignment, "-1 1", {invalid.arg("middle", "halign")}},
        {"/bidirectional = true", [](DefaultsElementTest& t) { return QString::number(t.defaults->bidirectional()); }, "1", none},
        {"/blockfeedback = (latency, correct)", feedback, "latency correct", none},
        {"/blockfeedback = (MedianLatency window) /blockfeedback = (meanlatency)", feedback, "latency median window", none},
        {"/blockfeedback = (latency, speed)", feedback, "latency", {invalid.arg("speed", "blockfeedback")}},
        {"/position = (10, 20)", position, "10|20", none},
        {"/position = (10 20)", position, "50pct|50pct",
         {QStringLiteral("ScriptError: Missing ',' [position]")}},
        {"/position = (max(1, 2), values.y)", position, "max(1, 2)|values.y", none},
        {"/canvassize = (max(1,2), 3)", canvas, "max(1,2)|3", none},
        {"/canvassize = (\"a,b\", 3)", canvas, "\"a,b\"|3", none},
        {"/windowsize = (200 100)", window, "200|100", none},
        {"/windowsize = 200, 100", window, "null|null", {QStringLiteral("ScriptError: Missing '(' [windowsize]")}},
        {"/canvassize = (50%, 20%", canvas, "null|null", {QStringLiteral("ScriptError: Missing ')' [canvassize]")}},
        {"/inputdevice = Mouse", device, "8 0 ''", none},
        {"/inputdevice = voicekey", device, "18 0 '' voicekey", none},
        {"/inputdevice = speech", device, "12 0 '' speech", none},
        {"/inputdevice = joystick", device, "3 0 '' joystick", none},
        {"/inputdevice = com2", device, "0 2 'COM2'", none},
        {"/inputdevice = com(\"My Device\")", device, "0 0 'My Device'", none},
        {"/inputdevice = com", device, "0 0 ''", {QStringLiteral("ScriptError: Missing '(' [inputdevice]")}},
        {"/inputdevice = xid", device, "20 0 ''", none},
        {"/inputdevice = xid3", device, "20 3 'COM3'", none},
        {"/inputdevice = lpt1", device, "6 1 ''", none},
        {"/inputdevice = lptx", device, "4 0 ''", {invalid.arg("lptx", "inputdevice")}},
        // A device that is not known leaves the one before it.
        {"/inputdevice = gamepad", device, "4 0 ''", {invalid.arg("gamepad", "inputdevice")}},
        {"/inputdevice = tcpiplistener.none", device, "4 0 ''",
         {QStringLiteral("ScriptError: Could not locate tcpiplistener 'none'. [inputdevice]")}},
        {"/combaudrates = (com1 = 9600, com3 = 115200)", baud, "9600 0 115200", none},
        {"/com2baudrate = 19200", baud, "0 19200 0", none},
        {"/combaudrates = (com1 = 9600, lpt1 = 378)", baud, "9600 0 0",
         {invalid.arg("(com1 = 9600, lpt1 = 378)", "combaudrates")}},
        {"/combaudrates = (com300 = 9600)", baud, "0 0 0", {invalid.arg("com300", "combaudrates")}},
        {"/combaudrates = (com1 9600)", baud, "0 0 0", {QStringLiteral("ScriptError: Missing '=' [combaudrates]")}},
        {"/resetinterval = 3", [](DefaultsElementTest&) { return QString::number(defaultResetInterval()); }, "3", none},
        {"/pretrialpause = 250 /posttrialpause = values.pause",
         [](DefaultsElementTest& t) { return t.defaults->preTrialPause().text() + u'|' + t.defaults->postTrialPause().text(); },
         "250|values.pause", none},
        {"/italic = true", [](DefaultsElementTest& t) {
             // Reads the value, the mark that it was given and the element's font, since the
             // setting has to reach all three.
             return QStringLiteral("%1 %2 %3").arg(t.defaults->italic()).arg(t.defaults->italicGiven()).arg(t.defaults->font()->italic());
         }, "1 1 1", none},
        {"/correctresponse = (\"a\")", [](DefaultsElementTest& t) {
             // Checks only that a response was stored, not which one.
             return QStringLiteral("%1").arg(t.defaults->correctResponses().hasValues());
         }, "1", none},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Starts from a clean state, so no case depends on the one before it.
        build(QString::fromUtf8(c.body));
        // Compared as std::string, which gtest prints as readable text when a case fails.
        EXPECT_EQ(c.read(*this).toStdString(), std::string(c.stored));
        EXPECT_EQ(messages().join(u'\n').toStdString(), c.messages.join(u'\n').toStdString());
    }
}

TEST_F(DefaultsElementTest, LayoutSettingsGoToTheDisplayAtOnce)
{
    build(QStringLiteral("/canvassize = (4in, 3in) /windowsize = (640px, 480px) /canvasposition = "
                         "(50%, 40%) /canvasaspectratio = (4, 3) /windowaspectratio = (16, 9)"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
    // Compares pointers, not texts: the display has to hold the element's own setting objects, so
    // that both see a later change.
    EXPECT_EQ(display->canvasWidthSetting(), defaults->canvasWidth());
    EXPECT_EQ(display->windowHeightSetting(), defaults->windowHeight());
    EXPECT_EQ(display->canvasYSetting(), defaults->canvasY());
    EXPECT_EQ(display->canvasAspectWidth(), 4.0);
    EXPECT_EQ(display->windowAspectHeight(), 9.0);
    // Sizes of the defaults count in percent unless a unit is given; each part keeps its axis.
    EXPECT_EQ(defaults->canvasWidth()->defaultUnit(), ARExtent::Pct);
    // Width and height are resolved along different axes, so the two parts of a pair must not be
    // swapped or share one axis.
    EXPECT_EQ(defaults->canvasWidth()->axis(), ExpressionSetting::Horizontal);
    EXPECT_EQ(defaults->canvasHeight()->axis(), ExpressionSetting::Vertical);

    // A ratio needs two numbers. The 0 below is the untouched value of the new display, which
    // shows that half a ratio is not passed on.
    build(QStringLiteral("/canvasaspectratio = (4)"));
    EXPECT_EQ(messages().join(u'\n').toStdString(),
              "ScriptError: Invalid syntax '(4)'. [canvasaspectratio]");
    EXPECT_EQ(display->canvasAspectWidth(), 0.0);
}

TEST_F(DefaultsElementTest, ParallelPortAddressesAreEnteredWhileTheScriptIsBuilt)
{
    // Addresses are read as hexadecimal without a prefix: 378 becomes 0x378, which is 888. They
    // are entered before the device is handled, so the look-up of port 2 finds 0x278.
    build(QStringLiteral("/lptaddresses = (lpt1 = 378, lpt2 = 278) /inputdevice = lptdata2"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_EQ(port.addresses.value(1), 0x378);
    EXPECT_EQ(port.addresses.value(2), 0x278);
    // Only the port that the device names is looked up, and only once.
    EXPECT_EQ(port.lookedUp, QList<int>{2});
    // Kind 7 for lptdata2 differs from kind 6 for lpt1, so the two spellings are different devices
    // and not two names for one.
    EXPECT_EQ(deviceText(defaults->inputDevice(), *script).toStdString(), "7 2 ''");

    // The port outlives a build, so the addresses from the first body have to go before the check
    // that nothing was entered.
    port.addresses.clear();
    build(QStringLiteral("/lptaddresses = (com1 = 378)"));
    EXPECT_EQ(messages().join(u'\n').toStdString(),
              "ScriptError: '(com1 = 378)' is not a valid setting. [lptaddresses]");
    EXPECT_TRUE(port.addresses.isEmpty());

    build(QStringLiteral("/lptaddresses = (lpt1 = 378"));
    EXPECT_EQ(messages().join(u'\n').toStdString(), "ScriptError: Missing ')' [lptaddresses]");
}

// Validation: the refresh rate must be known, the engine recent enough, the finish page a web
// address; every failing check reports, and none stops the others.
TEST_F(DefaultsElementTest, ValidationMessages)
{
    // The rate can be missing without any attribute being at fault, hence the empty brackets at
    // the end.
    const QString refresh = QStringLiteral(
        "ScriptError: Unable to detect refresh rate. See help on the <defaults> refreshrate command "
        "for more info. []");
    const QString page = QStringLiteral(
        "ScriptError: Invalid setting. The finish page must be a web address. [finishpage]");
    // The required version is repeated as the script wrote it, so "4.x" appears unchanged.
    const QString version = QStringLiteral(
        "ScriptError: This script requires Arvella version %1 or higher to run. Download the latest "
        "version from https://www.arvella.org. []");
    struct Case
    {
        const char* body;
        // With 0 the display knows no rate, and the script has to give one.
        quint32 displayRate;
        QStringList messages;
    };
    const Case cases[] = {
        {"", 0, {refresh}},
        {"/refreshrate = 75", 0, {}},
        {"/refreshrate = 0", 0,
         {QStringLiteral("ScriptError: 0 is invalid. Value must greater than 1. [refreshrate]"), refresh}},
        {"/finishpage = \"done.html\"", 60, {page}},
        {"/finishpage = \"HTTP://example.org\"", 60, {page}},
        {"/finishpage = \"http://example.org\"", 60, {}},
        {"/finishpage = \"https://example.org\"", 60, {}},
        {"/minimumversion = \"4.0.9\"", 60, {}},
        {"/minimumversion = \"4.0.10.0.1\"", 60, {}},
        {"/minimumversion = \"4.1\"", 60, {version.arg("4.1")}},
        {"/minimumversion = \"4.x\"", 60, {version.arg("4.x")}},
        {"/minimumversion = \"5\" /finishpage = \"x\"", 0, {refresh, version.arg("5"), page}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Passes the display's rate explicitly; the default of 60 would hide the first check.
        build(QString::fromUtf8(c.body), c.displayRate);
        EXPECT_EQ(messages().join(u'\n').toStdString(), c.messages.join(u'\n').toStdString());
    }
}

TEST_F(DefaultsElementTest, MinimumVersionComparesDecimalParts)
{
    struct Case
    {
        const char* minimum;
        const char* engine;
        bool meets;
    };
    // Parts are compared as numbers from the left, and the first difference decides: 4.0.9 is
    // below 4.0.10 because 9 is less than 10, though as text it would sort behind. Parts beyond
    // the engine's last one do not count, so 4.0.10.0.1 is met by 4.0.10.0. A part that is no
    // number matters only when it is reached: 3.x is settled by 3 against 4, while 4.x gets to the
    // x and fails. An empty minimum is met by any engine.
    const Case cases[] = {
        {"", "4.0.10.0", true},       {"4.0.9", "4.0.10.0", true},   {"4.0.10", "4.0.10.0", true},
        {"4.1", "4.0.10.0", false},   {"4..0.11", "4.0.10.0", false}, {"10", "9.9", false},
        {"4.0.10.0.1", "4.0.10.0", true}, {"4.x", "4.0.10.0", false}, {"3.x", "4.0", true},
    };
    for (const Case& c : cases) {
        // Needs no build, as the function is static and is given both versions.
        EXPECT_EQ(Defaults::meetsMinimumVersion(QString::fromUtf8(c.minimum), QString::fromUtf8(c.engine)),
                  c.meets)
            << c.minimum << " against " << c.engine;
    }
}

TEST_F(DefaultsElementTest, PropertiesReadAndWriteTheSettings)
{
    // The pause is an expression, which lets the test see that a read gives its result, 150, and
    // not its text.
    build(QStringLiteral("/finishpage = \"https://example.org/end\" /pretrialpause = 100 + 50"));
    ASSERT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
    // A lambda that returns a value cannot use ASSERT, so a missing property is reported by EXPECT
    // and then skipped by the if.
    const auto read = [this](const char* name) {
        Property* property = defaults->findProperty(QString::fromUtf8(name));
        EXPECT_NE(property, nullptr) << name;
        ExpressionValue value;
        if (property) {
            EXPECT_TRUE(defaults->getProperty(*property, value)) << name;
        }
        return value.toString().toStdString();
    };
    // Returns nothing, so here ASSERT can leave the lambda before the pointer is used.
    const auto write = [this](const char* name, const ExpressionValue& value) {
        Property* property = defaults->findProperty(QString::fromUtf8(name));
        ASSERT_NE(property, nullptr) << name;
        EXPECT_TRUE(defaults->setProperty(*property, value)) << name;
    };

    // A text property reads with its double quotes, while finishPage() further down gives the
    // address without them.
    EXPECT_EQ(read("finishpage"), "\"https://example.org/end\"");
    EXPECT_EQ(read("pretrialpause"), "150");
    // This and the next two were not set in the body, so they show the values that hold without an
    // attribute.
    EXPECT_EQ(read("posttrialpause"), "0");
    EXPECT_EQ(read("windowincunit"), "33");
    EXPECT_EQ(read("hposition"), "50pct");

    ExpressionValue page;
    page.setQuotedString(QStringLiteral("http://example.org/other"));
    write("finishpage", page);
    // Writing the property reaches the shared finish page itself, not just a copy in the element.
    EXPECT_EQ(finishPage().toStdString(), "http://example.org/other");
    ExpressionValue number;
    number.setInt(400);
    // The body has no /windowsize, so the write has to work for a width that was never given.
    write("windowwidth", number);
    EXPECT_EQ(read("windowwidth"), "400");
    // Replaces an expression setting by a plain number, which then reads back unchanged.
    write("posttrialpause", number);
    EXPECT_EQ(read("posttrialpause"), "400");
}

TEST_F(DefaultsElementTest, BidirectionalFollowsTheComputerUnlessGiven)
{
    // The object is handed to nobody: constructing it is enough for the element to find its layout
    // direction. It has to live until the last check.
    DirectionComputer computer(true);
    build(QString());
    EXPECT_TRUE(defaults->isBidirectional());
    // The computer still reports true, so the false result can come only from the attribute.
    build(QStringLiteral("/bidirectional = false"));
    EXPECT_FALSE(defaults->isBidirectional());
    // The value given in the script reaches the display as well, as 0 for false.
    EXPECT_EQ(display->bidirectional(), 0);
}
