/*
 * Simulates a display by working out at which blank each presented frame would appear and logging
 * it, while tests inject faults through counters. A frame must come after start and attach; it is
 * hashed first, then timed and logged under m_mutex, and a waiting present sleeps on the clock
 * last. Onsets are queued through m_lastOnsetIndex, so one frame's timing depends on those before
 * it. After a device loss, presents fail until attach or a restart.
 */
#include "platform/present/SimPresenter.h"

#include <algorithm>

#include "platform/core/IClock.h"
#include "platform/present/FrameLogFile.h"

#include <QImage>

namespace arvella::platform {

DisplayFacts SimPresenter::defaultDisplayFacts()
{
    DisplayFacts facts;
    facts.geometry = QRect(0, 0, 1920, 1080);
    facts.physicalSizeMm = QSizeF(510.0, 287.0);
    facts.colorDepth = 32;
    facts.refreshRate = 60.0;
    return facts;
}

SimPresenter::SimPresenter(IClock& clock, double refreshRate, qint64 phase)
    : m_vblank(clock, refreshRate, phase), m_facts(defaultDisplayFacts())
{
    // Keeps the rate as given, while the grid rounds to millihertz: 59.9404 is reported so, but
    // the blanks run at 59.940 Hz.
    m_facts.refreshRate = refreshRate;
}

SimPresenter::~SimPresenter() = default;

bool SimPresenter::start()
{
    std::lock_guard lock(m_mutex);
    if (!m_startFailure.isEmpty()) {
        m_lastError = m_startFailure;
        m_started = false;
        return false;
    }
    QString error;
    // vblankSourceName takes no lock, so it can be called here; a method that locks m_mutex would
    // deadlock, as the mutex is not recursive.
    if (!openFrameLogFileFromEnvironment(m_frameLog, m_vblank.clock().frequency(), vblankSourceName(), error)) {
        m_lastError = error;
        m_started = false;
        return false;
    }
    m_started = true;
    return true;
}

bool SimPresenter::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

// Injected fault counts, the start failure text and the attach and wait counters survive a stop.
void SimPresenter::stop()
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        m_frameLog.closeFile();
    m_started = false;
    m_attached = false;
    m_deviceLost = false;
}

DisplayFacts SimPresenter::displayFacts() const
{
    std::lock_guard lock(m_mutex);
    return m_facts;
}

double SimPresenter::refreshRate() const
{
    std::lock_guard lock(m_mutex);
    return m_facts.refreshRate;
}

// Takes m_hashMutex while holding m_mutex. Nothing may take them the other way round; hashOf
// therefore releases its lock before show takes m_mutex.
bool SimPresenter::attach(QWindow*, const QSize& size)
{
    std::lock_guard lock(m_mutex);
    if (!m_started) {
        m_lastError = QStringLiteral("The simulated display is not started.");
        return false;
    }
    m_attached = true;
    // No frame is queued on the new surface, so its first one need not wait behind the old
    // surface's last.
    m_lastOnsetIndex = -1;
    m_deviceLost = false;
    m_size = size;
    ++m_attachCount;
    // A new surface: its first frame is read whole.
    std::lock_guard hashLock(m_hashMutex);
    m_hasher.reset();
    return true;
}

void SimPresenter::detach()
{
    std::lock_guard lock(m_mutex);
    m_attached = false;
}

PresentStatus SimPresenter::present(const QImage& frame, const QRect& dirty, bool waitForVBlank)
{
    // The hash is computed before show checks anything, so the hasher has taken in the frame even
    // when show returns Failed or DeviceLost.
    return show(frame, dirty, waitForVBlank, hashOf(frame, &dirty));
}

PresentStatus SimPresenter::presentAgain(const QImage& frame, bool waitForVBlank)
{
    return show(frame, QRect(), waitForVBlank, hashOf(frame, nullptr));
}

quint64 SimPresenter::hashOf(const QImage& frame, const QRect* dirty)
{
    // Outside the display's lock: a frame read whole takes a while, and other threads may ask the
    // display meanwhile.
    std::lock_guard lock(m_hashMutex);
    return dirty ? m_hasher.hash(frame, *dirty) : m_hasher.hashAgain(frame);
}

quint64 SimPresenter::linesHashed() const
{
    std::lock_guard lock(m_hashMutex);
    return m_hasher.linesRead();
}

PresentStatus SimPresenter::show(const QImage& frame, const QRect& dirty, bool waitForVBlank, quint64 hash)
{
    qint64 onsetIndex = -1;
    bool waits = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started || !m_attached) {
            m_lastError = QStringLiteral("The simulated display has no window to present to.");
            return PresentStatus::Failed;
        }
        // Once lost, further presents do not use up the counter. After loseDevice(2), the first
        // present loses the device, later ones just report it, and the first present after the
        // next attach loses it again.
        if (m_deviceLost || takeFault(m_loseDevice)) {
            m_deviceLost = true;
            m_lastError = QStringLiteral("The simulated display device was lost.");
            return PresentStatus::DeviceLost;
        }

        FrameRecord record;
        record.presentTime = m_vblank.clock().counts();
        // A null rect is logged as the full frame, which includes each presentAgain.
        record.dirtyRect = dirty.isNull() ? QRect(QPoint(0, 0), frame.size()) : dirty;
        record.imageHash = hash;
        if (m_vblank.hasVBlank()) {
            const qint64 nextIndex = m_vblank.nextVBlankAfter(record.presentTime);
            // The next blank scans the frame out, unless a frame presented earlier is still
            // queued for it: as in a flip queue, each frame shows for at least one refresh, so a
            // frame presented before the blank of the frame ahead of it waits for the blank after.
            // One blank from present to screen, one more for each blank it waited or missed.
            onsetIndex = std::max(nextIndex, m_lastOnsetIndex + 1);
            if (takeFault(m_dropFrames)) {
                // Moved before m_lastOnsetIndex is stored, so later frames queue behind the
                // delayed one.
                ++onsetIndex;
                record.missed = true;
            }
            // At 60 Hz and phase 0, blanks 1, 2 and 3 fall at 166666, 333333 and 500000 counts. A
            // first frame presented at 100000 gets blank 1 and a count of 1. A second at 120000
            // also has nextIndex 1 but moves to blank 2, count 2; if dropped, it moves to blank 3,
            // count 3.
            record.scanoutFrames = onsetIndex - nextIndex + 1;
            m_lastOnsetIndex = onsetIndex;
            record.vblankIndex = onsetIndex;
            record.onsetTime = m_vblank.vblankTime(onsetIndex);
            if (waitForVBlank) {
                ++m_vblankWaits;
                // A failed wait still shows and logs the frame; the present then returns Ok at
                // once, with waited false.
                waits = !takeFault(m_failVBlankWaits);
            }
        } else {
            // Without blanks the frame shows immediately, and neither a drop nor a wait fault is
            // used up.
            record.onsetTime = record.presentTime;
        }
        record.waited = waits;
        m_frameLog.append(record);
    }
    // Sleeping outside the lock lets other threads use the presenter meanwhile.
    if (waits)
        m_vblank.waitFor(onsetIndex);
    return PresentStatus::Ok;
}

// Counts every call, even one that fails. The wait fault is shared with present, and is checked
// last so that a stopped or 0 Hz display does not spend it.
VBlankStatus SimPresenter::waitForVBlank()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_vblankWaits;
        if (!m_started) {
            m_lastError = QStringLiteral("The simulated display is not started.");
            return VBlankStatus::Failed;
        }
        if (!m_vblank.hasVBlank()) {
            m_lastError = QStringLiteral("The simulated display has no vertical blank (0 Hz).");
            return VBlankStatus::Unsupported;
        }
        if (takeFault(m_failVBlankWaits)) {
            m_lastError = QStringLiteral("The simulated vertical-blank wait failed.");
            return VBlankStatus::Failed;
        }
    }
    // Waits for the next blank from now, regardless of any frame queued for a later one.
    m_vblank.wait();
    return VBlankStatus::Ok;
}

bool SimPresenter::hasBlockingVBlankWait() const
{
    std::lock_guard lock(m_mutex);
    return m_vblank.hasVBlank();
}

QString SimPresenter::vblankSourceName() const
{
    return QStringLiteral("simulated");
}

QStringList SimPresenter::vblankNotes() const
{
    return QStringList();
}

ScanoutMeasurement SimPresenter::measurePresentToScanout(int)
{
    std::lock_guard lock(m_mutex);
    ScanoutMeasurement measurement;
    if (!m_vblank.hasVBlank()) {
        measurement.method = QStringLiteral("simulated display without vertical blank (0 Hz)");
        return measurement;
    }
    // Virtual time does not move for it: the simulated display shows every frame at the first
    // blank after its present, so there is nothing to find out.
    measurement.median = 1;
    measurement.minimum = 1;
    measurement.maximum = 1;
    measurement.method = QStringLiteral("simulated: a frame shows at the first vertical blank after its present");
    return measurement;
}

bool SimPresenter::drawsIntoWindow() const
{
    return false;
}

QString SimPresenter::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

void SimPresenter::raiseThreadPriority()
{
    std::lock_guard lock(m_mutex);
    ++m_priorityDepth;
}

void SimPresenter::restoreThreadPriority()
{
    std::lock_guard lock(m_mutex);
    // Surplus restores are ignored, so the depth never goes below zero.
    if (m_priorityDepth > 0)
        --m_priorityDepth;
}

void SimPresenter::setRefreshRate(double hz)
{
    std::lock_guard lock(m_mutex);
    m_vblank.setRefreshRate(hz);
    m_facts.refreshRate = hz;
}

// After setReportedRefreshRate(0) the facts say 0 Hz, yet presents still wait for blanks and
// hasBlockingVBlankWait stays true.
void SimPresenter::setReportedRefreshRate(double hz)
{
    std::lock_guard lock(m_mutex);
    m_facts.refreshRate = hz;
}

void SimPresenter::setDisplayFacts(const DisplayFacts& facts)
{
    std::lock_guard lock(m_mutex);
    m_facts = facts;
}

void SimPresenter::setPhase(qint64 phase)
{
    std::lock_guard lock(m_mutex);
    m_vblank.setPhase(phase);
}

// Replaces what is left of an earlier count: dropFrames(2) followed directly by dropFrames(1)
// drops one frame.
void SimPresenter::dropFrames(int count)
{
    std::lock_guard lock(m_mutex);
    m_dropFrames = count;
}

void SimPresenter::loseDevice(int count)
{
    std::lock_guard lock(m_mutex);
    m_loseDevice = count;
}

void SimPresenter::failVBlankWaits(int count)
{
    std::lock_guard lock(m_mutex);
    m_failVBlankWaits = count;
}

// Takes effect at the next start; a display already started keeps running.
void SimPresenter::setStartFailure(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_startFailure = text;
}

// Stays true after a device loss; only detach and stop clear it.
bool SimPresenter::isAttached() const
{
    std::lock_guard lock(m_mutex);
    return m_attached;
}

bool SimPresenter::isDeviceLost() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceLost;
}

// The size from the last successful attach, kept after detach and stop.
QSize SimPresenter::attachedSize() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

int SimPresenter::attachCount() const
{
    std::lock_guard lock(m_mutex);
    return m_attachCount;
}

int SimPresenter::vblankWaitCount() const
{
    std::lock_guard lock(m_mutex);
    return m_vblankWaits;
}

int SimPresenter::priorityDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_priorityDepth;
}

// Call with m_mutex held, as the counter is a shared member. A count of 2 gives true, true, then
// false; a negative one is left unchanged and gives true until set anew.
bool SimPresenter::takeFault(int& counter)
{
    if (counter == 0)
        return false;
    if (counter > 0)
        --counter;
    return true;
}

} // namespace arvella::platform
