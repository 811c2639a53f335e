#pragma once

#include <QByteArray>
#include <QDialog>
#include <QSharedPointer>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SerialReceivingThread;
class ToolRunContext;

namespace arvella {
class SerialPort;
}

// The serial port monitor: checks a serial device outside any run with the engine's own port
// object. The user picks a port, sends one byte or watches the bytes that arrive (a receiving
// thread polls the port and hands each batch over). The port object lives as long as the dialog,
// or until another port is chosen.
class SerialPortMonitorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SerialPortMonitorDialog(QWidget* parent = nullptr);
    ~SerialPortMonitorDialog() override;

    // Opens the port of the current item, making a new port object when the name changed; false
    // without an item or when the port does not open (the port reports why).
    bool openSelectedPort();

    const QSharedPointer<arvella::SerialPort>& port() const { return m_port; }
    bool isReceiving() const { return m_receiver != nullptr; }
    // The receiving thread, or null.
    const SerialReceivingThread* receiver() const { return m_receiver; }

private slots:
    void onCurrentIndexChanged();
    void onSendReceiveToggled();
    void onSendClicked();
    void onReceiveToggled(bool on);
    void onConfigureClicked();
    void onDataReceived(const QByteArray& data);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    void stopReceiving();

    QComboBox* m_portNameComboBox = nullptr;
    QPushButton* m_configureButton = nullptr;
    QRadioButton* m_sendByteRadio = nullptr;
    QLineEdit* m_sendLineEdit = nullptr;
    QPushButton* m_sendButton = nullptr;
    QRadioButton* m_receiveByteRadio = nullptr;
    QLineEdit* m_receiveLineEdit = nullptr;
    QPushButton* m_receiveButton = nullptr;
    QPushButton* m_closeButton = nullptr;

    std::unique_ptr<ToolRunContext> m_context;
    QSharedPointer<arvella::SerialPort> m_port;
    SerialReceivingThread* m_receiver = nullptr;
};
