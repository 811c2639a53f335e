#pragma once

#include "engine/devices/MonkeyBase.h"
#include "platform/core/IClock.h"
#include "platform/core/WaitSignal.h"

#include <atomic>
#include <memory>

namespace arvella {

class RunContext;

// The run's monkey: its responder is a timed call of the platform clock per simulated response
// (IClock::callAt: a thread that waits the latency, or on the simulated platform's virtual time
// an event of the clock, which needs no thread) that, unless its stop signal comes first, posts
// the response to the run thread: a survey click (1130) with a copy of its own for a survey page,
// and the simulated response (1129), whose payload the run queue owns from then on. At most one
// responder exists.
//
// It registers itself as its context's simulated responder for a run (attachToRun, by the run
// manager in the simulated run modes) and takes itself out again (detachFromRun, or when it goes
// away, after cancelling its responder). Run thread only, except for the responder's own thread.
class Monkey final : public MonkeyBase
{
public:
    explicit Monkey(RunContext& context);
    ~Monkey() override;
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    void attachToRun();
    // Cancels a pending response and stops answering.
    void detachFromRun();

    // ---- MonkeyBase
    void waitForResponder() override;
    void pumpUntilResponded() override;
    void startResponder(const SimulatedResponse& response, qint64 latency) override;

    // ---- SimulatedResponder
    bool isPending() const override { return m_pending.load(); }

    // The response the last responder was started with, and its latency (ms): what a test checks.
    const SimulatedResponse& lastResponse() const { return m_lastResponse; }
    qint64 lastLatency() const { return m_lastLatency; }

protected:
    // The response collection's latency for the trial's response mode.
    qint64 defaultLatency() override;

private:
    // Joins an ended responder.
    void joinEnded();

    RunContext& m_context;
    platform::WaitSignal m_stop;
    std::unique_ptr<platform::IClock::TimedCall> m_responder;
    // Scheduled and neither posted nor cancelled.
    std::atomic<bool> m_pending{false};
    // The responder has done all it does.
    std::atomic<bool> m_ended{true};
    SimulatedResponse m_lastResponse;
    qint64 m_lastLatency = 0;
};

} // namespace arvella
