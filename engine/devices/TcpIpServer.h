#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

namespace platform {
class ITcpConnection;
class ITcpListener;
struct SocketError;
} // namespace platform

// The socket part of a TCP listener: one listening socket on every local IPv4 address, bound
// when a trial attaches, listening while its response window is open, and the one connection
// being read. Each connection carries one message: the bytes its client sends until it ends its
// sending direction, read in chunks of at most 512 bytes and joined in order. The reply, when
// there is one, goes back on the same connection, which is closed afterwards.
//
// Nothing here waits. receive takes one step: it accepts a waiting connection or reads what has
// arrived on the open one (at most ChunksPerStep chunks), and answers true only once the message
// is whole, so the run thread handles its messages (the abort keys among them) between steps
// while a slow client sends. A client that sends nothing for SilenceLimitMs, or more than
// MaximumMessageBytes, is given up with a socket error report and its connection closed, so that
// the next client is heard. Texts are read as UTF-8 when they are valid UTF-8, else in the locale
// encoding; a reply goes in the encoding its message came in.
//
// Failures are reported as "Windows Socket Error %1: %2 \nLine %3, File %4" (an execution
// error): the system's error mapped to its Windows socket error number where there is one, the
// system's text with what was being done, and this source. Run thread only.
class TcpIpServer
{
public:
    static constexpr int ChunkBytes = 512;
    static constexpr int ChunksPerStep = 64;
    static constexpr qint64 MaximumMessageBytes = 4 * 1024 * 1024;
    static constexpr qint64 SilenceLimitMs = 10'000;

    TcpIpServer();
    ~TcpIpServer();
    TcpIpServer(const TcpIpServer&) = delete;
    TcpIpServer& operator=(const TcpIpServer&) = delete;

    // Closes what is open, then binds a new listening socket to port (0: the system chooses; see
    // boundPort) on the process's network (platform::tcpNetwork()). False after reporting (or,
    // without report, quietly).
    bool bindPort(quint16 port, bool report = true);
    // The port as the last bind was asked for, in decimal.
    const QString& portText() const { return m_portText; }
    // The port bound; 0 while no socket is bound.
    quint16 boundPort() const;
    // Listens on the bound socket; false after reporting (also without a bound socket).
    bool listen();
    bool isOpen() const;
    // One step: true, with the message's text, when a client's message is whole. See the class
    // comment.
    bool receive(QString& text);
    // The reply to the message just received, then the connection is closed. Nothing is sent (and
    // the answer is false) without a connection or for an empty text; a failure is reported.
    bool send(const QString& text);
    // Whether a connection is open (being read, or waiting for its reply).
    bool hasConnection() const { return bool(m_connection); }
    // Closes the connection, if any, and the listening socket.
    void close();

    // The report of a socket failure at line of this source.
    static QString socketErrorText(const platform::SocketError& error, qint32 line);
    // The Windows socket error number of an errno, or the errno itself where there is none.
    static int windowsSocketCode(int code);

private:
    void reportSocketError(const platform::SocketError& error, qint32 line) const;
    void closeConnection();
    // ms since the last byte arrived on the connection (or since it was accepted).
    qint64 silenceMs() const;

    std::unique_ptr<platform::ITcpListener> m_listener;
    std::unique_ptr<platform::ITcpConnection> m_connection;
    QString m_portText;
    QByteArray m_bytes;
    qint64 m_lastArrival = 0;
    // The message in hand was not UTF-8: its reply goes in the locale encoding too.
    bool m_localeEncoded = false;
};

} // namespace arvella
