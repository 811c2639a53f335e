#pragma once

#include <cstddef>
#include <cstdint>

namespace arvella::platform {

// Formats text for a signal handler: no allocation, no locks, no locale, only write(2). Text
// collects in a fixed buffer; with a descriptor the buffer is written out whenever it fills and on
// flush(), without one the text is cut at the buffer's end (overflowed() tells).
class SignalSafeWriter
{
public:
    static constexpr std::size_t Capacity = 4096;

    // fd < 0: collect text only.
    explicit SignalSafeWriter(int fd = -1) noexcept;
    ~SignalSafeWriter();
    SignalSafeWriter(const SignalSafeWriter&) = delete;
    SignalSafeWriter& operator=(const SignalSafeWriter&) = delete;

    SignalSafeWriter& text(const char* text) noexcept;
    SignalSafeWriter& text(const char* data, std::size_t size) noexcept;
    SignalSafeWriter& character(char c) noexcept;
    SignalSafeWriter& decimal(std::int64_t value) noexcept;
    // At least minimumDigits digits, with leading zeros.
    SignalSafeWriter& unsignedDecimal(std::uint64_t value, int minimumDigits = 1) noexcept;
    // "0x" and at least minimumDigits lower-case hexadecimal digits.
    SignalSafeWriter& hex(std::uint64_t value, int minimumDigits = 1) noexcept;

    // Writes what was collected to the descriptor (retrying short and interrupted writes). False
    // when a write failed; without a descriptor nothing happens and the text stays.
    bool flush() noexcept;

    // The collected text, zero-terminated (descriptor-less writers).
    const char* data() const noexcept { return m_buffer; }
    std::size_t size() const noexcept { return m_size; }
    bool overflowed() const noexcept { return m_overflowed; }
    bool failed() const noexcept { return m_failed; }

private:
    int m_fd;
    std::size_t m_size = 0;
    bool m_overflowed = false;
    bool m_failed = false;
    char m_buffer[Capacity + 1];
};

// Writes all bytes to fd, retrying short and interrupted writes. Async-signal-safe.
bool writeAll(int fd, const char* data, std::size_t size) noexcept;

} // namespace arvella::platform
