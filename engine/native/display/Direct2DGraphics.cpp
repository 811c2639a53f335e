#include "engine/native/display/Direct2DGraphics.h"

#include "engine/host/Logger.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/ErrorReports.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/IClock.h"
#include "platform/present/IPresenter.h"
#include "platform/present/Presenter.h"

#include <QDebug>
#include <QPainter>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace arvella {

namespace {

// Reports name this file and the line that found the failure.
const QString RendererSource = reports::sourceName(__FILE__);
const QString RendererName = QStringLiteral("OpenGL");

const QString InitializationFailedText =
    QStringLiteral("Direct2D initialization failed. Please visit the manufacturer's web site for your "
                   "graphics card and install the latest drivers.");

// Recoveries from a lost device in a row before the renderer gives up.
constexpr int MaxRecoveries = 4;
// Intervals of the refresh-rate measurement after the first.
constexpr int MeasuredIntervals = 100;
// Presents that measure how many vertical blanks a frame takes to reach the screen.
constexpr int ScanoutMeasurePresents = 12;
// Display modes outside 2..499 Hz are not believed.
constexpr quint32 LowestRefreshRate = 2;
constexpr quint32 HighestRefreshRate = 499;

bool plausibleRefreshRate(quint32 rate)
{
    return rate >= LowestRefreshRate && rate <= HighestRefreshRate;
}

quint32 toUnsigned32(double value)
{
    const qint64 rounded = roundHalfUp(value);
    return quint32(std::clamp<qint64>(rounded, 0, std::numeric_limits<quint32>::max()));
}

// The debug-log line of an operation the renderer does not offer.
bool notImplemented(qint32 line, const char* operation)
{
    qDebug().noquote() << QStringLiteral("%1 %2 %3: NOT IMPLEMENTED")
                              .arg(RendererSource)
                              .arg(line)
                              .arg(QLatin1String(operation));
    return false;
}

// Raised for a measurement, restored on every way out of it.
class PriorityBoost
{
public:
    explicit PriorityBoost(platform::IPresenter& presenter) : m_presenter(presenter)
    {
        m_presenter.raiseThreadPriority();
    }
    ~PriorityBoost() { m_presenter.restoreThreadPriority(); }
    PriorityBoost(const PriorityBoost&) = delete;
    PriorityBoost& operator=(const PriorityBoost&) = delete;

private:
    platform::IPresenter& m_presenter;
};

} // namespace

// ---- Construction --------------------------------------------------------------------------------

Direct2DGraphics::Direct2DGraphics(RunContext& context)
    : Direct2DGraphics(context, platform::createPresenter())
{
}

Direct2DGraphics::Direct2DGraphics(RunContext& context, std::unique_ptr<platform::IPresenter> presenter)
    : GraphicsBase(context, RendererName), m_presenter(std::move(presenter)),
      m_creatingThread(QThread::currentThread())
{
    // The defaults' screen colour until the script gives its own.
    for (ColorSetting::Channel channel :
         {ColorSetting::Red, ColorSetting::Green, ColorSetting::Blue, ColorSetting::Alpha})
        m_defaultScreenColor.setConstant(channel, 255);
    runContext().setRunWindowDisplay(&m_runWindowAdapter);
}

Direct2DGraphics::~Direct2DGraphics()
{
    releasePrimary();
    disconnectRunWindow();
    m_presenter->stop();
    if (runContext().runWindowDisplay() == &m_runWindowAdapter)
        runContext().setRunWindowDisplay(nullptr);
}

// ---- Devices -------------------------------------------------------------------------------------

bool Direct2DGraphics::initialize()
{
    bool ok = true;
    // The presenter is the device: OpenGL on X11, or the simulated display.
    if (!m_presenter->isStarted() && !m_presenter->start()) {
        notifyExecutionError(QStringLiteral("Failed to create Direct2D factory. %1")
                                 .arg(m_presenter->lastError()));
        ok = false;
    }

    if (ok) {
        const platform::DisplayFacts facts = m_presenter->displayFacts();
        m_screenRect = facts.geometry;
        m_dpiX = 96;
        m_dpiY = 96;
        m_physicalWidthMm = toUnsigned32(facts.physicalSizeMm.width());
        m_physicalHeightMm = toUnsigned32(facts.physicalSizeMm.height());
        m_colorDepth = quint32(std::max(facts.colorDepth, 0));

        const bool attached = !m_primary.isNull();
        ok = initVerticalBlank() && detectRefreshRate();
        // Whatever the presenter made to find the vertical blank goes until open makes the real
        // primary surface.
        if (!attached)
            m_presenter->detach();
    }

    if (ok) {
        m_deviceReady = true;
        logDisplayInfo();
        logVBlankSource();
        return true;
    }

    notifyExecutionError(InitializationFailedText);
    m_deviceReady = false;
    m_presenter->stop();
    return false;
}

bool Direct2DGraphics::open()
{
    // X11 has no desktop work area to enlarge: the run window covers the screen by its geometry.
    if ((m_deviceReady && m_presenter->isStarted()) || initialize()) {
        if (createPrimary())
            return true;
    }
    releasePrimary();
    return false;
}

bool Direct2DGraphics::createPrimary()
{
    GraphicsLocker locker(*this);
    // A primary surface made anew (not by a recovery) starts a new run of recoveries.
    m_recreationCount = 0;
    if (!makePrimary())
        return false;
    // The run window's surface may reach the screen otherwise than the first look's window did.
    logPresentToScanout();
    return true;
}

bool Direct2DGraphics::makePrimary()
{
    GraphicsLocker locker(*this);
    const qint32 width = windowWidth();
    const qint32 height = windowHeight();

    // The old surface goes; a frame drawn on it is lost with it.
    endPrimaryFrame();
    m_frameOpen = false;
    m_primary = QImage();
    m_dirty = QRect();
    m_recreated = false;

    RunWindow* window = RunWindow::current();
    QWindow* handle = nullptr;
    if (window) {
        window->winId(); // the native window the presenter draws into must exist
        handle = window->windowHandle();
    }
    if (!m_presenter->attach(handle, QSize(width, height))) {
        reportDirect2DError(hresult::Fail, __LINE__, m_presenter->lastError());
        return false;
    }
    ++m_generation;
    if (width <= 0 || height <= 0)
        return false;

    // A window target: 32-bit RGB whose alpha nothing reads. Its first pixels are black; what a
    // recovery shows comes from the backup screen or the screen colour.
    m_primary = QImage(width, height, QImage::Format_RGB32);
    if (m_primary.isNull()) {
        reportDirect2DError(hresult::OutOfMemory, __LINE__,
                            QStringLiteral("No primary surface of %1 x %2 pixels can be made.")
                                .arg(width)
                                .arg(height));
        return false;
    }
    m_primary.fill(Qt::black);
    connectRunWindow();
    // The run window's surface may find the vertical blank otherwise than the first look did.
    if (vblankSourceName() != m_loggedVBlankSource)
        logVBlankSource();
    return true;
}

void Direct2DGraphics::releasePrimary()
{
    GraphicsLocker locker(*this);
    endPrimaryFrame();
    m_frameOpen = false;
    m_primary = QImage();
    m_dirty = QRect();
}

bool Direct2DGraphics::initVerticalBlank()
{
    GraphicsLocker locker(*this);
    switch (m_presenter->waitForVBlank()) {
    case platform::VBlankStatus::Ok:
        return true;
    case platform::VBlankStatus::Unsupported:
        reportDxgiError(dxgierr::Unsupported, __LINE__, m_presenter->lastError());
        return false;
    case platform::VBlankStatus::Failed:
        break;
    }
    reportDxgiError(hresult::Fail, __LINE__, m_presenter->lastError());
    return false;
}

bool Direct2DGraphics::detectRefreshRate()
{
    const platform::DisplayFacts facts = m_presenter->displayFacts();
    m_colorDepth = quint32(std::max(facts.colorDepth, 0));
    // A fractional rate (59.94 Hz) counts as the whole number it rounds to, halves up.
    const quint32 reported = toUnsigned32(facts.refreshRate);
    if (plausibleRefreshRate(reported)) {
        m_refreshRate = reported;
        return true;
    }
    quint32 measured = 0;
    const bool ok = measureRefreshRate(measured);
    m_refreshRate = measured;
    return ok && plausibleRefreshRate(measured);
}

bool Direct2DGraphics::measureRefreshRate(quint32& rate)
{
    rate = 0;
    PriorityBoost boost(*m_presenter);
    QThread::yieldCurrentThread();

    platform::IClock& counter = m_presenter->clock();
    const qint64 frequency = counter.frequency();
    auto interval = [&](qint64& counts) {
        if (m_presenter->waitForVBlank() != platform::VBlankStatus::Ok)
            return false;
        const qint64 first = counter.counts();
        if (m_presenter->waitForVBlank() != platform::VBlankStatus::Ok)
            return false;
        counts = counter.counts() - first;
        return true;
    };

    qint64 shortest = 0;
    if (!interval(shortest))
        return false;
    for (int i = 0; i < MeasuredIntervals; ++i) {
        qint64 counts = 0;
        if (!interval(counts))
            return false;
        shortest = std::min(shortest, counts);
    }
    if (shortest <= 0)
        return false;
    rate = toUnsigned32(double(frequency) / double(shortest));
    return true;
}

// ---- Frames and presentation ---------------------------------------------------------------------

QPainter* Direct2DGraphics::beginPrimaryFrame()
{
    GraphicsLocker locker(*this);
    if (m_primary.isNull())
        return nullptr;
    m_frameOpen = true;
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(&m_primary);
    return m_painter.get();
}

void Direct2DGraphics::endPrimaryFrame()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

void Direct2DGraphics::addDirtyRect(const QRect& rect)
{
    GraphicsLocker locker(*this);
    m_dirty |= rect & m_primary.rect();
}

bool Direct2DGraphics::present(bool waitForVerticalBlank, bool force)
{
    GraphicsLocker locker(*this);
    // 1. Nothing drawn since the last present and nothing forced: the screen is as it should be.
    if (!m_frameOpen && !force)
        return true;
    // A forced present of a frame nothing was drawn into shows the last one again.
    const bool drawn = m_frameOpen || !m_dirty.isNull();
    if (!m_frameOpen)
        beginPrimaryFrame();

    // 2. End the frame and show it.
    m_frameOpen = false;
    endPrimaryFrame();
    if (m_primary.isNull()) {
        reportDirect2DError(d2derr::NotInitialized, __LINE__,
                            QStringLiteral("There is no primary surface to present."));
        return false;
    }
    const QRect dirty = m_dirty.isNull() ? m_primary.rect() : m_dirty;
    m_dirty = QRect();
    const platform::PresentStatus status = drawn ? m_presenter->present(m_primary, dirty, waitForVerticalBlank)
                                                 : m_presenter->presentAgain(m_primary, waitForVerticalBlank);

    // 3. A lost device: make the primary surface again, up to four times in a row. The count
    // stays where it is on a loss, so once four recoveries were acknowledged every further loss is
    // reported until a good present or a new primary surface (open) ends the run.
    if (status == platform::PresentStatus::DeviceLost) {
        if (m_recreationCount < MaxRecoveries) {
            if (recreatePrimary()) {
                reportDirect2DWarning(d2derr::RecreateTarget, QString(), __LINE__);
                m_recreated = true;
            } else {
                reportDirect2DError(d2derr::RecreateTarget, __LINE__, m_presenter->lastError());
            }
            return false;
        }
        reportDirect2DError(d2derr::RecreateTarget, __LINE__, m_presenter->lastError());
        return false;
    }

    if (status != platform::PresentStatus::Ok) {
        reportDirect2DError(hresult::Fail, __LINE__, m_presenter->lastError());
        return false;
    }
    // 4. Only a frame that reached the screen ends a run of recoveries.
    m_recreationCount = 0;

    // 5. The run window's own thread keeps its child windows over the frame (a presenter that draws
    // into the window covers them otherwise), or, when the window paints the picture itself, has
    // the changed part painted. The present already returned at the vertical blank when asked:
    // no second wait follows.
    if (m_frameWindow && QThread::currentThread() == m_creatingThread) {
        if (m_presenter->drawsIntoWindow())
            refreshChildWindows(m_frameWindow.data());
        else
            m_frameWindow->update(dirty);
    }
    return true;
}

bool Direct2DGraphics::primaryRecreated()
{
    GraphicsLocker locker(*this);
    if (!m_recreated)
        return false;
    ++m_recreationCount;
    m_recreated = false;
    return true;
}

bool Direct2DGraphics::backupScreen()
{
    GraphicsLocker locker(*this);
    if (m_primary.isNull()) {
        reportEngineError(QStringLiteral("no primary surface to back up"), __LINE__, RendererSource);
        return false;
    }
    m_backup = m_primary.copy();
    return true;
}

bool Direct2DGraphics::recreatePrimary()
{
    const bool hadBackup = !m_backup.isNull();
    qDebug().noquote() << QStringLiteral("recreatePrimary old _primarySurface=%1")
                              .arg(quintptr(m_primary.constBits()), 0, 16);
    // A backup serves one recovery, whatever its outcome.
    const QImage backup = std::exchange(m_backup, QImage());
    if (!makePrimary())
        return false;
    qDebug().noquote() << QStringLiteral("recreatePrimary new _primarySurface=%1")
                              .arg(quintptr(m_primary.constBits()), 0, 16);

    QPainter* painter = beginPrimaryFrame();
    const QRect client(QPoint(0, 0), windowRect().size());
    if (hadBackup) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(client, backup);
        addDirtyRect(client);
    } else {
        const bool filled = fillScreenRect(QRect(QPoint(0, 0), screenRect().size()), screenColor());
        notifyScriptWarning(QStringLiteral("Failed to restore from backup! Restored to screencolor: "
                                           "hadBackup=0 backgroundDrawn=%1")
                                .arg(filled ? 1 : 0));
    }

    m_frameOpen = false;
    endPrimaryFrame();
    m_dirty = QRect();
    if (m_presenter->present(m_primary, m_primary.rect(), false) != platform::PresentStatus::Ok) {
        reportDirect2DError(hresult::Fail, __LINE__, m_presenter->lastError());
        return false;
    }
    return true;
}

void Direct2DGraphics::reattachToWindow()
{
    GraphicsLocker locker(*this);
    if (m_primary.isNull() || !m_presenter->drawsIntoWindow())
        return;
    // The picture goes over to the new surface as a recovery's backup does; the script's own
    // backup is kept for a recovery of its own.
    const QImage kept = std::exchange(m_backup, m_primary.copy());
    if (!recreatePrimary())
        reportDirect2DError(hresult::Fail, __LINE__, m_presenter->lastError());
    m_backup = kept;
}

// ---- Vertical blank ------------------------------------------------------------------------------

qint32 Direct2DGraphics::verticalBlankMode()
{
    return m_presenter->hasBlockingVBlankWait() ? vblankmode::WaitForVerticalBlank
                                                : vblankmode::NotSupported;
}

bool Direct2DGraphics::waitForVerticalBlank()
{
    GraphicsLocker locker(*this);
    return m_presenter->waitForVBlank() == platform::VBlankStatus::Ok;
}

bool Direct2DGraphics::waitForVerticalBlankEnd()
{
    return notImplemented(__LINE__, "arvella::Direct2DGraphics::waitForVerticalBlankEnd");
}

bool Direct2DGraphics::pollVerticalBlankEnd()
{
    return notImplemented(__LINE__, "arvella::Direct2DGraphics::pollVerticalBlankEnd");
}

// ---- Window --------------------------------------------------------------------------------------

bool Direct2DGraphics::windowOrigin(qint32& x, qint32& y)
{
    x = 0;
    y = 0;
    if (!hasWindowSize())
        return true;
    RunWindow* window = RunWindow::current();
    if (!window) {
        reportEngineError(QStringLiteral("no run window"), __LINE__, RendererSource);
        return false;
    }
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    x = origin.x();
    y = origin.y();
    return true;
}

void Direct2DGraphics::logVBlankSource()
{
    m_loggedVBlankSource = vblankSourceName();
    Logger* logger = Logger::instance();
    if (!logger)
        return;
    QString line = QStringLiteral("VBlankSource=%1").arg(m_loggedVBlankSource);
    const QStringList notes = m_presenter->vblankNotes();
    if (!notes.isEmpty())
        line += QStringLiteral("\t") + notes.join(QStringLiteral("; "));
    logger->log(line);
    // The engine waits for the next vertical blank after a present that asked to wait; here that
    // present itself returns at the blank its frame appeared at (the blocking swap, or the
    // simulated grid), and a second wait would lose a whole frame.
    logger->log(QStringLiteral("VBlankAfterPresent=skipped\tA waiting present returns at the "
                               "vertical blank that shows its frame (%1).")
                    .arg(m_presenter->hasBlockingVBlankWait() ? QStringLiteral("blocking wait")
                                                              : QStringLiteral("throttled swap")));
}

void Direct2DGraphics::logPresentToScanout()
{
    Logger* logger = Logger::instance();
    if (!logger)
        return;
    const platform::ScanoutMeasurement measured = m_presenter->measurePresentToScanout(ScanoutMeasurePresents);
    if (measured.median < 0) {
        logger->log(QStringLiteral("PresentToScanout=unknown\t%1").arg(measured.method));
        return;
    }
    if (measured.presents <= 0) {
        logger->log(QStringLiteral("PresentToScanout=%1\t%2").arg(measured.median).arg(measured.method));
        return;
    }
    logger->log(QStringLiteral("PresentToScanout=%1\tvertical blanks from present to screen, median of "
                               "%2 presents (%3 to %4), %5")
                    .arg(measured.median)
                    .arg(measured.presents)
                    .arg(measured.minimum)
                    .arg(measured.maximum)
                    .arg(measured.method));
}

void Direct2DGraphics::connectRunWindow()
{
    RunWindow* window = RunWindow::current();
    if (window == m_frameWindow.data())
        return;
    disconnectRunWindow();
    m_frameWindow = window;
    if (window)
        window->setFrameSource([this] { return screenImage(); });
}

void Direct2DGraphics::disconnectRunWindow()
{
    if (m_frameWindow)
        m_frameWindow->setFrameSource({});
    m_frameWindow.clear();
}

// ---- Lock and state ------------------------------------------------------------------------------

bool Direct2DGraphics::lock()
{
    m_lock.lock();
    return true;
}

bool Direct2DGraphics::unlock()
{
    m_lock.unlock();
    return true;
}

void Direct2DGraphics::noteAcceptedInput(qint64 counterStamp)
{
    m_presenter->frameLog().appendInput(counterStamp);
}

void Direct2DGraphics::noteMediaPicture(qint64 counterStamp)
{
    if (m_presenter)
        m_presenter->frameLog().appendPicture(counterStamp);
}

qint64 Direct2DGraphics::latestFrameOnset() const
{
    if (!m_presenter)
        return -1;
    const platform::FrameRecord latest = m_presenter->frameLog().last();
    return latest.sequence == 0 ? -1 : latest.onsetTime;
}

QString Direct2DGraphics::vblankSourceName() const
{
    return m_presenter->vblankSourceName();
}

quint32 Direct2DGraphics::surfaceGeneration() const
{
    std::lock_guard locker(m_lock);
    return m_generation;
}

QImage Direct2DGraphics::primaryImage() const
{
    std::lock_guard locker(m_lock);
    return m_primary;
}

QImage Direct2DGraphics::screenImage() const
{
    std::lock_guard locker(m_lock);
    // A painter is writing into the image while a frame is open: hand out a copy of its own.
    return m_painter ? m_primary.copy() : m_primary;
}

bool Direct2DGraphics::isFrameOpen() const
{
    std::lock_guard locker(m_lock);
    return m_frameOpen;
}

bool Direct2DGraphics::hasBackup() const
{
    std::lock_guard locker(m_lock);
    return !m_backup.isNull();
}

int Direct2DGraphics::recreationCount() const
{
    std::lock_guard locker(m_lock);
    return m_recreationCount;
}

void Direct2DGraphics::setScreenColor(ColorSetting* color)
{
    m_screenColor = color;
}

ColorSetting& Direct2DGraphics::screenColor()
{
    return m_screenColor ? *m_screenColor : m_defaultScreenColor;
}

// ---- The run window's view of the display --------------------------------------------------------

void Direct2DGraphics::RunWindowAdapter::updateLayout()
{
    m_display.updateLayout();
}

QRect Direct2DGraphics::RunWindowAdapter::windowRect() const
{
    return m_display.windowRect();
}

QRect Direct2DGraphics::RunWindowAdapter::screenRect() const
{
    return m_display.screenRect();
}

bool Direct2DGraphics::RunWindowAdapter::hasWindowSize() const
{
    return m_display.hasWindowSize();
}

bool Direct2DGraphics::RunWindowAdapter::clearScreen()
{
    return m_display.clearScreen(m_display.screenColor());
}

bool Direct2DGraphics::RunWindowAdapter::present(bool waitForVerticalBlank, bool force)
{
    return m_display.present(waitForVerticalBlank, force);
}

bool Direct2DGraphics::RunWindowAdapter::primaryRecreated()
{
    return m_display.primaryRecreated();
}

void Direct2DGraphics::RunWindowAdapter::windowRecreated()
{
    m_display.reattachToWindow();
}

bool Direct2DGraphics::RunWindowAdapter::isActive() const
{
    return m_display.isActive();
}

} // namespace arvella
