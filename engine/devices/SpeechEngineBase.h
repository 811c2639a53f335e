#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class RunContext;

// The speech recogniser of a run, as response collection and the trials drive it: one rule of
// spoken responses per trial, the recogniser active while a speech trial's response window is
// open, every result posted to the run thread (message 1124) where the device input takes it.
// The latency of a result comes from the recogniser's own phrase start, measured from
// markStartTime. Response collection creates the engine when the run uses speech
// (Input::createSpeechDevices) and owns it. Run thread only, except where an implementation's
// notifications post results.
class SpeechEngineBase
{
public:
    virtual ~SpeechEngineBase() = default;

    // Makes the recogniser ready for the run (grammars included); false, after reporting why,
    // when it cannot.
    virtual bool initialize() = 0;
    // The start of a response window: later phrase starts are measured from now.
    virtual void markStartTime() = 0;
    // ms from markStartTime to the start of the last recognised phrase.
    virtual qint64 lastLatency() const = 0;
    // The recogniser listens (true) until stopRecognition; false, after reporting why, when it
    // cannot.
    virtual bool startRecognition() = 0;
    virtual bool stopRecognition() = 0;
    // A trial's rule (named by the trial's qualified name; empty: dictation) on or off.
    virtual bool activateRule(const QString& name) = 0;
    virtual bool deactivateRule(const QString& name) = 0;
    // Removes the results not yet taken from the run queue; true.
    virtual bool flush() = 0;

    // The text of the last result: "0" after construction and at the start of every response
    // window.
    const QString& responseText() const { return m_responseText; }
    void setResponseText(const QString& text) { m_responseText = text; }

private:
    QString m_responseText = QStringLiteral("0");
};

// The run's speech recogniser (SpeechEngine on the platform's recogniser).
std::unique_ptr<SpeechEngineBase> createSpeechEngine(RunContext& context);

} // namespace arvella
