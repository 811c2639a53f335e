#pragma once

// An XID device on a pseudo-terminal, in the test's process: the device's own behaviour
// (platform::SimXidDevice: the handshake, the rate it listens at, the commands it records byte for
// byte) at the far end of a PtyFarEnd, answering from the pair's thread in real time. The engine
// opens path() as a serial port through the real termios backend, as it would open the device's
// USB serial port.
//
// A key press is sent when the test asks, or a delay after the engine next resets the device's
// reaction timer ("e5", which the engine sends as a response window opens), with the reaction
// time the device reports.
//
// Header only.

#include "platform/ports/SimXidDevice.h"
#include "tests/support/PtyFarEnd.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace arvella::testsupport {

class XidEmulator
{
public:
    // A device of the product that listens at baudRate (0: any); silent, it never answers (a
    // port whose device speaks no XID).
    explicit XidEmulator(char productId, quint32 baudRate = 115200, bool silent = false)
        : m_device(std::make_shared<platform::SimXidDevice>(productId, baudRate)), m_silent(silent)
    {
        if (!m_line.isValid())
            return;
        m_device->setOutput([this](const QByteArray& bytes) {
            if (!m_silent)
                m_line.write(bytes);
        });
        m_device->setReactionTimerResetHandler([this] { timerWasReset(); });
        m_line.start([this](const QByteArray& bytes, quint32 rate) { m_device->receive(bytes, rate); });
    }
    XidEmulator(const XidEmulator&) = delete;
    XidEmulator& operator=(const XidEmulator&) = delete;
    ~XidEmulator() { m_line.stop(); }

    bool isValid() const { return m_line.isValid(); }
    QString path() const { return m_line.path(); }
    platform::SimXidDevice& device() { return *m_device; }
    PtyFarEnd& line() { return m_line; }

    // After a coming "e5" (the next one, or the one after resetsToPass more), waits delayMs and
    // sends before (junk, when given), then the event. Presses go in the order they were asked
    // for, each after the reset its predecessor went with.
    void pressAfterTimerReset(int button, bool pressed, int port, quint32 reactionTime, qint64 delayMs,
                              const QByteArray& before = QByteArray(), int resetsToPass = 0)
    {
        std::lock_guard lock(m_mutex);
        m_armed.append({before + platform::SimXidDevice::eventPacket(button, pressed, port, reactionTime), delayMs,
                        resetsToPass});
    }
    // Sends bytes now.
    void send(const QByteArray& bytes) { m_line.write(bytes); }

private:
    struct Armed
    {
        QByteArray bytes;
        qint64 delayMs = 0;
        int resetsToPass = 0;
    };

    void timerWasReset()
    {
        std::lock_guard lock(m_mutex);
        if (m_armed.isEmpty())
            return;
        if (m_armed.first().resetsToPass > 0) {
            --m_armed.first().resetsToPass;
            return;
        }
        const Armed next = m_armed.takeFirst();
        m_line.writeAfter(next.delayMs, next.bytes);
    }

    PtyFarEnd m_line;
    std::shared_ptr<platform::SimXidDevice> m_device;
    const bool m_silent;
    std::mutex m_mutex;
    QList<Armed> m_armed;
};

} // namespace arvella::testsupport
