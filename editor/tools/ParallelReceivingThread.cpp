/*
 * Polls one register through a weak reference to the port and emits only changed bytes, using the
 * signal of the chosen register. The loop ends on requestStop or a failed read.
 */
#include "editor/tools/ParallelReceivingThread.h"

#include "engine/devices/ParallelPort.h"

#include <QSharedPointer>

namespace {

// Between two reads: a millisecond, asked for explicitly (a sleep of a few microseconds would
// make the thread poll far more often than the register can be watched).
constexpr unsigned long PollPauseUs = 1000;

} // namespace

ParallelReceivingThread::ParallelReceivingThread(int portNumber, int registerSelector,
                                                 const QWeakPointer<arvella::ParallelPort>& port)
    : m_portNumber(portNumber), m_registerSelector(registerSelector), m_port(port)
{
}

ParallelReceivingThread::~ParallelReceivingThread() = default;

void ParallelReceivingThread::run()
{
    // No byte equals -1, so the first value read, even 0, is reported.
    int last = -1;
    while (!m_stop.load()) {
        {
            // Held only within this block, so the sleep below never keeps the port alive.
            const QSharedPointer<arvella::ParallelPort> port = m_port.toStrongRef();
            if (port) {
                quint32 value = 0;
                bool read = false;
                if (m_registerSelector == DataRegister)
                    read = port->readData(m_portNumber, value, 0);
                else if (m_registerSelector == StatusRegister)
                    read = port->readStatus(m_portNumber, value, 0);
                // An unknown register selector also ends the thread here, since neither branch
                // sets the flag.
                if (!read)
                    break;
                // Only the low byte counts: 0x1FF after 0xFF is no change.
                if (int(value & 0xFF) != last) {
                    last = int(value & 0xFF);
                    if (m_registerSelector == DataRegister)
                        emit dataReceived(uchar(last));
                    else
                        emit statusReceived(uchar(last));
                }
            }
        }
        if (!m_stop.load())
            QThread::usleep(PollPauseUs);
    }
}
