#pragma once

#include <QString>

namespace arvella {

// What response collection needs of a TCP listener (the tcpiplistener element that a trial's
// input device names): a trial waits until a client connects and sends one message, which becomes
// the response. The listener element implements it; a listener without it cannot be listened on
// ("The TCP listener is not available."). Run thread only.
class TcpIpListenerInput
{
public:
    virtual ~TcpIpListenerInput() = default;

    // A trial attaches: forgets the last and any pending simulated message, and binds the port
    // (a failure is reported; listen then fails too).
    virtual void resetListener() = 0;
    // The response window opens: listens on the bound socket; false, after reporting why, when it
    // cannot.
    virtual bool listen() = 0;
    // The response window closes: the listening socket is closed.
    virtual void closeListener() = 0;
    // One step without blocking: true when a message arrived (its text) or an abort is pending.
    virtual bool pollMessage(QString& text) = 0;
    // Steps until a message arrives or an abort is pending.
    virtual bool waitForMessage(QString& text) = 0;
};

} // namespace arvella
