/*
 * Shows the status, control and data registers of one parallel port as lists of bits, sends the
 * checked bits and displays the bytes that up to two receiving threads deliver. A send or the
 * start of a reception first goes through applyAddress, which reopens the shared port at the
 * chosen number and typed address. The Receive buttons switch the threads: checking one starts its
 * thread, unchecking it, by hand or from code, stops it. Received bytes return as queued signals
 * and end in showByte. Before a log capture, both receivers are stopped and the port is closed.
 */
#include "editor/tools/ParallelPortMonitorDialog.h"

#include "editor/app/ARConfig.h"
#include "editor/tools/ParallelPortLogDialog.h"
#include "editor/tools/ParallelReceivingThread.h"
#include "editor/tools/PortToolSupport.h"
#include "editor/tools/ToolParallelPort.h"
#include "platform/prompts/Prompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace platform = arvella::platform;

namespace {

const QString PortNumberKey = QStringLiteral("/parallelport/number");

// In these three tables the position is the bit number, which listByte and showByte rely on: entry
// 3 of the status table, Pin 15, stands for bit 3, value 8. Reordering entries would mislabel the
// bits.
const char* const StatusPins[8] = {"Internal", "Internal", "Internal", "Pin 15",
                                   "Pin 13",   "Pin 12",   "Pin 10",   "Pin 11"};
const char* const ControlPins[8] = {"Pin 1",    "Pin 14",   "Pin 16",   "Pin 17",
                                    "Internal", "Internal", "Internal", "Internal"};
const char* const DataPins[8] = {"Pin 2", "Pin 3", "Pin 4", "Pin 5", "Pin 6", "Pin 7", "Pin 8", "Pin 9"};

// Slots in m_receivers; the same number is handed to the receiving thread, so both sides must
// agree on it.
constexpr int DataIndex = 0;
constexpr int StatusIndex = 1;

QListWidget* makeRegisterList(QWidget* parent, const QString& name, const char* const (&pins)[8])
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    for (const char* pin : pins) {
        auto* item = new QListWidgetItem(QCoreApplication::translate("ParallelPortMonitorDialog", pin), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The size hints come from the items, so this has to follow the loop. The height is eight rows
    // plus the frame on both sides.
    list->setFixedSize(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 24,
                       8 * list->sizeHintForRow(0) + 2 * list->frameWidth());
    return list;
}

// Row n supplies bit n: with rows 0 and 3 checked the result is 1 + 8 = 9. The list must hold at
// least eight items, as makeRegisterList ensures.
uchar listByte(const QListWidget* list)
{
    uchar value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (list->item(bit)->checkState() != Qt::Unchecked)
            value |= uchar(1u << bit);
    }
    return value;
}

QLineEdit* makeByteField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setMaximumWidth(60);
    return field;
}

} // namespace

ParallelPortMonitorDialog::ParallelPortMonitorDialog(QWidget* parent)
    : QDialog(parent), m_port(new ToolParallelPort)
{
    setupUi();
    setFixedSize(sizeHint());

    connect(m_portNumberSpinBox, &QSpinBox::valueChanged, this, &ParallelPortMonitorDialog::onPortNumberChanged);
    connect(m_controlRegisterListWidget, &QListWidget::itemChanged, this,
            &ParallelPortMonitorDialog::onControlItemChanged);
    connect(m_dataRegisterListWidget, &QListWidget::itemChanged, this, &ParallelPortMonitorDialog::onDataItemChanged);
    connect(m_controlSendButton, &QPushButton::clicked, this, &ParallelPortMonitorDialog::onControlSendClicked);
    connect(m_dataSendButton, &QPushButton::clicked, this, &ParallelPortMonitorDialog::onDataSendClicked);
    connect(m_logPushButton, &QPushButton::clicked, this, &ParallelPortMonitorDialog::onLog);
    connect(m_statusReceiveButton, &QPushButton::toggled, this, &ParallelPortMonitorDialog::onStatusReceiveToggled);
    connect(m_dataReceiveButton, &QPushButton::toggled, this, &ParallelPortMonitorDialog::onDataReceiveToggled);

    // -1 stands for "nothing stored". Other values outside 1 to 99 are brought into that range by
    // the spin box.
    const int stored = ARConfig::createSettings()->value(PortNumberKey, -1).toInt();
    if (stored != -1)
        m_portNumberSpinBox->setValue(stored);
    // Needed even after setValue: the spin box starts at 1, so a stored 1, or no stored number,
    // emits no valueChanged and would leave the address field empty.
    updateAddress();
}

// The receivers have to be ended before the dialog's members go. Slots already emptied by
// closeEvent are skipped, so stopping twice does no harm.
ParallelPortMonitorDialog::~ParallelPortMonitorDialog()
{
    stopReceiving(DataIndex);
    stopReceiving(StatusIndex);
}

void ParallelPortMonitorDialog::setupUi()
{
    setObjectName(QStringLiteral("ParallelPortMonitorDialog"));
    setWindowTitle(tr("Parallel Port Monitor"));
    // With CustomizeWindowHint the title bar gets just the hints listed here, so there is no
    // minimize or maximize button, which suits the fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_portNumberSpinBox = new QSpinBox(this);
    m_portNumberSpinBox->setObjectName(QStringLiteral("portNumberSpinBox"));
    m_portNumberSpinBox->setRange(1, 99);
    auto* numberLabel = new QLabel(tr("Port &Number:"), this);
    numberLabel->setBuddy(m_portNumberSpinBox);
    m_portAddressLineEdit = new QLineEdit(this);
    m_portAddressLineEdit->setObjectName(QStringLiteral("portAddressLineEdit"));
    // Up to four hexadecimal digits, none of them required, with a space as the blank. The largest
    // entry, FFFF, still fits the quint16 that typedAddress returns.
    m_portAddressLineEdit->setInputMask(QStringLiteral("hhhh; "));
    m_portAddressLineEdit->setMaximumWidth(70);
    auto* addressLabel = new QLabel(tr("Port &Address:"), this);
    addressLabel->setBuddy(m_portAddressLineEdit);
    m_logPushButton = new QPushButton(tr("Log..."), this);
    m_logPushButton->setObjectName(QStringLiteral("logPushButton"));
    // Otherwise pressing Enter in a field could trigger this button, since push buttons in a
    // dialog are auto-default.
    m_logPushButton->setAutoDefault(false);
    top->addWidget(numberLabel);
    top->addWidget(m_portNumberSpinBox);
    top->addSpacing(12);
    top->addWidget(addressLabel);
    top->addWidget(m_portAddressLineEdit);
    top->addStretch(1);
    top->addWidget(m_logPushButton);
    layout->addLayout(top);

    auto* groups = new QHBoxLayout;
    const auto makeGroup = [this, groups](const QString& title, const QString& name, QListWidget* list,
                                          const QString& portLabel, QLineEdit* field,
                                          std::initializer_list<QPushButton*> buttons) {
        auto* group = new QGroupBox(title, this);
        group->setObjectName(name);
        auto* column = new QVBoxLayout(group);
        list->setParent(group);
        field->setParent(group);
        column->addWidget(list);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(portLabel, group);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
        row->addStretch(1);
        column->addLayout(row);
        for (QPushButton* button : buttons) {
            button->setParent(group);
            button->setAutoDefault(false);
            column->addWidget(button);
        }
        column->addStretch(1);
        groups->addWidget(group);
    };

    m_statusRegisterListWidget = makeRegisterList(this, QStringLiteral("statusRegisterListWidget"), StatusPins);
    m_statusPortLineEdit = makeByteField(this, QStringLiteral("statusPortLineEdit"));
    m_statusReceiveButton = new QPushButton(tr("&Receive"), this);
    m_statusReceiveButton->setObjectName(QStringLiteral("statusReceiveButton"));
    // A checkable button emits toggled for clicks and for setChecked alike, which lets other
    // methods end a reception by unchecking it.
    m_statusReceiveButton->setCheckable(true);
    makeGroup(tr("Stat&us Register"), QStringLiteral("statusGroupBox"), m_statusRegisterListWidget, tr("&Port"),
              m_statusPortLineEdit, {m_statusReceiveButton});

    m_controlRegisterListWidget = makeRegisterList(this, QStringLiteral("controlRegisterListWidget"), ControlPins);
    m_controlPortLineEdit = makeByteField(this, QStringLiteral("controlPortLineEdit"));
    m_controlSendButton = new QPushButton(tr("&Send"), this);
    m_controlSendButton->setObjectName(QStringLiteral("controlSendButton"));
    makeGroup(tr("&Control Register"), QStringLiteral("controlGroupBox"), m_controlRegisterListWidget, tr("P&ort"),
              m_controlPortLineEdit, {m_controlSendButton});

    m_dataRegisterListWidget = makeRegisterList(this, QStringLiteral("dataRegisterListWidget"), DataPins);
    m_dataPortLineEdit = makeByteField(this, QStringLiteral("dataPortLineEdit"));
    m_dataSendButton = new QPushButton(tr("S&end"), this);
    m_dataSendButton->setObjectName(QStringLiteral("dataSendButton"));
    m_dataReceiveButton = new QPushButton(tr("Recei&ve"), this);
    m_dataReceiveButton->setObjectName(QStringLiteral("dataReceiveButton"));
    m_dataReceiveButton->setCheckable(true);
    makeGroup(tr("&Data Register"), QStringLiteral("dataGroupBox"), m_dataRegisterListWidget, tr("Por&t"),
              m_dataPortLineEdit, {m_dataSendButton, m_dataReceiveButton});
    layout->addLayout(groups);

    m_closeButton = addCloseButtonRow(this, layout);
}

// Tells whether a thread object occupies the slot, from startReceiving until stopReceiving, not
// whether its loop is still running. The range test comes first so that a bad index never reaches
// the array.
bool ParallelPortMonitorDialog::isReceiving(int index) const
{
    return index >= 0 && index < 2 && m_receivers[index] != nullptr;
}

QSharedPointer<arvella::ParallelPort> ParallelPortMonitorDialog::port() const
{
    return m_port;
}

const QThread* ParallelPortMonitorDialog::receiver(int index) const
{
    return isReceiving(index) ? m_receivers[index] : nullptr;
}

uchar ParallelPortMonitorDialog::dataByte() const
{
    return listByte(m_dataRegisterListWidget);
}

uchar ParallelPortMonitorDialog::controlByte() const
{
    return listByte(m_controlRegisterListWidget);
}

// Reads the field as hexadecimal: "378" gives 888. Empty or unreadable text gives 0, the same as a
// typed 0, and callers take 0 as "no address".
quint16 ParallelPortMonitorDialog::typedAddress() const
{
    bool ok = false;
    const uint address = m_portAddressLineEdit->text().trimmed().toUInt(&ok, 16);
    return ok ? quint16(address) : 0;
}

void ParallelPortMonitorDialog::storePortNumber()
{
    ARConfig::createSettings()->setValue(PortNumberKey, m_portNumberSpinBox->value());
}

// Replaces whatever address was typed with the one looked up for the current number. A lookup
// result of 0 is shown as "0", which applyAddress then refuses.
void ParallelPortMonitorDialog::updateAddress()
{
    const quint16 address = m_port->lookupPortAddress(m_portNumberSpinBox->value());
    m_portAddressLineEdit->setText(QString::number(address, 16).toUpper());
    // Unchecking runs the toggled slots, which stop the receivers: they were started with the
    // earlier port number. A button that is already unchecked emits nothing.
    m_statusReceiveButton->setChecked(false);
    m_dataReceiveButton->setChecked(false);
}

void ParallelPortMonitorDialog::onPortNumberChanged()
{
    updateAddress();
    m_statusReceiveButton->setChecked(false);
    m_dataReceiveButton->setChecked(false);
}

// An edited address takes effect here, at the next send or reception, and not while it is being
// typed. False means that there is no usable address or that the port could not be reopened.
bool ParallelPortMonitorDialog::applyAddress()
{
    const quint16 address = typedAddress();
    if (address == 0)
        return false;
    // In one step: the receivers may be reading.
    return m_port->reopenAt(m_portNumberSpinBox->value(), address);
}

void ParallelPortMonitorDialog::onControlItemChanged(QListWidgetItem*)
{
    // The field is decimal: bits 0 and 2 checked show 5. Nothing reaches the port until Send is
    // clicked.
    m_controlPortLineEdit->setText(QString::number(controlByte()));
}

void ParallelPortMonitorDialog::onDataItemChanged(QListWidgetItem*)
{
    // During reception showByte changes the bits one by one and each change lands here. Going from
    // 0 to 3 would show 1 on the way, so the field is left to showByte, which writes it once at
    // the end.
    if (m_dataReceiveButton->isChecked())
        return;
    m_dataPortLineEdit->setText(QString::number(dataByte()));
}

void ParallelPortMonitorDialog::onControlSendClicked()
{
    if (applyAddress())
        m_port->writeControl(m_portNumberSpinBox->value(), controlByte());
}

void ParallelPortMonitorDialog::onDataSendClicked()
{
    // Stops the data receiver before the port is turned round for output. The check marks stay as
    // they are, so without further edits the byte last shown is the one sent.
    m_dataReceiveButton->setChecked(false);
    if (!applyAddress())
        return;
    const int portNumber = m_portNumberSpinBox->value();
    // The byte is written only after data input has been switched off; if that fails, nothing is
    // sent.
    if (m_port->disableDataInput(portNumber))
        m_port->writeData(portNumber, dataByte());
}

// The address is formatted in base 16, matching the field: number 1 and 888 read "LPT1 at address
// 378". An unreadable address appears as 0.
void ParallelPortMonitorDialog::showUnableToInitialize()
{
    platform::prompts().messageBox(tr("Unable to initialize the LPT%1 at address %2")
                                       .arg(m_portNumberSpinBox->value())
                                       .arg(typedAddress(), 0, 16),
                                   QString(), platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

void ParallelPortMonitorDialog::onStatusReceiveToggled(bool on)
{
    if (!on) {
        stopReceiving(StatusIndex);
        m_statusReceiveButton->setText(tr("Receive"));
        return;
    }
    if (applyAddress()) {
        m_statusReceiveButton->setText(tr("Receiving"));
        startReceiving(StatusIndex, true);
        return;
    }
    showUnableToInitialize();
    // This re-enters the slot with on = false, which restores the button text and finds no
    // receiver to stop. It happens after the message box, so the button stays down while the
    // message is open.
    m_statusReceiveButton->setChecked(false);
}

void ParallelPortMonitorDialog::onDataReceiveToggled(bool on)
{
    if (!on) {
        stopReceiving(DataIndex);
        m_dataReceiveButton->setText(tr("Receive"));
        return;
    }
    // The order matters: the port has to be open at the chosen address before its data lines can
    // be switched to input. Status reception needs no such switch. If either step fails, the same
    // message is shown and the button is released.
    if (applyAddress() && m_port->enableDataInput(m_portNumberSpinBox->value())) {
        m_dataReceiveButton->setText(tr("Receiving"));
        startReceiving(DataIndex, true);
        return;
    }
    showUnableToInitialize();
    m_dataReceiveButton->setChecked(false);
}

// Replaces any receiver already in the slot, so there is at most one thread per register; with on
// = false it just stops the old one.
void ParallelPortMonitorDialog::startReceiving(int index, bool on)
{
    if (index < 0 || index > 1)
        return;
    stopReceiving(index);
    if (!on)
        return;
    // The thread gets the port number once, at construction, and a weak reference that does not by
    // itself keep the port alive.
    auto* thread = new ParallelReceivingThread(m_portNumberSpinBox->value(), index,
                                               port().toWeakRef());
    // The slots change widgets and so must run in the GUI thread, while the readings come from the
    // receiving thread. Both signals are connected whatever the index.
    connect(thread, &ParallelReceivingThread::dataReceived, this, &ParallelPortMonitorDialog::onDataReceived,
            Qt::QueuedConnection);
    connect(thread, &ParallelReceivingThread::statusReceived, this, &ParallelPortMonitorDialog::onStatusReceived,
            Qt::QueuedConnection);
    m_receivers[index] = thread;
    thread->start();
}

// Blocks the GUI thread until the receiver has ended. The index is not checked here, so callers
// must pass 0 or 1; an empty slot is left alone.
void ParallelPortMonitorDialog::stopReceiving(int index)
{
    ParallelReceivingThread* thread = m_receivers[index];
    if (thread == nullptr)
        return;
    // The steps depend on their order: disconnecting cuts off further readings, the stop request
    // lets the loop end, and wait must return before delete, because destroying a running QThread
    // aborts the program.
    thread->disconnect(this);
    thread->requestStop();
    thread->wait();
    delete thread;
    // Marks the slot as free; a later call would otherwise use the deleted thread.
    m_receivers[index] = nullptr;
}

// Sets each check mark from its bit, then the decimal field. A status byte of 136 (128 + 8) checks
// rows 7 and 3, Pin 11 and Pin 15.
void ParallelPortMonitorDialog::showByte(QListWidget* list, QLineEdit* field, uchar value)
{
    for (int bit = 0; bit < 8; ++bit)
        list->item(bit)->setCheckState((value >> bit) & 1 ? Qt::Checked : Qt::Unchecked);
    field->setText(QString::number(value));
}

void ParallelPortMonitorDialog::onStatusReceived(uchar data)
{
    showByte(m_statusRegisterListWidget, m_statusPortLineEdit, data);
}

void ParallelPortMonitorDialog::onDataReceived(uchar data)
{
    showByte(m_dataRegisterListWidget, m_dataPortLineEdit, data);
}

void ParallelPortMonitorDialog::onLog()
{
    const quint16 address = typedAddress();
    const int portNumber = m_portNumberSpinBox->value();
    if (address == 0) {
        platform::prompts().messageBox(tr("No base address for LPT%1!").arg(portNumber), QString(),
                                       platform::MessageButtons::Ok, platform::MessageIcon::Error);
        return;
    }
    // Stored before the log dialog runs, so the number is kept however that dialog ends.
    storePortNumber();
    // Both receivers must be gone before the port is closed and handed to the capture, which uses
    // the same port object.
    m_statusReceiveButton->setChecked(false);
    m_dataReceiveButton->setChecked(false);

    ParallelPortLogDialog dialog(this);
    dialog.setPort(port());
    // The log dialog shares this object and gets the number and address separately. The monitor
    // opens the port again through applyAddress at its next send or reception.
    m_port->close();
    dialog.setPortNumber(portNumber);
    dialog.setBaseAddress(address);
    dialog.prepareNextLogFileName();
    dialog.updateUI();
    // An accepted log dialog means its logs were opened as documents, so the monitor closes as
    // well; after a rejection it stays open.
    if (platform::prompts().execDialog(dialog) == QDialog::Accepted)
        accept();
}

void ParallelPortMonitorDialog::closeEvent(QCloseEvent* event)
{
    // Stops the threads first, so that no reception goes on behind a closed window.
    stopReceiving(DataIndex);
    stopReceiving(StatusIndex);
    storePortNumber();
    QDialog::closeEvent(event);
}
