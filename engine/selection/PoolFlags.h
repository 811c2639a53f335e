#pragma once

#include <vector>

namespace arvella {

// The drawn flags of a list's selection pool, one per pool entry, with the number of flagged
// entries kept beside them: the counts that every draw asks for cost nothing however large the
// pool is. Positions outside the flags read as not flagged and are ignored by the writes.
class PoolFlags
{
public:
    int size() const { return int(m_flags.size()); }
    bool empty() const { return m_flags.empty(); }
    bool isFlagged(int p) const;
    void set(int p, bool flagged);
    // count unflagged entries before position p (p at or beyond the end appends).
    void insert(int p, int count);
    void append(bool flagged);
    void erase(int p);
    // Every entry unflagged; the entries stay.
    void clearFlags();
    // No entries.
    void clear();

    int flaggedCount() const { return m_flagged; }
    int unflaggedCount() const { return size() - m_flagged; }
    // The position of the k-th unflagged entry (k from 0, in pool order); -1 when there is none.
    int unflaggedPosition(int k) const;

private:
    std::vector<bool> m_flags;
    int m_flagged = 0;
};

} // namespace arvella
