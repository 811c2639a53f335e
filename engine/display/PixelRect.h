#pragma once

#include <QtGlobal>

namespace arvella {

// An integer rectangle in pixels. It is empty when its width or height is 0, and it covers the
// half-open area [left, left + width) x [top, top + height): its far corner lies outside.
struct PixelRect
{
    qint32 left;
    qint32 top;
    qint32 width;
    qint32 height;

    bool isEmpty() const { return width == 0 || height == 0; }
    // The smallest rectangle holding both; an empty side contributes nothing (this becomes a copy
    // of other when this is empty).
    void unite(const PixelRect& other);
    // The common area; when nothing is shared the width and height become 0 (left and top keep
    // the computed values).
    void intersect(const PixelRect& other);
    // Other's top-left corner and its far corner both lie in this rectangle's half-open area, so
    // a rectangle does not contain an equal one.
    bool contains(const PixelRect& other) const;
};

} // namespace arvella
