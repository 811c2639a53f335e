// The messages of a TCP listener's clients on the simulated network: the input after its first
// byte is what a client sends, in two parts (the first byte chooses where it is cut) with a step
// of the server's reading in between, then the end of its message. The server echoes the text
// it read as its reply, and a second client sends that reply back as its own message.
//
// Properties: the message is whole once the client ends it; bytes that are UTF-8 are read as
// UTF-8 and answered in UTF-8; and a reply sent back as a message reads as the same text (the
// reply goes in the encoding the message came in, so no text changes on the way round).

#include "tests/fuzz/FuzzSupport.h"

#include "engine/devices/TcpIpServer.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/network/SimTcpNetwork.h"
#include "platform/network/TcpNetwork.h"

#include <QStringDecoder>

using namespace arvella;

namespace {

// One client's message, the server reading it step by step: the text, or nothing when it never
// became whole. The client gets the text back as its reply, which is returned in reply.
std::optional<QString> exchange(platform::SimTcpNetwork& network, TcpIpServer& server, const QByteArray& first,
                                const QByteArray& second, QByteArray& reply)
{
    const std::shared_ptr<platform::SimTcpClient> client = network.connect(server.boundPort());
    fuzz::check(client != nullptr, "a client reaches a listening server");
    QString text;
    client->send(first);
    bool whole = server.receive(text);
    fuzz::check(!whole, "a message is not whole before its client ends it");
    client->send(second);
    client->shutdownWrite();
    const qsizetype steps = (first.size() + second.size()) / (TcpIpServer::ChunkBytes * TcpIpServer::ChunksPerStep) + 3;
    for (qsizetype step = 0; step < steps && !whole; ++step)
        whole = server.receive(text);
    if (!whole)
        return std::nullopt;
    server.send(text);
    reply = client->received();
    fuzz::check(client->isClosedByServer(), "the connection is closed after the reply");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray message = fuzz::bytesOf(data + 1, size - 1);
    const qsizetype cut = message.size() * data[0] / 255;

    static platform::SimClock clock{1'000'000};
    static platform::SimTcpNetwork network;
    // The simulated clock and network for this input only.
    struct Machine
    {
        Machine()
        {
            network.reset();
            platform::setClockForTesting(&clock);
            platform::setTcpNetworkForTesting(&network);
        }
        ~Machine()
        {
            platform::setTcpNetworkForTesting(nullptr);
            platform::setClockForTesting(nullptr);
        }
    } machine;
    fuzz::Session session; // socket failures are execution errors

    TcpIpServer server;
    fuzz::check(server.bindPort(0) && server.listen(), "a server listens on the simulated network");

    QByteArray reply;
    const std::optional<QString> text = exchange(network, server, message.left(cut), message.mid(cut), reply);
    fuzz::check(text.has_value(), "a message its client ended is whole");
    fuzz::check(!server.hasConnection(), "the server is ready for the next client");

    // A byte order mark at the start of a message is the decoder's to keep or to drop; a text
    // that begins with one (a message with two) may lose it on the way round.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString asUtf8 = utf8.decode(message);
    if (!utf8.hasError()) {
        const bool read = *text == asUtf8 || (asUtf8.startsWith(QChar(0xFEFF)) && *text == asUtf8.mid(1));
        fuzz::check(read, "a UTF-8 message reads as UTF-8", QString::fromLatin1(message.toPercentEncoding()));
        fuzz::check(reply == text->toUtf8(), "a UTF-8 message is answered in UTF-8");
    }
    fuzz::check(reply.isEmpty() == text->isEmpty(), "a text is answered, an empty one not");
    // A byte the locale's code page cannot read becomes U+FFFD, which it cannot write back.
    if (text->isEmpty() || text->contains(QChar::ReplacementCharacter) || text->startsWith(QChar(0xFEFF)))
        return 0;

    QByteArray replyAgain;
    const std::optional<QString> again = exchange(network, server, reply.left(cut), reply.mid(cut), replyAgain);
    fuzz::check(again == text, "a reply sent back as a message reads as the same text",
                QString::fromLatin1(message.toPercentEncoding()) + QStringLiteral(" -> ")
                    + QString::fromLatin1(reply.toPercentEncoding()));
    fuzz::check(replyAgain == reply, "the same text is answered with the same bytes");
    server.close();
    return 0;
}
