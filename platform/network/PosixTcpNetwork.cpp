/*
 * Implements the TCP listener and its connections on non-blocking IPv4 sockets. A listener is
 * bound, then set listening, then asked for connections one at a time; each connection owns its
 * descriptor and outlives the listener's closing. Operations that report an error clear it first
 * and fill it only on failure, so a code of 0 after a null accept means that nobody was waiting.
 */
#include "platform/network/PosixTcpNetwork.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

// The code comes in as an argument because later calls may overwrite errno. The text puts the
// system's message first and the failed action in brackets.
void fail(SocketError& error, int code, const QString& what)
{
    error.code = code;
    error.text = QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(code)), what);
}

bool wouldBlock(int code)
{
    return code == EAGAIN || code == EWOULDBLOCK;
}

// Takes ownership of the descriptor and closes it when destroyed; copying is forbidden because two
// owners would close the same number twice.
class PosixConnection final : public ITcpConnection
{
public:
    PosixConnection(int socket, const sockaddr_in& peer) : m_socket(socket)
    {
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof(address));
        m_peer = QStringLiteral("%1:%2").arg(QString::fromLatin1(address)).arg(ntohs(peer.sin_port));
    }
    ~PosixConnection() override { ::close(m_socket); }
    PosixConnection(const PosixConnection&) = delete;
    PosixConnection& operator=(const PosixConnection&) = delete;

    SocketRead read(QByteArray& bytes, int maxBytes, SocketError& error) override
    {
        error = SocketError();
        // At least one byte is asked for: recv with an empty buffer can return 0, which would be
        // taken for the client's end.
        QByteArray chunk(qMax(maxBytes, 1), Qt::Uninitialized);
        for (;;) {
            const ssize_t count = ::recv(m_socket, chunk.data(), size_t(chunk.size()), MSG_DONTWAIT);
            if (count > 0) {
                bytes.append(chunk.constData(), qsizetype(count));
                return SocketRead::Data;
            }
            if (count == 0)
                return SocketRead::Ended;
            // A signal interrupted the call before any data came; nothing is lost by asking again.
            if (errno == EINTR)
                continue;
            if (wouldBlock(errno))
                return SocketRead::Pending;
            fail(error, errno, QStringLiteral("reading from %1").arg(m_peer));
            return SocketRead::Failed;
        }
    }

    // A failure can come after part of the bytes has gone out, so repeating the whole send would
    // duplicate them. Empty input succeeds without a system call.
    bool send(const QByteArray& bytes, SocketError& error) override
    {
        error = SocketError();
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL makes a client that has gone an EPIPE error here instead of a SIGPIPE,
            // which by default ends the process.
            const ssize_t count = ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent),
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
            if (count >= 0) {
                // The system may take only a part: of 1000 bytes with 600 taken, the next call
                // starts at offset 600 and offers 400. If that one would block, the send fails and
                // reports 600 sent.
                sent += count;
                continue;
            }
            if (errno == EINTR)
                continue;
            fail(error, errno,
                 QStringLiteral("sending %1 bytes to %2, %3 sent").arg(bytes.size()).arg(m_peer).arg(sent));
            return false;
        }
        return true;
    }

    QString peerName() const override { return m_peer; }

private:
    int m_socket;
    QString m_peer;
};

class PosixListener final : public ITcpListener
{
public:
    ~PosixListener() override { close(); }

    bool bind(quint16 port, SocketError& error) override
    {
        error = SocketError();
        // An earlier socket goes first, so a bind that fails leaves the listener closed, not on
        // its old port.
        close();
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (socket < 0) {
            fail(error, errno, QStringLiteral("creating a socket for port %1").arg(port));
            return false;
        }
        const int reuse = 1;
        // Must be set before bind, which is where the system checks whether the address is in use.
        if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0) {
            fail(error, errno, QStringLiteral("SO_REUSEADDR on the socket of port %1").arg(port));
            ::close(socket);
            return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            // The error is recorded before the socket is closed, since close may change errno.
            fail(error, errno, QStringLiteral("binding port %1").arg(port));
            ::close(socket);
            return false;
        }
        // Asks the system for the port really bound: with port 0 requested, only this tells which
        // one it chose.
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            fail(error, errno, QStringLiteral("reading the port bound for port %1").arg(port));
            ::close(socket);
            return false;
        }
        // Stored only once every step has succeeded, so an open listener always has a bound socket
        // and its port.
        m_socket = socket;
        m_port = ntohs(bound.sin_port);
        return true;
    }

    quint16 localPort() const override { return m_socket >= 0 ? m_port : 0; }

    bool listen(SocketError& error) override
    {
        error = SocketError();
        if (m_socket < 0) {
            fail(error, EBADF, QStringLiteral("listening without a bound socket"));
            return false;
        }
        if (::listen(m_socket, SOMAXCONN) != 0) {
            fail(error, errno, QStringLiteral("listening on port %1").arg(m_port));
            return false;
        }
        return true;
    }

    std::unique_ptr<ITcpConnection> accept(SocketError& error) override
    {
        error = SocketError();
        if (m_socket < 0) {
            fail(error, EBADF, QStringLiteral("accepting without a listening socket"));
            return nullptr;
        }
        for (;;) {
            sockaddr_in peer{};
            socklen_t length = sizeof(peer);
            // The flags are given again because an accepted socket does not inherit them from the
            // listener on Linux.
            const int connection = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &length,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection >= 0)
                return std::make_unique<PosixConnection>(connection, peer);
            // A client that gave up while waiting in the queue is no connection; the next may be.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // An empty queue is no failure: error keeps code 0 and the caller gets null.
            if (!wouldBlock(errno))
                fail(error, errno, QStringLiteral("accepting a connection on port %1").arg(m_port));
            return nullptr;
        }
    }

    bool isOpen() const override { return m_socket >= 0; }

    void close() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
        // Resetting the descriptor makes a second close harmless, such as the destructor's after
        // an explicit one.
        m_socket = -1;
        m_port = 0;
    }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace

std::unique_ptr<ITcpListener> PosixTcpNetwork::createListener()
{
    return std::make_unique<PosixListener>();
}

} // namespace arvella::platform
