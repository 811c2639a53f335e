/*
 * Drives the parallel port monitor dialog through its child widgets, with a simulated port behind
 * it, and checks register writes, shown values, messages and the stored port number. The fixture
 * resets the simulator, builds a fresh dialog and clears the log, so a test sees only the writes
 * it causes. Sends are checked as soon as the click returns, while register reads come from
 * receiver threads and are awaited with waitFor. Port addresses and logged bytes are hexadecimal,
 * whereas the register fields show decimal numbers.
 */
#include "editor/tools/ParallelPortLogDialog.h"
#include "editor/tools/ParallelPortMonitorDialog.h"
#include "platform/ports/PortIo.h"
#include "platform/ports/SimPortIo.h"
#include "tests/editor/tools/PortToolTestSupport.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cerrno>

namespace {

using arvella::RuntimeMessageKind;
using arvella::platform::SimPortIo;
using porttooltest::FileOpenEvents;
using porttooltest::ToolMessages;

SimPortIo& io()
{
    return arvella::platform::simPortIo();
}

// Keeps the log lines that start with "w " and cuts that prefix, so "w 37a=05" becomes "37a=05".
// The order of the writes is kept, which the tests compare.
QStringList writes()
{
    QStringList result;
    for (const QString& line : io().logText()) {
        if (line.startsWith(QLatin1String("w ")))
            result << line.mid(2);
    }
    return result;
}

class ParallelPortMonitorDialogTest : public porttooltest::PortToolTest
{
protected:
    void SetUp() override
    {
        PortToolTest::SetUp();
        // The reset comes before the dialog is built, so the constructor already meets a fresh
        // simulator.
        io().reset();
        dialog = std::make_unique<ParallelPortMonitorDialog>();
        // Whatever the constructor logged is dropped here, otherwise it would show up in writes().
        io().clearLog();
    }
    void TearDown() override
    {
        // The dialog goes first, while the test prompts are still installed; the base class
        // removes them.
        dialog.reset();
        PortToolTest::TearDown();
    }

    template<typename T>
    T* child(const char* name) const
    {
        return porttooltest::namedChild<T>(*dialog, name);
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QLineEdit* field(const char* name) const { return child<QLineEdit>(name); }
    // The row is the bit number, so row 2 adds 4 to the register value. The item must exist, as
    // item() gives null for a row out of range.
    void check(const char* list, int row) const
    {
        child<QListWidget>(list)->item(row)->setCheckState(Qt::Checked);
    }
    // Builds the byte from the ticks, row n giving bit n: ticks in rows 3 and 7 give 0x88.
    quint8 checkedItems(const char* list) const
    {
        quint8 mask = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (child<QListWidget>(list)->item(bit)->checkState() == Qt::Checked)
                mask |= quint8(1u << bit);
        }
        return mask;
    }
    // Reads through a new settings object on each call; the result is an invalid QVariant when the
    // key is absent.
    static QVariant storedPortNumber()
    {
        return ARConfig::createSettings()->value(QStringLiteral("/parallelport/number"));
    }

    std::unique_ptr<ParallelPortMonitorDialog> dialog;
};

TEST_F(ParallelPortMonitorDialogTest, OpensOnTheFoundAddressWithEmptyFields)
{
    EXPECT_EQ(field("portAddressLineEdit")->text(), QStringLiteral("378"));
    for (const char* name : {"statusPortLineEdit", "controlPortLineEdit", "dataPortLineEdit"})
        EXPECT_TRUE(field(name)->text().isEmpty()) << name;
    EXPECT_EQ(child<QListWidget>("statusRegisterListWidget")->item(7)->text(), QStringLiteral("Pin 11"));
    EXPECT_EQ(child<QListWidget>("controlRegisterListWidget")->item(2)->text(), QStringLiteral("Pin 16"));
}

TEST_F(ParallelPortMonitorDialogTest, SendsWriteTheRegisters)
{
    check("controlRegisterListWidget", 0);
    check("controlRegisterListWidget", 2);
    // Rows 0 and 2 give 1 + 4 = 5.
    EXPECT_EQ(field("controlPortLineEdit")->text(), QStringLiteral("5"));
    button("controlSendButton")->click();
    // The control register lies at base + 2, here 0x378 + 2 = 0x37a.
    EXPECT_EQ(writes(), QStringList{QStringLiteral("37a=05")});

    io().clearLog();
    check("dataRegisterListWidget", 7);
    EXPECT_EQ(field("dataPortLineEdit")->text(), QStringLiteral("128"));
    button("dataSendButton")->click();
    // The data lines go back to output (the control outputs drop) before the byte is written.
    EXPECT_EQ(writes(), (QStringList{QStringLiteral("37a=00"), QStringLiteral("378=80")}));
}

TEST_F(ParallelPortMonitorDialogTest, ReceiversShowWhatTheRegistersRead)
{
    // The status register lies at base + 1. Its field starts empty, so a "0" there can only come
    // from a read.
    io().setRegister(0x379, 0x00);
    button("statusReceiveButton")->click();
    EXPECT_EQ(button("statusReceiveButton")->text(), QStringLiteral("Receiving"));
    // The first read is always shown, even 0.
    ASSERT_TRUE(waitFor([&] { return field("statusPortLineEdit")->text() == QStringLiteral("0"); }));
    io().setRegister(0x379, 0x88);
    // 0x88 is 128 + 8 = 136.
    ASSERT_TRUE(waitFor([&] { return field("statusPortLineEdit")->text() == QStringLiteral("136"); }));
    EXPECT_EQ(checkedItems("statusRegisterListWidget"), 0x88);

    // The status receiver keeps running; clearing the log leaves only the writes made by starting
    // the data receiver.
    io().clearLog();
    io().setRegister(0x378, 0x21);
    button("dataReceiveButton")->click();
    // Checked without waiting, so both writes must be done when the click returns, 0x77a (base +
    // 0x402) first. The control byte a0 has bit 5 set, which turns the data lines of a
    // bidirectional port to input.
    EXPECT_EQ(writes(), (QStringList{QStringLiteral("77a=34"), QStringLiteral("37a=a0")}));
    ASSERT_TRUE(waitFor([&] { return field("dataPortLineEdit")->text() == QStringLiteral("33"); }));
    EXPECT_EQ(checkedItems("dataRegisterListWidget"), 0x21);
    // Ticking a data item while receiving leaves the field alone.
    check("dataRegisterListWidget", 4);
    // Row 4 would have made it 33 + 16 = 49.
    EXPECT_EQ(field("dataPortLineEdit")->text(), QStringLiteral("33"));

    button("dataReceiveButton")->click();
    button("statusReceiveButton")->click();
    // Receiver 0 reads the data register and receiver 1 the status register.
    EXPECT_FALSE(dialog->isReceiving(0));
    EXPECT_FALSE(dialog->isReceiving(1));
    EXPECT_EQ(button("dataReceiveButton")->text(), QStringLiteral("Receive"));
}

TEST_F(ParallelPortMonitorDialogTest, SendsWhileBothReceiversRunLeaveThemReading)
{
    button("statusReceiveButton")->click();
    button("dataReceiveButton")->click();
    // A filled field proves that the status receiver is already delivering before the sends begin.
    ASSERT_TRUE(waitFor([&] { return !field("statusPortLineEdit")->text().isEmpty(); }));
    // Each send re-applies the address while both receivers read the port.
    check("controlRegisterListWidget", 3);
    // Many sends in a row give the reads of the two threads many chances to overlap one.
    for (int i = 0; i < 300; ++i)
        button("controlSendButton")->click();
    // The registers change only after the last send, so 64 and 7 can appear only if both receivers
    // are still reading.
    io().setRegister(0x379, 0x40);
    io().setRegister(0x378, 0x07);
    ASSERT_TRUE(waitFor([&] { return field("statusPortLineEdit")->text() == QStringLiteral("64"); }));
    ASSERT_TRUE(waitFor([&] { return field("dataPortLineEdit")->text() == QStringLiteral("7"); }));
    EXPECT_FALSE(dialog->receiver(0)->isFinished());
    EXPECT_FALSE(dialog->receiver(1)->isFinished());
    EXPECT_TRUE(ToolMessages::lines().isEmpty()) << ToolMessages::dump();
}

TEST_F(ParallelPortMonitorDialogTest, FailedReadEndsTheReceiverAndKeepsItsButton)
{
    // The third read of the status register fails with EIO; the two before it succeed.
    io().failReadAt(0x379, 3, EIO);
    button("statusReceiveButton")->click();
    ASSERT_TRUE(waitFor([&] { return io().readCount(0x379) >= 3; }));
    ASSERT_TRUE(waitFor([&] { return !ToolMessages::linesOfKind(RuntimeMessageKind::ExecutionError).isEmpty(); }));
    // The thread ends by itself after the failed read; its button stays checked.
    ASSERT_TRUE(dialog->isReceiving(1));
    ASSERT_TRUE(waitFor([&] { return dialog->receiver(1)->isFinished(); }));
    EXPECT_TRUE(button("statusReceiveButton")->isChecked());
    // The count stays at 3: the failed read is not retried.
    EXPECT_EQ(io().readCount(0x379), 3);
    EXPECT_EQ(ToolMessages::linesOfKind(RuntimeMessageKind::ExecutionError).size(), 1);
    button("statusReceiveButton")->click();
    EXPECT_FALSE(dialog->isReceiving(1));
}

TEST_F(ParallelPortMonitorDialogTest, PortWithoutAddress)
{
    child<QSpinBox>("portNumberSpinBox")->setValue(3);
    EXPECT_EQ(field("portAddressLineEdit")->text(), QStringLiteral("0"));
    for (const char* name : {"statusReceiveButton", "dataReceiveButton"}) {
        SCOPED_TRACE(name);
        button(name)->click();
        // The click checks the button first, so a failed start has to uncheck it again.
        EXPECT_FALSE(button(name)->isChecked());
        EXPECT_EQ(prompts.boxTexts().last(), QStringLiteral("Unable to initialize the LPT3 at address 0"));
    }
    button("controlSendButton")->click();
    button("dataSendButton")->click();
    // At address 0 both sends leave the port untouched.
    EXPECT_TRUE(writes().isEmpty());
    button("logPushButton")->click();
    EXPECT_EQ(prompts.boxTexts().last(), QStringLiteral("No base address for LPT3!"));
    // The log button stops at the message box and asks for no dialog.
    EXPECT_TRUE(prompts.sim.askedDialogs().isEmpty());

    // A typed address makes them work.
    field("portAddressLineEdit")->setText(QStringLiteral("278"));
    check("controlRegisterListWidget", 1);
    button("controlSendButton")->click();
    // Row 1 gives 2, and 0x278 + 2 = 0x27a.
    EXPECT_EQ(writes(), QStringList{QStringLiteral("27a=02")});
}

TEST_F(ParallelPortMonitorDialogTest, OpenInTheCaptureDialogEndsBoth)
{
    QTemporaryDir folder;
    ParallelPortLogDialog* opened = nullptr;
    // Runs in place of the modal loop, so the whole capture takes place inside the click on
    // logPushButton. The parameter hides the fixture's dialog member.
    prompts.runner = [&](QDialog& dialog) {
        opened = qobject_cast<ParallelPortLogDialog*>(&dialog);
        if (opened == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(opened->portNumber(), 1);
        EXPECT_EQ(opened->baseAddress(), 0x378);
        auto* name = opened->findChild<QLineEdit*>(QStringLiteral("logFileLineEdit"));
        EXPECT_TRUE(name->text().contains(QStringLiteral("Parallel_1_")));
        name->setText(folder.filePath(QStringLiteral("capture.ardat")));
        // Time advances by one per call instead of with the real clock; the counter is atomic, so
        // calls from another thread are fine.
        opened->setCaptureClock([] {
            static std::atomic<int> reads{0};
            return double(reads++);
        });
        opened->updateUI();
        opened->startRecording();
        // Both conditions are needed: the file can be opened, and the capture thread is gone
        // before the dialog is left.
        EXPECT_TRUE(waitFor([&] {
            return opened->findChild<QPushButton*>(QStringLiteral("openLogPushButton"))->isEnabled()
                && opened->captureThread() == nullptr;
        }));
        opened->findChild<QPushButton*>(QStringLiteral("openLogPushButton"))->click();
        return opened->result();
    };
    // Started so that the later isReceiving(1) check has a running receiver to find stopped.
    button("statusReceiveButton")->click();
    FileOpenEvents files;
    button("logPushButton")->click();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isReceiving(1)) << "receivers stop before the capture dialog opens";
    EXPECT_EQ(storedPortNumber().toInt(), 1);
    // The files arrive as posted events, which reach the filter only when they are delivered.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(files.files, (QStringList{folder.filePath(QStringLiteral("capture.ardat")),
                                        folder.filePath(QStringLiteral("capture_events.ardat"))}));
    EXPECT_TRUE(ToolMessages::linesOfKind(RuntimeMessageKind::ExecutionError).isEmpty());
}

TEST_F(ParallelPortMonitorDialogTest, OnlyTheCloseBoxStoresThePortNumber)
{
    struct Case
    {
        const char* name;
        std::function<void(ParallelPortMonitorDialog&)> close;
        bool stored;
    };
    // The storing case must stay last, because the checks after the loop read the number it
    // leaves. One dialog serves all three cases.
    const Case cases[] = {
        {"Close button", [](ParallelPortMonitorDialog& d) { d.findChild<QPushButton*>(QStringLiteral("closeButton"))->click(); }, false},
        {"Escape", [](ParallelPortMonitorDialog& d) { d.reject(); }, false},
        {"close box", [](ParallelPortMonitorDialog& d) { d.show(); d.close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the key first ties the validity check to this close alone.
        ARConfig::createSettings()->remove(QStringLiteral("/parallelport/number"));
        child<QSpinBox>("portNumberSpinBox")->setValue(2);
        c.close(*dialog);
        EXPECT_EQ(storedPortNumber().isValid(), c.stored);
    }
    EXPECT_EQ(storedPortNumber().toInt(), 2);
    // The stored number is where the next monitor starts.
    dialog = std::make_unique<ParallelPortMonitorDialog>();
    EXPECT_EQ(child<QSpinBox>("portNumberSpinBox")->value(), 2);
}

} // namespace
