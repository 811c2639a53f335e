#pragma once

#include <QImage>
#include <QSize>

#include <atomic>

namespace arvella {

// An off-screen bitmap of the renderer: 32-bit premultiplied ARGB (in memory the B, G, R, A bytes
// of a premultiplied BGRA bitmap on little-endian machines), counted by references. The renderer
// hands out each new surface with one reference, which its owner gives back with
// GraphicsBase::releaseSurface; the last release frees it. The owner keeps the renderer's surface
// generation beside it: a surface made under an older generation is made again by the ensure forms.
//
// The pixels are drawn and read under the renderer's lock; the reference count is safe on any
// thread.
class GraphicsSurface
{
public:
    // A surface of size with every pixel transparent black (a null image for an empty size).
    explicit GraphicsSurface(const QSize& size);
    GraphicsSurface(const GraphicsSurface&) = delete;
    GraphicsSurface& operator=(const GraphicsSurface&) = delete;

    // One more reference, for a second owner.
    void retain();
    // One reference less; true when that was the last (the caller then deletes the surface).
    bool dropReference();
    int referenceCount() const;

    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    QSize size() const { return m_image.size(); }
    bool isNull() const { return m_image.isNull(); }

private:
    ~GraphicsSurface() = default;
    friend class Direct2DGraphics;

    QImage m_image;
    std::atomic<int> m_references{1};
};

} // namespace arvella
