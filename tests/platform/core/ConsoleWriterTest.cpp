#include "platform/core/ConsoleWriter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace arvella::platform;

namespace {

// Reads a descriptor until end of file.
QByteArray readToEnd(int fd)
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            all.append(buffer, got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            return all;
    }
}

// What a writer on a pipe puts through it.
QByteArray writtenToPipe(ConsoleColour colour, const QString& text, bool* succeeded = nullptr)
{
    int ends[2];
    if (pipe(ends) != 0)
        return "pipe failed";
    const bool ok = ConsoleWriter(ends[1]).writeLine(colour, text);
    if (succeeded != nullptr)
        *succeeded = ok;
    close(ends[1]);
    const QByteArray bytes = readToEnd(ends[0]);
    close(ends[0]);
    return bytes;
}

// A raw pseudo-terminal pair, so the terminal neither echoes nor turns "\n" into "\r\n".
struct Pty
{
    int master = -1;
    int slave = -1;
    Pty()
    {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
            master = slave = -1;
    }
    ~Pty()
    {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }
    // Reads from the master until size bytes came or nothing more arrives for a while.
    QByteArray read(qsizetype size) const
    {
        QByteArray all;
        char buffer[4096];
        while (all.size() < size) {
            pollfd readable{master, POLLIN, 0};
            if (poll(&readable, 1, 5000) <= 0)
                break;
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            all.append(buffer, got);
        }
        return all;
    }
};

} // namespace

TEST(ConsoleWriter, PipeGetsPlainLinesAndTerminalGetsColouredLines)
{
    struct Case
    {
        ConsoleColour colour;
        const char* escape;
    };
    const Case cases[] = {
        {ConsoleColour::BrightRed, "\x1b[1;31m"},
        {ConsoleColour::BrightYellow, "\x1b[1;33m"},
    };
    const QString text = QStringLiteral("Unable to open file 'ü.txt'.");
    const QByteArray utf8 = text.toUtf8();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escape + 1);
        bool ok = false;
        EXPECT_EQ(writtenToPipe(c.colour, text, &ok), utf8 + "\n");
        EXPECT_TRUE(ok);

        Pty pty;
        ASSERT_GE(pty.slave, 0) << "openpty failed";
        EXPECT_TRUE(ConsoleWriter(pty.slave).writeLine(c.colour, text));
        const QByteArray expected = QByteArray(c.escape) + utf8 + "\x1b[0m\n";
        EXPECT_EQ(pty.read(expected.size()), expected);
    }
}

TEST(ConsoleWriter, ControlCharactersFromScriptsArePrintedAsQuestionMarks)
{
    struct Case
    {
        QString text;
        QByteArray printed;
    };
    const Case cases[] = {
        {QStringLiteral("plain text"), "plain text"},
        {QStringLiteral("tab\tand\nline feed stay"), "tab\tand\nline feed stay"},
        {QStringLiteral("\x1b[2J\x1b]0;title\x07"), "?[2J?]0;title?"},
        {QString(QChar(0)) + QStringLiteral("nul"), "?nul"},
        {QStringLiteral("\x01\x08\x0b\x0c\x1f"), "?????"},
        {QStringLiteral("over\rwrite"), "over?write"},
        {QStringLiteral("windows\r\nline"), "windows\nline"},
        {QStringLiteral("\r\r\n"), "?\n"},
        {QStringLiteral("trailing\r"), "trailing?"},
        {QStringLiteral("del\x7f"), "del?"},
        // C1 controls: U+009B is a one-character CSI on some terminals.
        {QString(QChar(0x80)) + QChar(0x9b) + QChar(0x9f), "???"},
        // The first printable characters past the C1 range, and beyond the BMP, pass unchanged.
        {QString(QChar(0xa0)) + QStringLiteral("é€"), "\xc2\xa0\xc3\xa9\xe2\x82\xac"},
        {QString::fromUtf8("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80"},
        {QString(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed.toStdString());
        EXPECT_EQ(writtenToPipe(ConsoleColour::BrightRed, c.text), c.printed + "\n");
    }

    // On a terminal the only escape sequences are the writer's own.
    Pty pty;
    ASSERT_GE(pty.slave, 0) << "openpty failed";
    EXPECT_TRUE(
        ConsoleWriter(pty.slave).writeLine(ConsoleColour::BrightYellow, QStringLiteral("\x1b[31mred\x9b")));
    const QByteArray expected = "\x1b[1;33m?[31mred?\x1b[0m\n";
    EXPECT_EQ(pty.read(expected.size()), expected);
}

TEST(ConsoleWriter, VanishedReaderIsAFailedWriteNotASignal)
{
    sigset_t maskBefore;
    pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    // Without care this write raises SIGPIPE, whose default action ends the process.
    EXPECT_FALSE(ConsoleWriter(ends[1]).writeLine(ConsoleColour::BrightRed, QStringLiteral("lost")));
    close(ends[1]);

    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the SIGPIPE was left pending";
    sigset_t maskAfter;
    pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
    EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE))
        << "signal mask not restored";

    EXPECT_FALSE(ConsoleWriter(-1).writeLine(ConsoleColour::BrightRed, QStringLiteral("no descriptor")));
}

TEST(ConsoleWriter, LongLineReachesAFullNonBlockingPipeWhole)
{
    // Far more than a pipe holds: the writer has to wait for the reader and continue where a
    // short write stopped.
    QString text;
    for (int i = 0; text.size() < 1'000'000; ++i)
        text += QString::number(i) + QLatin1Char(' ');
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);

    QByteArray received;
    std::thread reader([&received, fd = ends[0]] { received = readToEnd(fd); });
    const bool ok = ConsoleWriter(ends[1]).writeLine(ConsoleColour::BrightYellow, text);
    close(ends[1]);
    reader.join();
    close(ends[0]);

    EXPECT_TRUE(ok);
    EXPECT_EQ(received.size(), text.toUtf8().size() + 1);
    EXPECT_TRUE(received == text.toUtf8() + "\n");
}
