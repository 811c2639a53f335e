#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella::platform {

// What went wrong in a socket operation: the system's error number (errno) and a text that says
// what failed (the error's text and what was being done). Code 0 means no error.
struct SocketError
{
    int code = 0;
    QString text;
};

// What one read of a connection found.
enum class SocketRead
{
    Data,    // bytes arrived (appended)
    Pending, // nothing yet: the client is still sending
    Ended,   // the client ended its sending direction (or closed): nothing more will come
    Failed,  // the connection failed (error set)
};

// One accepted connection of a listener. Nothing here ever waits: reads take what has arrived,
// sends hand the bytes to the system at once. Closed when the object goes. Run thread only.
class ITcpConnection
{
public:
    virtual ~ITcpConnection() = default;

    // Appends to bytes what arrived, at most maxBytes of it.
    virtual SocketRead read(QByteArray& bytes, int maxBytes, SocketError& error) = 0;
    // Sends all bytes without waiting; false, with the reason, when the system did not take them
    // all (a client that reads nothing while a large reply fills its buffers).
    virtual bool send(const QByteArray& bytes, SocketError& error) = 0;
    // The client's address and port, as "127.0.0.1:50412", for logs.
    virtual QString peerName() const = 0;
};

// A TCP listening socket on every local IPv4 address. Bound first (not yet listening, so clients
// are refused), then listening, then closed; connections waiting in its queue are taken one at a
// time without waiting. Run thread only.
class ITcpListener
{
public:
    virtual ~ITcpListener() = default;

    // Binds to port on every local IPv4 address, reusing an address that a closed listener left
    // behind (SO_REUSEADDR). Port 0 lets the system choose the port (localPort tells it).
    virtual bool bind(quint16 port, SocketError& error) = 0;
    // The port bound; 0 when not bound.
    virtual quint16 localPort() const = 0;
    // Starts listening, with the system's longest queue of waiting connections.
    virtual bool listen(SocketError& error) = 0;
    // The next waiting connection, without waiting; null when none waits (error.code 0) or after
    // a failure (error set).
    virtual std::unique_ptr<ITcpConnection> accept(SocketError& error) = 0;
    virtual bool isOpen() const = 0;
    // Closes the socket; connections waiting in its queue are refused. Connections accepted
    // before stay open until they go.
    virtual void close() = 0;
};

// The system's TCP sockets: where listeners come from.
class ITcpNetwork
{
public:
    virtual ~ITcpNetwork() = default;
    virtual std::unique_ptr<ITcpListener> createListener() = 0;
};

} // namespace arvella::platform
