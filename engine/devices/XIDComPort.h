#pragma once

#include "engine/devices/SerialPort.h"

#include <memory>

namespace arvella {

class XIDDevice;

// The "xid" input device of a script (/inputdevice = xid, xid1 or xid("name")): the first XID
// response pad that detection finds (findXIDDevices, findResponsePad; the name only limits which
// new ports are probed). Opening identifies the pad when it is not open and resets its base and
// reaction timers; a read takes one key event, whose event byte is the response and whose
// reaction time (the pad's own, from its timer reset at the start of the response window) is
// the latency. The pad is shared with xid stimuli through its use count: the last user to close
// resets it and closes its port.
//
// In the monkey and fast run modes, when no event has arrived, a read returns the simulated byte
// with reaction time 909 (a simulated 0 is no response); the byte stays until it is replaced,
// discarded by flush or cleared at the end of the response window.
class XIDComPort final : public SerialPort
{
public:
    // The reaction time of a simulated response.
    static constexpr qint64 SimulatedReactionTime = 909;

    explicit XIDComPort(const QString& name);
    ~XIDComPort() override;

    bool open() override;
    // True when another user keeps the pad open; false when this was the last (the pad is reset).
    bool close() override;
    bool read(quint8& byte) override;
    void setSimulatedByte(quint8 byte) override;
    qint64 responseTime() override { return m_responseTime; }
    // Sends "e5": the pad's reaction timer starts again.
    void resetTimer() override;

    const std::shared_ptr<XIDDevice>& device() const { return m_device; }

private:
    // "Arvella Error: %1, Line %2, File %3." with the port's failure text.
    bool reportEngineFailure(const QString& detail, qint32 line);

    std::shared_ptr<XIDDevice> m_device;
    qint64 m_responseTime = 0;
};

} // namespace arvella
