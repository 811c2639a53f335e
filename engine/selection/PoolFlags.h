#pragma once

#include <cstdint>
#include <vector>

namespace arvella {

// The drawn flags of a list's selection pool, one bit per pool entry in 64-bit words, with the
// number of flagged entries kept beside them: the counts that every draw asks for cost nothing,
// and the search for the k-th unflagged entry passes 64 entries a step, however large the pool.
// Positions outside the flags read as not flagged and are ignored by the writes.
class PoolFlags
{
public:
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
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
    int unflaggedCount() const { return m_size - m_flagged; }
    // The position of the k-th unflagged entry (k from 0, in pool order); -1 when there is none.
    int unflaggedPosition(int k) const;

private:
    std::vector<std::uint64_t> m_words;
    int m_size = 0;
    int m_flagged = 0;
};

} // namespace arvella
