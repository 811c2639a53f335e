/*
 * Lets the user send single bytes to a serial port or watch what arrives on it. The two radio
 * buttons decide which row is usable, and the checkable receive button starts and stops a
 * SerialReceivingThread. Another port, another mode or the configure button ends a reception by
 * unchecking that button, so onReceiveToggled does the stopping; closing and destruction call
 * stopReceiving directly. openSelectedPort makes the port object on first use and m_port keeps it
 * for later sends and receptions, while the thread gets only a weak reference. Its batches return
 * to onDataReceived through a queued signal.
 */
#include "editor/tools/SerialPortMonitorDialog.h"

#include "editor/tools/PortToolSupport.h"
#include "editor/tools/SerialReceivingThread.h"
#include "editor/tools/ToolRunContext.h"
#include "engine/devices/SerialPort.h"
#include "engine/devices/SerialPortInfo.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

SerialPortMonitorDialog::SerialPortMonitorDialog(QWidget* parent)
    : QDialog(parent), m_context(std::make_unique<ToolRunContext>())
{
    setupUi();
    const QList<arvella::SerialPortInfo> ports = arvella::enumerateSerialPorts(true);
    for (const arvella::SerialPortInfo& info : ports) {
        // The manufacturer stands in for a missing description. Both parts go into one arg call,
        // which replaces in a single pass, so a percent sign in a description is not taken for a
        // place marker.
        const QString text = QStringLiteral("%1: %2").arg(
            info.portName, info.description.isEmpty() ? info.manufacturer : info.description);
        qDebug().noquote() << QStringLiteral("Serial port %1: %2").arg(m_portNameComboBox->count()).arg(text);
        // The bare port name travels as item data; openSelectedPort reads that, not the text
        // shown.
        m_portNameComboBox->addItem(text, info.portName);
    }

    // Connected after the list is filled, because the first item added moves the current index
    // from -1 to 0 and would already call the slot.
    connect(m_portNameComboBox, &QComboBox::currentIndexChanged, this, &SerialPortMonitorDialog::onCurrentIndexChanged);
    connect(m_sendByteRadio, &QRadioButton::toggled, this, &SerialPortMonitorDialog::onSendReceiveToggled);
    connect(m_receiveByteRadio, &QRadioButton::toggled, this, &SerialPortMonitorDialog::onSendReceiveToggled);
    connect(m_sendButton, &QPushButton::clicked, this, &SerialPortMonitorDialog::onSendClicked);
    connect(m_receiveButton, &QPushButton::toggled, this, &SerialPortMonitorDialog::onReceiveToggled);
    connect(m_configureButton, &QPushButton::clicked, this, &SerialPortMonitorDialog::onConfigureClicked);

    m_sendByteRadio->setChecked(true);
    onSendReceiveToggled();
}

SerialPortMonitorDialog::~SerialPortMonitorDialog()
{
    // The thread is joined before the port reference is dropped, so no read is under way when the
    // port object goes.
    stopReceiving();
    m_port.reset();
}

void SerialPortMonitorDialog::setupUi()
{
    setObjectName(QStringLiteral("SerialPortMonitorDialog"));
    setWindowTitle(tr("Serial Port Monitor"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(398, 261);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(29, 19, 29, 19);
    auto* top = new QHBoxLayout;
    auto* portLabel = new QLabel(tr("&Port:"), this);
    m_portNameComboBox = new QComboBox(this);
    m_portNameComboBox->setObjectName(QStringLiteral("portNameComboBox"));
    m_portNameComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    portLabel->setBuddy(m_portNameComboBox);
    m_configureButton = new QPushButton(tr("&Configure..."), this);
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Return in a line edit would
    // then click one of them.
    m_configureButton->setAutoDefault(false);
    top->addWidget(portLabel);
    top->addWidget(m_portNameComboBox);
    top->addWidget(m_configureButton);
    layout->addLayout(top);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* rows = new QGridLayout(group);
    m_sendByteRadio = new QRadioButton(tr("S&end Byte"), group);
    m_sendByteRadio->setObjectName(QStringLiteral("sendByteRadio"));
    m_sendLineEdit = new QLineEdit(group);
    m_sendLineEdit->setObjectName(QStringLiteral("sendLineEdit"));
    // 0 to 255 only: an integer validator would let 256 to 999 be typed as "intermediate".
    m_sendLineEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9]")), m_sendLineEdit));
    m_sendButton = new QPushButton(tr("&Send"), group);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setAutoDefault(false);
    m_receiveByteRadio = new QRadioButton(tr("Recei&ve Byte"), group);
    m_receiveByteRadio->setObjectName(QStringLiteral("receiveByteRadio"));
    m_receiveLineEdit = new QLineEdit(group);
    m_receiveLineEdit->setObjectName(QStringLiteral("receiveLineEdit"));
    m_receiveLineEdit->setReadOnly(true);
    m_receiveButton = new QPushButton(tr("&Receive"), group);
    m_receiveButton->setObjectName(QStringLiteral("receiveButton"));
    m_receiveButton->setCheckable(true);
    m_receiveButton->setAutoDefault(false);
    rows->addWidget(m_sendByteRadio, 0, 0);
    rows->addWidget(m_sendLineEdit, 0, 1);
    rows->addWidget(m_sendButton, 0, 2);
    rows->addWidget(m_receiveByteRadio, 1, 0);
    rows->addWidget(m_receiveLineEdit, 1, 1);
    rows->addWidget(m_receiveButton, 1, 2);
    layout->addWidget(group);
    layout->addStretch(1);

    m_closeButton = addCloseButtonRow(this, layout);

    setMinimumSize(sizeHint());
}

bool SerialPortMonitorDialog::openSelectedPort()
{
    const int index = m_portNameComboBox->currentIndex();
    if (index < 0)
        return false;
    const QString name = m_portNameComboBox->itemData(index).toString();
    // The object is kept while the name stays the same. A changed name is met only after the index
    // change has unchecked the receive button, so no thread is reading the old object when it is
    // replaced.
    if (!m_port || m_port->name() != name) {
        m_port.reset(new arvella::SerialPort(name));
        qDebug().noquote() << QStringLiteral("Serial port object 0x%1 for %2")
                                  .arg(quintptr(m_port.data()), 0, 16)
                                  .arg(name);
    }
    return m_port->open();
}

void SerialPortMonitorDialog::onConfigureClicked()
{
    m_receiveButton->setChecked(false);
    openSelectedPort();
}

// Only ends the reception from the former port. That port object stays in m_port until the next
// openSelectedPort sees the new name.
void SerialPortMonitorDialog::onCurrentIndexChanged()
{
    m_receiveButton->setChecked(false);
}

// Both radio buttons are connected here, so one change of mode runs this twice. It reads the
// current state instead of the signal's argument, and the second run ends in the same state as the
// first.
void SerialPortMonitorDialog::onSendReceiveToggled()
{
    const bool sending = m_sendByteRadio->isChecked();
    m_sendButton->setEnabled(sending);
    m_sendLineEdit->setEnabled(sending);
    m_receiveButton->setEnabled(!sending);
    m_receiveLineEdit->setEnabled(!sending);
    m_receiveButton->setChecked(false);
    m_receiveLineEdit->clear();
}

void SerialPortMonitorDialog::onSendClicked()
{
    if (!openSelectedPort())
        return;
    // The validator limits typed text to 0 to 255, so the mask leaves the value as it is. An empty
    // field gives 0, the value toInt returns when there is no number.
    const int value = m_sendLineEdit->text().toInt();
    m_port->write(quint8(value & 0xFF));
}

void SerialPortMonitorDialog::onReceiveToggled(bool on)
{
    if (!on) {
        m_receiveButton->setText(tr("Receive"));
        stopReceiving();
        m_receiveLineEdit->clear();
        return;
    }
    if (!openSelectedPort()) {
        // Unchecking emits toggled again, so this slot runs nested with false before the return:
        // it resets the label, finds no thread to stop and clears the field.
        m_receiveButton->setChecked(false);
        return;
    }
    m_receiveButton->setText(tr("Receiving"));
    m_receiver = new SerialReceivingThread(m_port.toWeakRef());
    // The signal is emitted on the receiving thread, and queuing brings the slot to the GUI
    // thread, where widgets may be touched. Connecting before start loses no batch.
    connect(m_receiver, &SerialReceivingThread::dataReceived, this, &SerialPortMonitorDialog::onDataReceived,
            Qt::QueuedConnection);
    m_receiver->start();
}

void SerialPortMonitorDialog::stopReceiving()
{
    if (m_receiver == nullptr)
        return;
    // The order matters: disconnecting cuts off further batches, the flag ends the loop, and wait
    // returns once run has left it. Only then may the object be deleted, since destroying a
    // running QThread aborts the program. The GUI thread blocks here until the current pass ends.
    m_receiver->disconnect(this);
    m_receiver->requestStop();
    m_receiver->wait();
    delete m_receiver;
    m_receiver = nullptr;
}

void SerialPortMonitorDialog::onDataReceived(const QByteArray& data)
{
    // The thread emits after a pass even when nothing was read.
    if (data.isEmpty())
        return;
    QString text = m_receiveLineEdit->text();
    for (const char byte : data) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        // Each byte becomes the character with its code, set off by a space: 72 and 105 show as "H
        // i", and a later 33 makes it "H i !". The cast matters where char is signed, as byte 200
        // would otherwise be -56.
        text += QChar(uchar(byte));
    }
    m_receiveLineEdit->setText(text);
}

void SerialPortMonitorDialog::closeEvent(QCloseEvent* event)
{
    stopReceiving();
    QDialog::closeEvent(event);
}
