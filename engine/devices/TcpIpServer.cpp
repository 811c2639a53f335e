/*
 * Takes one message at a time from a TCP client and sends the reply back on the same connection.
 * bindPort has to succeed before listen can; after that receive is called again and again, each
 * call accepting a client or reading on, until it returns true with the decoded text. send then
 * answers and drops the connection, which lets a later receive accept another client. m_bytes,
 * m_lastArrival and m_localeEncoded belong to the current connection, so closeConnection clears
 * the bytes and the encoding flag, and an accept restarts the clock.
 */
#include "engine/devices/TcpIpServer.h"

#include "engine/files/TextEncoding.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/network/ITcpNetwork.h"
#include "platform/network/TcpNetwork.h"

#include <cerrno>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

struct CodePair
{
    int errnoCode;
    int windowsCode;
};

// errno and the Windows socket error of the same failure.
constexpr CodePair WindowsSocketCodes[] = {
    {EINTR, 10004},        {EBADF, 10009},       {EACCES, 10013},          {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},      {EAGAIN, 10035},          {EINPROGRESS, 10036},
    {EALREADY, 10037},     {ENOTSOCK, 10038},    {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042}, {EPROTONOSUPPORT, 10043}, {EOPNOTSUPP, 10045},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},   {ECONNABORTED, 10053},    {ECONNRESET, 10054},
    {EPIPE, 10054},        {ENOBUFS, 10055},     {EISCONN, 10056},         {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},    {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

} // namespace

TcpIpServer::TcpIpServer() = default;

TcpIpServer::~TcpIpServer()
{
    close();
}

int TcpIpServer::windowsSocketCode(int code)
{
    // ECONNREFUSED, for example, becomes 10061, while EPIPE and ECONNRESET both become 10054. Code
    // 0 is not in the table and stays 0.
    for (const CodePair& pair : WindowsSocketCodes) {
        if (pair.errnoCode == code)
            return pair.windowsCode;
    }
    return code;
}

QString TcpIpServer::socketErrorText(const platform::SocketError& error, qint32 line)
{
    // One arg call fills in all four values, so a percent sign in the system's text is not taken
    // for a place marker.
    return QStringLiteral("Windows Socket Error %1: %2 \nLine %3, File %4")
        .arg(QString::number(windowsSocketCode(error.code)), error.code == 0 ? QString() : error.text,
             QString::number(line), Source);
}

void TcpIpServer::reportSocketError(const platform::SocketError& error, qint32 line) const
{
    notifyExecutionError(socketErrorText(error, line));
}

bool TcpIpServer::bindPort(quint16 port, bool report)
{
    close();
    // Set before the bind is tried, because listen names this port in its report when the bind
    // failed.
    m_portText = QString::number(port);
    m_listener = platform::tcpNetwork().createListener();
    platform::SocketError error;
    if (!m_listener->bind(port, error)) {
        if (report)
            reportSocketError(error, __LINE__);
        // A null m_listener is how listen, isOpen and boundPort learn that nothing is bound.
        m_listener.reset();
        return false;
    }
    return true;
}

quint16 TcpIpServer::boundPort() const
{
    return m_listener && m_listener->isOpen() ? m_listener->localPort() : 0;
}

bool TcpIpServer::isOpen() const
{
    return m_listener && m_listener->isOpen();
}

bool TcpIpServer::listen()
{
    platform::SocketError error;
    if (!m_listener) {
        // A bind that failed was reported: the listen fails with the same cause.
        error.code = EBADF;
        error.text = QStringLiteral("Bad file descriptor (port %1 is not bound)").arg(m_portText);
        reportSocketError(error, __LINE__);
        return false;
    }
    if (!m_listener->listen(error)) {
        reportSocketError(error, __LINE__);
        return false;
    }
    return true;
}

qint64 TcpIpServer::silenceMs() const
{
    const platform::IClock& clock = platform::clock();
    const qint64 frequency = clock.frequency();
    return frequency > 0 ? (clock.counts() - m_lastArrival) * 1000 / frequency : 0;
}

bool TcpIpServer::receive(QString& text)
{
    if (!isOpen())
        return false;
    platform::SocketError error;
    if (!m_connection) {
        m_connection = m_listener->accept(error);
        // No connection with code 0 means that no client is waiting yet, which is not reported.
        if (!m_connection) {
            if (error.code != 0)
                reportSocketError(error, __LINE__);
            return false;
        }
        m_bytes.clear();
        // The silence limit counts from the accept, so a client that connects and never sends
        // anything is given up too.
        m_lastArrival = platform::clock().counts();
    }
    // One step takes at most 64 chunks of 512 bytes, 32768 bytes in all, so a client that sends
    // without pause cannot hold the run thread.
    for (int chunk = 0; chunk < ChunksPerStep; ++chunk) {
        switch (m_connection->read(m_bytes, ChunkBytes, error)) {
        case platform::SocketRead::Data:
            m_lastArrival = platform::clock().counts();
            // The size is tested after the chunk was added: a message of exactly 4194304 bytes
            // still passes.
            if (m_bytes.size() > MaximumMessageBytes) {
                error.code = EMSGSIZE;
                error.text =
                    QStringLiteral("Message too long (%1 sent more than %2 bytes without ending its message)")
                        .arg(m_connection->peerName())
                        .arg(MaximumMessageBytes);
                reportSocketError(error, __LINE__);
                closeConnection();
                return false;
            }
            continue;
        case platform::SocketRead::Ended: {
            QString decoded;
            // The flag is kept for send, which chooses the reply's encoding by it; the connection
            // stays open here for that reply.
            m_localeEncoded = !utf8Encoding().decode(m_bytes, decoded);
            if (m_localeEncoded)
                localeEncoding().decode(m_bytes, decoded);
            text = decoded;
            m_bytes.clear();
            return true;
        }
        case platform::SocketRead::Pending:
            // The break below leaves only the switch, so moving chunk to its limit is what ends
            // the loop.
            chunk = ChunksPerStep;
            break;
        case platform::SocketRead::Failed:
            reportSocketError(error, __LINE__);
            closeConnection();
            return false;
        }
    }
    // Reached when nothing more is waiting or the step's chunks are used up. In the second case
    // m_lastArrival was just renewed, so a busy client does not time out.
    if (silenceMs() >= SilenceLimitMs) {
        error.code = ETIMEDOUT;
        error.text =
            QStringLiteral("Connection timed out (%1 sent nothing for %2 s and did not end its message)")
                .arg(m_connection->peerName())
                .arg(SilenceLimitMs / 1000);
        reportSocketError(error, __LINE__);
        closeConnection();
    }
    return false;
}

bool TcpIpServer::send(const QString& text)
{
    if (!m_connection)
        return false;
    bool sent = false;
    if (!text.isEmpty()) {
        QByteArray bytes;
        if (!m_localeEncoded || !localeEncoding().encode(text, bytes))
            bytes = text.toUtf8();
        platform::SocketError error;
        sent = m_connection->send(bytes, error);
        if (!sent)
            reportSocketError(error, __LINE__);
    }
    // Comes after the encoding was chosen, since it resets m_localeEncoded. An empty text gets
    // here too and so still frees the connection.
    closeConnection();
    return sent;
}

void TcpIpServer::closeConnection()
{
    m_connection.reset();
    m_bytes.clear();
    m_localeEncoded = false;
}

void TcpIpServer::close()
{
    closeConnection();
    if (m_listener)
        m_listener->close();
    m_listener.reset();
}

} // namespace arvella
