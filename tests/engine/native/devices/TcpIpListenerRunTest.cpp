// Whole scripts whose trials take their response from a TCP client, run through the engine host:
// a real client on 127.0.0.1 sends its messages and reads the replies; on the simulated network,
// each trial binds, listens and closes the port again, Ctrl+Q ends a trial while a slow client is
// still sending, a client that falls silent is given up so that the next one is heard, texts are
// read as UTF-8 or in the locale encoding and answered the same way, port 0 is chosen by the
// system once for the script, and the simulated participant's text answers a monkey run.

#include "platform/network/PosixTcpNetwork.h"
#include "platform/network/SimTcpNetwork.h"
#include "platform/network/TcpNetwork.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace arvella {
namespace {

using testsupport::lines;

const QString Columns = QStringLiteral(
    "<data> /columns = [trialcode, response, latency, correct, tcpiplistener.server.lastmessage] </data>\n");
const QStringList RowColumns = {"trialcode", "response", "latency", "tcpiplistener.server.lastmessage"};

class TcpIpListenerRunTest : public testsupport::HostScriptRun
{
protected:
    void SetUp() override
    {
        HostScriptRun::SetUp();
        platform::setTcpNetworkForTesting(&network);
    }
    void TearDown() override
    {
        platform::setTcpNetworkForTesting(nullptr);
        HostScriptRun::TearDown();
    }

    // A client that connects ms after the given response window opens (0: each window) and sends
    // the bytes, ending its message unless told not to; the clients in order of connection.
    void clientAt(qint64 ms, quint16 port, const QByteArray& bytes, int onlyWindow = 0, bool end = true)
    {
        afterWindowOpens(ms, [this, port, bytes, onlyWindow, end](int window) {
            if (onlyWindow != 0 && window != onlyWindow)
                return;
            std::shared_ptr<platform::SimTcpClient> client = network.connect(port);
            ASSERT_NE(client, nullptr) << "nothing listens on port " << port;
            client->send(bytes);
            if (end)
                client->shutdownWrite();
            clients.push_back(client);
        });
    }

    // Ctrl+Q, as the run window's hot-key filter posts it, ms after each response window opens.
    void ctrlQAt(qint64 ms)
    {
        afterWindowOpens(ms, [](int) {
            platform::runQueue().post(platform::RunMessageId::HotKey, platform::HotKeyId::CtrlQ,
                                      qint64(platform::HotKeyModifier::Control | (quint32('Q') << 16)));
        });
    }

    platform::SimTcpNetwork network;
    std::vector<std::shared_ptr<platform::SimTcpClient>> clients;
};

// ---- A real client on the loopback -------------------------------------------------------------

// Sends the message to 127.0.0.1:port and reads the reply until the server closes; again after
// every refused or broken attempt (the trial may not listen yet, or its window may be closing),
// until the deadline. The reply, or empty at the deadline.
QByteArray exchange(quint16 port, const QByteArray& message, std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval wait{5, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        QByteArray reply;
        bool ended = false;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            // Sent in pieces, as a client on a network would.
            bool sent = true;
            for (qsizetype at = 0; sent && at < message.size(); at += 100) {
                const QByteArray piece = message.mid(at, 100);
                sent = ::send(socket, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) == piece.size();
            }
            if (sent && ::shutdown(socket, SHUT_WR) == 0) {
                char buffer[256];
                for (;;) {
                    const ssize_t count = ::recv(socket, buffer, sizeof(buffer), 0);
                    if (count <= 0) {
                        ended = count == 0;
                        break;
                    }
                    reply.append(buffer, qsizetype(count));
                }
            }
        }
        ::close(socket);
        if (ended && !reply.isEmpty())
            return reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

TEST_F(TcpIpListenerRunTest, AClientOnTheLoopbackSendsItsMessagesAndReadsTheReplies)
{
    // The client lives in real time: so does the run.
    useRealClock();
    platform::PosixTcpNetwork sockets;
    platform::setTcpNetworkForTesting(&sockets);
    std::atomic<int> port{0};
    onMessage() = [&port](const RuntimeMessage& message) {
        static const QRegularExpression chosen(QStringLiteral("clients connect to port (\\d+)"));
        const QRegularExpressionMatch match = chosen.match(message.text());
        if (match.hasMatch())
            port = match.captured(1).toInt();
    };
    QByteArray letters;
    for (int i = 0; i < 600; ++i)
        letters.append(char('a' + i % 26));
    QList<QByteArray> replies;
    std::thread client([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (port == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const QByteArray& message : {QByteArray("42"), letters})
            replies << exchange(quint16(port.load()), message, deadline);
    });
    // The long message is valid only when it arrives whole.
    const bool result = run(
        Columns + QStringLiteral("<tcpiplistener server> /port = 0 /response = \"ok\" </tcpiplistener>\n"
                                 "<trial t1> /inputdevice = tcpiplistener.server /validresponse = (\"42\") "
                                 "/correctresponse = (\"42\") /timeout = 30000 </trial>\n"
                                 "<trial t2> /inputdevice = tcpiplistener.server /validresponse = (\"%1\") "
                                 "/correctresponse = (\"%1\") /timeout = 30000 </trial>\n")
                      .arg(QString::fromLatin1(letters)));
    client.join();
    ASSERT_TRUE(result) << receivedText();
    EXPECT_EQ(lines(replies), lines(QList<QByteArray>{"ok", "ok"}));
    const QStringList rows =
        this->rows({"trialcode", "response", "correct", "tcpiplistener.server.lastmessage"});
    ASSERT_EQ(rows.size(), 2) << receivedText();
    EXPECT_EQ(
        lines(rows.at(0)),
        lines(QStringLiteral("trialcode=t1 response=42 correct=1 tcpiplistener.server.lastmessage=42")));
    const QString whole = QString::fromLatin1(letters);
    EXPECT_EQ(lines(rows.at(1)),
              lines(QStringLiteral("trialcode=t2 response=%1 correct=1 tcpiplistener.server.lastmessage=%1")
                        .arg(whole)));
}

// ---- The simulated network -----------------------------------------------------------------------

TEST_F(TcpIpListenerRunTest, EachTrialBindsListensAndClosesThePortAgain)
{
    clientAt(100, 4000, "a", 1);
    clientAt(120, 4000, "b", 2);
    ASSERT_TRUE(run(Columns +
                    QStringLiteral("<tcpiplistener server> /port = 4000 /response = \"ok\" </tcpiplistener>\n"
                                   "<trial t1> /inputdevice = tcpiplistener.server /validresponse = (\"a\", "
                                   "\"b\") </trial>\n"
                                   "<trial t2> /inputdevice = tcpiplistener.server /validresponse = (\"a\", "
                                   "\"b\") </trial>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)),
              lines(QStringList{"trialcode=t1 response=a latency=100 tcpiplistener.server.lastmessage=a",
                                "trialcode=t2 response=b latency=120 tcpiplistener.server.lastmessage=b"}));
    EXPECT_EQ(lines(network.events()),
              lines(QStringList{"bind 4000", "listen 4000", "accept 4000", "close 4000", "bind 4000",
                                "listen 4000", "accept 4000", "close 4000"}));
    ASSERT_EQ(clients.size(), 2u);
    for (const auto& client : clients) {
        EXPECT_EQ(lines(client->received()), lines(QByteArray("ok")));
        EXPECT_TRUE(client->isClosedByServer());
    }
    EXPECT_FALSE(network.isBound(4000));
}

TEST_F(TcpIpListenerRunTest, CtrlQEndsTheTrialWhileASlowClientIsStillSending)
{
    // The client sends the start of its message and never ends it.
    clientAt(100, 4000, "4", 0, false);
    ctrlQAt(300);
    run(Columns + QStringLiteral(
                      "<tcpiplistener server> /port = 4000 </tcpiplistener>\n"
                      "<trial t1> /inputdevice = tcpiplistener.server /validresponse = (\"42\") </trial>\n"));
    EXPECT_EQ(lines(rows({"trialcode", "response", "latency", "correct"})),
              lines(QStringList{"trialcode=t1 response=Ctrl+'Q' latency=300 correct=1"}))
        << receivedText();
    // The connection was taken and read, and went with the window.
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_TRUE(clients.front()->wasAccepted());
    EXPECT_TRUE(clients.front()->isClosedByServer());
    EXPECT_EQ(lines(network.events()),
              lines(QStringList{"bind 4000", "listen 4000", "accept 4000", "close 4000"}));
}

TEST_F(TcpIpListenerRunTest, AClientThatFallsSilentIsGivenUpAndTheNextIsHeard)
{
    clientAt(100, 4000, "4", 0, false);
    clientAt(200, 4000, "42");
    // The client given up is an error of the run, which goes on with the next one.
    EXPECT_FALSE(run(Columns +
                    QStringLiteral("<tcpiplistener server> /port = 4000 /response = \"ok\" </tcpiplistener>\n"
                                   "<trial t1> /inputdevice = tcpiplistener.server /validresponse = "
                                   "(\"42\") /timeout = 60000 </trial>\n")))
        << receivedText();
    // Ten seconds of silence from the first client's last byte, then the second is heard.
    EXPECT_EQ(
        lines(rows(RowColumns)),
        lines(QStringList{"trialcode=t1 response=42 latency=10101 tcpiplistener.server.lastmessage=42"}));
    EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)),
              lines(QStringList{
                  "Windows Socket Error 10060: Connection timed out (127.0.0.1:4000 (simulated) sent nothing "
                  "for 10 s and did not end its message) | File devices\\TcpIpServer"}));
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_TRUE(clients.at(0)->isClosedByServer());
    EXPECT_EQ(lines(clients.at(0)->received()), lines(QByteArray()));
    EXPECT_EQ(lines(clients.at(1)->received()), lines(QByteArray("ok")));
}

TEST_F(TcpIpListenerRunTest, TextsAreReadAsUtf8OrInTheLocaleEncodingAndAnsweredTheSameWay)
{
    clientAt(100, 4000, QByteArray("caf\xC3\xA9"), 1);
    clientAt(100, 4000, QByteArray("caf\xE9"), 2);
    ASSERT_TRUE(
        run(Columns + QStringLiteral("<tcpiplistener server> /port = 4000 "
                                     "/response = tcpiplistener.server.lastmessage </tcpiplistener>\n"
                                     "<trial t1> /inputdevice = tcpiplistener.server /validresponse = "
                                     "(\"café\") </trial>\n"
                                     "<trial t2> /inputdevice = tcpiplistener.server /validresponse = "
                                     "(\"café\") </trial>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows({"trialcode", "response"})),
              lines(QStringList{QStringLiteral("trialcode=t1 response=café"),
                                QStringLiteral("trialcode=t2 response=café")}));
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(lines(clients.at(0)->received()), lines(QByteArray("caf\xC3\xA9")));
    EXPECT_EQ(lines(clients.at(1)->received()), lines(QByteArray("caf\xE9")));
}

TEST_F(TcpIpListenerRunTest, PortZeroIsChosenByTheSystemOnceForTheScript)
{
    clientAt(100, 32768, "a");
    ASSERT_TRUE(run(Columns +
                    QStringLiteral("<tcpiplistener server> /port = 0 </tcpiplistener>\n"
                                   "<trial t1> /inputdevice = tcpiplistener.server /validresponse = (\"a\") "
                                   "</trial>\n"
                                   "<trial t2> /inputdevice = tcpiplistener.server /validresponse = (\"a\") "
                                   "</trial>\n")))
        << receivedText();
    EXPECT_EQ(lines(received(RuntimeMessageKind::ScriptWarning)),
              lines(QStringList{"/port is 0, so the system chose the port: clients connect to port 32768."}));
    EXPECT_EQ(lines(network.events()),
              lines(QStringList{"bind 32768", "listen 32768", "accept 32768", "close 32768", "bind 32768",
                                "listen 32768", "accept 32768", "close 32768"}));
    EXPECT_EQ(lines(rows({"trialcode", "response"})),
              lines(QStringList{"trialcode=t1 response=a", "trialcode=t2 response=a"}));
}

// Another program holds the port: the bind says so when the trial attaches, the listen when its
// window would open, and the run stops rather than wait for clients that cannot come.
TEST_F(TcpIpListenerRunTest, APortThatAnotherProgramHoldsStopsTheRun)
{
    std::unique_ptr<platform::ITcpListener> other = network.createListener();
    platform::SocketError error;
    ASSERT_TRUE(other->bind(4000, error));
    EXPECT_FALSE(
        run(Columns + QStringLiteral("<tcpiplistener server> /port = 4000 </tcpiplistener>\n"
                                     "<trial t1> /inputdevice = tcpiplistener.server /validresponse = "
                                     "(\"42\") </trial>\n")));
    EXPECT_EQ(
        lines(received(RuntimeMessageKind::ExecutionError)),
        lines(QStringList{"Windows Socket Error 10048: Address already in use (binding port 4000) | File "
                          "devices\\TcpIpServer",
                          "Windows Socket Error 10009: Bad file descriptor (port 4000 is not bound) | File "
                          "devices\\TcpIpServer"}));
    EXPECT_TRUE(other->isOpen());
}

TEST_F(TcpIpListenerRunTest, APortBeyondTheRangeIsRefusedWhileTheScriptIsBuilt)
{
    EXPECT_FALSE(run(Columns + QStringLiteral("<tcpiplistener server> /port = 40000 </tcpiplistener>\n"
                                              "<trial t1> /inputdevice = tcpiplistener.server </trial>\n")));
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError)
                    .contains(QStringLiteral("40000 is invalid. Value must be an integer from 0 to 32767.")))
        << receivedText();
    EXPECT_EQ(lines(network.events()), lines(QStringList()));
}

TEST_F(TcpIpListenerRunTest, ASimulatedParticipantsTextAnswersAMonkeyRun)
{
    ASSERT_TRUE(run(
        Columns + QStringLiteral("<monkey> /latencydistribution = constant(250) /percentcorrect = 100 "
                                 "</monkey>\n"
                                 "<tcpiplistener server> /port = 4000 /response = \"ok\" </tcpiplistener>\n"
                                 "<trial t1> /inputdevice = tcpiplistener.server /validresponse = (\"42\") "
                                 "/correctresponse = (\"42\") </trial>\n"),
        QStringLiteral("monkey")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)),
              lines(QStringList{"trialcode=t1 response=42 latency=250 tcpiplistener.server.lastmessage=42"}));
    // The port was still bound and listened on, for real clients.
    EXPECT_EQ(lines(network.events()), lines(QStringList{"bind 4000", "listen 4000", "close 4000"}));
}

} // namespace
} // namespace arvella
