#pragma once

#include "platform/network/ITcpNetwork.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace arvella::platform {

// The client end of a simulated connection, which a test or a simulated participant drives: it
// sends bytes, ends its sending direction (the end of a message), and reads what the server
// replied. Thread-safe.
class SimTcpClient
{
public:
    struct Pipe;
    explicit SimTcpClient(std::shared_ptr<Pipe> pipe);
    ~SimTcpClient();

    void send(const QByteArray& bytes);
    // Nothing more will be sent: the server's reads end after what was sent.
    void shutdownWrite();
    // Breaks the connection: the server's next read or send fails (ECONNRESET).
    void reset();
    // The bytes the server sent so far.
    QByteArray received() const;
    // Whether the server took the connection from its queue, and whether it closed it since (or
    // refused it by closing the listener first).
    bool wasAccepted() const;
    bool isClosedByServer() const;

private:
    std::shared_ptr<Pipe> m_pipe;
};

// A simulated network in the process: listeners bind ports of their own (port 0 takes the next
// free one from 32768 on), clients of the test connect to a listening port and exchange bytes with
// the connection the listener accepts. Nothing waits and nothing crosses the process: a simulated
// run needs no free port and no real time passes, so tests time their clients on the simulated
// clock. Every bind, listen, accept and close is logged ("bind 4000"), and any of bind, listen,
// accept, read and send can be made to fail once with a chosen errno. Product code: simulated
// runs use it in place of the system's sockets. Thread-safe.
class SimTcpNetwork final : public ITcpNetwork
{
public:
    enum class Operation
    {
        Bind,
        Listen,
        Accept,
        Read,
        Send,
    };

    SimTcpNetwork();
    ~SimTcpNetwork() override;

    std::unique_ptr<ITcpListener> createListener() override;

    // A client connecting to port: its end of the connection, waiting in the listener's queue;
    // null (refused) when nothing listens on the port.
    std::shared_ptr<SimTcpClient> connect(quint16 port);
    bool isListening(quint16 port) const;
    bool isBound(quint16 port) const;

    // What the listeners did, in order: "bind 4000", "listen 4000", "accept 4000", "close 4000".
    QStringList events() const;
    void clearEvents();
    // The next operation of the kind, by any listener or connection, fails with code.
    void failNext(Operation operation, int code);
    // An empty network: no port bound (listeners that still exist lose theirs), no fault, no
    // events; the next port chosen is 32768 again.
    void reset();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace arvella::platform
