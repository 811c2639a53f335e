/*
 * Runs the RC4 cipher: the constructor shuffles a 256-entry permutation by the key, and apply goes
 * on swapping it while it XORs the data, so successive calls on one object continue a single key
 * stream.
 */
#include "engine/files/Rc4.h"

#include <utility>

namespace arvella {

Rc4::Rc4(const QByteArray& key)
{
    // Bytes beyond the 256th are cut off, a shorter key is repeated by the modulo below, and the
    // fallback byte keeps that modulo from dividing by zero.
    const QByteArray schedule = key.isEmpty() ? QByteArray(1, '\0') : key.left(256);
    for (int n = 0; n < 256; ++n)
        m_state[n] = std::uint8_t(n);
    std::uint8_t j = 0;
    for (int n = 0; n < 256; ++n) {
        j = std::uint8_t(j + m_state[n] + std::uint8_t(schedule[n % schedule.size()]));
        std::swap(m_state[n], m_state[j]);
    }
}

void Rc4::apply(char* data, qsizetype size)
{
    for (qsizetype n = 0; n < size; ++n) {
        m_i = std::uint8_t(m_i + 1);
        m_j = std::uint8_t(m_j + m_state[m_i]);
        std::swap(m_state[m_i], m_state[m_j]);
        const std::uint8_t k = m_state[std::uint8_t(m_state[m_i] + m_state[m_j])];
        data[n] = char(std::uint8_t(data[n]) ^ k);
    }
}

QByteArray Rc4::apply(const QByteArray& data)
{
    QByteArray result = data;
    apply(result.data(), result.size());
    return result;
}

} // namespace arvella
