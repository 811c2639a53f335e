#pragma once

#include <QString>

namespace arvella::platform {

enum class ConsoleColour
{
    BrightRed,   // errors
    BrightYellow // warnings and debug messages
};

// Writes engine messages to the console of a command-line run: one line per message, coloured
// only when the descriptor is a terminal. Script text reaches this writer, so every control
// character that could start a terminal escape sequence is shown as "?".
//
// The writer observes the descriptor and never closes it.
class ConsoleWriter
{
public:
    explicit ConsoleWriter(int fd = 2);

    // Writes text as UTF-8 followed by "\n"; on a terminal between the colour's escape sequence
    // and a reset. Returns false when the descriptor refuses the bytes (closed, a pipe without
    // reader: that never raises SIGPIPE here). A write cut short is continued, not repeated.
    bool writeLine(ConsoleColour colour, const QString& text) const;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace arvella::platform
