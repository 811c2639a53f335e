#pragma once

// The far end of a pseudo-terminal pair, where a device's cable would end: the engine opens the
// pair's terminal (path()) as its serial port, and this end sees what the engine writes, at the
// baud rate the engine set (a pair shares one set of line settings), and writes what the device
// sends: at once, or after a delay, from its own thread. It holds the terminal open itself, so the
// engine may open and close the port as often as it likes without the pair hanging up, and it
// leaves the line as a new terminal is: canonical, with echo, so that an engine that forgot to
// make its line raw would not read a byte.
//
// Header only. Real time: the thread polls the pair every millisecond.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace arvella::testsupport {

class PtyFarEnd
{
public:
    using Receiver = std::function<void(const QByteArray& bytes, quint32 baudRate)>;
    using Clock = std::chrono::steady_clock;

    PtyFarEnd()
    {
        char name[128] = {};
        if (::openpty(&m_master, &m_terminal, name, nullptr, nullptr) != 0) {
            m_master = m_terminal = -1;
            return;
        }
        m_path = QString::fromLocal8Bit(name);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_terminal, F_SETFD, FD_CLOEXEC);
    }
    PtyFarEnd(const PtyFarEnd&) = delete;
    PtyFarEnd& operator=(const PtyFarEnd&) = delete;
    ~PtyFarEnd()
    {
        stop();
        if (m_terminal >= 0)
            ::close(m_terminal);
        if (m_master >= 0)
            ::close(m_master);
    }

    bool isValid() const { return m_master >= 0; }
    // The terminal the engine opens.
    const QString& path() const { return m_path; }

    // Starts the thread that reads what the engine writes (handed to receiver, when given) and
    // sends what is due.
    void start(Receiver receiver = {})
    {
        if (!isValid() || m_thread.joinable())
            return;
        m_receiver = std::move(receiver);
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Closes this end for good, as a device that is unplugged: the terminal hangs up. The
    // thread stops first.
    void hangUp()
    {
        stop();
        std::lock_guard lock(m_writeMutex);
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Sends bytes to the engine now; thread-safe.
    void write(const QByteArray& bytes)
    {
        std::lock_guard lock(m_writeMutex);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t sent = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (sent > 0)
                done += sent;
            else if (sent < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
    }
    // Sends bytes delayMs from now (the thread must run).
    void writeAfter(qint64 delayMs, const QByteArray& bytes)
    {
        std::lock_guard lock(m_mutex);
        m_scheduled.append({Clock::now() + std::chrono::milliseconds(delayMs), bytes});
    }

    // Everything the engine wrote so far.
    QByteArray received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    void clearReceived()
    {
        std::lock_guard lock(m_mutex);
        m_received.clear();
    }

    // The line settings the engine left (the pair's one set).
    termios settings() const
    {
        termios line{};
        ::tcgetattr(m_terminal, &line);
        return line;
    }
    quint32 baudRate() const
    {
        const termios line = settings();
        return rateOf(::cfgetospeed(&line));
    }

    static quint32 rateOf(speed_t speed)
    {
        switch (speed) {
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        case B230400: return 230400;
        default: return 0;
        }
    }

private:
    struct Scheduled
    {
        Clock::time_point due;
        QByteArray bytes;
    };

    void run()
    {
        while (m_running) {
            pollfd readable{m_master, POLLIN, 0};
            const int ready = ::poll(&readable, 1, 1);
            if (ready > 0 && (readable.revents & POLLIN)) {
                char buffer[256];
                const ssize_t count = ::read(m_master, buffer, sizeof buffer);
                if (count > 0) {
                    const QByteArray bytes(buffer, qsizetype(count));
                    const quint32 rate = baudRate();
                    {
                        std::lock_guard lock(m_mutex);
                        m_received += bytes;
                    }
                    if (m_receiver)
                        m_receiver(bytes, rate);
                }
            }
            QList<QByteArray> due;
            {
                std::lock_guard lock(m_mutex);
                const Clock::time_point now = Clock::now();
                for (qsizetype i = 0; i < m_scheduled.size();) {
                    if (m_scheduled[i].due <= now) {
                        due.append(m_scheduled[i].bytes);
                        m_scheduled.removeAt(i);
                    } else {
                        ++i;
                    }
                }
            }
            for (const QByteArray& bytes : std::as_const(due))
                write(bytes);
        }
    }

    int m_master = -1;
    int m_terminal = -1;
    QString m_path;
    Receiver m_receiver;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_mutex;
    std::mutex m_writeMutex;
    QByteArray m_received;
    QList<Scheduled> m_scheduled;
};

} // namespace arvella::testsupport
