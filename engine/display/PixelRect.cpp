/*
 * Combines, cuts and tests pixel rectangles by working on their far edges instead of their sizes;
 * the two operations that change a rectangle convert the resulting edges back into a size clamped
 * to 32 bits.
 */
#include "engine/display/PixelRect.h"

#include <algorithm>
#include <limits>

namespace arvella {

namespace {

// Edges are summed in 64 bits: a rectangle near the 32-bit limits must not wrap around.
qint64 rightEdge(const PixelRect& rect)
{
    return qint64(rect.left) + rect.width;
}

qint64 bottomEdge(const PixelRect& rect)
{
    return qint64(rect.top) + rect.height;
}

qint32 clampTo32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

bool inHalfOpen(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value < high;
}

} // namespace

void PixelRect::unite(const PixelRect& other)
{
    if (isEmpty()) {
        *this = other;
        return;
    }
    if (other.isEmpty())
        return;
    // Both far edges are taken before left and top change, because rightEdge and bottomEdge read
    // them.
    const qint64 right = std::max(rightEdge(*this), rightEdge(other));
    const qint64 bottom = std::max(bottomEdge(*this), bottomEdge(other));
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    width = clampTo32(right - left);
    height = clampTo32(bottom - top);
}

void PixelRect::intersect(const PixelRect& other)
{
    const qint64 right = std::min(rightEdge(*this), rightEdge(other));
    const qint64 bottom = std::min(bottomEdge(*this), bottomEdge(other));
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    const qint64 newWidth = right - left;
    const qint64 newHeight = bottom - top;
    // Spans 0 to 10 and 20 to 25 give left 20, right 10 and newWidth -10; a gap on one axis zeroes
    // both sizes.
    if (newWidth <= 0 || newHeight <= 0) {
        width = 0;
        height = 0;
        return;
    }
    width = clampTo32(newWidth);
    height = clampTo32(newHeight);
}

bool PixelRect::contains(const PixelRect& other) const
{
    const qint64 right = rightEdge(*this);
    const qint64 bottom = bottomEdge(*this);
    // The far corner is tested as strictly inside: within a width of 10 from left 0, a span from 5
    // of width 4 passes (9), but width 5 fails (10).
    return inHalfOpen(other.left, left, right) && inHalfOpen(other.top, top, bottom)
           && inHalfOpen(rightEdge(other), left, right) && inHalfOpen(bottomEdge(other), top, bottom);
}

} // namespace arvella
