#include "platform/window/RunQueue.h"

#include "platform/core/PerformanceCounter.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <utility>

namespace arvella::platform {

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
