#include "platform/flash/BitStream.h"

namespace arvella::platform {

bool BitStream::read(quint32 offset, quint32 count, quint32& value) const
{
    value = 0;
    if (count == 0 || count > 32)
        return false;
    const quint64 lastBit = quint64(offset) + count - 1;
    const quint64 first = offset / 8;
    const quint64 last = lastBit / 8;
    if (m_size <= 0 || first >= quint64(m_size) || last >= quint64(m_size))
        return false;
    // A field of up to 32 bits that starts inside a byte spans up to five bytes: the accumulator
    // holds 40 bits before the final shift.
    const int trailing = 7 - int(lastBit % 8);
    quint64 accumulator = 0;
    for (quint64 index = first; index <= last; ++index) {
        quint64 byte = m_data[index];
        if (index == first)
            byte &= (1u << (8 - offset % 8)) - 1;
        if (index == last)
            byte &= ~((1u << trailing) - 1) & 0xff;
        accumulator = (accumulator << 8) | byte;
    }
    value = quint32(accumulator >> trailing);
    return true;
}

} // namespace arvella::platform
