/*
 * Drives a real terminal device through termios. open checks the device, takes it for this
 * program, saves the settings it finds and passes the descriptor to a connection, which owns it
 * from then on. applyLineSettings builds each configuration from the saved one, and close puts the
 * saved one back before it gives the descriptor up. m_fd is -1 once closed: read, write and
 * applyLineSettings then fail with EBADF, while purge, drain and close succeed and do nothing.
 */
#include "platform/ports/TermiosSerialConnection.h"

#include "platform/core/MonotonicClock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

// How long a write waits for room in the driver's buffer before it gives up on the rest.
constexpr int WriteRoomTimeoutMs = 100;

// Pairs a rate in bits per second with its termios constant. speedOf refuses a rate missing from
// the table, and rateOf gives 0 for such a speed.
struct Rate
{
    quint32 rate;
    speed_t speed;
};

constexpr Rate Rates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool TermiosSerialConnection::speedOf(quint32 baudRate, speed_t& speed)
{
    for (const Rate& entry : Rates) {
        if (entry.rate == baudRate) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

quint32 TermiosSerialConnection::rateOf(speed_t speed)
{
    for (const Rate& entry : Rates) {
        if (entry.speed == speed)
            return entry.rate;
    }
    return 0;
}

TermiosSerialConnection::TermiosSerialConnection(int fd, const QString& devicePath, const termios& saved,
                                                 bool pseudoTerminal)
    : m_fd(fd), m_devicePath(devicePath), m_saved(saved), m_pseudoTerminal(pseudoTerminal)
{
    m_settings.baudRate = rateOf(cfgetospeed(&saved));
}

TermiosSerialConnection::~TermiosSerialConnection()
{
    SerialFailure ignored;
    close(ignored);
}

bool TermiosSerialConnection::fail(SerialFailure& failure, int code, const QString& what) const
{
    failure.code = code;
    failure.text = QStringLiteral("%1: %2 %3").arg(errorText(code), what, m_devicePath);
    return false;
}

std::unique_ptr<ISerialConnection> TermiosSerialConnection::open(const QString& devicePath, SerialFailure& failure)
{
    const QByteArray path = QFile::encodeName(devicePath);
    // O_NOCTTY keeps the port from becoming the process's controlling terminal. O_NONBLOCK lets
    // open return without waiting for a carrier, and makes read and write return at once.
    // O_CLOEXEC keeps started programs from inheriting the descriptor, and with it the lock taken
    // below.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        failure.code = code;
        failure.text = QStringLiteral("%1: cannot open %2%3")
                           .arg(errorText(code), devicePath,
                                code == EACCES ? QStringLiteral(" (is the user in the group dialout?)") : QString());
        return nullptr;
    }
    // Every refusal after this point goes through here, so the descriptor is closed; that also
    // releases the flock if it was taken.
    const auto refuse = [&](int code, const QString& what) -> std::unique_ptr<ISerialConnection> {
        failure.code = code;
        failure.text = QStringLiteral("%1: %2").arg(errorText(code), what);
        ::close(fd);
        return nullptr;
    };
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) || !isatty(fd))
        return refuse(ENOTTY, QStringLiteral("%1 is no serial port").arg(devicePath));
    // flock binds every process, root's too; TIOCEXCL does not bind root.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno == EWOULDBLOCK ? EBUSY : errno;
        return refuse(code, QStringLiteral("%1 is open in another program").arg(devicePath));
    }
    // Read before anything changes the line: close puts this state back, and applyLineSettings
    // starts from it.
    termios saved {};
    if (tcgetattr(fd, &saved) != 0) {
        const int code = errno;
        return refuse(code, QStringLiteral("cannot read the settings of %1").arg(devicePath));
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        const int code = errno;
        return refuse(code, QStringLiteral("cannot take %1 for this program alone").arg(devicePath));
    }
    // The slave ends of pseudo-terminals use a run of major numbers: from 136, with a count of 8,
    // they are 136 to 143. purge depends on the answer.
    const bool pseudoTerminal = major(status.st_rdev) >= UNIX98_PTY_SLAVE_MAJOR
        && major(status.st_rdev) < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
    return std::unique_ptr<ISerialConnection>(new TermiosSerialConnection(fd, devicePath, saved, pseudoTerminal));
}

bool TermiosSerialConnection::applyLineSettings(const SerialLineSettings& settings, SerialFailure& failure)
{
    if (m_fd < 0)
        return fail(failure, EBADF, QStringLiteral("not open:"));
    // The settings found at open first, unchanged.
    if (tcsetattr(m_fd, TCSANOW, &m_saved) != 0)
        return fail(failure, errno, QStringLiteral("cannot set the line of"));

    // Starts from the saved settings, not the last ones applied, so nothing carries over between
    // calls. cfmakeraw leaves the speeds alone, so a rate of 0 keeps the one found at open.
    termios line = m_saved;
    cfmakeraw(&line);
    // CLOCAL ignores the modem's carrier line and CREAD turns the receiver on. CRTSCTS goes off,
    // or output could stall waiting for CTS.
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cflag &= ~tcflag_t(CRTSCTS);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;

    if (settings.baudRate != 0) {
        speed_t speed = B0;
        if (!speedOf(settings.baudRate, speed))
            return fail(failure, EINVAL, QStringLiteral("%1 bits per second is no rate of").arg(settings.baudRate));
        cfsetispeed(&line, speed);
        cfsetospeed(&line, speed);
    }

    // The sizes are patterns within the CSIZE mask, not separate flags. cfmakeraw has set CS8, so
    // adding CS7 without clearing the mask would still give 8 bits.
    line.c_cflag &= ~tcflag_t(CSIZE);
    switch (settings.dataBits) {
    case 5:
        line.c_cflag |= CS5;
        break;
    case 6:
        line.c_cflag |= CS6;
        break;
    case 7:
        line.c_cflag |= CS7;
        break;
    case 8:
        line.c_cflag |= CS8;
        break;
    default:
        return fail(failure, EINVAL, QStringLiteral("%1 data bits cannot be set on").arg(settings.dataBits));
    }

    // cfmakeraw clears PARENB alone, so PARODD and CMSPAR may remain from the saved settings.
    // Below, 1 is odd and 2 even; with CMSPAR the parity bit is fixed, at 1 with PARODD (3) and at
    // 0 without it (4).
    line.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
    switch (settings.parity) {
    case 0:
        break;
    case 1:
        line.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        line.c_cflag |= PARENB;
        break;
    case 3:
        line.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        line.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return fail(failure, EINVAL, QStringLiteral("parity %1 cannot be set on").arg(settings.parity));
    }

    if (settings.stopBits >= 2)
        line.c_cflag |= CSTOPB;
    else
        line.c_cflag &= ~tcflag_t(CSTOPB);

    // cfmakeraw clears only IXON of these; the other two may come from the saved settings.
    line.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    if (settings.flowControl == 1)
        line.c_iflag |= IXON | IXOFF;

    if (tcsetattr(m_fd, TCSANOW, &line) != 0)
        return fail(failure, errno, QStringLiteral("cannot set the line of"));

    if (settings.flowControl == 2) {
        // Linux has no DTR handshake with RTS toggle: DTR stays asserted, RTS as it was. A line
        // without modem lines (a pseudo-terminal) refuses, and goes on without.
        int lines = TIOCM_DTR;
        ioctl(m_fd, TIOCMBIS, &lines);
    }
    m_settings = settings;
    // tcsetattr succeeds when any of the changes took effect, so the rate is read back from the
    // terminal. This also replaces a requested 0 with the real rate.
    termios applied {};
    if (tcgetattr(m_fd, &applied) == 0)
        m_settings.baudRate = rateOf(cfgetospeed(&applied));
    return true;
}

bool TermiosSerialConnection::read(char* buffer, qint64 size, qint64& count, SerialFailure& failure)
{
    count = 0;
    if (m_fd < 0)
        return fail(failure, EBADF, QStringLiteral("not open:"));
    if (size <= 0)
        return true;
    for (;;) {
        const ssize_t received = ::read(m_fd, buffer, size_t(size));
        if (received > 0) {
            count = received;
            return true;
        }
        if (received < 0 && errno == EINTR)
            continue;
        // A result of 0 and EAGAIN both pass this test and go on to the poll.
        if (received < 0 && errno != EAGAIN)
            return fail(failure, errno, QStringLiteral("cannot read from"));
        // Nothing to read. A line that hung up (an adapter unplugged, the far end of a
        // pseudo-terminal closed) reads the same for ever: only poll tells it apart.
        pollfd line{m_fd, POLLIN, 0};
        if (::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return fail(failure, EIO, QStringLiteral("the line hung up:"));
        return true;
    }
}

bool TermiosSerialConnection::write(const char* data, qint64 size, qint64& count, SerialFailure& failure)
{
    count = 0;
    if (m_fd < 0)
        return fail(failure, EBADF, QStringLiteral("not open:"));
    // A short write moves count on and the rest is offered again: if 6 of 10 bytes are taken, the
    // next try sends 4 from data + 6. When no room appears in time, the result is true with a
    // count below size, so callers must check count.
    while (count < size) {
        const ssize_t sent = ::write(m_fd, data + count, size_t(size - count));
        if (sent > 0) {
            count += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN)
            return fail(failure, errno, QStringLiteral("cannot write to"));
        // The driver's buffer is full: wait a little for room, then leave the rest unsent.
        pollfd room{m_fd, POLLOUT, 0};
        const int ready = ::poll(&room, 1, WriteRoomTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return true;
    }
    return true;
}

bool TermiosSerialConnection::purge(SerialFailure& failure)
{
    if (m_fd < 0)
        return true;
    // A line's output queue holds what the wire has not taken yet. A pseudo-terminal has no wire:
    // what was written and drained already waits in the far end's input, and discarding the
    // output would take it from there, so a command sent before the purge (a timer reset) would
    // never arrive.
    if (tcflush(m_fd, m_pseudoTerminal ? TCIFLUSH : TCIOFLUSH) != 0)
        return fail(failure, errno, QStringLiteral("cannot discard the buffers of"));
    return true;
}

bool TermiosSerialConnection::drain(SerialFailure& failure)
{
    if (m_fd < 0)
        return true;
    // tcdrain blocks until the output has been sent; a signal can end it early, so EINTR starts it
    // again.
    while (tcdrain(m_fd) != 0) {
        if (errno != EINTR)
            return fail(failure, errno, QStringLiteral("cannot send the output of"));
    }
    return true;
}

bool TermiosSerialConnection::close(SerialFailure& failure)
{
    if (m_fd < 0)
        return true;
    // A failed step is noted but does not stop the rest, so the descriptor is still given up. When
    // both steps fail, failure holds the later one.
    bool result = true;
    // The port goes back as it was found.
    if (tcsetattr(m_fd, TCSANOW, &m_saved) != 0)
        result = fail(failure, errno, QStringLiteral("cannot put back the settings of"));
    // Exclusive mode belongs to the terminal and the lock to the open file, which a forked child
    // may share, so both are undone explicitly instead of being left to close.
    ioctl(m_fd, TIOCNXCL);
    flock(m_fd, LOCK_UN);
    // Linux releases the descriptor whatever close answers.
    if (::close(m_fd) != 0 && errno != EINTR)
        result = fail(failure, errno, QStringLiteral("cannot close"));
    m_fd = -1;
    return result;
}

SerialLineSettings TermiosSerialConnection::lineSettings() const
{
    return m_settings;
}

IClock& TermiosSerialConnection::deviceClock()
{
    // One clock for all connections, made on first use and kept until the program ends.
    static MonotonicClock realClock;
    return realClock;
}

} // namespace arvella::platform
