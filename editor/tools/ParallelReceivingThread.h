#pragma once

#include <QThread>
#include <QWeakPointer>

#include <atomic>

namespace arvella {
class ParallelPort;
}

// Watches one register of a parallel port for the port monitor: reads it about once per ms and
// reports each change (the first read always) to the GUI thread through a queued signal. A failed
// read ends the thread on its own; the port going away only pauses it.
class ParallelReceivingThread : public QThread
{
    Q_OBJECT

public:
    enum Register
    {
        DataRegister = 0,
        StatusRegister = 1,
    };

    ParallelReceivingThread(int portNumber, int registerSelector, const QWeakPointer<arvella::ParallelPort>& port);
    ~ParallelReceivingThread() override;

    // Asks the loop to end after its current pass; any thread.
    void requestStop() { m_stop.store(true); }

signals:
    void dataReceived(uchar receivedData);
    void statusReceived(uchar receivedData);

protected:
    void run() override;

private:
    int m_portNumber;
    int m_registerSelector;
    QWeakPointer<arvella::ParallelPort> m_port;
    std::atomic<bool> m_stop{false};
};
