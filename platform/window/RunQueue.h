#pragma once

#include "platform/core/IClock.h"
#include "platform/window/RunMessage.h"

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <deque>
#include <optional>

class QThread;

namespace arvella::platform {

// The run thread's message queue: the engine messages that other threads post to the run
// (voice-key buffers, speech results, survey buttons, simulated responses, gaze samples, hot
// keys) and the run window's input, translated, in one first-in first-out order.
//
// Any thread posts; only the run thread takes. A post wakes the run thread's Qt event dispatcher,
// so a run thread sitting in a Qt event loop (a modal box) notices it, and it wakes the idle wait
// of the clock (the queue is the run thread's IIdleWake); so does a wake without a message (wake),
// which input read by another way (the keyboard's buffer) gives. The queue owns every
// payload until a message is taken: a message that is removed, drained or refused frees its
// payload, so a run that ends with messages unread leaks nothing.
//
// Like the system queue it replaces, the queue holds a bounded number of messages: a post to a
// full queue is refused (and its payload freed) rather than letting a runaway producer exhaust
// memory while the run thread is busy.
class RunQueue final : public IIdleWake
{
public:
    static constexpr int Capacity = 10000;

    RunQueue() = default;
    ~RunQueue() override;
    RunQueue(const RunQueue&) = delete;
    RunQueue& operator=(const RunQueue&) = delete;

    // Appends message; false when the queue is full (the message and its payload are freed).
    // The message is stamped with the performance counter unless hasStamp is set: window input
    // keeps the stamp of its event. A mouse move directly behind another queued mouse move of
    // window input replaces it, as the system queue coalesces them.
    bool post(RunMessage message, bool hasStamp = false);
    bool post(quint32 id, quint64 wParam = 0, qint64 lParam = 0,
              std::unique_ptr<MessagePayload> payload = nullptr);

    // Removes and returns the oldest message whose id lies in [first, last]; both 0 means any.
    std::optional<RunMessage> take(quint32 first = 0, quint32 last = 0);
    // Whether a message with an id in [first, last] waits (both 0: any).
    bool contains(quint32 first = 0, quint32 last = 0) const;
    // Removes every message with an id in [first, last] (both 0: all) and frees their payloads;
    // returns how many.
    int remove(quint32 first, quint32 last);
    // Removes every message; returns how many. The run window drains the queue when the run ends.
    int drain();
    int size() const;
    bool isEmpty() const;
    // Posts refused because the queue was full, since the queue was made.
    quint64 refusedCount() const;

    // The thread that takes messages; its event dispatcher is woken by every post. Null: none.
    void setRunThread(QThread* thread);
    QThread* runThread() const;

    // Ends the idle wait of the run thread without a message: input that reaches the run thread
    // by another way than the queue (a key a key source put into the keyboard's buffer) calls it
    // so that the waiter reads it at once. A wake that comes while nobody waits ends the next wait
    // at once; a wait that ends takes it. Any thread.
    void wake();

    // Blocks until a message waits in the queue or a wake came (true; the wake is taken) or
    // timeoutNs nanoseconds have passed (false; also, rarely, earlier). On the run thread with a
    // Qt event dispatcher the wait is the dispatcher's, however short, bounded by a timer of the
    // monotonic clock at nanosecond resolution (a timerfd), so Qt's events (the run window's
    // input, which becomes messages here, and the X connection's keys, which the key source
    // stamps as they are delivered) are delivered meanwhile, and a post or a wake ends it. Any
    // other thread waits on a condition that every post and wake signals. No post or wake is lost
    // between looking and sleeping: the condition is looked at and slept on under the queue's
    // lock, and the dispatcher keeps a wake-up that comes before it blocks.
    bool waitForWake(qint64 timeoutNs) override;

    // While held, the run thread's waits in the event loop leave the window system's input (keys,
    // mouse, wheel) to the next full pump of Qt's events instead of delivering it. The response
    // collection holds it while the keyboard answers and the key source reads the keys itself
    // and wakes the wait (IKeySource::wakesRunThread): Qt's delivery of its own copy of a key to
    // the run window takes a tenth of a millisecond or more, which would otherwise fall between
    // the key and the end of the wait. The end of the last hold wakes the run thread's dispatcher,
    // so that the next pump delivers what was held. Run thread only; holds nest.
    class UserInputHold
    {
    public:
        // hold false: nothing is held (for holds that depend on a condition).
        UserInputHold(RunQueue& queue, bool hold) : m_queue(hold ? &queue : nullptr)
        {
            if (m_queue != nullptr)
                ++m_queue->m_userInputHolds;
        }
        ~UserInputHold()
        {
            if (m_queue != nullptr && --m_queue->m_userInputHolds == 0)
                m_queue->wakeRunThread();
        }
        UserInputHold(const UserInputHold&) = delete;
        UserInputHold& operator=(const UserInputHold&) = delete;

    private:
        RunQueue* m_queue;
    };
    bool isUserInputHeld() const { return m_userInputHolds > 0; }

private:
    static bool matches(const RunMessage& message, quint32 first, quint32 last);
    void wakeRunThread() const;
    // Whether a message waits or a wake came; a wake is taken. Under the lock.
    bool takeWakeLocked();
    bool takeWake();
    bool waitInEventLoop(qint64 timeoutNs);
    bool waitOnCondition(qint64 timeoutNs);

    mutable QMutex m_mutex;
    QWaitCondition m_posted; // signalled by every post that adds a message, and by every wake
    std::deque<RunMessage> m_messages;
    bool m_woken = false; // a wake not yet taken by a wait
    quint64 m_refused = 0;
    std::atomic<QThread*> m_runThread{nullptr};
    int m_userInputHolds = 0; // run thread only
};

// The process's run queue.
RunQueue& runQueue();

} // namespace arvella::platform
