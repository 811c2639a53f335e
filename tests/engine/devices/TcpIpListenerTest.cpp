// The TCP listener element and its socket part on the simulated network: the attributes and
// properties of <tcpiplistener>, one message per connection taken step by step without waiting
// (its commands run, the reply evaluated after them), and every socket failure reported in the
// engine's form with the system's detail, the connection given up so that the next client is
// heard.

#include "engine/devices/TcpIpListener.h"
#include "engine/devices/TcpIpServer.h"
#include "platform/network/SimTcpNetwork.h"
#include "platform/network/TcpNetwork.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StimulusScript.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cerrno>
#include <functional>

namespace arvella {
namespace {

using testing::g_sent;
using testsupport::lines;

// The reports sent, without their "Line n, File f" tails, one a line; cleared.
std::string reports()
{
    QStringList texts;
    for (const RuntimeMessage& message : g_sent) {
        static const QRegularExpression tail(QStringLiteral("\\s*Line \\d+, File .*$"));
        texts << message.text().remove(tail);
    }
    g_sent.clear();
    return lines(texts);
}

class TcpIpListenerTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::setTcpNetworkForTesting(&network); }
    void TearDown() override { platform::setTcpNetworkForTesting(nullptr); }

    platform::SimTcpNetwork network;
};

TEST_F(TcpIpListenerTest, AttributesAreReadWithTheirMessages)
{
    struct Case
    {
        const char* body;
        qint32 port;
        QStringList messages;
    };
    const Case cases[] = {
        {"/port = 4000", 4000, {}},
        {"/port = 32767", 32767, {}},
        {"/port = 40000", 0, {"E: 40000 is invalid. Value must be an integer from 0 to 32767."}},
        {"/port = 12 blocks", 12, {"W: Setting has invalid text 'blocks'."}},
        {"/port = 1 /onmessagereceived = values.n", 1, {"E: Missing '['"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        testing::StimulusScript s(false);
        s.build(QStringLiteral("<values> /n = 0 </values>\n<tcpiplistener server> %1</tcpiplistener>\n")
                    .arg(QLatin1String(c.body)));
        auto* listener = dynamic_cast<TcpIpListener*>(
            s.script->findElement(ElementFamily::TcpIpListeners, QStringLiteral("server")));
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->port(), c.port);
        EXPECT_EQ(lines(s.messages()), lines(c.messages));
    }
}

TEST_F(TcpIpListenerTest, AMessageRunsTheCommandsAndGetsTheReplyTheyLeave)
{
    testing::StimulusScript s(false);
    ASSERT_TRUE(s.build(QStringLiteral("<values> /count = 0 /reply = \"first\" </values>\n"
                                       "<tcpiplistener server> /port = 4000 /response = values.reply\n"
                                       "/onmessagereceived = [values.count = values.count + 1]\n"
                                       "/onmessagereceived = [values.reply = concat(\"got \", "
                                       "tcpiplistener.server.lastmessage)]\n"
                                       "</tcpiplistener>\n")))
        << s.messages().join(u'\n').toStdString();
    auto* listener = dynamic_cast<TcpIpListener*>(
        s.script->findElement(ElementFamily::TcpIpListeners, QStringLiteral("server")));
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(s.integer(QStringLiteral("tcpiplistener.server.port")), 4000);
    EXPECT_EQ(s.text(QStringLiteral("tcpiplistener.server.response")).toStdString(), "first");

    listener->resetListener();
    ASSERT_TRUE(listener->listen());
    QString text;
    EXPECT_FALSE(listener->pollMessage(text));
    std::shared_ptr<platform::SimTcpClient> client = network.connect(4000);
    ASSERT_NE(client, nullptr);
    client->send("hel");
    // The message is not whole: each step takes what arrived and returns.
    EXPECT_FALSE(listener->pollMessage(text));
    EXPECT_TRUE(client->wasAccepted());
    client->send("lo");
    EXPECT_FALSE(listener->pollMessage(text));
    client->shutdownWrite();
    ASSERT_TRUE(listener->pollMessage(text));
    EXPECT_EQ(text.toStdString(), "hello");
    EXPECT_EQ(s.text(QStringLiteral("tcpiplistener.server.lastmessage")).toStdString(), "hello");
    EXPECT_EQ(s.integer(QStringLiteral("values.count")), 1);
    EXPECT_EQ(client->received().toStdString(), "got hello");
    EXPECT_TRUE(client->isClosedByServer());

    // A written response is sent as it is, never run as an expression.
    s.run(QStringLiteral("tcpiplistener.server.response = \"values.count\""));
    std::shared_ptr<platform::SimTcpClient> second = network.connect(4000);
    second->send("again");
    second->shutdownWrite();
    ASSERT_TRUE(listener->pollMessage(text));
    EXPECT_EQ(second->received().toStdString(), "values.count");
    EXPECT_EQ(s.integer(QStringLiteral("values.count")), 2);

    // A new trial forgets the last message.
    listener->closeListener();
    EXPECT_FALSE(network.isBound(4000));
    listener->resetListener();
    EXPECT_EQ(s.text(QStringLiteral("tcpiplistener.server.lastmessage")).toStdString(), "");
    listener->closeListener();
    EXPECT_EQ(lines(s.messages()), "");
}

TEST_F(TcpIpListenerTest, SocketFailuresAreReportedAndTheConnectionIsGivenUp)
{
    testing::MessageCapture capture;
    struct Case
    {
        const char* name;
        // Makes the failure happen; the server listens on 4000 unless the case says otherwise.
        std::function<void(TcpIpServer&)> fail;
        QString report;
    };
    using Operation = platform::SimTcpNetwork::Operation;
    std::shared_ptr<platform::SimTcpClient> client;
    const auto connectAndSend = [&](const QByteArray& bytes) {
        client = network.connect(4000);
        ASSERT_NE(client, nullptr);
        client->send(bytes);
    };
    // Steps until the connection is given up (or a bound of steps passed).
    const auto step = [](TcpIpServer& server) {
        QString text;
        server.receive(text);
        for (int i = 0; i < 200 && server.hasConnection(); ++i)
            server.receive(text);
    };
    const Case cases[] = {
        {"a port in use",
         [&](TcpIpServer&) {
             TcpIpServer other;
             other.bindPort(4000);
         },
         "Windows Socket Error 10048: Address already in use (binding port 4000)"},
        {"listening without a bound port",
         [](TcpIpServer& server) {
             server.close();
             server.listen();
         },
         "Windows Socket Error 10009: Bad file descriptor (port 4000 is not bound)"},
        {"no descriptor for the connection",
         [&](TcpIpServer& server) {
             network.failNext(Operation::Accept, EMFILE);
             connectAndSend("x");
             QString text;
             server.receive(text);
         },
         "Windows Socket Error 10024: Too many open files (accepting a connection on port 4000)"},
        {"a client that breaks the connection",
         [&](TcpIpServer& server) {
             connectAndSend("4");
             client->reset();
             step(server);
         },
         "Windows Socket Error 10054: Connection reset by peer (reading from 127.0.0.1:4000 (simulated))"},
        {"a reply the client does not take",
         [&](TcpIpServer& server) {
             connectAndSend("42");
             client->shutdownWrite();
             QString text;
             server.receive(text);
             network.failNext(Operation::Send, EPIPE);
             server.send(QStringLiteral("ok"));
         },
         "Windows Socket Error 10054: Broken pipe (sending 2 bytes to 127.0.0.1:4000 (simulated), 0 sent)"},
        {"a message beyond the limit",
         [&](TcpIpServer& server) {
             connectAndSend(QByteArray(TcpIpServer::MaximumMessageBytes + 1, 'x'));
             step(server);
         },
         "Windows Socket Error 10040: Message too long (127.0.0.1:4000 (simulated) sent more than 4194304 "
         "bytes "
         "without ending its message)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network.reset();
        client.reset();
        TcpIpServer server;
        ASSERT_TRUE(server.bindPort(4000));
        ASSERT_TRUE(server.listen());
        g_sent.clear();
        c.fail(server);
        EXPECT_EQ(reports(), c.report.toStdString());
        EXPECT_FALSE(server.hasConnection());
        if (client != nullptr && client->wasAccepted()) {
            EXPECT_TRUE(client->isClosedByServer());
        }
    }
}

} // namespace
} // namespace arvella
