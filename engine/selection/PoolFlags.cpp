#include "engine/selection/PoolFlags.h"

#include <algorithm>

namespace arvella {

bool PoolFlags::isFlagged(int p) const
{
    return p >= 0 && p < size() && m_flags[std::size_t(p)];
}

void PoolFlags::set(int p, bool flagged)
{
    if (p < 0 || p >= size() || m_flags[std::size_t(p)] == flagged)
        return;
    m_flags[std::size_t(p)] = flagged;
    m_flagged += flagged ? 1 : -1;
}

void PoolFlags::insert(int p, int count)
{
    if (count <= 0)
        return;
    const int at = std::clamp(p, 0, size());
    m_flags.insert(m_flags.begin() + at, std::size_t(count), false);
}

void PoolFlags::append(bool flagged)
{
    m_flags.push_back(flagged);
    if (flagged)
        ++m_flagged;
}

void PoolFlags::erase(int p)
{
    if (p < 0 || p >= size())
        return;
    if (m_flags[std::size_t(p)])
        --m_flagged;
    m_flags.erase(m_flags.begin() + p);
}

void PoolFlags::clearFlags()
{
    std::fill(m_flags.begin(), m_flags.end(), false);
    m_flagged = 0;
}

void PoolFlags::clear()
{
    m_flags.clear();
    m_flagged = 0;
}

int PoolFlags::unflaggedPosition(int k) const
{
    if (k < 0 || k >= unflaggedCount())
        return -1;
    // The draws ask for small k (below 32768), so the walk ends early in a large pool.
    for (int p = 0, seen = 0; p < size(); ++p) {
        if (!m_flags[std::size_t(p)] && seen++ == k)
            return p;
    }
    return -1;
}

} // namespace arvella
