/*
 * Speaks the XID byte protocol over a ComPortHandle: it identifies a device, reads its timed key
 * events and sends timer and output commands. open() purges and drains the port, identify() runs
 * the handshake through query(), and commands go out through send(), which counts a short write as
 * failure. query, readEvent and the commands do nothing until open() has succeeded; reset() ends
 * that state and closes the port. readEvent and discardPendingEvents share completePacket, so both
 * consume a packet as a unit.
 */
#include "engine/devices/XIDDevice.h"

#include "engine/devices/DeviceDebug.h"
#include "engine/devices/ComPortHandle.h"
#include "platform/core/IClock.h"
#include "platform/core/PerformanceCounter.h"


#include <algorithm>

namespace arvella {

namespace {

// Bytes read at a time while draining and collecting replies.
constexpr qint64 ReadChunk = 64;

// The handshake's replies and waits.
constexpr qint32 IdentifyReplyMaximum = 200;
constexpr qint32 IdentifyReplyMinimum = 5;
constexpr qint64 IdentifyTimeoutMs = 1500;
constexpr qint64 CommandDelayMs = 100;
constexpr qint32 ProductReplyMaximum = 10;
constexpr qint64 ProductTimeoutMs = 2000;
constexpr qint64 ProductDelayMs = 10;
constexpr qint64 HandshakePauseMs = 1;

// Draining: this long without a byte is quiet (success); not quiet by the limit is failure.
constexpr qint64 DrainQuietMs = 50;
constexpr qint64 DrainLimitMs = 100;

constexpr char PacketStart = 'k';
constexpr char StimulusTracker = 'S';

QString printable(char byte)
{
    const uchar value = uchar(byte);
    return value >= 0x20 && value < 0x7F ? QString(QChar(value)) : QStringLiteral(".");
}

} // namespace

XIDDevice::XIDDevice(std::shared_ptr<ComPortHandle> port) : m_port(std::move(port)) {}

XIDDevice::~XIDDevice() = default;

bool XIDDevice::isResponsePad(char productId)
{
    return productId == '0' || productId == '1' || productId == '2';
}

platform::IClock& XIDDevice::clock() const
{
    return m_port ? m_port->deviceClock() : platform::clock();
}

qint64 XIDDevice::elapsedMs(qint64 start) const
{
    const platform::IClock& counter = clock();
    // Rounded down to whole milliseconds: at 10,000,000 counts a second, 509,999 counts give 50,
    // so a test for more than 50 ms first holds at 51 ms.
    return (counter.counts() - start) * 1000 / counter.frequency();
}

void XIDDevice::waitUntil(qint64 start, qint64 ms) const
{
    platform::IClock& counter = clock();
    counter.sleepUntil(start + ms * counter.frequency() / 1000);
}

QString XIDDevice::portPath() const
{
    return m_port ? m_port->devicePath() : QString();
}

bool XIDDevice::open()
{
    // A port that opens but does not fall quiet is left open here without m_open being set, so a
    // caller that gives up has to call reset() to close it.
    if (!m_port || !m_port->open() || !drainInput())
        return false;
    m_open = true;
    return true;
}

void XIDDevice::reset()
{
    m_lastEvent = 0;
    m_lastReactionTime = 0;
    m_open = false;
    if (m_port)
        m_port->close();
}

bool XIDDevice::drainInput()
{
    if (!m_port || !m_port->purge())
        return false;
    platform::IClock& counter = clock();
    const qint64 start = counter.counts();
    qint64 lastHeard = start;
    char buffer[ReadChunk];
    for (;;) {
        qint64 read = 0;
        if (!m_port->read(buffer, ReadChunk, read))
            return false;
        if (read > 0)
            lastHeard = counter.counts();
        // Quiet for long enough: drained. Still sending at the limit: a device that talks on.
        if (read == 0 && elapsedMs(lastHeard) > DrainQuietMs)
            return true;
        // Tested after the quiet check, so a long enough pause still wins at the limit. A last
        // byte at 40 ms succeeds at 91 ms; one at 60 ms would need 111 ms and fails at 100.
        if (elapsedMs(start) >= DrainLimitMs)
            return false;
        if (read == 0)
            waitUntil(counter.counts(), 1);
    }
}

// Needs a packet that already holds its 'k' and a port that is not null. A time-out is no failure:
// it returns true with whole false, and the bytes read so far are gone, so a caller that wants the
// event must test both values.
bool XIDDevice::completePacket(QByteArray& packet, bool& whole)
{
    whole = false;
    platform::IClock& counter = clock();
    const qint64 start = counter.counts();
    // A fifth of a millisecond between reads: 5 bytes take half a millisecond at 115200 baud.
    const qint64 pause = std::max<qint64>(1, counter.frequency() / 5000);
    while (packet.size() < PacketSize) {
        char rest[PacketSize];
        qint64 read = 0;
        // Asks just for the missing bytes, so the start of a following packet stays in the port:
        // with 2 bytes in hand, at most 4 are read.
        if (!m_port->read(rest, PacketSize - packet.size(), read))
            return false;
        packet.append(rest, qsizetype(read));
        if (packet.size() >= PacketSize)
            break;
        if (elapsedMs(start) >= PacketCompletionMs) {
            deviceDebug(QStringLiteral("Dropped a partial event of %1 bytes from XID device '%2': the "
                                                 "rest did not come within %3 ms")
                                      .arg(packet.size())
                                      .arg(portPath())
                                      .arg(PacketCompletionMs));
            return true;
        }
        if (read == 0)
            counter.sleepUntil(counter.counts() + pause);
    }
    whole = true;
    return true;
}

bool XIDDevice::discardPendingEvents()
{
    if (!m_port)
        return false;
    for (;;) {
        char byte = 0;
        qint64 read = 0;
        if (!m_port->read(&byte, 1, read))
            return false;
        if (read == 0)
            return true;
        // Taking the packet as a unit keeps its data bytes from being judged singly, where a data
        // byte 0x6B would pass for a new 'k'.
        if (byte == PacketStart) {
            QByteArray packet(1, byte);
            bool whole = false;
            if (!completePacket(packet, whole))
                return false;
            continue;
        }
        deviceDebug(QStringLiteral("Skipping unexpected character! char=%1 (0x%2)")
                                  .arg(printable(byte))
                                  .arg(uchar(byte), 2, 16, QLatin1Char('0')));
    }
}

bool XIDDevice::send(const QByteArray& command, bool flushAfter, qint64& written)
{
    written = 0;
    if (!m_port)
        return false;
    if (!m_port->write(command.constData(), command.size(), written))
        return false;
    if (flushAfter && !m_port->flush())
        return false;
    return written == command.size();
}

qint64 XIDDevice::query(const QByteArray& command, QByteArray& reply, qint32 maximum, qint32 minimum,
                        qint64 timeoutMs, qint64 delayMs)
{
    reply.clear();
    if (command.isEmpty() || !m_open)
        return 0;
    // Done before the command goes out, so that old key events do not land in the reply and the
    // reply itself is not thrown away.
    if ((maximum != 0 || minimum != 0) && !discardPendingEvents())
        return 0;
    qint64 written = 0;
    if (!send(command, true, written))
        return 0;
    platform::IClock& counter = clock();
    waitUntil(counter.counts(), delayMs);

    // Taken after the delay, which therefore adds to the time-out: the "_c1" query can take 100 +
    // 1500 ms.
    const qint64 start = counter.counts();
    const qint64 deadline = start + timeoutMs * counter.frequency() / 1000;
    char buffer[ReadChunk];
    for (;;) {
        qint64 read = 0;
        if (!m_port->read(buffer, ReadChunk, read))
            break;
        // Bytes beyond maximum are read but dropped. With maximum 0, as for "c10", nothing is kept
        // and the loop ends after one read.
        const qint64 room = std::max<qint64>(0, qint64(maximum) - reply.size());
        reply.append(buffer, qsizetype(std::min(read, room)));
        // Either size ends the wait: with 200 and 5, the five bytes of "_xid0" are enough, while
        // "_xi" waits for more. The test follows the read, so even a time-out of 0 reads once.
        if (elapsedMs(start) >= timeoutMs || reply.size() >= maximum || reply.size() >= minimum)
            break;
        if (read == 0)
            counter.sleepUntil(std::min(deadline, counter.counts() + counter.frequency() / 1000));
    }
    return reply.size();
}

bool XIDDevice::identify()
{
    if (!m_open && !open()) {
        reset();
        return false;
    }
    QByteArray reply;
    if (query(QByteArrayLiteral("_c1"), reply, IdentifyReplyMaximum, IdentifyReplyMinimum, IdentifyTimeoutMs,
              CommandDelayMs)
        < 1) {
        reset();
        return false;
    }
    QByteArray text = reply;
    // Without this, a reply such as a null byte followed by "_xid0" would fail the startsWith test
    // below.
    if (!text.isEmpty() && text.at(0) == '\0')
        text.replace(QByteArray(1, '\0'), QByteArray());
    deviceDebug(QStringLiteral("_c1 => \"%1\"").arg(QString::fromLatin1(text)));
    if (!text.startsWith("_xid")) {
        reset();
        return false;
    }
    if (text != "_xid0") {
        waitUntil(clock().counts(), HandshakePauseMs);
        QByteArray ignored;
        query(QByteArrayLiteral("c10"), ignored, 0, 0, 0, CommandDelayMs);
    }
    waitUntil(clock().counts(), HandshakePauseMs);
    QByteArray product;
    if (query(QByteArrayLiteral("_d2"), product, ProductReplyMaximum, 1, ProductTimeoutMs, ProductDelayMs) < 1) {
        reset();
        return false;
    }
    // Set only once the whole handshake has succeeded; a failed one leaves the earlier id in
    // place.
    m_productId = product.at(0);
    return true;
}

bool XIDDevice::resetBaseTimer()
{
    qint64 written = 0;
    return m_open && send(QByteArrayLiteral("e1"), true, written);
}

bool XIDDevice::resetReactionTimer()
{
    qint64 written = 0;
    return m_open && send(QByteArrayLiteral("e5"), true, written);
}

bool XIDDevice::readEvent()
{
    if (!m_open || !m_port)
        return false;
    char first = 0;
    qint64 read = 0;
    // With nothing waiting the call returns at once; only a begun packet makes it wait for more.
    // The last event and reaction time keep their old values on every false return.
    if (!m_port->read(&first, 1, read) || read == 0)
        return false;
    if (first != PacketStart) {
        // Only this byte goes: the next read starts a packet with the byte after it.
        deviceDebug(QStringLiteral("Received unexpected character 0x%1 '%2' from XID device while looking "
                                             "for event!")
                                  .arg(uchar(first), 2, 16, QLatin1Char('0'))
                                  .arg(printable(first)));
        return false;
    }
    QByteArray packet(1, first);
    bool whole = false;
    if (!completePacket(packet, whole) || !whole)
        return false;
    m_lastEvent = quint8(packet.at(1));
    // Each byte passes through quint8 first, since a signed char 0xF4 would widen to 0xFFFFFFF4.
    // The bytes F4 01 00 00 give 244 + 256 = 500 ms.
    const quint32 reactionTime = quint32(quint8(packet.at(2))) | quint32(quint8(packet.at(3))) << 8
                                 | quint32(quint8(packet.at(4))) << 16 | quint32(quint8(packet.at(5))) << 24;
    m_lastReactionTime = qint32(reactionTime);
    return true;
}

bool XIDDevice::setAccessoryMode()
{
    if (m_productId == StimulusTracker)
        return false;
    qint64 written = 0;
    const QByteArray command("a10");
    if (m_open && send(command, false, written))
        return true;
    deviceDebug(QStringLiteral("setAccessoryMode(%1) Failed! bytesWritten=%2").arg(int('0')).arg(written));
    return false;
}

bool XIDDevice::setAccessoryIODirection()
{
    if (m_productId == StimulusTracker)
        return false;
    qint64 written = 0;
    // The length is given because the last byte of the command is a null, at which a plain C
    // string would end, leaving 2 bytes instead of 3.
    const QByteArray command("a4\0", 3);
    if (m_open && send(command, false, written))
        return true;
    deviceDebug(QStringLiteral("setAccessoryIODirection(%1) Failed! bytesWritten=%2").arg(0).arg(written));
    return false;
}

bool XIDDevice::setOutputLines(quint8 value)
{
    QByteArray command;
    if (m_productId == StimulusTracker) {
        command = QByteArrayLiteral("mh");
        command.append(char(value));
        command.append('\0');
    } else {
        command = QByteArrayLiteral("ah");
        // The lines go out inverted here: value 0x05 is sent as 0xFA. The ~ works on int, so the
        // cast cuts the result back to 8 bits.
        command.append(char(quint8(~value)));
    }
    qint64 written = -1;
    if (m_open && send(command, false, written))
        return true;
    deviceDebug(QStringLiteral("setDigitalPulseDuration(%1) Failed! bytesWritten=%2").arg(value).arg(written));
    return false;
}

bool XIDDevice::setDigitalPulseDuration(quint32 duration)
{
    QByteArray command;
    if (m_productId == StimulusTracker) {
        command = QByteArrayLiteral("mp");
        // Lowest byte first: 1000 (0x3E8) goes out as E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            command.append(char((duration >> (8 * i)) & 0xFF));
    } else {
        command = QByteArrayLiteral("ap");
        // There is room for one byte, so longer durations are capped, not wrapped: 1000 is sent as
        // 255, where a plain cast would send 232.
        command.append(char(std::min<quint32>(duration, 255)));
    }
    qint64 written = 0;
    if (m_open && send(command, false, written))
        return true;
    deviceDebug(QStringLiteral("setDigitalPulseDuration(%1) Failed! bytesWritten=%2").arg(duration).arg(written));
    return false;
}

} // namespace arvella
