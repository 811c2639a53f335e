#include "engine/attributes/PortSetting.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ParallelPort.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>
#include <string>

using namespace arvella;

namespace {

// Remembers the ports registered, "+" behind those a stimulus or input uses (a signal's port is
// not used: a driver that cannot be loaded only warns for it).
class RecordingParallelPort final : public ParallelPort
{
public:
    int portCount() const override { return 0; }
    bool open() override { return true; }
    void close() override {}
    quint16 portAddress(int portNumber, bool lookUp) override
    {
        asked << QStringLiteral("address %1%2").arg(portNumber).arg(lookUp ? "+" : "");
        return 0;
    }
    void registerPort(int portNumber, bool used) override
    {
        asked << QStringLiteral("%1%2").arg(portNumber).arg(used ? "+" : "");
    }
    void setPortAddress(int portNumber, quint16 address) override { addresses[portNumber] = address; }

    QStringList asked;
    QMap<int, quint16> addresses;
};

// A script being built with a few stimuli, on whose fresh elements the parsers run directly.
class PortAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        for (const auto& [name, type] : {std::pair{"target", element::text}, {"photo", element::picture},
                                         {"square", element::shape}, {"beep", element::sound},
                                         {"movie", element::video}})
            stimuli[QString::fromLatin1(name)] =
                script->createElement<Element>(QString::fromLatin1(name), QString(), type);
    }
    void TearDown() override { script.reset(); }

    // A new element of the type, so that each case sees only its own messages.
    Element* fresh(ElementTypeCode type)
    {
        return script->createElement<Element>(QStringLiteral("e%1").arg(++serial), QString(), type);
    }

    static std::string messages(const Element* element)
    {
        QStringList texts;
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << runtimeMessageKindName(message.kind()) + QStringLiteral(": ") + message.text();
        return texts.join(u'\n').toStdString();
    }

    // -2 in a table stands for the length of the value: nothing followed it.
    static int expected(int result, const QString& value) { return result == -2 ? int(value.size()) : result; }

    std::unique_ptr<Script> script;
    QMap<QString, Element*> stimuli;
    int serial = 0;
};

std::string describe(const PortSetting& setting)
{
    return QStringLiteral("%1 %2 '%3'").arg(setting.kind).arg(setting.portNumber).arg(setting.name).toStdString();
}

} // namespace

// /port: the kind by prefix in any case, the number behind it, COMn names, quoted device names,
// eyetracker, and the parallel ports registered while the script is built.
TEST_F(PortAttributesTest, PortWordsGiveKindNumberAndName)
{
    struct Case
    {
        const char* value;
        int result;
        const char* setting; // kind, number and name afterwards
        const char* asked;   // parallel ports registered, "+" as used
        const char* messages;
    };
    const Case cases[] = {
        {" lpt1", -2, "6 1 ''", "1+", ""},
        {"LPT2 ", -2, "6 2 ''", "2+", ""},
        {"lptdata1", -2, "7 1 ''", "1+", ""},
        {"com3", -2, "0 3 'COM3'", "", ""},
        {"Xid2", -2, "20 2 'COM2'", "", ""},
        {"xid", -2, "20 0 ''", "", ""},
        {"com(\"My Device\")", -2, "0 0 'My Device'", "", ""},
        {"xid ( \"Box\" ) ", -2, "20 0 'Box'", "", ""},
        {"com0(\"Dev\")", -2, "0 0 'Dev'", "", ""},
        {"eyetracker", -2, "1 0 ''", "", ""},
        {"EyeTracker2", -2, "1 0 ''", "", ""},
        // Refused words and numbers.
        {"usb", -1, "-1 0 ''", "", "ScriptError: 'usb' is not a valid setting."},
        {"lpt", -1, "-1 0 ''", "", "ScriptError: 'lpt' is not a valid setting."},
        {"lptx", -1, "-1 0 ''", "", "ScriptError: 'lptx' is not a valid setting."},
        {"com1a", -1, "-1 0 ''", "", "ScriptError: 'com1a' is not a valid setting."},
        {"lpt99999999999", -1, "-1 0 ''", "", "ScriptError: 'lpt99999999999' is not a valid setting."},
        // A serial device without a number needs its name; the kind stays set.
        {"com", -1, "0 0 ''", "", "ScriptError: Missing '('"},
        {"com(\"Dev\"", -1, "0 0 ''", "", "ScriptError: Missing ')'"},
        {"com()", -1, "0 0 ''", "", "ScriptError: 'com' is not a valid setting."},
        // What follows the value.
        {"lpt1 extra", 5, "6 1 ''", "1+", "ScriptWarning: Setting has invalid text 'extra'."},
        {"com(\"Dev\") x", 11, "0 0 'Dev'", "", "ScriptWarning: Setting has invalid text 'x'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Element* port = fresh(element::port);
        RecordingParallelPort parallel;
        PortSetting setting;
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(port->parsePort(value, setting, true, &parallel), expected(c.result, value));
        EXPECT_EQ(describe(setting), c.setting);
        EXPECT_EQ(parallel.asked.join(u' ').toStdString(), c.asked);
        EXPECT_EQ(setting.serialDevice, nullptr);
        EXPECT_EQ(messages(port), c.messages);
    }
}

// A parallel port counts as used only when the caller says so.
TEST_F(PortAttributesTest, PortsAreRegisteredAsUsedWhenTheCallerSaysSo)
{
    Element* port = fresh(element::port);
    RecordingParallelPort parallel;
    PortSetting setting;
    EXPECT_GE(port->parsePort(QStringLiteral("lptdata3"), setting, false, &parallel), 0);
    EXPECT_EQ(parallel.asked, QStringList{QStringLiteral("3")});
    // Without a parallel-port object the setting is still read.
    EXPECT_GE(port->parsePort(QStringLiteral("lpt4"), setting, true, nullptr), 0);
    EXPECT_EQ(describe(setting), "6 4 ''");
}

// /pretrialsignal and /posttrialsignal: "(" port "," value ")". A serial or parallel port sends
// one byte, so a value above 255 is refused while the script is built.
TEST_F(PortAttributesTest, SignalsTakeAPortAndAValue)
{
    struct Case
    {
        const char* value;
        int result;
        const char* setting;
        int signal; // the signal value afterwards (starts as 7)
        const char* messages;
    };
    const Case cases[] = {
        {"(lpt1, 255)", -2, "6 1 ''", 255, ""},
        {" (LPTDATA2 0) ", -2, "7 2 ''", 0, ""},
        {"(keyboard, 57)", -2, "4 0 ''", 57, ""},
        {"(Keyboard; 300)", -2, "4 0 ''", 300, ""},
        {"(com2, 16)", -2, "0 2 'COM2'", 16, ""},
        {"(xid1, 1)", -2, "20 1 'COM1'", 1, ""},
        {"(com, 5 (\"Dev\"))", -2, "0 0 'Dev'", 5, ""},
        {"(eyetracker, 5)", -1, "-1 0 ''", 7, "ScriptError: '(eyetracker, 5)' is not a valid setting."},
        // Above a byte: refused with the range message, the value left as it was.
        {"(lpt1, 256)", -1, "6 1 ''", 7, "ScriptError: 256 is invalid. Value must be an integer from 0 to 255."},
        {"(com1, 1000)", -1, "0 1 'COM1'", 7, "ScriptError: 1000 is invalid. Value must be an integer from 0 to 255."},
        {"(xid, 999)", -1, "20 0 ''", 7, "ScriptError: 999 is invalid. Value must be an integer from 0 to 255."},
        // Missing parts.
        {"(lpt1)", -1, "-1 0 ''", 7, "ScriptError: '(lpt1)' is not a valid setting."},
        {"(lpt1, )", -1, "-1 0 ''", 7, "ScriptError: '(lpt1, )' is not a valid setting."},
        {"(, 5)", -1, "-1 0 ''", 7, "ScriptError: '(, 5)' is not a valid setting."},
        {"lpt1, 5)", -1, "-1 0 ''", 7, "ScriptError: Missing '('"},
        {"(lpt1, 5", -1, "-1 0 ''", 7, "ScriptError: Missing ')'"},
        {"(usb, 5)", -1, "-1 0 ''", 7, "ScriptError: '(usb, 5)' is not a valid setting."},
        {"(lptz, 5)", -1, "-1 0 ''", 7, "ScriptError: 'lptz' is not a valid setting."},
        {"(com, 5)", -1, "0 0 ''", 7, "ScriptError: Missing '('"},
        // Text behind the ")".
        {"(lpt1, 5) more", 10, "6 1 ''", 5, "ScriptWarning: Setting has invalid text 'more'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Element* trial = fresh(element::trial);
        RecordingParallelPort parallel;
        PortSignal signal;
        signal.value = 7;
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(trial->parseSignal(value, signal, &parallel), expected(c.result, value));
        EXPECT_EQ(describe(signal.port), c.setting);
        EXPECT_EQ(signal.value, c.signal);
        EXPECT_EQ(messages(trial), c.messages);
        // A signal's port is registered, never as used.
        for (const QString& asked : parallel.asked)
            EXPECT_FALSE(asked.endsWith(u'+')) << asked.toStdString();
    }
}

// /draw: true makes the trial's own brush, false changes nothing, a name picks a visual stimulus
// other than a video.
TEST_F(PortAttributesTest, DrawPicksTheBrush)
{
    struct Case
    {
        const char* value;
        int result;
        bool ownShape;
        const char* stimulus; // the brush stimulus afterwards, "" for none
        const char* messages;
    };
    const Case cases[] = {
        {"true", -2, true, "", ""},
        {" TRUE ", -2, true, "", ""},
        {"false", -2, false, "square", ""},
        {"photo", -2, false, "photo", ""},
        {"Target", -2, false, "target", ""},
        {"square", -2, false, "square", ""},
        {"beep", -2, false, "square",
         "ScriptError: '1%' is not a valid setting. Only a shape, text, or picture stimulus may be specified."},
        {"movie", -2, false, "square",
         "ScriptError: '1%' is not a valid setting. Only a shape, text, or picture stimulus may be specified."},
        {"ghost", -2, false, "square", "ScriptError: Could not locate stimulus 'ghost'."},
        {"photo extra", 6, false, "photo", "ScriptWarning: Setting has invalid text 'extra'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Element* trial = fresh(element::trial);
        DrawBrush brush;
        brush.stimulus = stimuli.value(QStringLiteral("square"));
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(trial->parseDraw(value, brush), expected(c.result, value));
        EXPECT_EQ(brush.ownShape, c.ownShape);
        EXPECT_EQ(brush.stimulus, stimuli.value(QString::fromLatin1(c.stimulus)));
        EXPECT_EQ(messages(trial), c.messages);
    }
}

// /trialdata: "[" stimulus names and quoted texts "]", appended as written; columns read before an
// error stay.
TEST_F(PortAttributesTest, TrialDataAppendsColumns)
{
    struct Case
    {
        const char* value;
        int result;
        const char* columns; // joined with "|"
        const char* messages;
    };
    const Case cases[] = {
        {"[Target, \"a label\" photo ]", -2, "old|Target|a label|photo", ""},
        {"[]", -2, "old", ""},
        {" [ \"x,y\";beep ] ", -2, "old|x,y|beep", ""},
        {"[target, ghost, photo]", -1, "old|target", "ScriptError: Could not locate stimulus 'ghost'."},
        {"target]", -1, "old", "ScriptError: Missing '['"},
        {"[target", -1, "old", "ScriptError: Missing ']'"},
        {"[target] x", 9, "old|target", "ScriptWarning: Setting has invalid text 'x'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Element* trial = fresh(element::trial);
        QStringList columns{QStringLiteral("old")};
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(trial->parseTrialData(value, columns), expected(c.result, value));
        EXPECT_EQ(columns.join(u'|').toStdString(), c.columns);
        EXPECT_EQ(messages(trial), c.messages);
    }
}

// The port tables of the defaults read their port words as /port does, by number only.
TEST_F(PortAttributesTest, DefaultsTablesReadPortWords)
{
    struct Case
    {
        bool addresses; // lptaddresses, else combaudrates
        const char* value;
        bool accepted;
        const char* messages;
    };
    const Case cases[] = {
        {true, "(LPT1 = 378, lpt2 = 278)", true, ""},
        {true, "(com1 = 378)", false, "ScriptError: '(com1 = 378)' is not a valid setting."},
        {true, "(lptdata1 = 378)", false, "ScriptError: '(lptdata1 = 378)' is not a valid setting."},
        {true, "(usb1 = 378)", false, "ScriptError: 'usb1' is not a valid setting."},
        {false, "(COM2 = 9600)", true, ""},
        {false, "(com(\"Dev\") = 9600)", false, "ScriptError: 'com' is not a valid setting."},
        {false, "(xid1 = 9600)", false, "ScriptError: '(xid1 = 9600)' is not a valid setting."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Element* defaults = fresh(element::defaults);
        RecordingParallelPort parallel;
        std::vector<qint32> rates(4, 0);
        const QString value = QString::fromUtf8(c.value);
        const int result = c.addresses ? defaults->parseLptAddresses(value, &parallel)
                                       : defaults->parseBaudRates(value, rates);
        EXPECT_EQ(result >= 0, c.accepted);
        EXPECT_EQ(messages(defaults), c.messages);
        // The tables never ask for an address.
        EXPECT_TRUE(parallel.asked.isEmpty());
    }
}
