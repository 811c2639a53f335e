#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella::platform {

class SimSerialLine;

// A response pad, voice key or stimulus tracker of the XID protocol, as the device itself works:
// the far end of a simulated serial port (attach), or of a pseudo-terminal in tests. It listens at
// one baud rate (bytes at another rate are noise to it, as on a real line), answers "_c1" with
// "_xid" and its mode digit, "_d2" with its product id, takes "c1<mode>" and the timer, accessory,
// output-line and pulse commands without answering, and sends key events when told to.
//
// Every command it takes is recorded whole with the rate it came at, and so are bytes it could
// make nothing of (noise, or junk between commands), so that tests read the exact bytes the
// engine sent. Thread-safe.
class SimXidDevice : public std::enable_shared_from_this<SimXidDevice>
{
public:
    struct Command
    {
        QByteArray bytes;
        quint32 baudRate = 0;
        // False for bytes that are no command (noise at another rate, or junk).
        bool understood = true;
    };

    // productId '0' (Lumina), '1' (voice key), '2' (response pad) or 'S' (stimulus tracker);
    // baudRate the rate it listens at, 0 for any.
    explicit SimXidDevice(char productId, quint32 baudRate = 115200);

    // Where its answers and events go.
    void setOutput(std::function<void(const QByteArray& bytes)> output);
    // Becomes the far end of the line (its output goes into the line). A device held by a
    // shared pointer is held weakly by the line; any other must outlive the line's use.
    void attach(const std::shared_ptr<SimSerialLine>& line);
    // Bytes that arrived at the given rate.
    void receive(const QByteArray& bytes, quint32 baudRate);

    // A key event as the device sends it: 'k', the event byte (bits 0-3 the port, bit 4 pressed,
    // bits 5-7 the button), the reaction time in ms, 4 bytes little-endian.
    static QByteArray eventPacket(int button, bool pressed, int port, quint32 reactionTime);
    void sendEvent(int button, bool pressed, int port, quint32 reactionTime);
    // Any bytes (junk, half a packet).
    void sendRaw(const QByteArray& bytes);

    // Called on every reset of the reaction timer ("e5"), from the thread that delivered it.
    void setReactionTimerResetHandler(std::function<void()> handler);

    QList<Command> commands() const;
    // The understood commands' bytes, in order.
    QList<QByteArray> commandBytes() const;
    void clearCommands();

    char productId() const { return m_productId; }
    quint32 baudRate() const { return m_baudRate; }
    // The mode digit it reports to "_c1" ('0' by default).
    char mode() const;
    void setMode(char mode);
    // The accessory output lines as the last "ah" or "mh" set them (true levels: "ah" carries the
    // complement), and the last pulse duration; -1 before any.
    int outputLines() const;
    qint64 pulseDuration() const;

private:
    void handle(const QByteArray& command, quint32 baudRate);
    void emitBytes(const QByteArray& bytes);

    const char m_productId;
    const quint32 m_baudRate;
    mutable QMutex m_mutex;
    std::function<void(const QByteArray&)> m_output;
    std::function<void()> m_timerReset;
    QByteArray m_pending;
    quint32 m_pendingRate = 0;
    QList<Command> m_commands;
    char m_mode = '0';
    int m_lines = -1;
    qint64 m_pulse = -1;
};

} // namespace arvella::platform
