// The XID protocol from the device's side: the input is what a device on a simulated serial line
// sends, as a list of answers (a length byte, then that many bytes; the last answer may be cut
// short). The device sends answer k when the engine writes its k-th command, so the answers meet
// the handshake (the reply to "_c1", the one to "c10" when it is sent, the product id after "_d2")
// and then the timer resets; whatever is left is sent at once as the device's key events, read
// one at a time. Every wait goes by a simulated clock, so the replies' time-outs cost no time.
//
// Properties: the handshake succeeds exactly when the reply to "_c1" (leading NULs dropped)
// begins with "_xid" and the answer after "_d2" is not empty, whose first byte is then the
// product id; a failed handshake leaves the device closed. The events read are the 6-byte
// packets of the bytes pending after the handshake, each 'k' byte with the five behind it, any
// other byte dropped alone, a packet cut short dropped.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/devices/ComPortHandle.h"
#include "engine/devices/SerialPortInfo.h"
#include "engine/devices/XIDDevice.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/SimSerialLine.h"
#include "platform/ports/SimSerialPorts.h"

#include <QList>

#include <utility>

using namespace arvella;

namespace {

struct Event
{
    quint8 byte = 0;
    qint32 reactionTime = 0;
    bool operator==(const Event&) const = default;
};

// The packets a reader must find in bytes.
QList<Event> expectedEvents(const QByteArray& bytes)
{
    QList<Event> events;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.at(at) != 'k') {
            ++at;
            continue;
        }
        if (at + XIDDevice::PacketSize > bytes.size())
            break;
        const auto byte = [&](qsizetype i) { return quint32(quint8(bytes.at(at + i))); };
        events.append({quint8(byte(1)), qint32(byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24)});
        at += XIDDevice::PacketSize;
    }
    return events;
}

QString describe(const QList<Event>& events)
{
    QStringList texts;
    for (const Event& event : events)
        texts << QStringLiteral("%1@%2").arg(event.byte).arg(event.reactionTime);
    return texts.join(u' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> answers;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        answers.append(fuzz::bytesOf(data + at + 1, length));
        at += 1 + length;
    }

    static platform::SimClock clock{1'000'000};
    static platform::SimSerialPorts ports;
    // The simulated clock and ports for this input only.
    struct Machine
    {
        Machine()
        {
            platform::setClockForTesting(&clock);
            platform::setSerialPortsForTesting(&ports);
        }
        ~Machine()
        {
            platform::setSerialPortsForTesting(nullptr);
            platform::setClockForTesting(nullptr);
        }
    } machine;
    fuzz::Session session;
    ports.clear();

    platform::SerialPortDescription description;
    description.portName = QStringLiteral("COM7");
    description.devicePath = QStringLiteral("/dev/ttyUSB7");
    description.description = QStringLiteral("UART");
    const std::shared_ptr<platform::SimSerialLine> line = ports.addPort(description);
    qsizetype next = 0;
    line->setFarEnd([&answers, &next, weak = std::weak_ptr<platform::SimSerialLine>(line)](const QByteArray&, quint32) {
        const auto self = weak.lock();
        if (self && next < answers.size())
            self->send(answers.at(next));
        ++next;
    });

    {
        auto port = std::make_shared<ComPortHandle>(SerialPortInfo::fromDescription(description), 115200);
        XIDDevice device(port);
        const bool identified = device.identify();

        // What the handshake must have made of the answers.
        QByteArray text = answers.value(0).left(64);
        if (!text.isEmpty() && text.at(0) == '\0')
            text.replace(QByteArray(1, '\0'), QByteArray());
        const bool xid = text.startsWith("_xid");
        const QByteArray product = answers.value(text == "_xid0" ? 1 : 2);
        fuzz::check(identified == (xid && !product.isEmpty()), "the handshake succeeds on an XID reply and a product id",
                    QString::fromLatin1(text.toPercentEncoding()));
        if (!identified) {
            fuzz::check(!device.isOpen() && !port->isOpen(), "a failed handshake leaves the device closed");
            line->setFarEnd({});
            return 0;
        }
        fuzz::check(device.productId() == product.at(0), "the product id is the first byte after \"_d2\"");
        fuzz::check(device.resetBaseTimer() && device.resetReactionTimer(), "the timers of an open device reset");

        // The rest at once, read as a run reads it: one event per read.
        line->setFarEnd({});
        QByteArray rest;
        for (qsizetype i = next; i < answers.size(); ++i)
            rest += answers.at(i);
        line->send(rest);
        const QByteArray pending = line->pendingInput();
        QList<Event> events;
        for (qsizetype reads = 0; reads <= pending.size() && !line->pendingInput().isEmpty(); ++reads) {
            if (device.readEvent())
                events.append({device.lastEvent(), device.lastReactionTime()});
        }
        fuzz::check(line->pendingInput().isEmpty(), "every byte the device sent is read");
        const QList<Event> expected = expectedEvents(pending);
        fuzz::check(events == expected, "the events read are the packets sent",
                    describe(events) + QStringLiteral(" instead of ") + describe(expected));
        device.reset();
        fuzz::check(!port->isOpen(), "a reset closes the port");
    }
    line->setFarEnd({});
    return 0;
}
