#pragma once

#include "platform/core/WaitSignal.h"
#include "platform/tobii/TobiiSdk.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointF>

#include <atomic>
#include <optional>

class QLabel;

namespace tobiiplugin {

class TobiiEyeTracker;

// The full-screen dialog in which the subject looks at five targets in turn while the tracker
// measures each, then waits for the calibration to be computed. It ends accepted when the
// computation succeeds and rejected when it fails, the connection is lost or Ctrl+Q aborts.
//
// Its waits (3 s before the first target, 2 s before each measurement) and its modal loop run on
// the platform clock (runModal), not on Qt timers, so that a simulated run takes no real time.
class CalibrationWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr qint64 FirstTargetDelayMs = 3000;
    static constexpr qint64 MeasureDelayMs = 2000;
    static constexpr int TargetDiameter = 44;

    explicit CalibrationWindow(TobiiEyeTracker* plugin);
    ~CalibrationWindow() override;

    // The tracker of the coming run (a reconnect may have replaced the one of the last run).
    void setTracker(tobiisdk::EyeTracker::pointer_t tracker);
    // The five targets, normalised to the window: the centre and the four corners' insets.
    void loadCalibrationPoints();
    // Hides the target, greys the window, sets its text and geometry (the screen's rectangle: a
    // full-screen request alone is ignored without a window manager) for a new run.
    void prepare(const QRect& screen);
    // Shows the window and runs it until it is done, waiting on the platform clock; the dialog's
    // result. An SDK failure inside the run is raised from here once the window closed.
    int runModal();

    QList<QPointF> points() const { return m_points; }
    QPointF currentPoint() const { return {m_currentX, m_currentY}; }
    QColor fillColour() const { return m_fillColour; }
    QColor outlineColour() const { return m_outlineColour; }
    QString text() const;
    bool hasCalibration() const { return m_calibration != nullptr; }

    void done(int result) override;

signals:
    void dialogShown();
    void pointCompleted();
    void computeCompleted();
    void computeFailed();

public slots:
    void startNextOrFinish();
    void timerTick();
    void abortCalibration();
    void handlePointCompleted();
    void handleComputeCompleted();
    void handleComputeFailed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs an SDK call of a slot; a failure ends the run rejected and is raised by runModal.
    void callTracker(const std::function<void()>& call);
    void hideTarget();

    // The single-shot timer of the measurement and the delayed first step, on the platform clock.
    std::optional<qint64> m_tickAt;
    std::optional<qint64> m_startAt;
    QLabel* m_label = nullptr;
    TobiiEyeTracker* m_plugin;
    tobiisdk::EyeTracker::pointer_t m_tracker;
    QList<QPointF> m_points;
    double m_currentX = 0;
    double m_currentY = 0;
    QColor m_fillColour = Qt::transparent;
    QColor m_outlineColour = Qt::transparent;
    tobiisdk::Calibration::pointer_t m_calibration;
    bool m_firstStepPending = false;
    bool m_done = false;
    std::optional<tobiisdk::EyeTrackerException> m_failure;
    // Set by the SDK's completion handlers, so that the modal loop's wait ends at once.
    arvella::platform::WaitSignal m_wake;
    // Counts the runs: a completion of an earlier, aborted run is not taken for one of this run.
    std::atomic<quint64> m_run{0};
};

} // namespace tobiiplugin
