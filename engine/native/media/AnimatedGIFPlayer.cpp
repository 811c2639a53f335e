/*
 * Plays a decoded GIF on a frame thread that the run thread starts and stops. Loading fetches the
 * animation and makes the off-screen surface; playing starts a thread that walks the frames from
 * the stored index, composing, presenting and waiting for each. Stopping raises a flag and an
 * event, waits for the ended flag and joins. The index survives a stop, so the next play resumes
 * there. Loading and closing stop the thread first, because it uses the surface they release.
 */
#include "engine/native/media/AnimatedGIFPlayer.h"

#include "engine/display/AnimatedGif.h"
#include "engine/display/GraphicsBase.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/ErrorReports.h"
#include "platform/core/PerformanceCounter.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace arvella {

namespace {

// Restores the background of a disposed frame.
constexpr qint32 RestoreToBackground = 2;

// drawImage's colour for pictures drawn as they are: no transparent colour of their own.
class NoTransparentColor
{
public:
    NoTransparentColor() { setting.setConstant(ColorSetting::Alpha, 0); }
    ColorSetting setting;
};

} // namespace

AnimatedGIFPlayer::AnimatedGIFPlayer(GraphicsBase& display) : m_display(display) {}

AnimatedGIFPlayer::~AnimatedGIFPlayer()
{
    // A std::thread destroyed while still joinable ends the program, so the thread has to be
    // joined before the members go.
    close();
}

bool AnimatedGIFPlayer::load(const QString& path, bool loop)
{
    // The frame thread draws into the surface that a new load replaces.
    if (!stop())
        return false;
    AnimatedGif* animation = nullptr;
    if (!m_display.findAnimation(path, animation) || animation->width <= 0 || animation->height <= 0
        || animation->frames.isEmpty())
        return false;
    // The old surface goes only after the new animation has been found and checked; a failed
    // lookup leaves the previous animation and its surface in place.
    if (m_surface) {
        m_display.releaseSurface(m_surface);
        m_surface = nullptr;
    }
    if (!m_display.createOffScreenSurface(animation->width, animation->height, animation->backgroundColor,
                                          m_surface, &m_surfaceGeneration))
        return false;
    // Borrowed from the renderer and never deleted here: the animation has to outlive the frame
    // thread, which reads its frames without a copy.
    m_animation = animation;
    m_source = PixelRect{0, 0, animation->width, animation->height};
    m_frameIndex = 0;
    return setLoop(loop);
}

bool AnimatedGIFPlayer::isPlaying(bool& playing)
{
    // A thread that ended by itself stays joinable until it is joined, so joinable alone would
    // report a finished animation as playing.
    playing = m_thread.joinable() && m_ended && !m_ended->load();
    return true;
}

bool AnimatedGIFPlayer::play()
{
    if (!m_animation || !m_surface)
        return false;
    bool playing = false;
    // A call while the thread runs changes nothing and counts as success.
    if (isPlaying(playing) && playing)
        return true;
    // Assigning a new thread to a joinable std::thread would end the program.
    if (m_thread.joinable())
        m_thread.join(); // a thread that ended by itself
    // Cleared before the thread starts; otherwise run would leave its loop before the first frame.
    m_stopRequested = false;
    platform::IClock& clock = platform::clock();
    // Reserved on the calling thread, then moved into the worker, which takes it before it draws
    // anything and keeps it until after the ended flag is set.
    std::unique_ptr<platform::IClock::WorkerSeat> seat = clock.reserveWorker();
    // A new flag for each thread. The worker holds its own reference, so resetting the member does
    // not take the flag away from it.
    m_ended = std::make_shared<std::atomic<bool>>(false);
    try {
        m_thread = std::thread([this, ended = m_ended, seat = std::move(seat)] {
            const std::unique_ptr<platform::IClock::WorkerSeat> taken = seat ? seat->take() : nullptr;
            run();
            // Set whether run succeeded or failed, since stop waits for this flag and not for a
            // result.
            ended->store(true);
        });
    } catch (const std::system_error& error) {
        m_ended.reset();
        // The exception's code is put into errno because the report call takes no error code.
        errno = error.code().value();
        reportSystemError(QStringLiteral("AnimatedGIFPlayer"), __LINE__, reports::sourceName(__FILE__));
        return false;
    }
    return true;
}

bool AnimatedGIFPlayer::stop()
{
    // The flag covers the moments when the thread is not waiting; the event below wakes it when it
    // is.
    m_stopRequested = true;
    if (!m_thread.joinable()) {
        m_stopRequested = false;
        return true;
    }
    m_stopEvent.set();
    // The thread may be inside a present that returns at the vertical blank: waiting on the clock
    // (not in a bare join) lets a simulated clock's time reach that blank. A thread asleep on its
    // delay wakes at once.
    platform::IClock& clock = platform::clock();
    // At a frequency of 10,000,000 this is 1000 counts; the lower bound of 1 keeps a slow counter
    // from giving a sleep of zero.
    const qint64 poll = std::max<qint64>(clock.frequency() / 10'000, 1); // 0.1 ms
    while (m_ended && !m_ended->load())
        clock.sleepFor(poll);
    m_thread.join();
    // Reset only after the join. If the event stayed set, the next play would end at its first
    // wait.
    m_stopEvent.reset();
    m_stopRequested = false;
    // What the thread reported reaches the run before the trial goes on.
    sendPostedReports();
    return true;
}

bool AnimatedGIFPlayer::close()
{
    const bool stopped = stop();
    if (!stopped)
        return false;
    // By now the frame thread has been joined, so nothing on it can still draw into the surface.
    if (m_surface)
        m_display.releaseSurface(m_surface);
    m_surface = nullptr;
    m_surfaceGeneration = 0;
    m_destination = PixelRect{0, 0, 0, 0};
    m_source = PixelRect{0, 0, 0, 0};
    m_frameIndex = 0;
    m_stopRequested = false;
    m_ended.reset();
    m_animation = nullptr;
    return true;
}

bool AnimatedGIFPlayer::setLoop(bool loop)
{
    // The frame thread reads this after the last frame, so a change while playing takes effect at
    // the end of the current pass.
    m_loop = loop;
    return true;
}

bool AnimatedGIFPlayer::videoSize(qint32& width, qint32& height)
{
    if (!m_animation)
        return false;
    width = m_animation->width;
    height = m_animation->height;
    return true;
}

bool AnimatedGIFPlayer::setRect(qint32 x, qint32 y, qint32 width, qint32 height)
{
    // The frame thread copies the rectangle once when it begins, so moving a playing animation
    // takes a stop and a new play.
    m_destination = PixelRect{x, y, width, height};
    return true;
}

bool AnimatedGIFPlayer::rect(PixelRect& rect)
{
    rect = m_destination;
    return true;
}

bool AnimatedGIFPlayer::run()
{
    // Everything the renderer reports from here goes to the run thread.
    ThreadMessageSink sink(postEngineReport);
    QRect destination(m_destination.left, m_destination.top, m_destination.width, m_destination.height);
    QRect source(m_source.left, m_source.top, m_source.width, m_source.height);
    // Clipped once, before the first frame; when this fails the thread ends without showing
    // anything.
    if (!m_display.clipToCanvas(destination, source))
        return false;

    const QList<AnimatedGifFrame>& frames = m_animation->frames;
    const qint32 count = qint32(frames.size());
    platform::IClock& clock = platform::clock();
    while (!m_stopRequested) {
        qint32 index = m_frameIndex;
        if (index >= count) { // played to the end before: from the start on a clean surface
            index = 0;
            m_frameIndex = 0;
            if (!fillBackground(QRect(0, 0, m_animation->width, m_animation->height)))
                return false;
        }
        const AnimatedGifFrame& frame = frames[index];
        if (!showFrame(frame, destination, source))
            return false;
        // The index still names this frame, so after a stop here or during the wait the next play
        // shows it again.
        if (m_stopRequested)
            return true;

        const qint64 delay = std::max(frame.delay, AnimatedGif::MinimumFrameDelay);
        // The delay is in milliseconds: 100 at a frequency of 10,000,000 gives 1,000,000 counts.
        // Multiplying before dividing keeps the precision.
        if (clock.waitForSignal(clock.counts() + delay * clock.frequency() / 1000, m_stopEvent)
            || m_stopRequested)
            return true;

        // Disposal comes after the frame's delay, just before the next frame is composed. Other
        // disposal values leave the picture on the surface for the next frame to draw over.
        if (frame.disposal == RestoreToBackground
            && !fillBackground(QRect(frame.left, frame.top, frame.width, frame.height)))
            return false;
        if (index + 1 >= count && !m_loop) {
            // One past the last frame marks a finished pass: with 4 frames the index becomes 4,
            // and the next play starts again at 0 on a cleared surface.
            m_frameIndex = count;
            return true;
        }
        if (index + 1 >= count) {
            m_frameIndex = 0;
            if (!fillBackground(QRect(0, 0, m_animation->width, m_animation->height)))
                return false;
        } else {
            m_frameIndex = index + 1;
        }
    }
    return true;
}

bool AnimatedGIFPlayer::showFrame(const AnimatedGifFrame& frame, const QRect& destination, const QRect& source)
{
    // Built once, at the first frame shown, and shared by all players.
    static NoTransparentColor asIs;
    GraphicsLocker locker(m_display);
    bool created = false;
    if (!m_display.ensureOffScreenSurface(m_animation->width, m_animation->height, m_animation->backgroundColor,
                                          m_surface, &m_surfaceGeneration, created))
        return false;
    if (!m_display.drawImage(frame.name, m_surface, QRect(frame.left, frame.top, frame.width, frame.height), 0,
                             asIs.setting))
        return false;
    if (!m_display.drawSurface(destination, m_surface, source, 0, nullptr))
        return false;
    // A failed present is accepted when the primary surface was recreated, so playback goes on
    // with the next frame.
    return m_display.present(true, false) || m_display.primaryRecreated();
}

bool AnimatedGIFPlayer::fillBackground(const QRect& area)
{
    // Takes the lock for itself, as showFrame has released its own by then. Only the off-screen
    // surface changes; the screen follows with the next present.
    GraphicsLocker locker(m_display);
    return m_display.fillRect(m_surface, area, m_animation->backgroundColor);
}

} // namespace arvella
