#include "platform/window/RunQueue.h"

#include "platform/core/PerformanceCounter.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace arvella::platform {

namespace {

constexpr qint64 NanosecondsPerMs = 1'000'000;
// The longest single wait for a wake; a longer timeout returns false after it and the caller's
// clock waits again. Keeps every timer and deadline far from the ends of their ranges.
constexpr qint64 LongestWaitNs = qint64(3600) * 1000 * NanosecondsPerMs;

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

bool RunQueue::waitForWake(qint64 timeoutNs)
{
    if (timeoutNs <= 0)
        return !isEmpty();
    timeoutNs = std::min(timeoutNs, LongestWaitNs);
    const bool eventLoop =
        QAbstractEventDispatcher::instance() != nullptr && QThread::currentThread() == runThread();
    if (eventLoop && timeoutNs >= NanosecondsPerMs)
        return waitInEventLoop(timeoutNs / NanosecondsPerMs);
    return waitOnCondition(timeoutNs);
}

bool RunQueue::waitInEventLoop(qint64 timeoutMs)
{
    // A post after this look still wakes the loop below: the dispatcher keeps a wake-up that comes
    // before it blocks and returns at once.
    if (!isEmpty())
        return true;
    // Whole milliseconds, rounded down: the wait never outlasts its timeout, and the caller's
    // clock waits out the remainder itself.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(timeoutMs));
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Any event ends a round (the run window's input becomes a message while it is delivered);
    // only a message or the timer ends the wait.
    while (timer.isActive()) {
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        if (!isEmpty())
            return true;
    }
    return false;
}

bool RunQueue::waitOnCondition(qint64 timeoutNs)
{
    QMutexLocker lock(&m_mutex);
    // Looked at and slept on under the lock every post takes: no post falls in between.
    if (m_messages.empty())
        m_posted.wait(&m_mutex, QDeadlineTimer(std::chrono::nanoseconds(timeoutNs), Qt::PreciseTimer));
    return !m_messages.empty();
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
