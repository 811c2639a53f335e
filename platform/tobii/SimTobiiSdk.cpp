/*
 * Simulates an eye-tracker SDK from a SimScenario. SimTobiiSdk hands out the main loop, browser
 * and factories, and a factory makes the tracker. All but the loop share one State with the
 * script, the faults left and the journal. Later events, such as a found tracker, a gaze item or a
 * lost connection, are tasks scheduled on the SimMainLoop and run by the thread inside run().
 * Browsers and trackers hold the loop by weak pointer, and their events hold them the same way, so
 * a pending event does not keep a tracker or browser alive.
 */
#include "platform/tobii/SimTobiiSdk.h"

#include "platform/core/IClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/WaitSignal.h"

#include <QFile>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tobiisdk {

using arvella::platform::clock;
using arvella::platform::CountsPerSecond;
using arvella::platform::IClock;

namespace {

qint64 msToCounts(qint64 ms)
{
    return ms * (CountsPerSecond / 1000);
}

// Six significant digits hide the noise of a float widened to double: 59.94f is written as 59.94.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// The journal and the faults, shared by the SDK and everything it made.
struct SimTobiiSdk::State
{
    // The parameter has been moved from once the member is set, so the rest reads this->scenario.
    // Member order matters: scenario is declared before sdkFaults and is thus initialised first.
    // The faults are copied because their counts run down while the scenario stays const.
    explicit State(SimScenario scenario) : scenario(std::move(scenario)), sdkFaults(this->scenario.faults)
    {
        for (const SimTrackerScript& tracker : this->scenario.trackers)
            trackerFaults.push_back(tracker.faults);
    }

    void record(const QString& line)
    {
        // Held over the file write too, so the file receives lines in the order of the journal. If
        // the file cannot be opened, the line is still in the journal kept in memory.
        std::lock_guard lock(mutex);
        journal.append(line);
        if (scenario.journalPath.isEmpty())
            return;
        QFile file(scenario.journalPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line.toUtf8() + '\n');
    }

    // Raises the fault scripted for the operation (of the tracker with this index, or of the SDK
    // itself for -1), if any is left.
    void raiseIfScripted(int tracker, const QString& operation)
    {
        // Copied out of the locked block, because record() locks the same mutex and one thread
        // cannot lock a std::mutex twice.
        SimFault fault;
        {
            std::lock_guard lock(mutex);
            QMap<QString, SimFault>& faults = tracker < 0 ? sdkFaults : trackerFaults.at(tracker);
            auto it = faults.find(operation);
            if (it == faults.end() || it->times == 0)
                return;
            // With times 2 the first call leaves 1, the second leaves 0 and both raise; the third
            // finds 0 and passes. A negative count is left alone and does not run out.
            if (it->times > 0)
                --it->times;
            fault = *it;
        }
        record(QStringLiteral("fault %1 %2").arg(operation).arg(fault.code));
        throw EyeTrackerException(fault.code, fault.message);
    }

    // Guards the journal and both fault tables. The scenario is const and is read without it.
    mutable std::mutex mutex;
    const SimScenario scenario;
    // The faults left, under the mutex.
    QMap<QString, SimFault> sdkFaults;
    std::vector<QMap<QString, SimFault>> trackerFaults;
    QStringList journal;
};

namespace {

// The SDK's main loop: tasks at instants of the platform clock, run on the thread inside run().
// While tasks are scheduled the thread is a worker on the clock's time (so on a simulated clock
// every task runs at its exact virtual instant); with nothing scheduled it waits for a post.
class SimMainLoop final : public MainLoop, public std::enable_shared_from_this<SimMainLoop>
{
public:
    using Task = std::function<void()>;

    ~SimMainLoop() override
    {
        std::lock_guard lock(m_mutex);
        m_seats.clear();
    }

    void run() override
    {
        IClock& platformClock = clock();
        m_loopThread = std::this_thread::get_id();
        std::unique_ptr<IClock::WorkerSeat> taken;
        for (;;) {
            // Reset before the tasks are looked at. A post that arrives later sets the signal
            // again and ends the wait below; resetting after the look could erase that post and
            // delay its task.
            m_signal.reset();
            std::vector<Task> due;
            std::optional<qint64> next;
            {
                std::lock_guard lock(m_mutex);
                // One seat is enough for this thread, however many posts reserved one; the others
                // are released.
                if (!m_seats.empty()) {
                    if (!taken)
                        taken = m_seats.front()->take();
                    m_seats.clear();
                }
                // Checked before tasks are collected, so those still queued at quit are dropped,
                // even if due.
                if (m_quit)
                    break;
                const qint64 now = platformClock.counts();
                while (!m_tasks.empty() && m_tasks.begin()->first <= now) {
                    due.push_back(std::move(m_tasks.begin()->second));
                    m_tasks.erase(m_tasks.begin());
                }
                if (!m_tasks.empty())
                    next = m_tasks.begin()->first;
            }
            // Run without the lock, since tasks may call schedule() or quit(), which take it. A
            // quit() made here takes effect once the rest of this batch has run.
            for (Task& task : due)
                task();
            // The tasks may have added work or used up time, so the queue is looked at again
            // before a wait.
            if (!due.empty())
                continue;
            if (next) {
                platformClock.waitForSignal(*next, m_signal);
            } else {
                // Nothing to wait for on the clock: no longer a worker on its time.
                taken.reset();
                m_signal.waitFor(qint64(100) * 1000 * 1000);
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
            m_tasks.clear();
            m_seats.clear();
        }
        taken.reset();
        m_loopThread = std::thread::id();
    }

    // Can be called from a task, from another thread or before run(), which then returns without
    // running a task.
    void quit() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_signal.set();
    }

    // Runs task on the loop at the clock's instant at (at once when due). Tasks due at one instant
    // run in the order they were scheduled.
    void schedule(qint64 at, Task task)
    {
        {
            std::lock_guard lock(m_mutex);
            // Tasks are accepted before run() is entered, but not after quit() or once run() has
            // ended.
            if (!m_running || m_quit)
                return;
            // From another thread: the loop must not fall behind the caller's next wait.
            if (std::this_thread::get_id() != m_loopThread.load()) {
                // Reserved under the same lock as the task is queued, so run() finds both
                // together. Before run() no thread counts as the loop's, so a seat is asked for
                // then as well. If the clock gives none, the task is queued all the same.
                if (std::unique_ptr<IClock::WorkerSeat> seat = clock().reserveWorker())
                    m_seats.push_back(std::move(seat));
            }
            m_tasks.emplace(at, std::move(task));
        }
        m_signal.set();
    }

private:
    std::mutex m_mutex;
    // Ordered by instant. A multimap keeps equal keys in order of insertion, which gives tasks of
    // one instant their order.
    std::multimap<qint64, Task> m_tasks;
    std::vector<std::unique_ptr<IClock::WorkerSeat>> m_seats;
    arvella::platform::WaitSignal m_signal;
    bool m_quit = false;
    bool m_running = true;
    // Atomic because run() writes it without the lock while other threads may be in schedule().
    std::atomic<std::thread::id> m_loopThread;
};

// The simulated loop behind loop; what it schedules is dropped once the loop is gone.
std::weak_ptr<SimMainLoop> simLoop(MainLoop& loop)
{
    // Only loops of this class can take the tasks, so any other is refused before a browser or
    // tracker is made for it.
    auto* sim = dynamic_cast<SimMainLoop*>(&loop);
    if (sim == nullptr)
        throw EyeTrackerException(SimTobiiSdk::ForeignLoop,
                                  QStringLiteral("The main loop was not made by this SDK."));
    return sim->weak_from_this();
}

void scheduleOn(const std::weak_ptr<SimMainLoop>& loop, qint64 at, SimMainLoop::Task task)
{
    if (auto shared = loop.lock())
        shared->schedule(at, std::move(task));
}

void scheduleAfterMs(const std::weak_ptr<SimMainLoop>& loop, qint64 ms, SimMainLoop::Task task)
{
    scheduleOn(loop, clock().counts() + msToCounts(ms), std::move(task));
}

class SimCalibration final : public Calibration
{
public:
    explicit SimCalibration(QList<Point2D> points) : m_points(std::move(points)) {}
    QList<Point2D> points() const override { return m_points; }

private:
    QList<Point2D> m_points;
};

// Plays one tracker of the scenario. Its operations, handler registration aside, pass through
// enter() and then use the state under m_mutex; deferred results come back as tasks on the loop.
// Settings start as copies from the script, so a newly made tracker begins with the scripted
// values again.
class SimEyeTracker final : public EyeTracker, public std::enable_shared_from_this<SimEyeTracker>
{
public:
    SimEyeTracker(std::shared_ptr<SimTobiiSdk::State> state, int index, std::weak_ptr<SimMainLoop> loop)
        : m_state(std::move(state)), m_index(index), m_loop(std::move(loop))
    {
        const SimTrackerScript& script = this->script();
        m_frameRate = script.frameRate;
        m_lowBlinkMode = script.lowBlinkMode;
        m_unitName = script.unitName;
        m_illuminationMode = script.illuminationMode;
    }

    // Schedules the losses counted from the connection.
    void connected() { scheduleConnectionErrors(SimConnectionError::Connect); }

    // The call is journalled before the rate is checked, so a refused rate shows up there too.
    // With 60 and 120 offered, 120 passes and 90 raises InvalidFrameRate.
    void setFrameRate(float rate) override
    {
        enter(QStringLiteral("setFrameRate"), number(rate));
        if (!script().frameRates.contains(rate))
            throw EyeTrackerException(
                SimTobiiSdk::InvalidFrameRate,
                QStringLiteral("The eye tracker does not offer the frame rate %1.").arg(number(rate)));
        {
            std::lock_guard lock(m_mutex);
            m_frameRate = rate;
        }
        // Handlers are told from the loop, not from inside this call. The rate is captured, so two
        // quick changes are reported as two values, in order.
        std::weak_ptr<SimEyeTracker> weak = weak_from_this();
        scheduleOn(m_loop, clock().counts(), [weak, rate] {
            if (auto self = weak.lock())
                self->call(self->m_frameRateHandlers, rate);
        });
    }

    void setLowBlinkMode(int mode) override
    {
        enter(QStringLiteral("setLowBlinkMode"), QString::number(mode));
        std::lock_guard lock(m_mutex);
        m_lowBlinkMode = mode;
    }

    void setUnitName(const QString& name) override
    {
        enter(QStringLiteral("setUnitName"), name);
        std::lock_guard lock(m_mutex);
        m_unitName = name;
    }

    void setIlluminationMode(const QString& mode) override
    {
        enter(QStringLiteral("setIlluminationMode"), mode);
        if (!script().illuminationModes.contains(mode))
            throw EyeTrackerException(
                SimTobiiSdk::InvalidMode,
                QStringLiteral("The eye tracker does not offer the illumination mode '%1'.").arg(mode));
        std::lock_guard lock(m_mutex);
        m_illuminationMode = mode;
    }

    float frameRate() override
    {
        enter(QStringLiteral("frameRate"));
        std::lock_guard lock(m_mutex);
        return m_frameRate;
    }

    QList<float> frameRates() override
    {
        enter(QStringLiteral("frameRates"));
        return script().frameRates;
    }

    int lowBlinkMode() override
    {
        enter(QStringLiteral("lowBlinkMode"));
        std::lock_guard lock(m_mutex);
        return m_lowBlinkMode;
    }

    QString unitName() override
    {
        enter(QStringLiteral("unitName"));
        std::lock_guard lock(m_mutex);
        return m_unitName;
    }

    QString illuminationMode() override
    {
        enter(QStringLiteral("illuminationMode"));
        std::lock_guard lock(m_mutex);
        return m_illuminationMode;
    }

    QList<QString> illuminationModes() override
    {
        enter(QStringLiteral("illuminationModes"));
        return script().illuminationModes;
    }

    UnitInfo unitInfo() override
    {
        enter(QStringLiteral("unitInfo"));
        return script().unit;
    }

    // Each start opens a new generation. If tracking was already on, the pending item of the
    // former run finds a different number and ends that run, so two timelines do not deliver side
    // by side.
    void startTracking() override
    {
        enter(QStringLiteral("startTracking"));
        quint64 generation = 0;
        qint64 start = clock().counts();
        {
            std::lock_guard lock(m_mutex);
            generation = ++m_trackingGeneration;
            m_tracking = true;
        }
        scheduleConnectionErrors(SimConnectionError::Tracking);
        // An empty timeline must not be scheduled, since the item is picked by index modulo its
        // size.
        if (!script().gaze.isEmpty())
            scheduleGaze(generation, start, 0);
    }

    // The new generation disables the gaze task already queued. Scripted connection losses stay
    // queued.
    void stopTracking() override
    {
        enter(QStringLiteral("stopTracking"));
        std::lock_guard lock(m_mutex);
        ++m_trackingGeneration;
        m_tracking = false;
    }

    // Points of an earlier calibration are forgotten, but its computed result stays available
    // until a new one succeeds.
    void startCalibration() override
    {
        enter(QStringLiteral("startCalibration"));
        {
            std::lock_guard lock(m_mutex);
            m_calibrating = true;
            m_points.clear();
        }
        scheduleConnectionErrors(SimConnectionError::Calibration);
    }

    // The task does not refer to the tracker, so done is called even if the tracker is released or
    // loses its connection in the meantime.
    void addCalibrationPoint(Point2D point, CompletionHandler done) override
    {
        enter(QStringLiteral("addCalibrationPoint"), number(point.x) + u',' + number(point.y));
        {
            std::lock_guard lock(m_mutex);
            if (!m_calibrating)
                throw EyeTrackerException(SimTobiiSdk::NotCalibrating,
                                          QStringLiteral("The eye tracker is not calibrating."));
            // Counted at once, not when the measurement is reported, so a computation asked for
            // straight away includes it. A non-zero pointResult does not take it out again.
            m_points.append(point);
        }
        const quint32 result = script().pointResult;
        scheduleAfterMs(m_loop, script().pointDelayMs, [done = std::move(done), result] {
            if (done)
                done(result);
        });
    }

    void computeCalibration(CompletionHandler done) override
    {
        enter(QStringLiteral("computeCalibration"));
        QList<Point2D> points;
        {
            std::lock_guard lock(m_mutex);
            if (!m_calibrating)
                throw EyeTrackerException(SimTobiiSdk::NotCalibrating,
                                          QStringLiteral("The eye tracker is not calibrating."));
            points = m_points;
        }
        // Without points the computation fails whatever the script says. The points were copied
        // above, so later ones do not enter this result.
        const quint32 result =
            points.isEmpty() ? quint32(SimTobiiSdk::CalibrationFailed) : script().computeResult;
        std::weak_ptr<SimEyeTracker> weak = weak_from_this();
        scheduleAfterMs(m_loop, script().computeDelayMs, [weak, done = std::move(done), result, points] {
            // The lock ends with this block, so done can call calibration() on the tracker.
            // Calibration mode ends on failure too, but the former result is replaced only on
            // success.
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->m_mutex);
                self->m_calibrating = false;
                if (result == 0)
                    self->m_calibration = std::make_shared<SimCalibration>(points);
            }
            if (done)
                done(result);
        });
    }

    Calibration::pointer_t calibration() override
    {
        enter(QStringLiteral("calibration"));
        std::lock_guard lock(m_mutex);
        return m_calibration;
    }

    // Registering a handler does not go through enter(): it is not journalled, has no scripted
    // fault and works after the connection is lost. The same holds for the two registrations
    // below.
    void addGazeDataHandler(std::function<void(GazeDataItem::pointer_t)> handler) override
    {
        std::lock_guard lock(m_mutex);
        m_gazeHandlers.push_back(std::move(handler));
    }

    void addConnectionErrorHandler(std::function<void(quint32)> handler) override
    {
        std::lock_guard lock(m_mutex);
        m_connectionErrorHandlers.push_back(std::move(handler));
    }

    void addFrameRateChangedHandler(std::function<void(float)> handler) override
    {
        std::lock_guard lock(m_mutex);
        m_frameRateHandlers.push_back(std::move(handler));
    }

private:
    const SimTrackerScript& script() const { return m_state->scenario.trackers.at(m_index); }

    // Journals the call, then raises a scripted fault or the lost connection.
    void enter(const QString& operation, const QString& argument = QString())
    {
        // Gives lines such as "TX300-0001: setFrameRate 120". The order matters: the call is
        // journalled even if it fails, and a scripted fault is raised ahead of the lost
        // connection.
        m_state->record(script().productId + QStringLiteral(": ") + operation +
                        (argument.isEmpty() ? QString() : u' ' + argument));
        m_state->raiseIfScripted(m_index, operation);
        std::lock_guard lock(m_mutex);
        if (m_lost)
            throw EyeTrackerException(SimTobiiSdk::ConnectionLost,
                                      QStringLiteral("The connection to the eye tracker was lost."));
    }

    // Calls every handler of the list outside the lock (a handler may call the tracker).
    template <typename Handler, typename... Arguments>
    void call(const std::vector<Handler>& list, Arguments... arguments)
    {
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(m_mutex);
            handlers = list;
        }
        for (const Handler& handler : handlers)
            handler(arguments...);
    }

    // Queues one item only; its task queues the following one after delivery. The chain ends when
    // the rate is not positive, when a timeline without repetition runs out, or when the task
    // finds its generation outdated.
    void scheduleGaze(quint64 generation, qint64 start, qint64 index)
    {
        float rate = 0;
        {
            std::lock_guard lock(m_mutex);
            rate = m_frameRate;
        }
        if (rate <= 0)
            return;
        const QList<SimGazeFrame>& timeline = script().gaze;
        if (index >= timeline.size() && !script().repeatGaze)
            return;
        // Computed from the start of tracking, not from the item before, so rounding errors do not
        // add up. At a steady 60 per second, index 0 falls 1/60 s after the start and index 59 one
        // second after it. Adding 0.5 rounds to the nearest count.
        const qint64 at = start + qint64(double(index + 1) * double(CountsPerSecond) / double(rate) + 0.5);
        std::weak_ptr<SimEyeTracker> weak = weak_from_this();
        scheduleOn(m_loop, at, [weak, generation, start, index, at] {
            auto self = weak.lock();
            if (!self)
                return;
            {
                std::lock_guard lock(self->m_mutex);
                if (!self->m_tracking || self->m_trackingGeneration != generation)
                    return;
            }
            const QList<SimGazeFrame>& frames = self->script().gaze;
            // Wraps around for repetition: with 3 items, index 4 gives the second one.
            const SimGazeFrame& frame = frames.at(int(index % frames.size()));
            auto item = std::make_shared<GazeDataItem>();
            // Counts become microseconds: at a steady 60 per second, index 59 carries 1000000. A
            // scripted timestamp is sent as it is and repeats with its item.
            item->timestamp = frame.timestamp.value_or((at - start) / (CountsPerSecond / 1000000));
            item->leftEyePosition = frame.leftEye;
            item->rightEyePosition = frame.rightEye;
            item->leftGazePoint3d = frame.leftGaze;
            item->rightGazePoint3d = frame.rightGaze;
            item->leftGazePoint2d = frame.left;
            item->rightGazePoint2d = frame.right;
            item->leftPupilDiameter = frame.leftPupil;
            item->rightPupilDiameter = frame.rightPupil;
            item->leftValidity = frame.leftValidity;
            item->rightValidity = frame.rightValidity;
            self->call(self->m_gazeHandlers, item);
            // Comes after the handlers. If one of them stopped tracking, the task queued here
            // finds the generation changed and does nothing.
            self->scheduleGaze(generation, start, index + 1);
        });
    }

    void scheduleConnectionErrors(SimConnectionError::From from)
    {
        for (const SimConnectionError& error : script().connectionErrors) {
            if (error.from != from)
                continue;
            std::weak_ptr<SimEyeTracker> weak = weak_from_this();
            const quint32 code = error.code;
            scheduleAfterMs(m_loop, error.afterMs, [weak, code] {
                auto self = weak.lock();
                if (!self)
                    return;
                {
                    std::lock_guard lock(self->m_mutex);
                    // The first loss wins; later ones neither reach the journal nor call the
                    // handlers.
                    if (self->m_lost)
                        return;
                    // Not undone in this object: from now on enter() raises at least
                    // ConnectionLost, and connecting again takes a new tracker.
                    self->m_lost = true;
                    self->m_tracking = false;
                    ++self->m_trackingGeneration;
                }
                self->m_state->record(self->script().productId + QStringLiteral(": connection lost ") +
                                      QString::number(code));
                self->call(self->m_connectionErrorHandlers, code);
            });
        }
    }

    std::shared_ptr<SimTobiiSdk::State> m_state;
    const int m_index;
    std::weak_ptr<SimMainLoop> m_loop;

    // Guards the state below. It is not held while State's mutex is taken, so the two cannot block
    // each other.
    std::mutex m_mutex;
    float m_frameRate = 0;
    int m_lowBlinkMode = 0;
    QString m_unitName;
    QString m_illuminationMode;
    bool m_tracking = false;
    // Raised by each start, stop and loss; a gaze task counts only for the number it was queued
    // with.
    quint64 m_trackingGeneration = 0;
    bool m_calibrating = false;
    bool m_lost = false;
    QList<Point2D> m_points;
    Calibration::pointer_t m_calibration;
    std::vector<std::function<void(GazeDataItem::pointer_t)>> m_gazeHandlers;
    std::vector<std::function<void(quint32)>> m_connectionErrorHandlers;
    std::vector<std::function<void(float)>> m_frameRateHandlers;
};

// Keeps only which tracker to connect to and the address asked for. An address without a tracker
// still gives a factory; the failure comes in createEyeTracker().
class SimEyeTrackerFactory final : public EyeTrackerFactory
{
public:
    // index -1: nothing answers at the address.
    SimEyeTrackerFactory(std::shared_ptr<SimTobiiSdk::State> state, int index, QString address)
        : m_state(std::move(state)), m_index(index), m_address(std::move(address))
    {
    }

    QString representation() const override
    {
        if (m_index < 0)
            return QStringLiteral("simulated eye tracker at %1 (none answers)").arg(m_address);
        return QStringLiteral("simulated eye tracker %1 at %2")
            .arg(m_state->scenario.trackers.at(m_index).productId, m_address);
    }

    EyeTracker::pointer_t createEyeTracker(MainLoop& loop) override
    {
        // Checked first, so a foreign loop is refused before a line is journalled or a fault used
        // up.
        std::weak_ptr<SimMainLoop> sim = simLoop(loop);
        if (m_index < 0) {
            m_state->record(QStringLiteral("createEyeTracker ") + m_address);
            throw EyeTrackerException(SimTobiiSdk::ConnectionFailed,
                                      QStringLiteral("No eye tracker answers at '%1'.").arg(m_address));
        }
        const QString productId = m_state->scenario.trackers.at(m_index).productId;
        m_state->record(productId + QStringLiteral(": createEyeTracker ") + m_address);
        m_state->raiseIfScripted(m_index, QStringLiteral("createEyeTracker"));
        auto tracker = std::make_shared<SimEyeTracker>(m_state, m_index, std::move(sim));
        // Has to follow make_shared: the scheduled tasks use weak_from_this(), which is still
        // empty inside the constructor.
        tracker->connected();
        return tracker;
    }

private:
    std::shared_ptr<SimTobiiSdk::State> m_state;
    int m_index;
    QString m_address;
};

class SimEyeTrackerInfo final : public EyeTrackerInfo
{
public:
    SimEyeTrackerInfo(std::shared_ptr<SimTobiiSdk::State> state, int index)
        : m_state(std::move(state)), m_index(index)
    {
    }

    QString productId() const override { return m_state->scenario.trackers.at(m_index).productId; }

    EyeTrackerFactory::pointer_t factory() const override
    {
        const SimTrackerScript& script = m_state->scenario.trackers.at(m_index);
        m_state->raiseIfScripted(m_index, QStringLiteral("factory"));
        // The address is preferred; the host name serves when there is none.
        return std::make_shared<SimEyeTrackerFactory>(
            m_state, m_index, !script.address.isEmpty() ? script.address : script.hostName);
    }

private:
    std::shared_ptr<SimTobiiSdk::State> m_state;
    int m_index;
};

// Reports the browsable trackers as timed events. start() queues all finds and removals at once,
// and the generation decides at delivery whether an event still counts, so a stop or a second
// start voids the earlier ones.
class SimEyeTrackerBrowser final : public EyeTrackerBrowser,
                                   public std::enable_shared_from_this<SimEyeTrackerBrowser>
{
public:
    SimEyeTrackerBrowser(std::shared_ptr<SimTobiiSdk::State> state, std::weak_ptr<SimMainLoop> loop)
        : m_state(std::move(state)), m_loop(std::move(loop))
    {
    }

    void setEventHandler(EventHandler handler) override
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }

    void start() override
    {
        m_state->record(QStringLiteral("browser: start"));
        m_state->raiseIfScripted(-1, QStringLiteral("startBrowser"));
        quint64 generation = 0;
        {
            std::lock_guard lock(m_mutex);
            generation = ++m_generation;
        }
        const QList<SimTrackerScript>& trackers = m_state->scenario.trackers;
        for (int i = 0; i < trackers.size(); ++i) {
            if (!trackers.at(i).browsable)
                continue;
            // With browseDelayMs 100 and lostAfterMs 500 the tracker is found after 100 ms and
            // removed after 600 ms.
            report(generation, i, TrackerFound, trackers.at(i).browseDelayMs);
            if (trackers.at(i).lostAfterMs >= 0)
                report(generation, i, TrackerRemoved,
                       trackers.at(i).browseDelayMs + trackers.at(i).lostAfterMs);
        }
    }

    void stop() override
    {
        m_state->record(QStringLiteral("browser: stop"));
        std::lock_guard lock(m_mutex);
        ++m_generation;
    }

private:
    void report(quint64 generation, int index, int kind, qint64 afterMs)
    {
        std::weak_ptr<SimEyeTrackerBrowser> weak = weak_from_this();
        scheduleAfterMs(m_loop, afterMs, [weak, generation, index, kind] {
            auto self = weak.lock();
            if (!self)
                return;
            EventHandler handler;
            {
                std::lock_guard lock(self->m_mutex);
                if (self->m_generation != generation)
                    return;
                // Read at delivery, so a handler set after start() still gets the events to come.
                // The copy is called without the lock, which lets it call stop() or
                // setEventHandler().
                handler = self->m_handler;
            }
            auto info = std::make_shared<SimEyeTrackerInfo>(self->m_state, index);
            self->m_state->record(
                QStringLiteral("browser: %1 %2")
                    .arg(kind == TrackerFound ? QStringLiteral("found") : QStringLiteral("removed"),
                         info->productId()));
            if (handler)
                handler(kind, info);
        });
    }

    std::shared_ptr<SimTobiiSdk::State> m_state;
    std::weak_ptr<SimMainLoop> m_loop;
    std::mutex m_mutex;
    EventHandler m_handler;
    quint64 m_generation = 0;
};

} // namespace

// The state is shared with browsers, factories and trackers, which can thus outlive the SDK
// object.
SimTobiiSdk::SimTobiiSdk(SimScenario scenario) : m_state(std::make_shared<State>(std::move(scenario))) {}

SimTobiiSdk::~SimTobiiSdk() = default;

void SimTobiiSdk::initialize()
{
    m_state->record(QStringLiteral("initialize"));
    m_state->raiseIfScripted(-1, QStringLiteral("initialize"));
}

MainLoop::pointer_t SimTobiiSdk::createMainLoop()
{
    m_state->raiseIfScripted(-1, QStringLiteral("createMainLoop"));
    // Has to be owned by a shared_ptr, or the weak pointers taken from the loop would be empty and
    // tasks dropped.
    return std::make_shared<SimMainLoop>();
}

EyeTrackerBrowser::pointer_t SimTobiiSdk::createBrowser(MainLoop& loop)
{
    std::weak_ptr<SimMainLoop> sim = simLoop(loop);
    m_state->raiseIfScripted(-1, QStringLiteral("createBrowser"));
    return std::make_shared<SimEyeTrackerBrowser>(m_state, std::move(sim));
}

EyeTrackerFactory::pointer_t SimTobiiSdk::createFactory(const QString& addressOrHostName)
{
    m_state->record(QStringLiteral("createFactory ") + addressOrHostName);
    m_state->raiseIfScripted(-1, QStringLiteral("createFactory"));
    const QList<SimTrackerScript>& trackers = m_state->scenario.trackers;
    for (int i = 0; i < trackers.size(); ++i) {
        const SimTrackerScript& tracker = trackers.at(i);
        // Addresses must match exactly, host names without regard to case: "LAB-TRACKER" finds
        // "lab-tracker". The empty checks keep an empty argument from matching a tracker that
        // lacks the field. The first match in script order wins.
        if ((!tracker.address.isEmpty() && tracker.address == addressOrHostName) ||
            (!tracker.hostName.isEmpty() &&
             tracker.hostName.compare(addressOrHostName, Qt::CaseInsensitive) == 0))
            return std::make_shared<SimEyeTrackerFactory>(m_state, i, addressOrHostName);
    }
    return std::make_shared<SimEyeTrackerFactory>(m_state, -1, addressOrHostName);
}

QStringList SimTobiiSdk::journal() const
{
    // The copy is made under the lock, as the loop thread may be adding lines.
    std::lock_guard lock(m_state->mutex);
    return m_state->journal;
}

} // namespace tobiisdk
