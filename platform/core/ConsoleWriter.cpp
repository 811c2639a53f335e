#include "platform/core/ConsoleWriter.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

const char* colourSequence(ConsoleColour colour)
{
    switch (colour) {
    case ConsoleColour::BrightRed:
        return "\x1b[1;31m";
    case ConsoleColour::BrightYellow:
        return "\x1b[1;33m";
    }
    return "";
}

constexpr char ResetSequence[] = "\x1b[0m";

bool isControlCharacter(char16_t unit)
{
    return (unit < 0x20 && unit != u'\t' && unit != u'\n') || unit == 0x7f || (unit >= 0x80 && unit <= 0x9f);
}

// The text as UTF-8 with every C0 control but tab and line feed, DEL and every C1 control shown
// as "?". A carriage return directly before a line feed is dropped instead: the line break of a
// text written on Windows conventions stays one line break, while a lone carriage return (which
// would let a text overwrite what the terminal already shows) becomes "?".
QByteArray printableUtf8(const QString& text)
{
    QString printable;
    printable.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        printable.append(isControlCharacter(unit) ? QChar(u'?') : text.at(i));
    }
    return printable.toUtf8();
}

// Blocks SIGPIPE for the calling thread while it writes, so that a console whose reader has gone
// turns into a failed write instead of ending the run, and swallows the SIGPIPE that such a write
// raised. A SIGPIPE that was already pending before is left alone.
class SigpipeSuppressor
{
public:
    SigpipeSuppressor()
    {
        sigemptyset(&m_pipeOnly);
        sigaddset(&m_pipeOnly, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipeOnly, &m_previousMask);
    }

    ~SigpipeSuppressor()
    {
        if (m_brokenPipe && !m_wasPending) {
            const timespec noWait{};
            while (sigtimedwait(&m_pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    }

    SigpipeSuppressor(const SigpipeSuppressor&) = delete;
    SigpipeSuppressor& operator=(const SigpipeSuppressor&) = delete;

    void noteBrokenPipe() { m_brokenPipe = true; }

private:
    sigset_t m_pipeOnly;
    sigset_t m_previousMask;
    bool m_wasPending = false;
    bool m_brokenPipe = false;
};

bool writeAll(int fd, const QByteArray& bytes)
{
    SigpipeSuppressor sigpipe;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written > 0) {
            data += written;
            left -= written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor that is full: wait until it takes bytes again, as a
            // blocking one would.
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (written < 0 && errno == EPIPE)
            sigpipe.noteBrokenPipe();
        return false;
    }
    return true;
}

} // namespace

ConsoleWriter::ConsoleWriter(int fd) : m_fd(fd) {}

bool ConsoleWriter::writeLine(ConsoleColour colour, const QString& text) const
{
    QByteArray line;
    const bool terminal = isatty(m_fd) == 1;
    if (terminal)
        line += colourSequence(colour);
    line += printableUtf8(text);
    if (terminal)
        line += ResetSequence;
    line += '\n';
    return writeAll(m_fd, line);
}

} // namespace arvella::platform
