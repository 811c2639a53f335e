#pragma once

#include <QByteArray>
#include <QThread>
#include <QWeakPointer>

#include <atomic>

namespace arvella {
class SerialPort;
}

// Watches a serial port for the serial monitor: about once per ms it drains what the port has
// received and hands the batch to the GUI thread through a queued signal. It ends by itself when
// the port object is gone or a read fails (the port reported the failure once); the receive
// button then stays checked until the user unchecks it.
class SerialReceivingThread : public QThread
{
    Q_OBJECT

public:
    explicit SerialReceivingThread(const QWeakPointer<arvella::SerialPort>& port);
    ~SerialReceivingThread() override;

    // Asks the loop to end after its current pass; any thread.
    void requestStop() { m_stop.store(true); }

signals:
    void dataReceived(const QByteArray& receivedData);

protected:
    void run() override;

private:
    QWeakPointer<arvella::SerialPort> m_port;
    std::atomic<bool> m_stop{false};
};
