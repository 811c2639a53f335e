/*
 * Simulates TCP in memory: a client and the server's connection exchange bytes through a shared
 * pipe, and no system socket is touched. A listener must bind and then listen before connect
 * succeeds; connect puts a new pipe in the port's queue, and accept takes the oldest one out and
 * wraps it for the server. Port entries, the event log and planned faults sit in one state object
 * that the network, its listeners and its connections share. One non-recursive mutex guards that
 * state and the pipes, so code holding it must not call a method that takes it again.
 */
#include "platform/network/SimTcpNetwork.h"

#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>

namespace arvella::platform {

namespace {

constexpr quint16 FirstChosenPort = 32768;

void fail(SocketError& error, int code, const QString& what)
{
    error.code = code;
    error.text = QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(code)), what);
}

} // namespace

// One connection's bytes both ways, shared by the client and the server's end. Guarded by the
// network's mutex, which every pipe shares.
struct SimTcpClient::Pipe
{
    explicit Pipe(std::shared_ptr<QMutex> lock) : mutex(std::move(lock)) {}
    // Shared rather than borrowed, because a client holds only its pipe and may outlive the
    // network and its listeners; the lock must still exist then.
    std::shared_ptr<QMutex> mutex;
    QByteArray toServer;
    QByteArray toClient;
    bool clientEnded = false;
    bool clientReset = false;
    bool accepted = false;
    bool serverClosed = false;
};

struct SimTcpNetwork::State
{
    struct Bound
    {
        bool listening = false;
        std::deque<std::shared_ptr<SimTcpClient::Pipe>> queue;
    };

    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    std::map<quint16, Bound> ports;
    // Which listener object holds a port: a listener whose port was taken away by reset (and
    // perhaps bound again by another) must not close the newcomer's.
    std::map<quint16, const void*> owners;
    QStringList events;
    std::map<Operation, int> faults;
    quint16 nextChosenPort = FirstChosenPort;

    // The fault of the operation, taken; 0 when none.
    int takeFault(Operation operation)
    {
        const auto found = faults.find(operation);
        if (found == faults.end())
            return 0;
        const int code = found->second;
        faults.erase(found);
        return code;
    }
};

namespace {

using Pipe = SimTcpClient::Pipe;
using State = SimTcpNetwork::State;
using Operation = SimTcpNetwork::Operation;

class SimConnection final : public ITcpConnection
{
public:
    SimConnection(std::shared_ptr<State> state, std::shared_ptr<Pipe> pipe, quint16 port)
        : m_state(std::move(state)), m_pipe(std::move(pipe)), m_port(port)
    {
    }
    // Destroying the connection is how the server closes it; what was sent before stays in the
    // pipe for the client to read.
    ~SimConnection() override
    {
        QMutexLocker lock(m_state->mutex.get());
        m_pipe->serverClosed = true;
    }

    SocketRead read(QByteArray& bytes, int maxBytes, SocketError& error) override
    {
        error = SocketError();
        QMutexLocker lock(m_state->mutex.get());
        if (const int code = m_state->takeFault(Operation::Read)) {
            fail(error, code, QStringLiteral("reading from %1").arg(peerName()));
            return SocketRead::Failed;
        }
        // A reset outranks unread data, so bytes the client sent before it are no longer
        // delivered.
        if (m_pipe->clientReset) {
            fail(error, ECONNRESET, QStringLiteral("reading from %1").arg(peerName()));
            return SocketRead::Failed;
        }
        if (!m_pipe->toServer.isEmpty()) {
            // At least one byte is taken even for a maxBytes of 0 or less, so Data never comes
            // with nothing appended. With 10 bytes waiting and maxBytes 4, three reads append 4, 4
            // and 2; only the fourth can report the end.
            const qsizetype count = qMin<qsizetype>(qMax(maxBytes, 1), m_pipe->toServer.size());
            bytes.append(m_pipe->toServer.left(count));
            m_pipe->toServer.remove(0, count);
            return SocketRead::Data;
        }
        return m_pipe->clientEnded ? SocketRead::Ended : SocketRead::Pending;
    }

    // All or nothing: either the whole of bytes joins toClient or none does, hence "0 sent" in the
    // error. After a client reset the code is EPIPE, where read gives ECONNRESET; a planned fault
    // is reported in its place.
    bool send(const QByteArray& bytes, SocketError& error) override
    {
        error = SocketError();
        QMutexLocker lock(m_state->mutex.get());
        int code = m_state->takeFault(Operation::Send);
        if (code == 0 && m_pipe->clientReset)
            code = EPIPE;
        if (code != 0) {
            fail(error, code,
                 QStringLiteral("sending %1 bytes to %2, 0 sent").arg(bytes.size()).arg(peerName()));
            return false;
        }
        m_pipe->toClient.append(bytes);
        return true;
    }

    QString peerName() const override { return QStringLiteral("127.0.0.1:%1 (simulated)").arg(m_port); }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<Pipe> m_pipe;
    quint16 m_port;
};

class SimListener final : public ITcpListener
{
public:
    explicit SimListener(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~SimListener() override { close(); }

    bool bind(quint16 port, SocketError& error) override
    {
        error = SocketError();
        // Frees the port held so far, even if the new bind then fails. It comes before the lock
        // because close takes the same mutex.
        close();
        QMutexLocker lock(m_state->mutex.get());
        if (const int code = m_state->takeFault(Operation::Bind)) {
            fail(error, code, QStringLiteral("binding port %1").arg(port));
            return false;
        }
        if (port == 0) {
            // If 32768 was bound by number, port 0 skips it and gets 32769; the next search starts
            // at 32770, so a chosen port that closes is not handed out again at once.
            while (m_state->ports.count(m_state->nextChosenPort) != 0)
                ++m_state->nextChosenPort;
            port = m_state->nextChosenPort++;
        } else if (m_state->ports.count(port) != 0) {
            fail(error, EADDRINUSE, QStringLiteral("binding port %1").arg(port));
            return false;
        }
        // Bound but not yet listening: connect is refused until listen sets the flag. Entries in
        // ports and owners are added and removed together, which ownPort relies on.
        m_state->ports[port] = State::Bound();
        m_state->owners[port] = this;
        m_state->events << QStringLiteral("bind %1").arg(port);
        m_port = port;
        return true;
    }

    quint16 localPort() const override { return m_port; }

    bool listen(SocketError& error) override
    {
        error = SocketError();
        QMutexLocker lock(m_state->mutex.get());
        // Null before a bind, after close, and after the network's reset took the port; a planned
        // Listen fault is not used up then.
        State::Bound* bound = ownPort();
        if (bound == nullptr) {
            fail(error, EBADF, QStringLiteral("listening without a bound socket"));
            return false;
        }
        if (const int code = m_state->takeFault(Operation::Listen)) {
            fail(error, code, QStringLiteral("listening on port %1").arg(m_port));
            return false;
        }
        bound->listening = true;
        m_state->events << QStringLiteral("listen %1").arg(m_port);
        return true;
    }

    std::unique_ptr<ITcpConnection> accept(SocketError& error) override
    {
        error = SocketError();
        QMutexLocker lock(m_state->mutex.get());
        State::Bound* bound = ownPort();
        if (bound == nullptr) {
            fail(error, EBADF, QStringLiteral("accepting without a listening socket"));
            return nullptr;
        }
        // An empty queue is no failure, so error stays cleared. It is checked before the fault: a
        // planned Accept fault waits until a client is queued, and that client stays queued for
        // the next accept.
        if (bound->queue.empty())
            return nullptr;
        if (const int code = m_state->takeFault(Operation::Accept)) {
            fail(error, code, QStringLiteral("accepting a connection on port %1").arg(m_port));
            return nullptr;
        }
        std::shared_ptr<Pipe> pipe = bound->queue.front();
        bound->queue.pop_front();
        pipe->accepted = true;
        m_state->events << QStringLiteral("accept %1").arg(m_port);
        return std::make_unique<SimConnection>(m_state, pipe, m_port);
    }

    bool isOpen() const override
    {
        QMutexLocker lock(m_state->mutex.get());
        return const_cast<SimListener*>(this)->ownPort() != nullptr;
    }

    void close() override
    {
        QMutexLocker lock(m_state->mutex.get());
        if (State::Bound* bound = ownPort()) {
            // Clients still queued were not accepted, so they see the connection closed; accepted
            // ones have left the queue and live on.
            for (const std::shared_ptr<Pipe>& pipe : bound->queue)
                pipe->serverClosed = true;
            m_state->ports.erase(m_port);
            m_state->owners.erase(m_port);
            m_state->events << QStringLiteral("close %1").arg(m_port);
        }
        m_port = 0;
    }

private:
    // The port's entry while this listener still holds it; null otherwise. Under the mutex.
    State::Bound* ownPort()
    {
        if (m_port == 0)
            return nullptr;
        const auto owner = m_state->owners.find(m_port);
        if (owner == m_state->owners.end() || owner->second != this)
            return nullptr;
        return &m_state->ports.at(m_port);
    }

    std::shared_ptr<State> m_state;
    quint16 m_port = 0;
};

} // namespace

// ---- SimTcpClient ---------------------------------------------------------------------------------

SimTcpClient::SimTcpClient(std::shared_ptr<Pipe> pipe) : m_pipe(std::move(pipe)) {}

// Dropping the client neither ends nor resets the connection: without an earlier shutdownWrite or
// reset, the server's reads stay Pending once the bytes are used up.
SimTcpClient::~SimTcpClient() = default;

// Bytes sent after shutdownWrite or reset are dropped without notice; those sent before accept
// wait in the pipe.
void SimTcpClient::send(const QByteArray& bytes)
{
    QMutexLocker lock(m_pipe->mutex.get());
    if (!m_pipe->clientEnded && !m_pipe->clientReset)
        m_pipe->toServer.append(bytes);
}

void SimTcpClient::shutdownWrite()
{
    QMutexLocker lock(m_pipe->mutex.get());
    m_pipe->clientEnded = true;
}

void SimTcpClient::reset()
{
    QMutexLocker lock(m_pipe->mutex.get());
    m_pipe->clientReset = true;
}

QByteArray SimTcpClient::received() const
{
    QMutexLocker lock(m_pipe->mutex.get());
    return m_pipe->toClient;
}

bool SimTcpClient::wasAccepted() const
{
    QMutexLocker lock(m_pipe->mutex.get());
    return m_pipe->accepted;
}

bool SimTcpClient::isClosedByServer() const
{
    QMutexLocker lock(m_pipe->mutex.get());
    return m_pipe->serverClosed;
}

// ---- SimTcpNetwork --------------------------------------------------------------------------------

SimTcpNetwork::SimTcpNetwork() : m_state(std::make_shared<State>()) {}

// Listeners and connections hold the state themselves, so they may outlive this object.
SimTcpNetwork::~SimTcpNetwork() = default;

std::unique_ptr<ITcpListener> SimTcpNetwork::createListener()
{
    return std::make_unique<SimListener>(m_state);
}

// A port that is bound but not listening refuses like an unbound one. The queue has no limit, so
// no client is turned away for a full backlog.
std::shared_ptr<SimTcpClient> SimTcpNetwork::connect(quint16 port)
{
    QMutexLocker lock(m_state->mutex.get());
    const auto found = m_state->ports.find(port);
    if (found == m_state->ports.end() || !found->second.listening)
        return nullptr;
    auto pipe = std::make_shared<Pipe>(m_state->mutex);
    found->second.queue.push_back(pipe);
    return std::make_shared<SimTcpClient>(pipe);
}

bool SimTcpNetwork::isListening(quint16 port) const
{
    QMutexLocker lock(m_state->mutex.get());
    const auto found = m_state->ports.find(port);
    return found != m_state->ports.end() && found->second.listening;
}

bool SimTcpNetwork::isBound(quint16 port) const
{
    QMutexLocker lock(m_state->mutex.get());
    return m_state->ports.count(port) != 0;
}

QStringList SimTcpNetwork::events() const
{
    QMutexLocker lock(m_state->mutex.get());
    return m_state->events;
}

void SimTcpNetwork::clearEvents()
{
    QMutexLocker lock(m_state->mutex.get());
    m_state->events.clear();
}

// Code 0 withdraws a planned fault, since takeFault uses 0 for none. A second call for the same
// operation replaces the first rather than queueing behind it.
void SimTcpNetwork::failNext(Operation operation, int code)
{
    QMutexLocker lock(m_state->mutex.get());
    if (code == 0)
        m_state->faults.erase(operation);
    else
        m_state->faults[operation] = code;
}

void SimTcpNetwork::reset()
{
    QMutexLocker lock(m_state->mutex.get());
    for (auto& [port, bound] : m_state->ports) {
        for (const std::shared_ptr<Pipe>& pipe : bound.queue)
            pipe->serverClosed = true;
    }
    m_state->ports.clear();
    // With its owner entry gone, a surviving listener finds no port of its own: isOpen turns
    // false, listen and accept give EBADF, and its close logs nothing. Connections already
    // accepted keep working.
    m_state->owners.clear();
    m_state->events.clear();
    m_state->faults.clear();
    m_state->nextChosenPort = FirstChosenPort;
}

} // namespace arvella::platform
