// The xid stimulus on the simulated machine (COM3 a response pad, COM4 a stimulus tracker): the
// bytes it sends to each product as it is prepared, started and erased, the device it takes, and
// its properties.

#include "engine/devices/SerialPortInfo.h"
#include "engine/devices/XIDDetection.h"
#include "engine/devices/XIDDevice.h"
#include "engine/stimuli/XIDStimulus.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/SimSerialPorts.h"
#include "platform/ports/SimXidDevice.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <string>

namespace arvella {
namespace {

using testing::g_sent;

const QString Defaults = QStringLiteral("<defaults>\n/refreshrate = 60\n</defaults>\n");

class XIDStimulusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setClockForTesting(&clock);
        platform::setSerialPortsForTesting(&ports);
        forgetSerialPortList();
        resetXIDDetection();
    }
    void TearDown() override
    {
        scripted.reset();
        resetXIDDetection();
        forgetSerialPortList();
        platform::setSerialPortsForTesting(nullptr);
        platform::setClockForTesting(nullptr);
    }

    bool build(const QString& text)
    {
        // One script at a time.
        scripted.reset();
        scripted = std::make_unique<testing::StimulusScript>(false);
        return scripted->build(Defaults + text);
    }
    XIDStimulus* stimulus(const char* name) const { return scripted->stimulus<XIDStimulus>(name); }
    platform::SimXidDevice& pad() const { return *ports.xidDevice(QStringLiteral("/dev/ttyUSB0")); }
    platform::SimXidDevice& tracker() const { return *ports.xidDevice(QStringLiteral("/dev/ttyUSB1")); }

    // The understood commands since the handshake, percent-encoded and joined by "|".
    static std::string sentTo(platform::SimXidDevice& device)
    {
        QStringList texts;
        for (const QByteArray& bytes : device.commandBytes()) {
            if (bytes != "_c1" && bytes != "_d2")
                texts << QString::fromLatin1(bytes.toPercentEncoding());
        }
        device.clearCommands();
        return texts.join(u'|').toStdString();
    }
    static QStringList texts()
    {
        QStringList all;
        for (const RuntimeMessage& message : g_sent)
            all << message.text();
        return all;
    }

    platform::SimClock clock{1'000'000};
    platform::SimSerialPorts ports;
    std::unique_ptr<testing::StimulusScript> scripted;
};

TEST_F(XIDStimulusTest, EachProductGetsItsOwnBytesForPulsesLinesAndErase)
{
    ASSERT_TRUE(build(QStringLiteral("<xid pad>\n/product = responsepad\n/items = (\"00000011\")\n"
                                     "/pulseduration = 10\n/erase = \"00000000\"\n</xid>\n"
                                     "<xid high>\n/product = responsepad\n/items = (\"10000001\")\n</xid>\n"
                                     "<xid tracker>\n/product = stimtracker\n/items = (3)\n/pulseduration = 10\n</xid>\n")))
        << texts().join(u'\n').toStdString();
    XIDStimulus* onPad = stimulus("pad");
    XIDStimulus* onTracker = stimulus("tracker");
    ASSERT_NE(onPad, nullptr);
    ASSERT_NE(onTracker, nullptr);
    ASSERT_NE(onPad->device(), nullptr);
    EXPECT_EQ(onPad->device()->portPath(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(onTracker->device()->portPath(), QStringLiteral("/dev/ttyUSB1"));
    sentTo(pad());
    sentTo(tracker());

    // The pad's accessory connector is set to output before each display; its lines take the
    // complement of the value.
    EXPECT_TRUE(onPad->prepare());
    EXPECT_EQ(onPad->value(), 3);
    EXPECT_TRUE(onPad->start());
    EXPECT_TRUE(onPad->erase());
    EXPECT_EQ(sentTo(pad()), "a10|a4%00|ap%0A|ah%FC|ah%FF");
    // The first digit is the highest line; no /pulseduration, no pulse command.
    XIDStimulus* high = stimulus("high");
    EXPECT_TRUE(high->prepare());
    EXPECT_TRUE(high->start());
    EXPECT_EQ(sentTo(pad()), "a10|a4%00|ah~");
    EXPECT_EQ(pad().outputLines(), 0x81);

    // The tracker takes no accessory command; its lines and pulse commands are its own; without
    // /erase nothing is sent at erase.
    EXPECT_TRUE(onTracker->prepare());
    EXPECT_TRUE(onTracker->start());
    EXPECT_TRUE(onTracker->erase());
    EXPECT_EQ(sentTo(tracker()), "mp%0A%00%00%00|mh%03%00");

    // A skipped stimulus sends nothing and the trial goes on.
    onTracker->release();
    onTracker->setSkip(true);
    EXPECT_TRUE(onTracker->prepare());
    EXPECT_TRUE(onTracker->start());
    EXPECT_EQ(sentTo(tracker()), "");
}

TEST_F(XIDStimulusTest, AnItemThatIsNoByteIsNamedAndZeroIsSentLikeAnyValue)
{
    ASSERT_TRUE(build(QStringLiteral("<xid lines>\n/product = stimtracker\n/items = (\"0000002x\", \"00000000\")\n"
                                     "/select = sequence\n</xid>\n")));
    XIDStimulus* lines = stimulus("lines");
    sentTo(tracker());
    g_sent.clear();
    EXPECT_TRUE(lines->prepare());
    EXPECT_TRUE(texts().contains(QStringLiteral("'0000002x' is not a valid setting."))) << texts().join(u'\n').toStdString();
    lines->release();
    EXPECT_TRUE(lines->prepare());
    EXPECT_TRUE(lines->start());
    EXPECT_EQ(sentTo(tracker()), "mh%00%00");
}

TEST_F(XIDStimulusTest, TheLastEventShowsInItsFieldsAndEveryFieldIsMinusOneWithoutADevice)
{
    ASSERT_TRUE(build(QStringLiteral("<xid pad>\n/product = responsepad\n/items = (1)\n</xid>\n")));
    XIDStimulus* onPad = stimulus("pad");
    ASSERT_NE(onPad->device(), nullptr);
    pad().sendEvent(1, true, 5, 612);
    ASSERT_TRUE(onPad->device()->readEvent());
    const std::pair<const char*, qint64> fields[] = {
        {"xid.pad.lastevent", 0x35},    {"xid.pad.lasteventport", 5}, {"xid.pad.lasteventaction", 1},
        {"xid.pad.lasteventbutton", 1}, {"xid.pad.lastlatency", 612}, {"xid.pad.product", '2'},
        {"xid.pad.erasesignal", 0},
    };
    for (const auto& [expression, value] : fields)
        EXPECT_EQ(scripted->integer(QLatin1String(expression)), value) << expression;

    // A product the machine does not have: reported when the script is built.
    EXPECT_FALSE(build(QStringLiteral("<xid lamp>\n/product = lumina\n/items = (1)\n</xid>\n")));
    EXPECT_TRUE(texts().contains(QStringLiteral(
        "No matching XID devices detected for product 0. . Besure the device is plugged in, turned on (if "
        "necessary), and the appropriate driver installed.")))
        << texts().join(u'\n').toStdString();
    XIDStimulus* lamp = stimulus("lamp");
    ASSERT_NE(lamp, nullptr);
    for (const char* field : {"xid.lamp.lastevent", "xid.lamp.lasteventport", "xid.lamp.lastlatency", "xid.lamp.product"})
        EXPECT_EQ(scripted->integer(QLatin1String(field)), -1) << field;
    EXPECT_FALSE(lamp->start());
}

TEST_F(XIDStimulusTest, OfTwoTrackersTheOneFoundLastIsUsed)
{
    ports.addXidPort(QStringLiteral("COM5"), QStringLiteral("/dev/ttyUSB2"), 'S');
    ASSERT_TRUE(build(QStringLiteral("<xid lines>\n/product = stimtracker\n/items = (1)\n</xid>\n")));
    EXPECT_EQ(stimulus("lines")->device()->portPath(), QStringLiteral("/dev/ttyUSB2"));
}

} // namespace
} // namespace arvella
