/*
 * Runs the same serial monitor dialog tests against two kinds of line, a real pseudo-terminal and
 * a simulated one. Each kind installs its own process-wide port provider with a COM5 and a COM6,
 * and the fixture then builds the dialog on top of it. The tests work the dialog's widgets by
 * object name, and either read at the far end what the dialog sent or send from there and wait for
 * the dialog to show it. The provider has to be in place before the dialog lists its ports, and
 * the dialog has to go before the provider does.
 */
#include "editor/tools/SerialPortMonitorDialog.h"
#include "editor/tools/SerialReceivingThread.h"
#include "engine/devices/SerialPortInfo.h"
#include "platform/ports/ComPortTable.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/SimSerialLine.h"
#include "platform/ports/SimSerialPorts.h"
#include "platform/ports/TermiosSerialPorts.h"
#include "tests/editor/tools/PortToolTestSupport.h"
#include "tests/support/PtyFarEnd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cerrno>

namespace {

using arvella::RuntimeMessageKind;
using arvella::testsupport::PtyFarEnd;
using porttooltest::ToolMessages;
namespace platform = arvella::platform;

// The device at the far end of the monitored port: COM5 works, COM6 never opens.
class FarEnd
{
public:
    // The fixture deletes the far end through a FarEnd pointer, so the destructor must be virtual
    // for the derived class's line and ports to be released.
    virtual ~FarEnd() = default;
    virtual void send(const QByteArray& bytes) = 0;
    // What the dialog wrote to COM5 since the last clearReceived().
    virtual QByteArray received() const = 0;
    virtual void clearReceived() = 0;
    virtual void hangUp() = 0;
};

// A real pseudo-terminal, listed through the COM port table.
class PtyPorts final : public FarEnd
{
public:
    PtyPorts()
    {
        platform::ComPortTable table;
        table.set(5, m_line.path());
        // /dev/null exists but is not a terminal, so terminal calls such as tcgetattr fail on it.
        // COM6 is therefore listed but cannot be opened as a serial port.
        table.set(6, QStringLiteral("/dev/null"));
        // The machine's own ports are left out, because SetUp expects exactly the two from the
        // table.
        m_ports = std::make_unique<platform::TermiosSerialPorts>(table, platform::TermiosSerialPorts::SystemPorts::Excluded);
        // Only a raw pointer is installed; m_ports keeps the ownership, and TearDown takes the
        // override away.
        platform::setSerialPortsForTesting(m_ports.get());
        m_line.start();
    }
    void send(const QByteArray& bytes) override { m_line.write(bytes); }
    QByteArray received() const override { return m_line.received(); }
    void clearReceived() override { m_line.clearReceived(); }
    void hangUp() override { m_line.hangUp(); }

private:
    // Declared before m_ports and so destroyed after it: the port layer goes while the line still
    // exists.
    PtyFarEnd m_line;
    std::unique_ptr<platform::TermiosSerialPorts> m_ports;
};

// The simulated machine's lines.
class SimPorts final : public FarEnd
{
public:
    SimPorts()
    {
        // Starting from an empty list makes the two ports added here the whole list.
        m_ports.clear();
        platform::SerialPortDescription port;
        port.portName = QStringLiteral("COM5");
        port.devicePath = QStringLiteral("/dev/ttyUSB5");
        port.description = QStringLiteral("Response box");
        m_line = m_ports.addPort(port);
        port.portName = QStringLiteral("COM6");
        port.devicePath = QStringLiteral("/dev/ttyUSB6");
        // The same description object is reused for COM6. Emptying the description and naming a
        // maker makes the list fall back to the maker in the label.
        port.description.clear();
        port.manufacturer = QStringLiteral("Ternwick");
        m_ports.addPort(port)->setOpenFailure(EACCES);
        platform::setSerialPortsForTesting(&m_ports);
    }
    void send(const QByteArray& bytes) override { m_line->send(bytes); }
    QByteArray received() const override { return m_line->written(); }
    void clearReceived() override { m_line->clearWrites(); }
    // A read that fails with EIO plays the part of the lost line.
    void hangUp() override { m_line->setReadFailure(EIO); }

private:
    platform::SimSerialPorts m_ports;
    std::shared_ptr<platform::SimSerialLine> m_line;
};

class SerialPortMonitorDialogTest : public porttooltest::PortToolTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        PortToolTest::SetUp();
        // The parameter is a plain C string, so it is wrapped to compare the text and not the
        // pointer. Any value other than "pty" selects the simulated lines.
        if (QByteArray(GetParam()) == "pty")
            farEnd = std::make_unique<PtyPorts>();
        else
            farEnd = std::make_unique<SimPorts>();
        // Drops a port list kept from an earlier test, so that the dialog lists the ports just
        // installed.
        arvella::forgetSerialPortList();
        dialog = std::make_unique<SerialPortMonitorDialog>();
        // The tests use index 0 for COM5 and index 1 for COM6 without checking further.
        ASSERT_EQ(combo()->count(), 2);
    }
    void TearDown() override
    {
        // The dialog goes first, since it may still be receiving on a port of the far end. Nothing
        // may use the serial ports between the end of the far end and the reset of the override.
        dialog.reset();
        farEnd.reset();
        platform::setSerialPortsForTesting(nullptr);
        arvella::forgetSerialPortList();
        PortToolTest::TearDown();
    }

    template<typename T>
    T* child(const char* name) const
    {
        return porttooltest::namedChild<T>(*dialog, name);
    }
    QComboBox* combo() const { return child<QComboBox>("portNameComboBox"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QLineEdit* field(const char* name) const { return child<QLineEdit>(name); }
    QString received() const { return field("receiveLineEdit")->text(); }

    // The radio button comes first: the receive button is disabled until then, and click() does
    // nothing on a disabled button. A failed ASSERT leaves only this helper, not the calling test.
    void startReceiving()
    {
        child<QRadioButton>("receiveByteRadio")->click();
        button("receiveButton")->click();
        ASSERT_TRUE(dialog->isReceiving());
    }

    std::unique_ptr<FarEnd> farEnd;
    std::unique_ptr<SerialPortMonitorDialog> dialog;
};

TEST_P(SerialPortMonitorDialogTest, ListsPortsByName)
{
    EXPECT_EQ(combo()->itemData(0).toString(), QStringLiteral("COM5"));
    EXPECT_TRUE(combo()->itemText(0).startsWith(QStringLiteral("COM5: ")));
    // Only the simulated ports have descriptions set by the test, so the full labels are compared
    // for them alone.
    if (QByteArray(GetParam()) == "sim") {
        EXPECT_EQ(combo()->itemText(0), QStringLiteral("COM5: Response box"));
        EXPECT_EQ(combo()->itemText(1), QStringLiteral("COM6: Ternwick")) << "the maker without a description";
    }
}

TEST_P(SerialPortMonitorDialogTest, SendsOneByte)
{
    QLineEdit* send = field("sendLineEdit");
    struct Case
    {
        const char* typed;
        const char* shown;
        QByteArray sent;
    };
    // The field takes decimal digits up to a byte's range. "256" keeps "25" because the 6 would
    // exceed 255, and 25 is sent as 0x19. An empty field sends a zero byte, built by size and fill
    // because a QByteArray made from the literal "\0" would be empty.
    const Case cases[] = {{"65", "65", "\x41"}, {"", "", QByteArray(1, '\0')}, {"256", "25", "\x19"}, {"999", "99", "\x63"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        send->clear();
        farEnd->clearReceived();
        QTest::keyClicks(send, QString::fromLatin1(c.typed));
        EXPECT_EQ(send->text(), QString::fromLatin1(c.shown));
        button("sendButton")->click();
        // The bytes may arrive later than the click, so the test waits for the expected count
        // before it compares the contents.
        ASSERT_TRUE(waitFor([&] { return farEnd->received().size() == c.sent.size(); }));
        EXPECT_EQ(farEnd->received(), c.sent);
    }
}

TEST_P(SerialPortMonitorDialogTest, ShowsReceivedBytesSeparatedBySpaces)
{
    EXPECT_FALSE(button("receiveButton")->isEnabled());
    startReceiving();
    EXPECT_EQ(button("receiveButton")->text(), QStringLiteral("Receiving"));
    EXPECT_FALSE(button("sendButton")->isEnabled());
    // The bytes are not shown by their own values 206 and 205. Their inverted bits are 0x31 and
    // 0x32, the ASCII codes of the digits 1 and 2 expected here; 0xCC gives 3 in the same way.
    // Later bytes are appended to the text already shown.
    farEnd->send("\xCE\xCD");
    ASSERT_TRUE(waitFor([&] { return received() == QStringLiteral("1 2"); })) << received().toStdString();
    farEnd->send("\xCC");
    ASSERT_TRUE(waitFor([&] { return received() == QStringLiteral("1 2 3"); })) << received().toStdString();

    // Going back to sending ends the reception as a whole: button, thread state, text and caption
    // all return to the start, and no error is reported.
    child<QRadioButton>("sendByteRadio")->click();
    EXPECT_FALSE(button("receiveButton")->isChecked());
    EXPECT_FALSE(dialog->isReceiving());
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(button("receiveButton")->text(), QStringLiteral("Receive"));
    EXPECT_TRUE(ToolMessages::linesOfKind(RuntimeMessageKind::ExecutionError).isEmpty());
}

TEST_P(SerialPortMonitorDialogTest, PortThatDoesNotOpenUnchecksReceive)
{
    combo()->setCurrentIndex(1);
    child<QRadioButton>("receiveByteRadio")->click();
    button("receiveButton")->click();
    EXPECT_FALSE(button("receiveButton")->isChecked());
    EXPECT_FALSE(dialog->isReceiving());
    EXPECT_FALSE(ToolMessages::linesOfKind(RuntimeMessageKind::ExecutionError).isEmpty());
}

TEST_P(SerialPortMonitorDialogTest, HangUpIsOneReportAndEndsTheThread)
{
    startReceiving();
    farEnd->send("\xCE");
    ASSERT_TRUE(waitFor([&] { return received() == QStringLiteral("1"); }));
    farEnd->hangUp();
    // The thread ends by itself after the failed read, while the receiver object stays available
    // to be asked.
    ASSERT_TRUE(waitFor([&] { return dialog->receiver()->isFinished(); }));
    EXPECT_TRUE(button("receiveButton")->isChecked()) << "the button stays checked";
    const QStringList errors = ToolMessages::linesOfKind(RuntimeMessageKind::ExecutionError);
    // One report is two lines: the read error, then the message that the port cannot be accessed.
    // A reader that tried again after the failure would add more.
    ASSERT_EQ(errors.size(), 2) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error reading from "))) << errors[0].toStdString();
    EXPECT_EQ(errors[1], QStringLiteral("Arvella can not access port COM5. Verify that this is a valid port on this machine."));
    button("receiveButton")->click();
    EXPECT_FALSE(dialog->isReceiving());
}

TEST_P(SerialPortMonitorDialogTest, ChangingThePortStopsReceiving)
{
    startReceiving();
    // Holding this reference keeps the first port object alive, so a new object cannot get the
    // same address and pass the comparison below by chance.
    const QSharedPointer<arvella::SerialPort> first = dialog->port();
    combo()->setCurrentIndex(1);
    EXPECT_FALSE(button("receiveButton")->isChecked());
    EXPECT_FALSE(dialog->isReceiving());
    combo()->setCurrentIndex(0);
    EXPECT_TRUE(dialog->openSelectedPort());
    EXPECT_EQ(dialog->port(), first) << "the same name keeps its port object";
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialPortMonitorDialogTest, ::testing::Values("pty", "sim"));

} // namespace
