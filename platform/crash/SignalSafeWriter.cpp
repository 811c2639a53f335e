/*
 * Turns text and numbers into bytes using only the object's own buffer, local arrays and write(2).
 * The formatting methods all end in character(), the one place that handles a full buffer: it
 * flushes when there is a descriptor and otherwise drops the character and marks the overflow.
 */
#include "platform/crash/SignalSafeWriter.h"

#include <cerrno>
#include <unistd.h>

namespace arvella::platform {

bool writeAll(int fd, const char* data, std::size_t size) noexcept
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Counted as a failure, since retrying a write that makes no progress could loop forever.
        if (written == 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

SignalSafeWriter::SignalSafeWriter(int fd) noexcept : m_fd(fd)
{
    m_buffer[0] = '\0';
}

SignalSafeWriter::~SignalSafeWriter()
{
    flush();
}

SignalSafeWriter& SignalSafeWriter::text(const char* text) noexcept
{
    std::size_t size = 0;
    if (text != nullptr) {
        while (text[size] != '\0')
            ++size;
    }
    // A null pointer arrives here with size 0 and adds nothing.
    return this->text(text, size);
}

SignalSafeWriter& SignalSafeWriter::text(const char* data, std::size_t size) noexcept
{
    for (std::size_t n = 0; n < size; ++n)
        character(data[n]);
    return *this;
}

SignalSafeWriter& SignalSafeWriter::character(char c) noexcept
{
    if (m_size == Capacity) {
        if (m_fd < 0) {
            m_overflowed = true;
            return *this;
        }
        flush();
    }
    m_buffer[m_size++] = c;
    // The buffer has one byte beyond Capacity, so the terminator fits even when it is full.
    m_buffer[m_size] = '\0';
    return *this;
}

SignalSafeWriter& SignalSafeWriter::decimal(std::int64_t value) noexcept
{
    if (value < 0) {
        character('-');
        // Negated in unsigned arithmetic, so the smallest value stays defined.
        return unsignedDecimal(std::uint64_t(0) - std::uint64_t(value));
    }
    return unsignedDecimal(std::uint64_t(value));
}

SignalSafeWriter& SignalSafeWriter::unsignedDecimal(std::uint64_t value, int minimumDigits) noexcept
{
    char digits[24];
    int count = 0;
    // Digits come out lowest first and are written backwards below. The body runs at least once,
    // so 0 gives one digit; 7 with two minimum digits gives 07.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < int(sizeof digits));
    for (int n = count; n < minimumDigits && n < int(sizeof digits); ++n)
        character('0');
    while (count > 0)
        character(digits[--count]);
    return *this;
}

SignalSafeWriter& SignalSafeWriter::hex(std::uint64_t value, int minimumDigits) noexcept
{
    static const char Digits[] = "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = Digits[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < int(sizeof digits));
    text("0x", 2);
    for (int n = count; n < minimumDigits && n < 16; ++n)
        character('0');
    while (count > 0)
        character(digits[--count]);
    return *this;
}

bool SignalSafeWriter::flush() noexcept
{
    if (m_fd < 0)
        return !m_failed;
    if (m_size > 0 && !writeAll(m_fd, m_buffer, m_size))
        m_failed = true;
    // The buffer is emptied after a failed write too, so character() has room again; m_failed
    // keeps the failure.
    m_size = 0;
    m_buffer[0] = '\0';
    return !m_failed;
}

} // namespace arvella::platform
