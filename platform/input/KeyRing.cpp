#include "platform/input/KeyRing.h"

namespace arvella::platform {

void KeyRing::push(const KeyRecord& record)
{
    // A lost transition wakes the reader too: the read that follows reports the overflow.
    if (m_records.size() >= Capacity)
        m_overflowed = true;
    else
        m_records.append(record);
    if (m_wake)
        m_wake();
}

bool KeyRing::takeAll(QList<KeyRecord>& out)
{
    out.clear();
    const bool complete = !m_overflowed;
    if (complete)
        out = m_records;
    clear();
    return complete;
}

void KeyRing::clear()
{
    m_records.clear();
    m_overflowed = false;
}

} // namespace arvella::platform
