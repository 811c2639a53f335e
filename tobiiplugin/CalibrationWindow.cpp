/*
 * Runs a calibration as a chain of queued signals and clock deadlines that one modal loop works
 * off. Showing the window starts the chain; each target then gets a deadline, a measurement
 * request and a completion that leads to the next target, until none is left and the computation
 * is requested. The tracker, the points and prepare have to be in place before each runModal,
 * because a run uses up its points. The SDK's completion handlers only compare the run number,
 * emit a signal and set the wake signal; the queued slots do the rest.
 */
#include "tobiiplugin/CalibrationWindow.h"

#include "tobiiplugin/TobiiEyeTracker.h"
#include "platform/core/PerformanceCounter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace tobiiplugin {

namespace {

// How long the modal loop waits at most before it looks at the window system's events again.
constexpr qint64 PollMs = 10;

// Dividing first gives whole counts per millisecond. At 10,000,000 counts a second, for example,
// 10 ms would be 100,000 counts.
qint64 msToCounts(qint64 ms)
{
    return ms * (arvella::platform::CountsPerSecond / 1000);
}

} // namespace

CalibrationWindow::CalibrationWindow(TobiiEyeTracker* plugin) : m_plugin(plugin)
{
    setObjectName(QStringLiteral("calibrationWindow"));
    // Closing this window must not count as closing the application's last one.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("calibrationLabel"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(48);
    m_label->setFont(font);
    auto* layout = new QVBoxLayout(this);
    // The spare height is split 3 to 7, which puts the text above the middle.
    layout->addStretch(3);
    layout->addWidget(m_label);
    layout->addStretch(7);

    auto* abort = new QShortcut(QKeySequence(tr("Ctrl+Q")), this);
    abort->setObjectName(QStringLiteral("abortShortcut"));
    abort->setContext(Qt::WindowShortcut);
    connect(abort, &QShortcut::activated, this, &CalibrationWindow::abortCalibration);

    // Queued, as are the connections below: the slots run from the modal loop's event processing
    // and not inside the emitting call, be it an SDK handler or the window's own show event.
    connect(plugin, &TobiiEyeTracker::connectionError, this, &CalibrationWindow::abortCalibration,
            Qt::QueuedConnection);
    connect(this, &CalibrationWindow::dialogShown, this, &CalibrationWindow::startNextOrFinish,
            Qt::QueuedConnection);
    connect(this, &CalibrationWindow::pointCompleted, this, &CalibrationWindow::handlePointCompleted,
            Qt::QueuedConnection);
    connect(this, &CalibrationWindow::computeCompleted, this, &CalibrationWindow::handleComputeCompleted,
            Qt::QueuedConnection);
    connect(this, &CalibrationWindow::computeFailed, this, &CalibrationWindow::handleComputeFailed,
            Qt::QueuedConnection);
}

CalibrationWindow::~CalibrationWindow() = default;

void CalibrationWindow::setTracker(tobiisdk::EyeTracker::pointer_t tracker)
{
    m_tracker = std::move(tracker);
}

void CalibrationWindow::loadCalibrationPoints()
{
    m_points = {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
}

void CalibrationWindow::prepare(const QRect& screen)
{
    hideTarget();
    QPalette colours = palette();
    // All three groups are set, so the grey stays the same when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Window, Qt::gray);
    setPalette(colours);
    setAutoFillBackground(true);
    setGeometry(screen);
    setWindowState(windowState() | Qt::WindowFullScreen);
    m_label->setText(tr("Focus on each green dot as they appear on the screen."));
    m_firstStepPending = true;
    // Completion handlers that captured an earlier number return from now on without emitting
    // anything.
    ++m_run;
    m_tickAt.reset();
    m_startAt.reset();
    m_calibration.reset();
    m_failure.reset();
}

QString CalibrationWindow::text() const
{
    return m_label->text();
}

int CalibrationWindow::runModal()
{
    m_done = false;
    setResult(Rejected);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    arvella::platform::IClock& clock = arvella::platform::clock();
    while (!m_done) {
        // Reset before the events are processed, not after. A completion that arrives during or
        // after the processing leaves the signal set, and the wait below returns at once instead
        // of missing it.
        m_wake.reset();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_done)
            break;
        const qint64 now = clock.counts();
        // The deadline is cleared before the step runs, so it fires once. The loop then returns to
        // the events, because the step may have ended the run or set the next deadline.
        if (m_startAt && *m_startAt <= now) {
            m_startAt.reset();
            startNextOrFinish();
            continue;
        }
        if (m_tickAt && *m_tickAt <= now) {
            m_tickAt.reset();
            timerTick();
            continue;
        }
        // Waits for the nearest of the poll interval and the pending deadlines: 4 ms if a
        // measurement is due in 4 ms, 10 ms if it is due in 2000 ms.
        qint64 deadline = now + msToCounts(PollMs);
        for (const std::optional<qint64>& due : {m_startAt, m_tickAt}) {
            if (due)
                deadline = std::min(deadline, *due);
        }
        clock.waitForSignal(deadline, m_wake);
    }
    hide();
    if (m_failure) {
        // Copied and cleared before the throw, so the failure is raised only once.
        const tobiisdk::EyeTrackerException failure = *m_failure;
        m_failure.reset();
        throw failure;
    }
    return result();
}

// QDialog's accept and reject, and with them the Escape key, end up here, so this one flag stops
// the loop whichever way the dialog ends.
void CalibrationWindow::done(int result)
{
    m_done = true;
    QDialog::done(result);
}

void CalibrationWindow::showEvent(QShowEvent* event)
{
    emit dialogShown();
    QDialog::showEvent(event);
}

void CalibrationWindow::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect();
    // In a window 1000 pixels wide, 0.1 puts the centre at 100 and the circle from 78 to 122. A
    // hidden target takes the same path with transparent colours.
    const double cx = m_currentX * (area.right() - area.left() + 1);
    const double cy = m_currentY * (area.bottom() - area.top() + 1);
    const double radius = TargetDiameter / 2.0;
    painter.setPen(m_outlineColour);
    painter.setBrush(m_fillColour);
    painter.drawEllipse(QRectF(cx - radius, cy - radius, TargetDiameter, TargetDiameter));
    painter.fillRect(QRectF(cx - 1, cy - 1, 2, 2), m_outlineColour);
}

void CalibrationWindow::hideTarget()
{
    m_fillColour = Qt::transparent;
    m_outlineColour = Qt::transparent;
    update();
}

// Exceptions must not pass through Qt's event dispatch, from which the slots run. The failure is
// therefore stored, and the abort makes the loop end. A missing tracker is treated like a failing
// SDK call.
void CalibrationWindow::callTracker(const std::function<void()>& call)
{
    try {
        if (!m_tracker)
            throw tobiisdk::EyeTrackerException(5, QStringLiteral("The eyetracker is not initialized."));
        call();
    } catch (const tobiisdk::EyeTrackerException& e) {
        m_failure = e;
        abortCalibration();
    }
}

// Takes one of three steps per call: start the calibration, show the next target, or request the
// computation. With five targets the delays alone add up to 3 s plus five times 2 s, so 13 s on
// the platform clock.
void CalibrationWindow::startNextOrFinish()
{
    arvella::platform::IClock& clock = arvella::platform::clock();
    if (m_firstStepPending) {
        // Set before the tracker is called, because a failing startCalibration clears it again
        // through abortCalibration.
        m_startAt = clock.counts() + msToCounts(FirstTargetDelayMs);
        m_firstStepPending = false;
        callTracker([this] { m_tracker->startCalibration(); });
        return;
    }
    if (!m_points.isEmpty()) {
        const QPointF point = m_points.takeFirst();
        m_currentX = point.x();
        m_currentY = point.y();
        m_fillColour = Qt::green;
        m_outlineColour = Qt::black;
        update();
        m_tickAt = clock.counts() + msToCounts(MeasureDelayMs);
        return;
    }
    m_label->setText(tr("Computing calibration. Please wait..."));
    callTracker([this] {
        m_tracker->computeCalibration([this, run = m_run.load()](quint32 code) {
            if (run != m_run.load())
                return;
            if (code == 0)
                emit computeCompleted();
            else
                emit computeFailed();
            // Set after the signal is emitted, so the woken loop already finds the queued event.
            m_wake.set();
        });
    });
}

void CalibrationWindow::timerTick()
{
    callTracker([this] {
        // The handler ignores its code: a completion moves on to the next target either way, and
        // the code of the computation decides the result.
        m_tracker->addCalibrationPoint({m_currentX, m_currentY}, [this, run = m_run.load()](quint32) {
            if (run != m_run.load())
                return;
            emit pointCompleted();
            m_wake.set();
        });
    });
}

void CalibrationWindow::handlePointCompleted()
{
    // Hidden first, so the last target is gone while the computation runs.
    hideTarget();
    startNextOrFinish();
}

void CalibrationWindow::handleComputeCompleted()
{
    qDebug().noquote() << QStringLiteral("Eye Tracker Calibration Compute Succeeded");
    // Accepting only marks the run as done; runModal returns after this slot has finished, so the
    // calibration is stored by then. The fetch bypasses callTracker, which would turn the result
    // into a rejection: a failed fetch is only logged, the result stays accepted and
    // hasCalibration gives false.
    accept();
    try {
        m_calibration = m_tracker->calibration();
    } catch (const tobiisdk::EyeTrackerException& e) {
        qWarning().noquote() << QStringLiteral("The computed calibration could not be fetched: %1")
                                    .arg(QString::fromUtf8(e.what()));
    }
}

void CalibrationWindow::handleComputeFailed()
{
    qDebug().noquote() << QStringLiteral("Eye Tracker Calibration Compute Failed");
    reject();
    m_calibration.reset();
}

void CalibrationWindow::abortCalibration()
{
    // Without pending deadlines, no further target or measurement can start from the loop.
    m_tickAt.reset();
    m_startAt.reset();
    reject();
}

} // namespace tobiiplugin
