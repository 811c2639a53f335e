#pragma once

#include <QDialog>
#include <QSharedPointer>

class ParallelReceivingThread;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QThread;
class ToolParallelPort;

namespace arvella {
class ParallelPort;
}

// The parallel-port monitor: tests one LPT port outside any run. The user picks the port number,
// sees or types its I/O base address, sets the data and control register bit by bit and sends
// them, watches the data and status register live (a receiver thread each), and opens the capture
// dialog ("Log..."). The dialog has a port object of its own for its lifetime, shared with the
// capture dialog. The port number is stored when the dialog is closed with its close box or when
// the capture dialog opens.
class ParallelPortMonitorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ParallelPortMonitorDialog(QWidget* parent = nullptr);
    ~ParallelPortMonitorDialog() override;

    QSharedPointer<arvella::ParallelPort> port() const;
    // Whether a receiver thread exists for the data (0) or status (1) register.
    bool isReceiving(int index) const;
    // The receiver thread of a register, or null.
    const QThread* receiver(int index) const;

private slots:
    void onPortNumberChanged();
    void onControlItemChanged(QListWidgetItem* item);
    void onDataItemChanged(QListWidgetItem* item);
    void onControlSendClicked();
    void onDataSendClicked();
    void onStatusReceiveToggled(bool on);
    void onDataReceiveToggled(bool on);
    void onStatusReceived(uchar data);
    void onDataReceived(uchar data);
    void updateAddress();
    void onLog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    bool applyAddress();
    void startReceiving(int index, bool on);
    void stopReceiving(int index);
    uchar dataByte() const;
    uchar controlByte() const;
    quint16 typedAddress() const;
    void storePortNumber();
    void showUnableToInitialize();
    static void showByte(QListWidget* list, QLineEdit* field, uchar value);

    QSpinBox* m_portNumberSpinBox = nullptr;
    QLineEdit* m_portAddressLineEdit = nullptr;
    QPushButton* m_logPushButton = nullptr;
    QListWidget* m_statusRegisterListWidget = nullptr;
    QLineEdit* m_statusPortLineEdit = nullptr;
    QPushButton* m_statusReceiveButton = nullptr;
    QListWidget* m_controlRegisterListWidget = nullptr;
    QLineEdit* m_controlPortLineEdit = nullptr;
    QPushButton* m_controlSendButton = nullptr;
    QListWidget* m_dataRegisterListWidget = nullptr;
    QLineEdit* m_dataPortLineEdit = nullptr;
    QPushButton* m_dataSendButton = nullptr;
    QPushButton* m_dataReceiveButton = nullptr;
    QPushButton* m_closeButton = nullptr;

    QSharedPointer<ToolParallelPort> m_port;
    ParallelReceivingThread* m_receivers[2] = {nullptr, nullptr};
};
