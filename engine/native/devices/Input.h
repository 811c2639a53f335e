#pragma once

#include "engine/devices/ResponseCollection.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/host/OpenEndedWait.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/script/DefaultsElement.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <limits>
#include <memory>

namespace arvella {

class DeviceInputBase;
class Event;
class ParallelPort;
class Response;
class RunContext;
class RunningTrial;
class SerialDevice;
class SpeechEngineBase;
class Stimulus;
class TcpIpListenerInput;
class Trial;
class VoiceKeyEngineBase;

namespace survey {
class QuestionControls;
}

// The devices of a run that response collection reads besides the device input, each made by its
// own subsystem; a missing one makes a trial that needs it fail to start listening with the
// message that it is not available.
struct InputPeers
{
    // The run's parallel ports (lptdata trials switch the data register to input).
    ParallelPort* parallelPort = nullptr;
    // The serial device (a serial port or an XID pad) that a com or xid setting names; null when
    // the run has none of that name.
    std::function<SerialDevice*(const InputDeviceSetting& setting)> serialPort;
};

// The response collection of a run: collects the one response of each trial. The trial run
// attaches a trial, opens the response window (startListening), then blocks until the response is
// settled (waitForResponse) or polls once per display frame (pollForResponse), closes the window
// (stopListening) and ends the trial's collection (reset). Latencies are read from the performance
// counter, from the moment the device is armed; the response text, validity and correctness are
// handed to the trial.
//
// The response modes: free and timeout wait for the first valid response; anyresponse takes the
// first response of any kind; noresponse takes none; correct waits for a correct one, showing the
// error feedback after each wrong answer; window counts a response as a hit inside the adaptive
// response window, whose stimulus it shows while the window is open, followed by the hit or miss
// feedback.
//
// It owns the run's speech recogniser and voice key (createSpeechDevices), and it is the device
// input's TrialInput: mouse positions and gaze samples of the attached trial arrive through it. In
// the simulated run modes it asks the run's simulated responder for the trial's response. One per
// run; run thread only.
class Input : public ResponseCollection
{
public:
    // No time-out.
    static constexpr qint64 NoTimeout = std::numeric_limits<qint64>::min();
    // The hit duration of a response window without its own.
    static constexpr qint64 DefaultHitDuration = 300;

    // The context and the device input must outlive the object.
    Input(RunContext& context, DeviceInputBase& devices);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The run's response collection (observing), or null outside a run.
    static Input* current();

    // The run's ports (observed; each must outlive the object or be taken out first).
    void setPeers(InputPeers peers) { m_peers = std::move(peers); }
    const InputPeers& peers() const { return m_peers; }

    // Creates the speech recogniser when the run uses speech, and initialises it (false when that
    // fails), and the voice key when it uses voice input. Both live until the object goes.
    bool createSpeechDevices(bool speech, bool voiceKey);
    // Engines made elsewhere (a tool, a test) in place of the ones createSpeechDevices makes; null
    // leaves none.
    void setSpeechDevices(std::unique_ptr<SpeechEngineBase> speech,
                          std::unique_ptr<VoiceKeyEngineBase> voiceKey);
    SpeechEngineBase* speechEngine() const override { return m_speech.get(); }
    VoiceKeyEngineBase* voiceKeyEngine() const { return m_voiceKey.get(); }
    // Discards what the devices hold from before: the voice key's buffers, the speech results and
    // the device input's pending input; in the simulated run modes the simulated response not yet
    // delivered is cancelled.
    void stopSpeechDevices();

    // Binds the trial; false (after an internal error report) for devices that never answer a
    // trial (instruct, surveypage).
    bool attachTrial(Trial* trial) override;
    // Opens the response window: arms the trial's device; false when it cannot be armed. The
    // latency clock starts when it returns.
    bool startListening() override;
    // Blocks until the response is settled (or an abort is pending); the collected event.
    const ResponseEvent& waitForResponse() override;
    // One step, once per frame: true when the response is settled or none is expected.
    bool pollForResponse() override;
    // Closes the response window: disarms the device.
    void stopListening() override;
    // Ends the trial's collection (a voice recording is finished and written here).
    void reset() override;
    // Records the response's run time (the response stamp) and, when the data element audits, the
    // line "input response <stamp>" in its audit trail.
    virtual void traceResponse();
    // In the simulated run modes, unless the mode is noresponse: asks the run's simulated
    // responder for the trial's response, once per response window, and not while the one asked
    // for is still pending. After a response was rejected (invalid, or wrong in mode correct) the
    // next one may be asked for.
    void scheduleSimulatedResponse() override;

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
    // A simulated latency for the attached trial's response mode: a normal draw (anyresponse,
    // correct, free, none: 40 +- 10 ms; timeout: time-out - 100 +- 100 ms, or as free without a
    // time-out; window: the centre +- half its width), rounded; a negative draw becomes 1.
    // noresponse and others: 0.
    qint64 simulatedLatency();
    // Seeds the generator of simulated latencies anew from the run's seed generator (as every
    // random generator of a run is seeded), or with explicit states for reproducible draws.
    void seed();
    void seed(qint64 state1, qint64 state2);

    // ---- TrialInput
    // A mouse position of the run window: mirrored for right-to-left layouts and made relative to
    // the canvas, it becomes the trial's drawing point and response position and the script's
    // mouse position.
    void recordMousePosition(const InputEventRecord& event) override;
    // An eye-tracker trial's gaze focus point, stored as a mouse position is; samples with neither
    // eye valid are passed over.
    void applyGazeSample(const GazeSample& sample) override;
    bool offerMessage(const platform::RunMessage& message) override;
    quint64 responseWindowSerial() const override { return m_listening ? m_windowSerial : 0; }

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
    // The response window of mode window in ms after the window's start (0 outside that mode):
    // its start, its end and the hit duration, each rounded to whole display frames.
    qint64 windowStart() const { return m_windowStart; }
    qint64 windowEnd() const { return m_windowEnd; }
    qint64 hitDuration() const { return m_hitDuration; }
    // 0 before the response window, 1 inside, 2 after.
    qint32 windowState() const { return m_windowState; }
    // Whether error feedback of mode correct is on the screen.
    bool isFeedbackShowing() const { return !m_shownFeedback.isEmpty() || m_errorShown; }
    // The counter at which the window opened, and at which the last response was accepted (0
    // before any): the figures the frame log is checked against.
    qint64 startCount() const { return m_startCount; }
    qint64 acceptedCount() const { return m_acceptedCount; }
    // Run time in ms at which the last response was settled.
    qint64 responseStamp() const { return m_responseStamp; }

    // ms between two counts at a counter frequency: the difference first, then x 1000 / frequency,
    // truncated (0 for a frequency that is not positive).
    static qint64 countsToMs(qint64 from, qint64 to, qint64 frequency);
    // ms rounded to whole frames of frameMs: down when less than half a frame is left over, else
    // up (truncated either way); unchanged for a frame length that is not positive.
    static qint64 roundToFrames(qint64 ms, double frameMs);

private:
    bool isAborting() const;
    int device() const { return m_inputSetting.kind; }
    int mode() const;
    bool isSimulatedRun() const;
    // Blocks on the device / takes one step; both fill the event. True when a response came or an
    // abort is pending.
    bool waitDeviceResponse();
    bool peekDeviceResponse();
    // Latency and alternative latency of the response now; written to the trial.
    void stampDeviceLatency();
    // Builds the response text and copies it to the trial.
    void buildResponseText();
    // The name of the first visual stimulus of the trial under a click, or the mouse event's name.
    bool resolveMouseResponse(QString& text) const;
    bool judgeValid();
    bool judgeCorrect();
    // The time-out's result: its latency, an empty event and its text, correct when aborting or
    // when the empty response is the correct one. In mode correct the error message goes; in mode
    // window the response is not in the window.
    void settleTimeout();
    void writeResult();
    // Idles until a message or a key arrives or about a millisecond has passed, between steps that
    // found nothing. A wait without a time-out that nothing can end stops the run instead (see
    // OpenEndedWait); the next step then finds the abort.
    void idle();
    // After a rejected response in the simulated run modes: the next simulated response.
    void rescheduleSimulatedResponse();
    // At the end of a window in the simulated run modes: the simulated port values go, so that
    // none is read in a later window.
    void clearSimulatedPortValues();

    // ---- Arming the devices
    bool armDevice();
    void disarmDevice();
    SerialDevice* serialDevice() const;
    TcpIpListenerInput* listener() const;
    survey::QuestionControls* questionControls() const;
    bool reportUnavailable(const QString& what) const;

    // ---- The modes
    bool waitUntilValid();
    bool pollUntilValid();
    void waitAnyResponse();
    bool pollAnyResponse();
    void waitCorrectResponse();
    bool pollCorrectResponse();
    void waitResponseWindow();
    bool pollResponseWindow();
    void settleNoResponse();

    // ---- What the modes show
    // The start, end and hit duration of the adaptive window, from the response setting.
    void computeResponseWindow();
    // The trial's frame time (its own stopwatch when its run does not give one).
    qint64 trialElapsedMs();
    void applyResponseInterrupt();
    // Presents and waits for the vertical blank; when that fails and the display was re-created,
    // redraw draws again and the frame is presented once more. False without a display or when
    // nothing could be shown.
    bool present(const std::function<void()>& redraw = {});
    // The error message in force when it shows a stimulus; null otherwise.
    Stimulus* errorMessageStimulus() const;
    // Draws and starts the response messages that match the wrong answer (and, on the first wrong
    // answer, the error message), presents them and stamps their onsets.
    void showErrorFeedback();
    // Erases the feedback on show and presents.
    void hideErrorFeedback();
    void openResponseWindowStimulus();
    void closeResponseWindowStimulus();
    // What the window shows for a response in its state: the hit or the interrupt, then the hit
    // duration without pumping.
    void showWindowResponse();
    void busyWait(qint64 ms);

    RunContext& m_context;
    DeviceInputBase& m_devices;
    InputPeers m_peers;
    std::unique_ptr<SpeechEngineBase> m_speech;
    std::unique_ptr<VoiceKeyEngineBase> m_voiceKey;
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
    RunningTrial* m_runningTrial = nullptr;
    Event* m_parent = nullptr;
    bool m_firstResponse = true;
    InputDeviceSetting m_inputSetting;
    qint64 m_timeout = NoTimeout;
    qint64 m_windowStart = 0;
    qint64 m_windowEnd = 0;
    qint64 m_hitDuration = 0;
    bool m_listening = false;
    // The device was armed by startListening and is disarmed by stopListening.
    bool m_armed = false;
    // Counts the response windows opened; the open one's number is its serial.
    quint64 m_windowSerial = 0;
    // A simulated response was asked for in this window and not yet rejected.
    bool m_simulatedScheduled = false;
    RandomGenerator m_generator;
    // The response feedback of mode correct on the screen, and whether the error message is.
    QList<Stimulus*> m_shownFeedback;
    bool m_errorShown = false;
    // The colour a text window stimulus takes for a hit.
    ColorSetting m_hitColor;
    qint64 m_responseStamp = 0;
    // The open window's wait when it has no time-out.
    OpenEndedWait m_openWait;
};

} // namespace arvella
