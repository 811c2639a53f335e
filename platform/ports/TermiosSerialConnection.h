#pragma once

#include "platform/ports/ISerialPorts.h"

#include <QString>

#include <termios.h>

namespace arvella::platform {

// One serial port open through termios.
//
// - Opened for reading and writing without becoming the controlling terminal and without waiting
//   for carrier (O_NOCTTY, O_NONBLOCK), close-on-exec.
// - For this program alone: an exclusive flock on the node (which binds every process, root's
//   too), then TIOCEXCL, which refuses further opens to everyone but root. A port that another
//   program holds fails with EBUSY. TIOCEXCL is taken back before the port closes, as the
//   terminal keeps it while any other descriptor of it stays open.
// - The settings found at open are kept and put back when the port closes. applyLineSettings
//   puts them back first and then makes the line raw on top of them (cfmakeraw: a
//   pseudo-terminal starts in canonical mode with echo, which would hold bytes back until a line
//   end and send them back), with reads that never wait (VMIN 0, VTIME 0) and the receiver on.
// - Driver buffer sizes cannot be set on Linux; the kernel's own (4 KiB) serve.
class TermiosSerialConnection final : public ISerialConnection
{
public:
    ~TermiosSerialConnection() override;

    // Opens devicePath; null with the reason when it is no terminal, cannot be opened, or is held.
    static std::unique_ptr<ISerialConnection> open(const QString& devicePath, SerialFailure& failure);

    bool applyLineSettings(const SerialLineSettings& settings, SerialFailure& failure) override;
    bool read(char* buffer, qint64 size, qint64& count, SerialFailure& failure) override;
    bool write(const char* data, qint64 size, qint64& count, SerialFailure& failure) override;
    bool purge(SerialFailure& failure) override;
    bool drain(SerialFailure& failure) override;
    bool close(SerialFailure& failure) override;
    bool isOpen() const override { return m_fd >= 0; }
    SerialLineSettings lineSettings() const override;
    IClock& deviceClock() override;

    // The termios speed constant of a rate; false for a rate termios has none for.
    static bool speedOf(quint32 baudRate, speed_t& speed);
    // The rate of a termios speed constant; 0 for none.
    static quint32 rateOf(speed_t speed);

private:
    TermiosSerialConnection(int fd, const QString& devicePath, const termios& saved, bool pseudoTerminal);
    bool fail(SerialFailure& failure, int code, const QString& what) const;

    int m_fd = -1;
    QString m_devicePath;
    termios m_saved{};
    SerialLineSettings m_settings;
    // A pseudo-terminal's far end: written bytes wait in the peer's input once drained.
    bool m_pseudoTerminal = false;
};

} // namespace arvella::platform
