#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace arvella {

// The RC4 stream cipher. Encryption and decryption are the same operation: every byte is combined
// with the next byte of the key stream. A fresh object starts the stream at its first byte.
class Rc4
{
public:
    // Keys of 1 to 256 bytes; an empty key is treated as one zero byte so the schedule stays
    // defined (no caller passes one: the engine's keys are always 16 bytes).
    explicit Rc4(const QByteArray& key);

    // Combines the bytes with the key stream in place and advances the stream.
    void apply(char* data, qsizetype size);
    QByteArray apply(const QByteArray& data);

private:
    std::array<std::uint8_t, 256> m_state{};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

} // namespace arvella
