#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ComPortHandle;

namespace platform {
class IClock;
}

// One device of the XID protocol (a response pad, voice key or stimulus tracker of an outside
// maker that speaks bytes over a USB serial port) on an open ComPortHandle: the handshake that
// identifies it, its key events with the reaction times it measures itself, its timers and the
// output lines of its accessory connector. Shared by owning pointers between the detection cache,
// the XIDComPort objects and the xid stimuli that use it; useCount counts those that hold it open.
//
// Every wait for the device (the delays after commands, the time-outs of replies, the rest of a
// packet) goes by the port's device clock: the real counter when a device is at the far end, so
// that its answers are waited for in its own time even when the run's clock is simulated.
//
// The wire protocol: commands are plain bytes written at once; those of query and the two timer
// resets are followed by a flush of the output. An event is 6 bytes: 'k', the event byte (bits 0-3
// the device's port, bit 4 pressed, bits 5-7 the button) and the reaction time in ms, 4 bytes
// little-endian.
class XIDDevice
{
public:
    // The product id before the device was identified.
    static constexpr char Unidentified = char(0xFF);
    // The bytes of an event packet.
    static constexpr int PacketSize = 6;
    // How long the rest of a begun packet may take before the part is dropped, in ms.
    static constexpr qint64 PacketCompletionMs = 50;

    explicit XIDDevice(std::shared_ptr<ComPortHandle> port);
    ~XIDDevice();
    XIDDevice(const XIDDevice&) = delete;
    XIDDevice& operator=(const XIDDevice&) = delete;

    // Opens the port and drains what the device has sent; true when both succeed.
    bool open();
    // The handshake: "_c1" (reply "_xid" and a mode digit), "c10" unless the reply was "_xid0",
    // "_d2" (reply: the product id). True with the product id set; false with the device reset.
    bool identify();
    // Sends command and collects the reply: the pending events are discarded first when a reply is
    // awaited (maximum or minimum not 0); after the command, a flush and delayMs, bytes are read
    // until the reply holds maximum bytes, or minimum, or timeoutMs have passed (one read at
    // least). The number of bytes kept (reply holds them).
    qint64 query(const QByteArray& command, QByteArray& reply, qint32 maximum, qint32 minimum, qint64 timeoutMs,
                 qint64 delayMs);
    // "e1" and "e5", each flushed; false when the device is not open or the write fails.
    bool resetBaseTimer();
    bool resetReactionTimer();
    // One event when one has arrived: true with lastEvent and lastReactionTime set. A byte that
    // begins no packet is dropped on its own (with a debug warning), so the next read starts
    // with the byte after it; a packet whose rest does not come within PacketCompletionMs is
    // dropped. A failed read keeps the port's failure text. False when nothing (whole) arrived.
    bool readEvent();

    // The accessory commands; true when every byte was written. The two accessory commands
    // answer false for a stimulus tracker ('S'), which has neither.
    bool setAccessoryMode();
    bool setAccessoryIODirection();
    bool setOutputLines(quint8 value);
    bool setDigitalPulseDuration(quint32 duration);

    // Last event and reaction time 0, no longer open, port closed; the product id stays.
    void reset();
    // Purges the port, then reads and discards what comes: true once the device has been quiet
    // for more than 50 ms, false when it has not by 100 ms (it keeps talking) or a read fails.
    bool drainInput();
    // Reads what is pending: event packets whole, any other byte with a debug line. False when a
    // read fails.
    bool discardPendingEvents();

    // The port's device path; empty without a port.
    QString portPath() const;
    const std::shared_ptr<ComPortHandle>& port() const { return m_port; }
    bool isOpen() const { return m_open; }
    char productId() const { return m_productId; }
    quint8 lastEvent() const { return m_lastEvent; }
    qint32 lastReactionTime() const { return m_lastReactionTime; }
    qint32 useCount() const { return m_useCount; }
    void setUseCount(qint32 count) { m_useCount = count; }

    // Products '0', '1' and '2' are response pads.
    static bool isResponsePad(char productId);

private:
    platform::IClock& clock() const;
    // Whole ms on the device clock since start.
    qint64 elapsedMs(qint64 start) const;
    // Waits until ms after start on the device clock.
    void waitUntil(qint64 start, qint64 ms) const;
    // Writes the command at once (flushed when asked); the bytes written in written.
    bool send(const QByteArray& command, bool flushAfter, qint64& written);
    // Reads the rest of a packet begun with 'k' until it is whole or PacketCompletionMs have
    // passed; false when a read fails (whole tells whether it came).
    bool completePacket(QByteArray& packet, bool& whole);

    std::shared_ptr<ComPortHandle> m_port;
    qint32 m_useCount = 0;
    qint32 m_lastReactionTime = 0;
    quint8 m_lastEvent = 0;
    char m_productId = Unidentified;
    bool m_open = false;
};

} // namespace arvella
