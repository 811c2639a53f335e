#include "engine/selection/PoolFlags.h"

#include <algorithm>
#include <bit>

namespace arvella {

namespace {

constexpr int WordBits = 64;

std::uint64_t bit(int p)
{
    return std::uint64_t(1) << (p % WordBits);
}

} // namespace

bool PoolFlags::isFlagged(int p) const
{
    return p >= 0 && p < m_size && (m_words[std::size_t(p / WordBits)] & bit(p)) != 0;
}

void PoolFlags::set(int p, bool flagged)
{
    if (p < 0 || p >= m_size || isFlagged(p) == flagged)
        return;
    m_words[std::size_t(p / WordBits)] ^= bit(p);
    m_flagged += flagged ? 1 : -1;
}

void PoolFlags::insert(int p, int count)
{
    if (count <= 0)
        return;
    const int at = std::clamp(p, 0, m_size);
    const int oldSize = m_size;
    m_size += count;
    m_words.resize(std::size_t((m_size + WordBits - 1) / WordBits), 0);
    // The flags behind the insertion move up by count, the last first; an append moves none.
    for (int q = oldSize - 1; q >= at; --q) {
        const bool flagged = (m_words[std::size_t(q / WordBits)] & bit(q)) != 0;
        m_words[std::size_t(q / WordBits)] &= ~bit(q);
        if (flagged)
            m_words[std::size_t((q + count) / WordBits)] |= bit(q + count);
    }
}

void PoolFlags::append(bool flagged)
{
    insert(m_size, 1);
    set(m_size - 1, flagged);
}

void PoolFlags::erase(int p)
{
    if (p < 0 || p >= m_size)
        return;
    if (isFlagged(p))
        --m_flagged;
    // The word of p keeps the bits below p and takes the ones above it down by one; each later
    // word moves down by one bit, its lowest going to the top of the word before.
    const std::size_t first = std::size_t(p / WordBits);
    const std::uint64_t below = bit(p) - 1;
    std::uint64_t& word = m_words[first];
    word = (word & below) | ((word >> 1) & ~below);
    for (std::size_t w = first + 1; w < m_words.size(); ++w) {
        m_words[w - 1] |= (m_words[w] & 1) << (WordBits - 1);
        m_words[w] >>= 1;
    }
    --m_size;
    m_words.resize(std::size_t((m_size + WordBits - 1) / WordBits));
}

void PoolFlags::clearFlags()
{
    std::fill(m_words.begin(), m_words.end(), 0);
    m_flagged = 0;
}

void PoolFlags::clear()
{
    m_words.clear();
    m_size = 0;
    m_flagged = 0;
}

int PoolFlags::unflaggedPosition(int k) const
{
    if (k < 0 || k >= unflaggedCount())
        return -1;
    for (std::size_t w = 0; w < m_words.size(); ++w) {
        std::uint64_t unflagged = ~m_words[w];
        // The last word's bits beyond the size are no entries.
        const int inWord = std::min(WordBits, m_size - int(w) * WordBits);
        if (inWord < WordBits)
            unflagged &= (std::uint64_t(1) << inWord) - 1;
        const int here = std::popcount(unflagged);
        if (k >= here) {
            k -= here;
            continue;
        }
        // The k-th set bit of the word: drop the lower ones.
        for (; k > 0; --k)
            unflagged &= unflagged - 1;
        return int(w) * WordBits + std::countr_zero(unflagged);
    }
    return -1;
}

} // namespace arvella
