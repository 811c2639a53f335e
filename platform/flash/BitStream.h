#pragma once

#include <QtGlobal>

namespace arvella::platform {

// A byte buffer read as a stream of bits, the most significant bit of each byte first. It observes
// the buffer, which must outlive it.
class BitStream
{
public:
    BitStream(const unsigned char* data, qsizetype size) : m_data(data), m_size(size) {}
    virtual ~BitStream() = default;

    // The count bits from bit offset on, as an unsigned number (the first bit the highest). False,
    // with value 0, when the field reaches past the buffer, or when count is 0 or above 32 (the
    // field would not fit the value).
    bool read(quint32 offset, quint32 count, quint32& value) const;

private:
    const unsigned char* m_data;
    qsizetype m_size;
};

} // namespace arvella::platform
