/*
 * Picks a way to learn when the screen refreshes: two GLX extensions and the DRM devices are tried
 * in a fixed order, with swap throttling as the fallback. A counter candidate is built first and
 * then watched through its own counter() for up to 70 ms; one that fails or stands still is
 * destroyed and the reason goes into notes. The caller owns the survivor and blocks in its wait().
 * The SGI functions act on the calling thread's current GLX context, so choosing and waiting both
 * need it current.
 */
#include "platform/present/GlVBlankSource.h"

#include "platform/core/IClock.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// X11 and GLX headers last: they define macros (None, Bool, Status) that Qt's headers also use.
#include <GL/glx.h>
#include <xf86drm.h>

namespace arvella::platform {

GlVBlankSource::~GlVBlankSource() = default;

namespace {

// How long a counter gets to show that it advances: long enough for displays down to 15 Hz.
constexpr qint64 LivenessWindowMs = 70;
// At 15 Hz a blank comes about every 66.7 ms, so a 70 ms window holds at least one. Polling every
// 2 ms ends the check soon after the counter moves.
constexpr qint64 LivenessStepMs = 2;

using GetSyncValuesOml = Bool (*)(Display*, GLXDrawable, int64_t*, int64_t*, int64_t*);
using WaitForMscOml = Bool (*)(Display*, GLXDrawable, int64_t, int64_t, int64_t, int64_t*,
                               int64_t*, int64_t*);
using GetVideoSyncSgi = int (*)(unsigned int*);
using WaitVideoSyncSgi = int (*)(int, int, unsigned int*);

// A non-null address does not prove that the driver supports the function, so callers look for the
// extension's name first.
template <typename Function>
Function glxFunction(const char* name)
{
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool hasGlxExtension(const GlxTarget& target, const char* extension)
{
    auto* display = static_cast<Display*>(target.display);
    const char* list = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!list)
        return false;
    // Whole names only: one extension's name may begin another's.
    const QByteArray extensions = QByteArray(" ") + list + ' ';
    // The list was padded with a space at both ends so that its first and last names match too.
    return extensions.contains(QByteArray(" ") + extension + ' ');
}

// Whether counter() changes within the liveness window.
bool counterAdvances(GlVBlankSource& source, IClock& clock)
{
    const qint64 first = source.counter();
    if (first < 0)
        return false;
    // Milliseconds become clock counts, multiplied before dividing to keep the precision. At
    // 1,000,000 counts per second the step is 2,000 and the window 70,000, which gives at most
    // about 35 polls.
    const qint64 step = LivenessStepMs * clock.frequency() / 1000;
    const qint64 end = clock.counts() + LivenessWindowMs * clock.frequency() / 1000;
    while (clock.counts() < end) {
        clock.sleepFor(step);
        // Compared for difference, not for order, so a counter that wraps to 0 still counts as
        // moving.
        if (source.counter() != first)
            return true;
    }
    return false;
}

// Borrows the display and the drawable: both must stay valid for as long as the source is used.
class GlxOmlSource final : public GlVBlankSource
{
public:
    GlxOmlSource(const GlxTarget& target, GetSyncValuesOml getSync, WaitForMscOml waitForMsc)
        : m_display(static_cast<Display*>(target.display)), m_drawable(target.drawable),
          m_getSync(getSync), m_waitForMsc(waitForMsc)
    {
    }

    Kind kind() const override { return Kind::GlxOml; }
    QString name() const override { return QStringLiteral("GLX_OML_sync_control"); }

    bool wait(QString& error) override
    {
        int64_t ust = 0, msc = 0, sbc = 0;
        // With a divisor of 0 the wait ends once the counter reaches the target: read at 100, it
        // waits for 101. If that blank passes between the two calls, it returns at once instead of
        // waiting for 102.
        if (!m_getSync(m_display, m_drawable, &ust, &msc, &sbc)
            || !m_waitForMsc(m_display, m_drawable, msc + 1, 0, 0, &ust, &msc, &sbc)) {
            error = QStringLiteral("glXWaitForMscOML failed");
            return false;
        }
        return true;
    }

    qint64 counter() override
    {
        int64_t ust = 0, msc = 0, sbc = 0;
        return m_getSync(m_display, m_drawable, &ust, &msc, &sbc) ? qint64(msc) : -1;
    }

    Counts counts() override
    {
        // One query gives both numbers, so they describe the same moment. When it fails both stay
        // -1.
        int64_t ust = 0, msc = 0, sbc = 0;
        if (!m_getSync(m_display, m_drawable, &ust, &msc, &sbc))
            return Counts();
        return Counts{qint64(msc), qint64(sbc)};
    }

private:
    Display* m_display;
    GLXDrawable m_drawable;
    GetSyncValuesOml m_getSync;
    WaitForMscOml m_waitForMsc;
};

// Owns the file descriptor: destroying a rejected candidate closes its device.
class DrmSource final : public GlVBlankSource
{
public:
    DrmSource(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    ~DrmSource() override { ::close(m_fd); }

    Kind kind() const override { return Kind::Drm; }
    QString name() const override { return QStringLiteral("DRM drmWaitVBlank (%1)").arg(m_path); }

    bool wait(QString& error) override
    {
        if (request(1) < 0) {
            error = QStringLiteral("drmWaitVBlank on %1 failed: %2")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return true;
    }

    qint64 counter() override { return request(0); }

private:
    // A relative request on the first CRTC: 0 only asks for the counter, 1 waits for the next
    // blank. The counter, or -1 with errno set.
    qint64 request(unsigned int blanks)
    {
        // The request and the reply share this union's storage, so it is filled anew for each call
        // and the sequence is read only after success.
        drmVBlank vblank{};
        vblank.request.type = DRM_VBLANK_RELATIVE;
        vblank.request.sequence = blanks;
        int result;
        // A signal can interrupt the wait; it is then made again rather than reported as a
        // failure.
        do {
            result = drmWaitVBlank(m_fd, &vblank);
        } while (result != 0 && errno == EINTR);
        // The sequence is unsigned, so widening it to 64 bits keeps it from being mistaken for the
        // -1 of a failure.
        return result == 0 ? qint64(vblank.reply.sequence) : -1;
    }

    int m_fd;
    QString m_path;
};

class SgiVideoSyncSource final : public GlVBlankSource
{
public:
    SgiVideoSyncSource(GetVideoSyncSgi getSync, WaitVideoSyncSgi waitSync)
        : m_getSync(getSync), m_waitSync(waitSync)
    {
    }

    Kind kind() const override { return Kind::SgiVideoSync; }
    QString name() const override { return QStringLiteral("GLX_SGI_video_sync"); }

    bool wait(QString& error) override
    {
        // Read at 7, the count asked for is one with remainder 0 modulo 2, which 8 meets; read at
        // 8, the remainder is 1, which 9 meets. This also holds when the unsigned count wraps to
        // 0.
        unsigned int count = 0;
        // Waiting for the other parity of the counter returns at its next increment.
        if (m_getSync(&count) != 0 || m_waitSync(2, int((count + 1) % 2), &count) != 0) {
            error = QStringLiteral("glXWaitVideoSyncSGI failed");
            return false;
        }
        return true;
    }

    qint64 counter() override
    {
        unsigned int count = 0;
        return m_getSync(&count) == 0 ? qint64(count) : -1;
    }

private:
    GetVideoSyncSgi m_getSync;
    WaitVideoSyncSgi m_waitSync;
};

// Has no counter, so it could not pass counterAdvances() and is chosen without that check.
// Whatever the callback captures must outlive the source.
class SwapThrottleSource final : public GlVBlankSource
{
public:
    explicit SwapThrottleSource(std::function<bool(QString&)> swapWait)
        : m_swapWait(std::move(swapWait))
    {
    }

    Kind kind() const override { return Kind::SwapThrottle; }
    QString name() const override { return QStringLiteral("swap throttling"); }
    bool wait(QString& error) override { return m_swapWait(error); }
    qint64 counter() override { return -1; }

private:
    std::function<bool(QString&)> m_swapWait;
};

std::unique_ptr<GlVBlankSource> tryGlxOml(const GlxTarget& target, IClock& clock, QStringList& notes)
{
    const QString name = QStringLiteral("GLX_OML_sync_control");
    // Comes before the extension query, which needs a GLX display to ask.
    if (!target.hasGlx || !target.display) {
        notes << name + QStringLiteral(": the GL context is not a GLX one");
        return nullptr;
    }
    if (!hasGlxExtension(target, "GLX_OML_sync_control")) {
        notes << name + QStringLiteral(": not offered by the GLX server and driver");
        return nullptr;
    }
    auto getSync = glxFunction<GetSyncValuesOml>("glXGetSyncValuesOML");
    auto waitForMsc = glxFunction<WaitForMscOml>("glXWaitForMscOML");
    if (!getSync || !waitForMsc) {
        notes << name + QStringLiteral(": functions missing");
        return nullptr;
    }
    auto source = std::make_unique<GlxOmlSource>(target, getSync, waitForMsc);
    // Done last because it can take the whole window. On a counter that stands still, wait() would
    // block for a value that does not come.
    if (!counterAdvances(*source, clock)) {
        notes << name + QStringLiteral(": the media stream counter does not advance");
        return nullptr;
    }
    return source;
}

std::unique_ptr<GlVBlankSource> tryDrm(IClock& clock, QStringList& notes)
{
    QStringList tried;
    for (int card = 0; card < 8; ++card) {
        const QString path = QStringLiteral("/dev/dri/card%1").arg(card);
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            // Copied at once, since building the text below may change errno.
            const int error = errno;
            // An absent number is normal and not worth a note; the loop goes on because card
            // numbers can have gaps.
            if (error != ENOENT)
                tried << QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
            continue;
        }
        auto source = std::make_unique<DrmSource>(fd, path);
        if (source->counter() < 0) {
            // Saved before the source is destroyed on continue, as its close() may overwrite
            // errno.
            const int error = errno;
            tried << QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
            continue;
        }
        if (!counterAdvances(*source, clock)) {
            tried << path + QStringLiteral(": the vblank counter does not advance");
            continue;
        }
        // The reasons gathered for earlier cards are dropped here; they reach notes only when no
        // card works.
        return source;
    }
    notes << QStringLiteral("DRM drmWaitVBlank: ")
                 + (tried.isEmpty() ? QStringLiteral("no /dev/dri/card device") : tried.join(QStringLiteral("; ")));
    return nullptr;
}

std::unique_ptr<GlVBlankSource> trySgi(const GlxTarget& target, IClock& clock, QStringList& notes)
{
    const QString name = QStringLiteral("GLX_SGI_video_sync");
    if (!target.hasGlx || !target.display) {
        notes << name + QStringLiteral(": the GL context is not a GLX one");
        return nullptr;
    }
    if (!hasGlxExtension(target, "GLX_SGI_video_sync")) {
        notes << name + QStringLiteral(": not offered by the GLX server and driver");
        return nullptr;
    }
    auto getSync = glxFunction<GetVideoSyncSgi>("glXGetVideoSyncSGI");
    auto waitSync = glxFunction<WaitVideoSyncSgi>("glXWaitVideoSyncSGI");
    if (!getSync || !waitSync) {
        notes << name + QStringLiteral(": functions missing");
        return nullptr;
    }
    auto source = std::make_unique<SgiVideoSyncSource>(getSync, waitSync);
    if (!counterAdvances(*source, clock)) {
        notes << name + QStringLiteral(": the video sync counter does not advance");
        return nullptr;
    }
    return source;
}

} // namespace

// Candidates are tried one at a time, so a later one costs nothing once an earlier one works. If
// each counter stood still, with eight cards present, the checks would take about 10 x 70 = 700
// ms.
std::unique_ptr<GlVBlankSource> chooseGlVBlankSource(const GlxTarget& target, IClock& clock,
                                                     std::function<bool(QString&)> swapWait,
                                                     QStringList& notes)
{
    std::unique_ptr<GlVBlankSource> source = tryGlxOml(target, clock, notes);
    if (!source)
        source = tryDrm(clock, notes);
    if (!source)
        source = trySgi(target, clock, notes);
    // Taken untested, so the result is never null and name() below can be called. The callback is
    // moved only here, when no other source needs it.
    if (!source)
        source = std::make_unique<SwapThrottleSource>(std::move(swapWait));
    notes << QStringLiteral("vertical blank from ") + source->name();
    return source;
}

} // namespace arvella::platform
