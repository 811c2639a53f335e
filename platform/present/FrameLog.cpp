#include "platform/present/FrameLog.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace arvella::platform {

FrameLog::FrameLog(int capacity) : m_capacity(std::max(capacity, 1)) {}

quint64 FrameLog::append(FrameRecord record)
{
    std::lock_guard lock(m_mutex);
    record.sequence = ++m_total;
    if (record.missed)
        ++m_missed;
    m_records.push_back(record);
    while (int(m_records.size()) > m_capacity)
        m_records.pop_front();
    return record.sequence;
}

QList<FrameRecord> FrameLog::records() const
{
    std::lock_guard lock(m_mutex);
    return QList<FrameRecord>(m_records.begin(), m_records.end());
}

FrameRecord FrameLog::last() const
{
    std::lock_guard lock(m_mutex);
    return m_records.empty() ? FrameRecord() : m_records.back();
}

int FrameLog::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_records.size());
}

quint64 FrameLog::totalFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

quint64 FrameLog::missedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_missed;
}

void FrameLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
    m_total = 0;
    m_missed = 0;
}

void FrameLog::setCapacity(int capacity)
{
    std::lock_guard lock(m_mutex);
    m_capacity = std::max(capacity, 1);
    while (int(m_records.size()) > m_capacity)
        m_records.pop_front();
}

quint64 frameImageHash(const QImage& image)
{
    if (image.isNull())
        return 0;
    constexpr quint64 OffsetBasis = 14695981039346656037ull;
    constexpr quint64 Prime = 1099511628211ull;
    quint64 hash = OffsetBasis;
    // Bytes of pixel data per line; depth() counts bits and a line may be padded beyond them.
    const qsizetype lineBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        qsizetype i = 0;
        // Eight bytes per step: a full-screen frame is hashed on every simulated present.
        for (; i + 8 <= lineBytes; i += 8) {
            quint64 word;
            std::memcpy(&word, line + i, sizeof word);
            hash ^= word;
            hash *= Prime;
        }
        for (; i < lineBytes; ++i) {
            hash ^= line[i];
            hash *= Prime;
        }
    }
    return hash;
}

} // namespace arvella::platform
