/*
 * Polls a serial port on its own thread and emits the bytes of each pass as one batch. run holds a
 * strong reference for the length of a pass only and gives it up before emitting and sleeping, so
 * the port can be released in between.
 */
#include "editor/tools/SerialReceivingThread.h"

#include "engine/devices/SerialPort.h"

#include <QSharedPointer>

namespace {

// Between two passes: a millisecond, asked for explicitly.
constexpr unsigned long PollPauseUs = 1000;

} // namespace

SerialReceivingThread::SerialReceivingThread(const QWeakPointer<arvella::SerialPort>& port) : m_port(port) {}

SerialReceivingThread::~SerialReceivingThread() = default;

void SerialReceivingThread::run()
{
    QByteArray batch;
    bool failed = false;
    while (!m_stop.load()) {
        batch.clear();
        {
            const QSharedPointer<arvella::SerialPort> port = m_port.toStrongRef();
            if (!port) {
                m_stop.store(true);
            } else {
                quint8 byte = 0;
                while (!m_stop.load()) {
                    if (port->read(byte)) {
                        batch.append(char(byte));
                        continue;
                    }
                    failed = port->hasAccessError();
                    break;
                }
            }
        }
        if (m_stop.load())
            break;
        // Comes before the failure check, so that bytes read ahead of the error are still handed
        // over.
        emit dataReceived(batch);
        if (failed)
            break;
        QThread::usleep(PollPauseUs);
    }
}
