#pragma once

#include "platform/core/IClock.h"
#include "platform/core/WaitSignal.h"
#include "platform/tobii/TobiiSdk.h"

#include <QThread>

#include <memory>
#include <mutex>

namespace tobiiplugin {

// The thread that runs the SDK's main loop, where every SDK handler of the plug-in runs.
class MainLoopThread : public QThread
{
    Q_OBJECT

public:
    // Creates the SDK's main loop; an SDK failure raises its exception.
    explicit MainLoopThread(tobiisdk::Sdk& sdk);
    // Shuts the loop down; the thread must have ended (see shutdown).
    ~MainLoopThread() override;

    tobiisdk::MainLoop& mainLoop() const { return *m_loop; }

    // Asks the loop to quit and waits up to 30 s (twice, with a warning between) on the platform
    // clock for the thread to end; true when it ended or never started. A thread that does not end
    // is never terminated: killing it could leave the SDK's locks held.
    bool shutdown();

protected:
    void run() override;

private:
    tobiisdk::MainLoop::pointer_t m_loop;
    arvella::platform::WaitSignal m_ended;
    // A seat among the clock's workers, reserved by shutdown and given up by the thread as it ends:
    // on simulated time the wait for the end does not run ahead of the thread.
    std::mutex m_seatMutex;
    std::unique_ptr<arvella::platform::IClock::WorkerSeat> m_endSeat;
    bool m_runEnded = false;
};

} // namespace tobiiplugin
