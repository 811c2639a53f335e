#include "platform/ports/SimXidDevice.h"

#include "platform/ports/SimSerialLine.h"

#include <QMutexLocker>

namespace arvella::platform {

namespace {

// The commands a device takes: the bytes they begin with and their whole length.
struct CommandShape
{
    const char* prefix;
    int length;
};

constexpr CommandShape Shapes[] = {
    {"_c1", 3}, // identify: "_xid" and the mode digit
    {"_d2", 3}, // product id
    {"c1", 3},  // select a mode: "c1" and the digit
    {"e1", 2},  // reset the base timer
    {"e5", 2},  // reset the reaction timer
    {"a1", 3},  // accessory mode
    {"a4", 3},  // accessory I/O direction
    {"ah", 3},  // output lines, complemented
    {"ap", 3},  // pulse duration, one byte
    {"mh", 4},  // output lines of a stimulus tracker, the value and a 0
    {"mp", 6},  // pulse duration of a stimulus tracker, 4 bytes little-endian
};

// How the buffer's front matches a command: its length when whole, 0 while it may still become
// one, -1 when no command begins there.
int matchFront(const QByteArray& buffer)
{
    bool partial = false;
    for (const CommandShape& shape : Shapes) {
        const QByteArray prefix(shape.prefix);
        const qsizetype common = qMin(prefix.size(), buffer.size());
        if (buffer.left(common) != prefix.left(common))
            continue;
        if (buffer.size() >= shape.length)
            return shape.length;
        partial = true;
    }
    return partial ? 0 : -1;
}

} // namespace

SimXidDevice::SimXidDevice(char productId, quint32 baudRate) : m_productId(productId), m_baudRate(baudRate) {}

void SimXidDevice::setOutput(std::function<void(const QByteArray&)> output)
{
    QMutexLocker lock(&m_mutex);
    m_output = std::move(output);
}

void SimXidDevice::attach(const std::shared_ptr<SimSerialLine>& line)
{
    std::weak_ptr<SimSerialLine> weak = line;
    setOutput([weak](const QByteArray& bytes) {
        if (std::shared_ptr<SimSerialLine> target = weak.lock())
            target->send(bytes);
    });
    std::weak_ptr<SimXidDevice> self = weak_from_this();
    if (self.expired()) {
        line->setFarEnd([this](const QByteArray& bytes, quint32 rate) { receive(bytes, rate); });
        return;
    }
    line->setFarEnd([self](const QByteArray& bytes, quint32 rate) {
        if (std::shared_ptr<SimXidDevice> device = self.lock())
            device->receive(bytes, rate);
    });
}

void SimXidDevice::setReactionTimerResetHandler(std::function<void()> handler)
{
    QMutexLocker lock(&m_mutex);
    m_timerReset = std::move(handler);
}

void SimXidDevice::receive(const QByteArray& bytes, quint32 baudRate)
{
    QList<std::pair<QByteArray, quint32>> commands;
    {
        QMutexLocker lock(&m_mutex);
        if (m_baudRate != 0 && baudRate != m_baudRate) {
            // Another rate: what arrives is noise, and it spoils a command begun at the right one.
            m_pending.clear();
            m_commands.append({bytes, baudRate, false});
            return;
        }
        if (baudRate != m_pendingRate)
            m_pending.clear();
        m_pendingRate = baudRate;
        m_pending += bytes;
        for (;;) {
            const int length = matchFront(m_pending);
            if (length == 0 || m_pending.isEmpty())
                break;
            if (length < 0) {
                // A byte that begins no command: junk, dropped on its own.
                m_commands.append({m_pending.left(1), baudRate, false});
                m_pending.remove(0, 1);
                continue;
            }
            const QByteArray command = m_pending.left(length);
            m_pending.remove(0, length);
            m_commands.append({command, baudRate, true});
            commands.append({command, baudRate});
        }
    }
    for (const auto& [command, rate] : std::as_const(commands))
        handle(command, rate);
}

void SimXidDevice::handle(const QByteArray& command, quint32)
{
    std::function<void()> timerReset;
    QByteArray answer;
    {
        QMutexLocker lock(&m_mutex);
        if (command == "_c1") {
            answer = QByteArray("_xid") + m_mode;
        } else if (command == "_d2") {
            answer = QByteArray(1, m_productId);
        } else if (command.startsWith("c1")) {
            m_mode = command.at(2);
        } else if (command == "e5") {
            timerReset = m_timerReset;
        } else if (command.startsWith("ah")) {
            m_lines = quint8(~quint8(command.at(2)));
        } else if (command.startsWith("mh")) {
            m_lines = quint8(command.at(2));
        } else if (command.startsWith("ap")) {
            m_pulse = quint8(command.at(2));
        } else if (command.startsWith("mp")) {
            m_pulse = qint64(quint8(command.at(2))) | qint64(quint8(command.at(3))) << 8
                      | qint64(quint8(command.at(4))) << 16 | qint64(quint8(command.at(5))) << 24;
        }
    }
    if (!answer.isEmpty())
        emitBytes(answer);
    if (timerReset)
        timerReset();
}

void SimXidDevice::emitBytes(const QByteArray& bytes)
{
    std::function<void(const QByteArray&)> output;
    {
        QMutexLocker lock(&m_mutex);
        output = m_output;
    }
    if (output)
        output(bytes);
}

QByteArray SimXidDevice::eventPacket(int button, bool pressed, int port, quint32 reactionTime)
{
    QByteArray packet(6, '\0');
    packet[0] = 'k';
    packet[1] = char(((button & 0x7) << 5) | (pressed ? 0x10 : 0) | (port & 0xF));
    for (int i = 0; i < 4; ++i)
        packet[2 + i] = char((reactionTime >> (8 * i)) & 0xFF);
    return packet;
}

void SimXidDevice::sendEvent(int button, bool pressed, int port, quint32 reactionTime)
{
    emitBytes(eventPacket(button, pressed, port, reactionTime));
}

void SimXidDevice::sendRaw(const QByteArray& bytes)
{
    emitBytes(bytes);
}

QList<SimXidDevice::Command> SimXidDevice::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

QList<QByteArray> SimXidDevice::commandBytes() const
{
    QMutexLocker lock(&m_mutex);
    QList<QByteArray> bytes;
    for (const Command& command : m_commands) {
        if (command.understood)
            bytes << command.bytes;
    }
    return bytes;
}

void SimXidDevice::clearCommands()
{
    QMutexLocker lock(&m_mutex);
    m_commands.clear();
}

char SimXidDevice::mode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

void SimXidDevice::setMode(char mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

int SimXidDevice::outputLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

qint64 SimXidDevice::pulseDuration() const
{
    QMutexLocker lock(&m_mutex);
    return m_pulse;
}

} // namespace arvella::platform
