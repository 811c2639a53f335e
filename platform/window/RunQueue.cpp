#include "platform/window/RunQueue.h"

#include "platform/core/PerformanceCounter.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <utility>

#include <sys/timerfd.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

constexpr qint64 NanosecondsPerMs = 1'000'000;
// The longest single wait for a wake; a longer timeout returns false after it and the caller's
// clock waits again. Keeps every timer and deadline far from the ends of their ranges.
constexpr qint64 LongestWaitNs = qint64(3600) * 1000 * NanosecondsPerMs;
constexpr qint64 NanosecondsPerSecond = 1'000'000'000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
}

// A one-shot timer of the monotonic clock that the run thread's event dispatcher watches: its
// descriptor becomes readable at the deadline, which ends the dispatcher's wait there to the
// nanosecond (give or take the kernel's timer slack), where Qt's own timers count whole
// milliseconds. One per wait, so a wait nested in another (a Qt event handler that waits) keeps
// its own deadline.
class DeadlineTimer
{
public:
    explicit DeadlineTimer(qint64 deadlineNs)
        : m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        itimerspec at{};
        at.it_value.tv_sec = time_t(deadlineNs / NanosecondsPerSecond);
        at.it_value.tv_nsec = long(deadlineNs % NanosecondsPerSecond);
        if (timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(qintptr(m_fd), QSocketNotifier::Read);
        // The descriptor stays readable once the deadline has passed: watched on, it would end
        // every round of a wait nested in this one at once.
        QSocketNotifier* notifier = m_notifier.get();
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [notifier] { notifier->setEnabled(false); });
    }
    ~DeadlineTimer()
    {
        // The notifier goes before the descriptor it watches.
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // False when the process could not make one (out of descriptors).
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

RunQueue::~RunQueue()
{
    drain();
}

bool RunQueue::post(RunMessage message, bool hasStamp)
{
    if (!hasStamp)
        message.stamp = performanceCounter();
    // A replaced or refused message is freed after the lock is let go: a payload's destructor may
    // post again.
    RunMessage discarded;
    {
        QMutexLocker lock(&m_mutex);
        if (message.windowInput && message.id == RunMessageId::MouseMove && !m_messages.empty()) {
            RunMessage& last = m_messages.back();
            if (last.windowInput && last.id == RunMessageId::MouseMove) {
                discarded = std::exchange(last, std::move(message));
                return true;
            }
        }
        if (int(m_messages.size()) >= Capacity) {
            ++m_refused;
            discarded = std::move(message);
            return false;
        }
        m_messages.push_back(std::move(message));
        m_posted.wakeAll();
    }
    wakeRunThread();
    return true;
}

bool RunQueue::post(quint32 id, quint64 wParam, qint64 lParam, std::unique_ptr<MessagePayload> payload)
{
    RunMessage message;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
    message.payload = std::move(payload);
    return post(std::move(message));
}

void RunQueue::wake()
{
    {
        QMutexLocker lock(&m_mutex);
        m_woken = true;
        m_posted.wakeAll();
    }
    // On the run thread itself nobody is blocked: its wait looks at the wake after each round of
    // events, the round in which the wake was given included.
    if (QThread::currentThread() != runThread())
        wakeRunThread();
}

std::optional<RunMessage> RunQueue::take(quint32 first, quint32 last)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (matches(*it, first, last)) {
            RunMessage message = std::move(*it);
            m_messages.erase(it);
            return message;
        }
    }
    return std::nullopt;
}

bool RunQueue::contains(quint32 first, quint32 last) const
{
    QMutexLocker lock(&m_mutex);
    for (const RunMessage& message : m_messages) {
        if (matches(message, first, last))
            return true;
    }
    return false;
}

int RunQueue::remove(quint32 first, quint32 last)
{
    std::deque<RunMessage> removed;
    {
        QMutexLocker lock(&m_mutex);
        std::deque<RunMessage> kept;
        for (RunMessage& message : m_messages)
            (matches(message, first, last) ? removed : kept).push_back(std::move(message));
        m_messages.swap(kept);
    }
    // Payloads are freed here, outside the lock: a payload's destructor may post again.
    return int(removed.size());
}

int RunQueue::drain()
{
    {
        QMutexLocker lock(&m_mutex);
        m_woken = false;
    }
    return remove(0, 0);
}

int RunQueue::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_messages.size());
}

bool RunQueue::isEmpty() const
{
    return size() == 0;
}

quint64 RunQueue::refusedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_refused;
}

void RunQueue::setRunThread(QThread* thread)
{
    m_runThread.store(thread, std::memory_order_release);
}

QThread* RunQueue::runThread() const
{
    return m_runThread.load(std::memory_order_acquire);
}

bool RunQueue::takeWakeLocked()
{
    const bool woken = m_woken || !m_messages.empty();
    m_woken = false;
    return woken;
}

bool RunQueue::takeWake()
{
    QMutexLocker lock(&m_mutex);
    return takeWakeLocked();
}

bool RunQueue::waitForWake(qint64 timeoutNs)
{
    if (timeoutNs <= 0)
        return takeWake();
    timeoutNs = std::min(timeoutNs, LongestWaitNs);
    const bool eventLoop =
        QAbstractEventDispatcher::instance() != nullptr && QThread::currentThread() == runThread();
    if (eventLoop)
        return waitInEventLoop(timeoutNs);
    return waitOnCondition(timeoutNs);
}

bool RunQueue::waitInEventLoop(qint64 timeoutNs)
{
    // A post or wake after this look still ends the loop below: the dispatcher keeps a wake-up
    // that comes before it blocks and returns at once.
    if (takeWake())
        return true;
    const qint64 deadline = monotonicNs() + timeoutNs;
    const DeadlineTimer timer(deadline);
    // Without a timer (no descriptor left) the dispatcher's wait could not be bounded.
    if (!timer.isValid())
        return waitOnCondition(timeoutNs);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Any event ends a round (the run window's input becomes a message while it is delivered, a
    // key is stamped and wakes the queue); only a message, a wake or the deadline ends the wait.
    const QEventLoop::ProcessEventsFlags flags =
        isUserInputHeld() ? QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents
                          : QEventLoop::WaitForMoreEvents;
    for (;;) {
        dispatcher->processEvents(flags);
        if (takeWake())
            return true;
        if (monotonicNs() >= deadline)
            return false;
    }
}

bool RunQueue::waitOnCondition(qint64 timeoutNs)
{
    QMutexLocker lock(&m_mutex);
    // Looked at and slept on under the lock every post and wake takes: none falls in between.
    if (!m_woken && m_messages.empty())
        m_posted.wait(&m_mutex, QDeadlineTimer(std::chrono::nanoseconds(timeoutNs), Qt::PreciseTimer));
    return takeWakeLocked();
}

bool RunQueue::matches(const RunMessage& message, quint32 first, quint32 last)
{
    if (first == 0 && last == 0)
        return true;
    return message.id >= first && message.id <= last;
}

void RunQueue::wakeRunThread() const
{
    QThread* thread = runThread();
    if (thread == nullptr)
        return;
    // wakeUp() may be called from any thread; a thread without a dispatcher has no loop to wake.
    if (QAbstractEventDispatcher* dispatcher = thread->eventDispatcher())
        dispatcher->wakeUp();
}

RunQueue& runQueue()
{
    static RunQueue queue;
    return queue;
}

} // namespace arvella::platform
