#pragma once

#include "engine/devices/ResponseCollection.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/script/DefaultsElement.h"

#include <QString>
#include <QtGlobal>

#include <limits>
#include <random>

namespace arvella {

class DeviceInputBase;
class Event;
class Response;
class RunContext;
class Trial;

// The response collection of a run: collects the one response of each trial. The trial run
// attaches a trial, opens the response window (startListening), then blocks until the response is
// settled (waitForResponse) or polls once per display frame (pollForResponse), closes the window
// (stopListening) and ends the trial's collection (reset). Latencies are read from the performance
// counter, from the moment the device is armed; the response text, validity and correctness are
// handed to the trial.
//
// It is also the device input's TrialInput: mouse positions and gaze samples of the attached trial
// arrive through it. One per run; run thread only.
class Input : public ResponseCollection
{
public:
    // No time-out.
    static constexpr qint64 NoTimeout = std::numeric_limits<qint64>::min();

    // The context and the device input must outlive the object.
    Input(RunContext& context, DeviceInputBase& devices);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The run's response collection (observing), or null outside a run.
    static Input* current();

    // Binds the trial; false (after an internal error report) for devices that never answer a
    // trial (instruct, surveypage).
    bool attachTrial(Trial* trial) override;
    // Opens the response window; false when the device cannot be armed. The latency clock starts
    // when it returns.
    bool startListening() override;
    // Blocks until the response is settled (or an abort is pending); the collected event.
    const ResponseEvent& waitForResponse() override;
    // One step, once per frame: true when the response is settled or none is expected.
    bool pollForResponse() override;
    // Closes the response window.
    void stopListening() override;
    // Ends the trial's collection.
    void reset() override;
    // Records the response's run time (the response stamp) and its trace.
    virtual void traceResponse();

    // Whether the attached trial expects a response at all.
    bool expectsResponse() const;
    // The time-out has passed (never without one).
    bool timeoutElapsed() const;
    // At the time-out: records the time-out's latency and an empty response; whether it acted.
    bool handleTimeout() override;
    // ms since the response window opened: (now - start) x 1000 / frequency, truncated.
    qint64 elapsedMs() const override;
    // The abort text of the pending stop flag ("0" without), stored as the response text.
    QString abortResponseText();
    // A simulated latency for the attached trial's response mode; a negative draw becomes 1.
    qint64 simulatedLatency();
    // Seeds the generator of simulated latencies.
    void seed(quint32 first, quint32 second);

    // ---- TrialInput
    void recordMousePosition(const InputEventRecord& event) override;
    void applyGazeSample(const GazeSample& sample) override;
    bool offerMessage(const platform::RunMessage& message) override;

    // ---- State
    Trial* trial() const { return m_trial; }
    const ResponseEvent& event() const override { return m_event; }
    const QString& responseText() const override { return m_responseText; }
    bool isCorrect() const override { return m_correct; }
    qint64 latency() const override { return m_latency; }
    qint64 altLatency() const override { return m_altLatency; }
    bool inWindow() const override { return m_inWindow; }
    bool isListening() const { return m_listening; }
    qint64 timeout() const { return m_timeout; }
    // The counter at which the window opened, and at which the last response was accepted (0
    // before any): the figures the frame log is checked against.
    qint64 startCount() const { return m_startCount; }
    qint64 acceptedCount() const { return m_acceptedCount; }
    // Run time in ms at which the last response was settled.
    qint64 responseStamp() const { return m_responseStamp; }

    // ms between two counts at a counter frequency: the difference first, then x 1000 / frequency,
    // truncated (0 for a frequency that is not positive).
    static qint64 countsToMs(qint64 from, qint64 to, qint64 frequency);

private:
    bool isAborting() const;
    int device() const { return m_inputSetting.kind; }
    int mode() const;
    // Blocks on the device / takes one step; both fill the event. True when a response came or an
    // abort is pending.
    bool waitDeviceResponse();
    bool peekDeviceResponse();
    // Latency and alternative latency of the response now; written to the trial.
    void stampDeviceLatency();
    // Builds the response text and copies it to the trial.
    void buildResponseText();
    bool judgeValid();
    bool judgeCorrect();
    // The time-out's result: its latency, an empty event and its text, correct when aborting or
    // when the empty response is the correct one.
    void settleTimeout();
    void writeResult();
    // One millisecond of idling between steps that found nothing.
    void idle();

    bool waitUntilValid();
    bool pollUntilValid();
    void waitAnyResponse();
    bool pollAnyResponse();
    void waitCorrectResponse();
    bool pollCorrectResponse();
    void settleNoResponse();

    RunContext& m_context;
    DeviceInputBase& m_devices;
    QString m_responseText;
    ResponseEvent m_event;
    qint32 m_windowState = 0;
    qint64 m_startCount = 0;
    qint64 m_acceptedCount = 0;
    Response* m_responseSetting = nullptr;
    bool m_correct = false;
    qint64 m_latency = 0;
    qint64 m_altLatency = 0;
    bool m_inWindow = false;
    Trial* m_trial = nullptr;
    Event* m_parent = nullptr;
    bool m_firstResponse = true;
    InputDeviceSetting m_inputSetting;
    qint64 m_timeout = NoTimeout;
    bool m_listening = false;
    std::mt19937 m_generator;
    qint64 m_responseStamp = 0;
};

} // namespace arvella
