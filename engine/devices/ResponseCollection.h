#pragma once

#include "engine/devices/TrialInput.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

class SpeechEngineBase;
class Trial;
struct ResponseEvent;

// What a running trial needs of the run's response collection: attach the trial, open the
// response window, poll it once per frame or block until the response is settled, close it and
// read the results. The run's Input implements it and registers itself in its run context
// (RunContext::responseCollection), where the trial run finds it. Run thread only.
class ResponseCollection : public TrialInput
{
public:
    ~ResponseCollection() override = default;

    // Binds the trial; false for devices that never answer a trial.
    virtual bool attachTrial(Trial* trial) = 0;
    // Opens the response window; false when the device cannot be armed.
    virtual bool startListening() = 0;
    // Blocks until the response is settled (or an abort is pending).
    virtual const ResponseEvent& waitForResponse() = 0;
    // One step, once per frame: true when the response is settled or none is expected.
    virtual bool pollForResponse() = 0;
    // At the time-out: records the time-out's result; whether it acted.
    virtual bool handleTimeout() = 0;
    // Closes the response window.
    virtual void stopListening() = 0;
    // Ends the trial's collection.
    virtual void reset() = 0;
    // ms since the response window opened.
    virtual qint64 elapsedMs() const = 0;
    // In the simulated run modes (monkey, fast): asks for one simulated response for this
    // response window; does nothing when one was asked for already in this window or its
    // responder is still pending.
    virtual void scheduleSimulatedResponse() {}
    // The run's speech recogniser, whose rules the trials switch; null when the run uses none.
    virtual SpeechEngineBase* speechEngine() const { return nullptr; }

    // The results of the last response.
    virtual const ResponseEvent& event() const = 0;
    virtual const QString& responseText() const = 0;
    virtual bool isCorrect() const = 0;
    virtual qint64 latency() const = 0;
    virtual qint64 altLatency() const = 0;
    virtual bool inWindow() const = 0;
};

} // namespace arvella
