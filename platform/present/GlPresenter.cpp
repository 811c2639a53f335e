#include "platform/present/GlPresenter.h"

#include "platform/core/IClock.h"
#include "platform/present/FrameLogFile.h"
#include "platform/present/GlVBlankSource.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QPointer>
#include <QScreen>
#include <QSurfaceFormat>
#include <QThread>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtGui/qopenglcontext_platform.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace arvella::platform {

namespace {

// The side of the window that finds the vertical blank before the run window exists.
constexpr int ProbeWindowSize = 16;

// How long attach waits for the window system to show the new surface.
constexpr qint64 ExposeTimeoutMs = 2000;
constexpr qint64 ExposeStepMs = 5;

// GL_CONTEXT_LOST from a robust context; not in every GL header.
constexpr GLenum GlContextLost = 0x0507;

// How long a waiting present looks for its swap to complete, in refresh periods (or in ms when
// the rate is unknown), and how often it looks.
constexpr int SwapWaitPeriods = 4;
constexpr qint64 SwapWaitUnknownRateMs = 100;
constexpr qint64 SwapPollMicroseconds = 100;

// Runs jobs one at a time on a thread of its own, for GL contexts that must stay on one thread
// while any thread presents.
class RenderThread
{
public:
    RenderThread() : m_thread([this] { loop(); }) {}

    ~RenderThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // Runs job on the render thread and returns when it is done. A job may itself call run.
    void run(const std::function<void()>& job)
    {
        if (isCurrent()) {
            job();
            return;
        }
        std::lock_guard caller(m_callerMutex);
        std::unique_lock lock(m_mutex);
        m_job = &job;
        m_done = false;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_done; });
        m_job = nullptr;
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || (m_job && !m_done); });
            if (m_job && !m_done) {
                const std::function<void()>* job = m_job;
                lock.unlock();
                (*job)();
                lock.lock();
                m_done = true;
                m_wake.notify_all();
                continue;
            }
            if (m_quit)
                return;
        }
    }

    std::mutex m_callerMutex; // one caller at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    const std::function<void()>* m_job = nullptr;
    bool m_done = false;
    bool m_quit = false;
    std::thread m_thread; // last: starts once the members above exist
};

// A thread's scheduling before raiseThreadPriority changed it.
struct SavedScheduling
{
    bool saved = false;
    int policy = SCHED_OTHER;
    sched_param parameters{};
};

SavedScheduling raiseCurrentThread()
{
    SavedScheduling saved;
    if (pthread_getschedparam(pthread_self(), &saved.policy, &saved.parameters) != 0)
        return saved;
    sched_param realTime{};
    realTime.sched_priority = sched_get_priority_max(SCHED_FIFO);
    saved.saved = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0;
    return saved;
}

void restoreCurrentThread(const SavedScheduling& saved)
{
    if (saved.saved)
        pthread_setschedparam(pthread_self(), saved.policy, &saved.parameters);
}

QSurfaceFormat presentFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(1);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

} // namespace

struct GlPresenter::Private
{
    explicit Private(IClock& clock) : clock(clock) {}

    // Runs job where GL work belongs: the render thread, or inline on the starting thread when the
    // platform has no threaded OpenGL. False (with error set) when this thread may not do GL.
    bool runGl(const std::function<void()>& job);
    void setError(const QString& text)
    {
        std::lock_guard lock(mutex);
        lastError = text;
    }

    // ---- On the GL thread
    bool makeCurrent();
    bool ensureContext(QString& error);
    void releaseGl();
    bool ensureTexture(const QSize& size);
    void upload(const QImage& frame, const QRect& dirty);
    void drawTexture();
    bool swapAndFinish(QString& error);
    // Notes a swap issued when the source's counters were before; answers the swap count at
    // which it will have completed (swaps still queued before it counted), -1 where the source
    // counts no swaps.
    qint64 noteSwapIssued(const GlVBlankSource::Counts& before);
    // Where the source counts swaps, looks until the swap count reaches target (a bounded while)
    // and answers the counters then, so that the blank count is the one that showed the frame;
    // else (target -1) the counters now. Blank count -1 when the swap was not seen to complete.
    GlVBlankSource::Counts awaitSwap(qint64 target);

    IClock& clock;
    FrameLog frameLog;

    mutable std::mutex mutex; // guards the texts and facts read from other threads
    QString lastError;
    QStringList notes;
    QString sourceName;
    DisplayFacts facts;
    bool started = false;
    bool blocking = false;
    bool hashFrames = false;
    std::atomic<quint64> glErrors{0};

    QThread* ownerThread = nullptr;
    std::unique_ptr<RenderThread> renderThread;

    // GUI thread: the surface is a child of the run window (deleted with it) or a top-level.
    QPointer<QWindow> surface;
    bool ownsTopLevel = false;
    bool isProbe = false; // the surface only finds the vertical blank until the run window comes
    GlxTarget glxTarget;

    // GL thread
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOpenGLTextureBlitter> blitter;
    GLuint texture = 0;
    QSize textureSize;
    // A frame was uploaded into the texture since it was made (before, it holds no picture and
    // the window shows black).
    bool textureFilled = false;
    std::unique_ptr<GlVBlankSource> source;
    // The swap count at which the latest swap issued completes; -1 before any.
    qint64 swapTarget = -1;
    bool deviceLost = false;
    FrameRecord previous;
    double refreshForMisses = 0.0;

    SavedScheduling callerScheduling;
    SavedScheduling renderScheduling;
    int priorityDepth = 0;
};

bool GlPresenter::Private::runGl(const std::function<void()>& job)
{
    if (renderThread) {
        renderThread->run(job);
        return true;
    }
    if (QThread::currentThread() != ownerThread) {
        setError(QStringLiteral("OpenGL presents only from the thread that started it here: the "
                                "platform offers no threaded OpenGL."));
        return false;
    }
    job();
    return true;
}

bool GlPresenter::Private::makeCurrent()
{
    return context && surface && context->isValid() && context->makeCurrent(surface.data());
}

bool GlPresenter::Private::ensureContext(QString& error)
{
    if (context && context->isValid() && !deviceLost)
        return true;
    releaseGl();
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(presentFormat());
    if (!context->create()) {
        context.reset();
        error = QStringLiteral("No OpenGL context could be created (QOpenGLContext::create failed).");
        return false;
    }
    deviceLost = false;
    return true;
}

void GlPresenter::Private::releaseGl()
{
    if (context && surface && context->isValid() && context->makeCurrent(surface.data())) {
        if (texture != 0)
            context->functions()->glDeleteTextures(1, &texture);
        if (blitter)
            blitter->destroy();
        context->doneCurrent();
    }
    blitter.reset();
    texture = 0;
    textureSize = QSize();
    textureFilled = false;
    source.reset();
    swapTarget = -1;
    context.reset();
}

bool GlPresenter::Private::ensureTexture(const QSize& size)
{
    QOpenGLFunctions* gl = context->functions();
    if (texture != 0 && textureSize == size)
        return true;
    // Errors left from earlier calls must not be taken for this one's.
    for (int i = 0; i < 16 && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
    if (texture == 0)
        gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
    textureSize = size;
    textureFilled = false;
    return gl->glGetError() == GL_NO_ERROR;
}

void GlPresenter::Private::upload(const QImage& frame, const QRect& dirty)
{
    QOpenGLFunctions* gl = context->functions();
    // ARGB32 in memory is B, G, R, A on little-endian machines: GL takes it without conversion.
    const QImage pixels = frame.format() == QImage::Format_ARGB32_Premultiplied
                                  || frame.format() == QImage::Format_ARGB32
                                  || frame.format() == QImage::Format_RGB32
                              ? frame
                              : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool resized = textureSize != pixels.size();
    ensureTexture(pixels.size());
    // A texture without a whole frame in it yet takes the whole frame: outside the dirty part its
    // texels would be undefined.
    const QRect area = resized || !textureFilled || dirty.isNull() ? pixels.rect() : (dirty & pixels.rect());
    if (area.isEmpty())
        return;
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pixels.bytesPerLine() / 4));
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, area.x(), area.y(), area.width(), area.height(), GL_BGRA,
                        GL_UNSIGNED_BYTE, pixels.constScanLine(area.y()) + qsizetype(area.x()) * 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Only a whole frame makes every texel defined.
    if (area == pixels.rect())
        textureFilled = true;
}

void GlPresenter::Private::drawTexture()
{
    QOpenGLFunctions* gl = context->functions();
    const QSize pixels = surface->size() * surface->devicePixelRatio();
    gl->glViewport(0, 0, pixels.width(), pixels.height());
    gl->glDisable(GL_BLEND);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (texture == 0 || !blitter || !textureFilled)
        return;
    const QRect target(QPoint(0, 0), pixels);
    blitter->bind();
    blitter->blit(texture, QOpenGLTextureBlitter::targetTransform(QRectF(target), target),
                  QOpenGLTextureBlitter::OriginTopLeft);
    blitter->release();
}

bool GlPresenter::Private::swapAndFinish(QString& error)
{
    context->swapBuffers(surface.data());
    QOpenGLFunctions* gl = context->functions();
    gl->glFinish();
    if (!context->isValid() || gl->glGetError() == GlContextLost) {
        deviceLost = true;
        error = QStringLiteral("The OpenGL context was lost.");
        return false;
    }
    return true;
}

qint64 GlPresenter::Private::noteSwapIssued(const GlVBlankSource::Counts& before)
{
    if (before.swaps < 0)
        return -1;
    // Swaps issued earlier that have not completed yet complete first.
    swapTarget = std::max(swapTarget, before.swaps) + 1;
    return swapTarget;
}

GlVBlankSource::Counts GlPresenter::Private::awaitSwap(qint64 target)
{
    GlVBlankSource::Counts now = source->counts();
    if (target < 0 || now.swaps < 0)
        return now;
    // glFinish does not wait for the swap itself where the driver queues it (DRI3): the swap
    // count tells when the frame really went to the screen.
    const qint64 frequency = clock.frequency();
    const qint64 bound = refreshForMisses > 0.0 ? qint64(SwapWaitPeriods * double(frequency) / refreshForMisses)
                                                : SwapWaitUnknownRateMs * frequency / 1000;
    const qint64 step = std::max<qint64>(1, SwapPollMicroseconds * frequency / 1'000'000);
    const qint64 end = clock.counts() + bound;
    while (now.swaps >= 0 && now.swaps < target && clock.counts() < end) {
        clock.sleepFor(step);
        now = source->counts();
    }
    if (now.swaps < target)
        now.blanks = -1;
    return now;
}

GlPresenter::GlPresenter(IClock& clock) : d(std::make_unique<Private>(clock)) {}

GlPresenter::~GlPresenter()
{
    stop();
}

bool GlPresenter::start()
{
    if (isStarted())
        return true;
    if (!qGuiApp) {
        d->setError(QStringLiteral("OpenGL presentation needs the Qt GUI application object."));
        return false;
    }
    if (QThread::currentThread() != qGuiApp->thread()) {
        d->setError(QStringLiteral("OpenGL presentation must be started on the GUI thread."));
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb")) {
        d->setError(QStringLiteral("The Qt platform \"%1\" has no OpenGL presentation: run under X11 "
                                   "(QT_QPA_PLATFORM=xcb), or choose the simulated display with "
                                   "ARVELLA_PLATFORM=sim.")
                        .arg(platform));
        return false;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        d->setError(QStringLiteral("The X11 display has no screen."));
        return false;
    }

    DisplayFacts facts;
    facts.geometry = screen->geometry();
    facts.physicalSizeMm = screen->physicalSize();
    facts.colorDepth = screen->depth();
    facts.refreshRate = screen->refreshRate() > 0.0 ? screen->refreshRate() : 0.0;

    QString error;
    if (!openFrameLogFileFromEnvironment(d->frameLog, d->clock.frequency(), QStringLiteral("OpenGL"), error)) {
        d->setError(error);
        return false;
    }

    d->ownerThread = QThread::currentThread();
    if (QOpenGLContext::supportsThreadedOpenGL())
        d->renderThread = std::make_unique<RenderThread>();

    bool created = false;
    d->runGl([&] { created = d->ensureContext(error); });
    if (!created) {
        d->renderThread.reset();
        d->frameLog.closeFile();
        d->setError(error);
        return false;
    }
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        d->glxTarget.display = x11->display();

    std::lock_guard lock(d->mutex);
    d->facts = facts;
    d->refreshForMisses = facts.refreshRate;
    d->started = true;
    return true;
}

bool GlPresenter::isStarted() const
{
    std::lock_guard lock(d->mutex);
    return d->started;
}

void GlPresenter::stop()
{
    {
        std::lock_guard lock(d->mutex);
        if (!d->started)
            return;
        d->started = false;
    }
    d->runGl([this] { d->releaseGl(); });
    d->renderThread.reset();
    d->frameLog.closeFile();
    // The window belongs to the GUI thread and, as a child, to the run window; one deleted with its
    // parent has cleared the pointer already. Without the application object nothing may be freed.
    if (d->surface && qGuiApp && QThread::currentThread() == qGuiApp->thread())
        delete d->surface.data();
    d->surface.clear();
    d->ownsTopLevel = false;
    d->isProbe = false;
}

DisplayFacts GlPresenter::displayFacts() const
{
    std::lock_guard lock(d->mutex);
    return d->facts;
}

double GlPresenter::refreshRate() const
{
    std::lock_guard lock(d->mutex);
    return d->facts.refreshRate;
}

bool GlPresenter::attach(QWindow* window, const QSize& size)
{
    if (!isStarted()) {
        d->setError(QStringLiteral("OpenGL presentation is not started."));
        return false;
    }
    if (size.isEmpty()) {
        d->setError(QStringLiteral("The window has no area to present to (%1 x %2).")
                        .arg(size.width())
                        .arg(size.height()));
        return false;
    }
    const bool onGuiThread = qGuiApp && QThread::currentThread() == qGuiApp->thread();
    const bool reusable = d->surface && !d->isProbe
                          && (window ? d->surface->parent() == window : d->ownsTopLevel)
                          && d->surface->size() == size;
    if (!reusable) {
        if (!onGuiThread) {
            d->setError(QStringLiteral("The OpenGL surface can only be made on the GUI thread."));
            return false;
        }
        d->runGl([this] { d->releaseGl(); });
        delete d->surface.data();
        d->surface = window ? new QWindow(window) : new QWindow(QGuiApplication::primaryScreen());
        d->ownsTopLevel = window == nullptr;
        d->isProbe = false;
        QWindow* surface = d->surface.data();
        surface->setSurfaceType(QSurface::OpenGLSurface);
        surface->setFormat(presentFormat());
        if (window) {
            // The frames' window lies over the run window's client area: keys and the mouse must
            // pass through it to the run window, which reads them (X delivers a key to the window
            // under the pointer inside the focus window, so an input-taking child would swallow
            // every key and click).
            surface->setFlags(surface->flags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
            surface->setGeometry(QRect(QPoint(0, 0), size));
        } else {
            surface->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
            surface->setGeometry(QRect(displayFacts().geometry.topLeft(), size));
        }
        surface->create();
        surface->show();
        // Controls of the run window are native windows too and must stay visible above frames.
        if (window)
            surface->lower();
        const qint64 step = ExposeStepMs * d->clock.frequency() / 1000;
        const qint64 end = d->clock.counts() + ExposeTimeoutMs * d->clock.frequency() / 1000;
        while (!surface->isExposed() && d->clock.counts() < end) {
            QCoreApplication::processEvents();
            d->clock.sleepFor(step);
        }
        d->glxTarget.drawable = surface->winId();
    }

    QString error;
    bool attached = false;
    const bool ran = d->runGl([&] {
        if (!d->ensureContext(error))
            return;
        if (!d->makeCurrent()) {
            error = QStringLiteral("The OpenGL context cannot be made current on the run window.");
            return;
        }
        d->glxTarget.hasGlx = d->context->nativeInterface<QNativeInterface::QGLXContext>() != nullptr;
        if (!d->blitter) {
            d->blitter = std::make_unique<QOpenGLTextureBlitter>();
            if (!d->blitter->create()) {
                d->blitter.reset();
                error = QStringLiteral("The OpenGL texture blitter cannot be created.");
                return;
            }
        }
        if (!d->ensureTexture(size)) {
            error = QStringLiteral("No OpenGL texture of %1 x %2 can be made.")
                        .arg(size.width())
                        .arg(size.height());
            return;
        }
        if (!d->source) {
            QStringList notes;
            d->source = chooseGlVBlankSource(
                d->glxTarget, d->clock,
                [this](QString& swapError) {
                    d->drawTexture();
                    return d->swapAndFinish(swapError);
                },
                notes);
            std::lock_guard lock(d->mutex);
            d->notes = notes;
            d->sourceName = d->source->name();
            d->blocking = d->source->isBlocking();
        }
        d->previous = FrameRecord();
        attached = true;
    });
    if (!ran)
        return false;
    if (!attached)
        d->setError(error);
    return attached;
}

void GlPresenter::detach()
{
    d->runGl([this] { d->releaseGl(); });
    if (d->surface && qGuiApp && QThread::currentThread() == qGuiApp->thread())
        delete d->surface.data();
    d->surface.clear();
    d->ownsTopLevel = false;
    d->isProbe = false;
}

PresentStatus GlPresenter::present(const QImage& frame, const QRect& dirty, bool waitForVBlank)
{
    PresentStatus status = PresentStatus::Failed;
    QString error;
    const bool ran = d->runGl([&] {
        if (!d->context || !d->surface) {
            error = QStringLiteral("OpenGL presentation has no window.");
            return;
        }
        if (d->deviceLost || !d->makeCurrent()) {
            d->deviceLost = true;
            status = PresentStatus::DeviceLost;
            error = QStringLiteral("The OpenGL context was lost.");
            return;
        }
        FrameRecord record;
        record.presentTime = d->clock.counts();
        record.dirtyRect = dirty.isNull() ? frame.rect() : dirty;
        if (d->hashFrames)
            record.imageHash = frameImageHash(frame);
        const GlVBlankSource::Counts before = d->source ? d->source->counts() : GlVBlankSource::Counts();
        d->upload(frame, dirty);
        d->drawTexture();
        d->context->swapBuffers(d->surface.data());
        const qint64 swapTarget = d->noteSwapIssued(before);
        QOpenGLFunctions* gl = d->context->functions();
        // Finishing waits for the swap, which swap interval 1 holds until the vertical blank.
        if (waitForVBlank)
            gl->glFinish();
        else
            gl->glFlush();
        GLenum glError = d->context->isValid() ? gl->glGetError() : GlContextLost;
        if (glError == GlContextLost) {
            d->deviceLost = true;
            status = PresentStatus::DeviceLost;
            error = QStringLiteral("The OpenGL context was lost.");
            return;
        }
        // Other errors are counted and described; the frame was swapped all the same.
        for (int i = 0; i < 16 && glError != GL_NO_ERROR; ++i) {
            ++d->glErrors;
            d->setError(QStringLiteral("OpenGL error 0x%1 while presenting.").arg(glError, 4, 16, QLatin1Char('0')));
            glError = gl->glGetError();
        }
        // A waiting present returns once the frame is on the screen: where the source counts
        // swaps, at the blank that completed this one.
        const GlVBlankSource::Counts after = !d->source ? GlVBlankSource::Counts()
                                             : waitForVBlank ? d->awaitSwap(swapTarget)
                                                             : d->source->counts();
        record.onsetTime = d->clock.counts();
        record.vblankIndex = after.blanks;
        record.waited = waitForVBlank;
        if (waitForVBlank && before.blanks >= 0 && after.blanks >= 0)
            record.scanoutFrames = after.blanks - before.blanks;
        // A caller on time (within one period of the last onset) whose frame came more than one
        // blank after the last one missed a blank.
        const FrameRecord& last = d->previous;
        if (record.waited && last.waited && last.vblankIndex >= 0 && record.vblankIndex >= 0
            && d->refreshForMisses > 0.0 && record.vblankIndex - last.vblankIndex > 1
            && record.presentTime - last.onsetTime
                   < qint64(double(d->clock.frequency()) / d->refreshForMisses)) {
            record.missed = true;
        }
        d->frameLog.append(record);
        d->previous = record;
        status = PresentStatus::Ok;
    });
    if (!ran)
        return PresentStatus::Failed;
    if (status != PresentStatus::Ok)
        d->setError(error);
    return status;
}

VBlankStatus GlPresenter::waitForVBlank()
{
    // The vertical blank is found through a window: before the run window exists (the display's
    // first measurement) a small window of the presenter's own serves.
    if (!d->surface && isStarted()) {
        const bool onGuiThread = qGuiApp && QThread::currentThread() == qGuiApp->thread();
        if (!onGuiThread || !attach(nullptr, QSize(ProbeWindowSize, ProbeWindowSize)))
            return VBlankStatus::Unsupported;
        d->isProbe = true;
    }
    VBlankStatus status = VBlankStatus::Failed;
    QString error;
    const bool ran = d->runGl([&] {
        if (!d->source || !d->context) {
            status = VBlankStatus::Unsupported;
            error = QStringLiteral("OpenGL presentation has no window and so no vertical blank.");
            return;
        }
        if (!d->makeCurrent()) {
            d->deviceLost = true;
            error = QStringLiteral("The OpenGL context was lost.");
            return;
        }
        status = d->source->wait(error) ? VBlankStatus::Ok : VBlankStatus::Failed;
    });
    if (!ran)
        return VBlankStatus::Failed;
    if (status != VBlankStatus::Ok)
        d->setError(error);
    return status;
}

bool GlPresenter::hasBlockingVBlankWait() const
{
    std::lock_guard lock(d->mutex);
    return d->blocking;
}

QString GlPresenter::vblankSourceName() const
{
    std::lock_guard lock(d->mutex);
    return d->sourceName;
}

ScanoutMeasurement GlPresenter::measurePresentToScanout(int presents)
{
    ScanoutMeasurement measurement;
    QList<qint64> counts;
    QString method;
    const bool ran = d->runGl([&] {
        if (!d->context || !d->surface || !d->source || d->deviceLost || !d->makeCurrent()) {
            method = QStringLiteral("not measured: no window to present to");
            return;
        }
        if (d->source->counter() < 0) {
            method = QStringLiteral("not measured: %1 counts no vertical blanks").arg(d->source->name());
            return;
        }
        method = d->source->counts().swaps >= 0
                     ? QStringLiteral("%1 swap counts").arg(d->source->name())
                     : QStringLiteral("%1, blanks passed while each present waited").arg(d->source->name());
        QOpenGLFunctions* gl = d->context->functions();
        for (int i = 0; i < presents; ++i) {
            const GlVBlankSource::Counts before = d->source->counts();
            d->drawTexture();
            d->context->swapBuffers(d->surface.data());
            const qint64 target = d->noteSwapIssued(before);
            gl->glFinish();
            const GlVBlankSource::Counts after = d->awaitSwap(target);
            if (before.blanks >= 0 && after.blanks >= 0)
                counts.append(after.blanks - before.blanks);
        }
    });
    if (!ran) {
        measurement.method = lastError();
        return measurement;
    }
    measurement.method = method;
    if (counts.isEmpty())
        return measurement;
    std::sort(counts.begin(), counts.end());
    measurement.presents = int(counts.size());
    measurement.minimum = counts.front();
    measurement.maximum = counts.back();
    measurement.median = counts.at(counts.size() / 2);
    return measurement;
}

bool GlPresenter::drawsIntoWindow() const
{
    return true;
}

QString GlPresenter::lastError() const
{
    std::lock_guard lock(d->mutex);
    return d->lastError;
}

FrameLog& GlPresenter::frameLog()
{
    return d->frameLog;
}

IClock& GlPresenter::clock() const
{
    return d->clock;
}

void GlPresenter::raiseThreadPriority()
{
    if (d->priorityDepth++ > 0)
        return;
    d->callerScheduling = raiseCurrentThread();
    if (d->renderThread)
        d->renderThread->run([this] { d->renderScheduling = raiseCurrentThread(); });
}

void GlPresenter::restoreThreadPriority()
{
    if (d->priorityDepth == 0 || --d->priorityDepth > 0)
        return;
    restoreCurrentThread(d->callerScheduling);
    if (d->renderThread)
        d->renderThread->run([this] { restoreCurrentThread(d->renderScheduling); });
    d->callerScheduling = SavedScheduling();
    d->renderScheduling = SavedScheduling();
}

QStringList GlPresenter::vblankNotes() const
{
    std::lock_guard lock(d->mutex);
    return d->notes;
}

void GlPresenter::setHashFrames(bool hash)
{
    d->hashFrames = hash;
}

quint64 GlPresenter::glErrorCount() const
{
    return d->glErrors.load();
}

QWindow* GlPresenter::surfaceWindow() const
{
    return d->surface.data();
}

} // namespace arvella::platform
