/*
 * Creates a surface's cleared pixels, which stay null if allocation fails, and counts its owners
 * atomically.
 */
#include "engine/native/display/GraphicsSurface.h"

namespace arvella {

GraphicsSurface::GraphicsSurface(const QSize& size)
{
    if (size.isEmpty())
        return;
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (!m_image.isNull())
        m_image.fill(Qt::transparent);
}

void GraphicsSurface::retain()
{
    m_references.fetch_add(1, std::memory_order_relaxed);
}

bool GraphicsSurface::dropReference()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    return m_references.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

int GraphicsSurface::referenceCount() const
{
    return m_references.load(std::memory_order_acquire);
}

} // namespace arvella
