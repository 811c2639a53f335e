#pragma once

#include "engine/display/IVideoControl.h"
#include "platform/core/WaitSignal.h"

#include <QRect>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>

namespace arvella {

class AnimatedGif;
struct AnimatedGifFrame;
class GraphicsBase;
class GraphicsSurface;

// Plays an animated GIF that the renderer decoded beforehand (GraphicsBase::loadAnimation): a
// frame thread of its own composes each frame on an off-screen surface of the animation's size,
// copies it into the destination rectangle of the primary surface and presents at the vertical
// blank, then sleeps for the frame's delay on the clock (waking at once when stopped). The thread
// draws and presents under the renderer's lock, holding it from the surface check to the present
// only; it looks at the stop request before it takes the lock, so stop (which must never be called
// under the lock) returns as soon as a frame in hand is shown. What the thread reports travels to
// the run thread on the run queue. All operations but the thread run on the run thread.
class AnimatedGIFPlayer final : public IVideoControl
{
public:
    explicit AnimatedGIFPlayer(GraphicsBase& display);
    // Stops the thread and releases the surface.
    ~AnimatedGIFPlayer() override;
    AnimatedGIFPlayer(const AnimatedGIFPlayer&) = delete;
    AnimatedGIFPlayer& operator=(const AnimatedGIFPlayer&) = delete;

    // The renderer's animation of the path; false when it has none or it has no area. Makes the
    // frame surface cleared to the background colour.
    bool load(const QString& path, bool loop) override;
    // The frame thread runs.
    bool isPlaying(bool& playing) override;
    // Starts the frame thread at the frame where the last one stopped; false while one runs.
    bool play() override;
    // Ends the frame thread and waits for it on the clock (a simulated clock moves on to the blank
    // of a present in progress); true at once without one. Never under the renderer's lock.
    bool stop() override;
    bool initialize() override { return true; }
    bool hide() override { return true; }
    bool show() override { return true; }
    // stop, then releases the surface and forgets the rectangles and the frame index.
    bool close() override;
    bool setLoop(bool loop) override;
    // The animation's logical screen; false before load.
    bool videoSize(qint32& width, qint32& height) override;
    bool setRect(qint32 x, qint32 y, qint32 width, qint32 height) override;
    bool rect(PixelRect& rect) override;

    // The frame the thread shows next.
    qint32 frameIndex() const { return m_frameIndex.load(); }

private:
    // The frame thread; true after a normal end.
    bool run();
    // Composes the frame and presents it, under the lock.
    bool showFrame(const AnimatedGifFrame& frame, const QRect& destination, const QRect& source);
    // Fills a rectangle of the frame surface with the background colour, under the lock.
    bool fillBackground(const QRect& area);

    GraphicsBase& m_display;
    AnimatedGif* m_animation = nullptr;
    PixelRect m_destination{0, 0, 0, 0};
    PixelRect m_source{0, 0, 0, 0};
    std::atomic<qint32> m_frameIndex{0};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_loop{false};
    GraphicsSurface* m_surface = nullptr;
    quint64 m_surfaceGeneration = 0;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_ended;
    platform::WaitSignal m_stopEvent;
};

} // namespace arvella
