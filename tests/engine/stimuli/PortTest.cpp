// The port stimulus as a script builds it and a trial prepares it: where it writes, what it sends
// at its onset (bit strings and numbers, one byte for a serial or parallel port) and at erase.

#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/InputDevice.h"
#include "engine/stimuli/Port.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

namespace arvella {
namespace {

using testing::StimulusScript;

TEST(PortStimulus, TakesWhereItWritesFromItsAttributes)
{
    struct Case
    {
        const char* attributes;
        qint32 kind;
        qint32 number;
        qint32 subport;
        qint32 eraseMode;
        qint32 eraseValue;
    };
    const Case cases[] = {
        {"/port = lpt1", InputDeviceLpt, 1, SubportData, Stimulus::EraseDefault, 0},
        {"/port = lpt2 /subport = control", InputDeviceLpt, 2, SubportControl, Stimulus::EraseDefault, 0},
        // The data lines of lptdata.
        {"/port = lptdata3", InputDeviceLptData, 3, SubportData, Stimulus::EraseDefault, 0},
        {"/port = eyetracker /erase = (\"10000001\")", InputDeviceEyeTracker, 0, SubportData, Stimulus::EraseWithColor, 129},
        {"/port = lpt1 /erase = 17", InputDeviceLpt, 1, SubportData, Stimulus::EraseWithColor, 17},
        {"/port = lpt1 /erase = false", InputDeviceLpt, 1, SubportData, Stimulus::EraseNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        StimulusScript s;
        ASSERT_TRUE(s.build(QStringLiteral("<port p> /items = (\"00000001\") %1 </port>\n").arg(QLatin1String(c.attributes))))
            << s.messages().join(u'\n').toStdString();
        Port* port = s.stimulus<Port>("p");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->port().kind, c.kind);
        EXPECT_EQ(port->port().portNumber, c.number);
        EXPECT_EQ(port->subport(), c.subport);
        EXPECT_EQ(port->eraseMode(), c.eraseMode);
        EXPECT_EQ(port->eraseValue(), c.eraseValue);
        EXPECT_EQ(s.integer(QStringLiteral("port.p.erasesignal")), c.eraseValue);
        EXPECT_EQ(s.integer(QStringLiteral("port.p.portnumber")), c.number);
    }

    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<port p> /port = lpt1 /items = (1) /mask = \"11110000\" </port>\n")));
    EXPECT_EQ(s.stimulus<Port>("p")->mask(), QStringLiteral("11110000"));
    s.run(QStringLiteral("port.p.erasesignal = 200; port.p.portnumber = 4"));
    EXPECT_EQ(s.stimulus<Port>("p")->eraseValue(), 200);
    EXPECT_EQ(s.stimulus<Port>("p")->port().portNumber, 4);
}

TEST(PortStimulus, ReadsItsItemAsTheValueToSend)
{
    struct Case
    {
        const char* port;
        const char* items;
        // A statement run before the port is prepared: an item set while the script runs.
        const char* statement;
        qint32 signal;
        const char* message;
    };
    const Case cases[] = {
        {"lpt1", "(\"10000001\")", nullptr, 129, nullptr},
        {"lpt1", "(129)", nullptr, 129, nullptr},
        {"com1", "(255)", nullptr, 255, nullptr},
        // An item of more than a byte: reported, and its low byte is what the port gets.
        {"lpt1", "(1)", "port.p.setitem(300, 1)", 300, "'300' is not a valid setting."},
        {"lpt1", "(\"00000001\")", "port.p.setitem(\"1x\", 1)", 0, "'1x' is not a valid setting."},
        // The eye tracker takes the whole number.
        {"eyetracker", "(1)", "port.p.setitem(70000, 1)", 70000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.port << " " << c.items);
        StimulusScript s;
        ASSERT_TRUE(s.build(QStringLiteral("<port p> /port = %1 /items = %2 </port>\n")
                                .arg(QLatin1String(c.port), QLatin1String(c.items))))
            << s.messages().join(u'\n').toStdString();
        Port* port = s.stimulus<Port>("p");
        ASSERT_NE(port, nullptr);
        if (c.statement)
            s.run(QLatin1String(c.statement));
        testing::g_sent.clear();
        EXPECT_TRUE(port->prepare());
        EXPECT_EQ(port->signal(), c.signal);
        const QString messages = s.messages().join(u'\n');
        if (c.message) {
            EXPECT_TRUE(messages.contains(QLatin1String(c.message))) << messages.toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.toStdString();
        }
        port->release();
    }
}

} // namespace
} // namespace arvella
