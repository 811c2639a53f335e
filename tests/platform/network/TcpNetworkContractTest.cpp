// What every TCP backend does alike, for the listener of the TCP listener element: a bound port
// refuses clients until it listens, a message arrives in chunks until its client ends its sending,
// the reply goes back on the same connection, nothing ever waits, a port in use cannot be bound,
// port 0 lets the system choose, and a closed listener refuses the clients still in its queue. The
// simulated network and POSIX sockets on 127.0.0.1 pass the same cases.

#include "platform/network/PosixTcpNetwork.h"
#include "platform/network/SimTcpNetwork.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cerrno>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace arvella::platform {
namespace {

using testsupport::lines;

// The client side of one connection, as the test drives it.
class Client
{
public:
    // Tests hold clients as unique_ptr<Client>, so the destructor must be virtual for the derived
    // one to run and, for PosixClient, close the socket.
    virtual ~Client() = default;
    virtual void send(const QByteArray& bytes) = 0;
    // Ends the sending direction only; the client can still receive the reply afterwards.
    virtual void shutdownWrite() = 0;
    // Breaks the connection.
    virtual void reset() = 0;
    // What the server sent before it closed the connection; false while it is still open.
    virtual bool replyAfterClose(QByteArray& reply) = 0;
};

class SimClient final : public Client
{
public:
    explicit SimClient(std::shared_ptr<SimTcpClient> client) : m_client(std::move(client)) {}
    void send(const QByteArray& bytes) override { m_client->send(bytes); }
    void shutdownWrite() override { m_client->shutdownWrite(); }
    void reset() override { m_client->reset(); }
    bool replyAfterClose(QByteArray& reply) override
    {
        // The reply is filled in even while the connection is open; only the return value says
        // whether it is complete.
        reply = m_client->received();
        return m_client->isClosedByServer();
    }

private:
    std::shared_ptr<SimTcpClient> m_client;
};

// Owns its descriptor: the destructor closes it unless reset() already has.
class PosixClient final : public Client
{
public:
    explicit PosixClient(int socket) : m_socket(socket) {}
    ~PosixClient() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    void send(const QByteArray& bytes) override
    {
        // With MSG_NOSIGNAL, sending to a closed peer fails the assertion with an error instead of
        // ending the whole test process with SIGPIPE. A partial send fails it too.
        ASSERT_EQ(::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
    }
    void shutdownWrite() override { ::shutdown(m_socket, SHUT_WR); }
    void reset() override
    {
        // Lingering switched on with a time of zero makes close() abort the connection with a
        // reset rather than end it in the normal way, so the server's read sees an error and not
        // an end of message.
        const linger hard{1, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        ::close(m_socket);
        // Keeps the destructor from closing the same descriptor number twice, by when it could
        // belong to another socket.
        m_socket = -1;
    }
    bool replyAfterClose(QByteArray& reply) override
    {
        // Each call starts from an empty reply and gathers only what it reads itself.
        reply.clear();
        for (;;) {
            // A poll with timeout 0 keeps the blocking socket from stalling the test: nothing
            // readable means the connection is still open, so the answer is false.
            pollfd ready{m_socket, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0)
                return false;
            char buffer[1024];
            const ssize_t count = ::recv(m_socket, buffer, sizeof(buffer), 0);
            // Both an orderly end (0) and an error such as a reset (-1) count as closed by the
            // server; a listener closed with clients in its queue may show up as either.
            if (count <= 0)
                return true;
            reply.append(buffer, qsizetype(count));
        }
    }

private:
    int m_socket;
};

// One row of the table of backends. The two functions belong together: connect expects the network
// that make of the same row created.
struct Backend
{
    const char* name;
    std::function<std::unique_ptr<ITcpNetwork>()> make;
    // A client connecting to the port on 127.0.0.1; null when refused.
    std::function<std::unique_ptr<Client>(ITcpNetwork&, quint16)> connect;
};

const Backend Backends[] = {
    {"simulated", [] { return std::unique_ptr<ITcpNetwork>(std::make_unique<SimTcpNetwork>()); },
     [](ITcpNetwork& network, quint16 port) -> std::unique_ptr<Client> {
         // The downcast holds because the fixture takes make and connect from the same row, so
         // this network is a SimTcpNetwork.
         std::shared_ptr<SimTcpClient> client = static_cast<SimTcpNetwork&>(network).connect(port);
         return client ? std::make_unique<SimClient>(client) : nullptr;
     }},
    {"posix", [] { return std::unique_ptr<ITcpNetwork>(std::make_unique<PosixTcpNetwork>()); },
     [](ITcpNetwork&, quint16 port) -> std::unique_ptr<Client> {
         // A blocking socket is enough although client and server share one thread: the kernel
         // completes the connection once the port listens, before the server calls accept().
         const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_in address{};
         address.sin_family = AF_INET;
         address.sin_port = htons(port);
         address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         // Any failure to connect gives null, not only a refusal; the descriptor is closed here
         // because no PosixClient has taken it over yet.
         if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
             ::close(socket);
             return nullptr;
         }
         return std::make_unique<PosixClient>(socket);
     }},
};

class TcpNetworkContract : public ::testing::TestWithParam<Backend>
{
protected:
    // A new network for each test, so no listener or port of the simulated one carries over.
    void SetUp() override { network = GetParam().make(); }

    std::unique_ptr<Client> connect(quint16 port) { return GetParam().connect(*network, port); }

    // A listening socket on a port the system chose.
    std::unique_ptr<ITcpListener> listening()
    {
        std::unique_ptr<ITcpListener> listener = network->createListener();
        SocketError error;
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value; the listener is returned even if a step failed.
        EXPECT_TRUE(listener->bind(0, error)) << error.text.toStdString();
        EXPECT_TRUE(listener->listen(error)) << error.text.toStdString();
        return listener;
    }

    // Reads until the client ended its message; the chunks' sizes in sizes.
    static SocketRead readMessage(ITcpConnection& connection, QByteArray& message, QList<int>& sizes)
    {
        // Bounds the wait: each Pending sleeps 1 ms, so a client that never ends its message gives
        // Pending after about a second instead of hanging the test.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            SocketError error;
            // read() appends to the message, so the growth since this point is the size of the
            // chunk.
            const qsizetype before = message.size();
            const SocketRead result = connection.read(message, 512, error);
            if (result == SocketRead::Data) {
                sizes << int(message.size() - before);
                continue;
            }
            // Ended and Failed are final and go to the caller, which tells them apart.
            if (result != SocketRead::Pending)
                return result;
            ::usleep(1000);
        }
        return SocketRead::Pending;
    }

    // Outlives the listeners and connections, which are locals of the test bodies.
    std::unique_ptr<ITcpNetwork> network;
};

TEST_P(TcpNetworkContract, AMessageArrivesInChunksUntilItsEndAndTheReplyGoesBack)
{
    // Bound by hand instead of through listening(), because the test looks at the state between
    // bind() and listen().
    std::unique_ptr<ITcpListener> listener = network->createListener();
    SocketError error;
    ASSERT_TRUE(listener->bind(0, error)) << error.text.toStdString();
    const quint16 port = listener->localPort();
    ASSERT_NE(port, 0);
    // Bound is not listening: clients are refused.
    EXPECT_EQ(connect(port), nullptr);
    ASSERT_TRUE(listener->listen(error)) << error.text.toStdString();

    // Nothing waits: no client, no connection.
    EXPECT_EQ(listener->accept(error), nullptr);
    // Code 0 tells an empty queue from an accept that failed, as both return null.
    EXPECT_EQ(error.code, 0);

    std::unique_ptr<Client> client = connect(port);
    ASSERT_NE(client, nullptr);
    std::unique_ptr<ITcpConnection> connection;
    // accept() never waits, so a client that has just connected may need several tries.
    for (int attempt = 0; attempt < 1000 && !connection; ++attempt)
        connection = listener->accept(error);
    ASSERT_NE(connection, nullptr) << error.text.toStdString();
    QByteArray message;
    EXPECT_EQ(connection->read(message, 512, error), SocketRead::Pending);

    // 600 bytes exceed the 512 a single read may take, so at least two chunks are needed, for
    // instance 512 and 88, or 100 and 500. The test checks the limit and the joined bytes, not the
    // split.
    const QByteArray sent(600, 'x');
    client->send(sent.left(100));
    client->send(sent.mid(100));
    client->shutdownWrite();
    QList<int> sizes;
    EXPECT_EQ(readMessage(*connection, message, sizes), SocketRead::Ended);
    EXPECT_EQ(lines(message), lines(sent));
    for (int size : sizes)
        EXPECT_LE(size, 512);

    ASSERT_TRUE(connection->send("ok", error)) << error.text.toStdString();
    // Destroying the connection closes it; without that, replyAfterClose() would keep answering
    // false.
    connection.reset();
    QByteArray reply;
    EXPECT_TRUE(client->replyAfterClose(reply));
    EXPECT_EQ(lines(reply), lines(QByteArray("ok")));
}

TEST_P(TcpNetworkContract, PortsAreHeldByOneListenerAndChosenBySystemForPortZero)
{
    std::unique_ptr<ITcpListener> first = listening();
    std::unique_ptr<ITcpListener> second = listening();
    ASSERT_NE(first->localPort(), 0);
    ASSERT_NE(second->localPort(), 0);
    // Both listeners stay open here, so the system has to choose two different ports.
    EXPECT_NE(first->localPort(), second->localPort());

    std::unique_ptr<ITcpListener> third = network->createListener();
    SocketError error;
    EXPECT_FALSE(third->bind(first->localPort(), error));
    EXPECT_EQ(error.code, EADDRINUSE);
    // A failed bind leaves the listener closed and without a port, and the same object can bind
    // again below.
    EXPECT_FALSE(third->isOpen());
    EXPECT_EQ(third->localPort(), 0);

    // Closed, the port binds again at once.
    const quint16 port = first->localPort();
    first->close();
    EXPECT_FALSE(first->isOpen());
    EXPECT_TRUE(third->bind(port, error)) << error.text.toStdString();
    EXPECT_EQ(third->localPort(), port);
}

TEST_P(TcpNetworkContract, AClosedListenerRefusesItsQueueAndABrokenClientFailsTheRead)
{
    std::unique_ptr<ITcpListener> listener = listening();
    const quint16 port = listener->localPort();
    // Never accepted: the connection is complete for the client but sits in the listener's queue
    // when the listener closes.
    std::unique_ptr<Client> waiting = connect(port);
    ASSERT_NE(waiting, nullptr);
    listener->close();
    QByteArray reply;
    bool ended = false;
    // The end may take a moment to reach the client, so it is polled for a limited number of
    // tries.
    for (int attempt = 0; attempt < 1000 && !ended; ++attempt)
        ended = waiting->replyAfterClose(reply);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(connect(port), nullptr);

    listener = listening();
    std::unique_ptr<Client> client = connect(listener->localPort());
    ASSERT_NE(client, nullptr);
    SocketError error;
    std::unique_ptr<ITcpConnection> connection;
    for (int attempt = 0; attempt < 1000 && !connection; ++attempt)
        connection = listener->accept(error);
    ASSERT_NE(connection, nullptr);
    // Whether this byte still arrives is left open; what counts is that the message finishes as
    // Failed and not as Ended, which would pass a cut-off message for a whole one.
    client->send("4");
    client->reset();
    QByteArray message;
    QList<int> sizes;
    EXPECT_EQ(readMessage(*connection, message, sizes), SocketRead::Failed);
}

INSTANTIATE_TEST_SUITE_P(Backends, TcpNetworkContract, ::testing::ValuesIn(Backends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             // Becomes part of the test's name, so a row's name must be unique and
                             // use only characters that GoogleTest accepts there.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace arvella::platform
