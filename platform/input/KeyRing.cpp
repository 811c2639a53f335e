#include "platform/input/KeyRing.h"

namespace arvella::platform {

void KeyRing::push(const KeyRecord& record)
{
    if (m_records.size() >= Capacity) {
        m_overflowed = true;
        return;
    }
    m_records.append(record);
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
