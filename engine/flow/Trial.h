#pragma once

#include "engine/attributes/EventList.h"
#include "engine/attributes/PortSetting.h"
#include "engine/devices/RunningTrial.h"
#include "engine/flow/Event.h"
#include "engine/language/KeywordCodes.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/script/DefaultsElement.h"
#include "engine/stimuli/IItemRecipients.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace arvella {

namespace platform {
struct RunMessage;
}

class CorrectResponseValues;
class Frame;
class GraphicsBase;
class Item;
class List;
class ResponseCollection;
class ResponseFeedback;
class RunContext;
class Stimulus;
class ResponseTrialRule;
class ResponseValues;
class Shape;
class SpeechEngineBase;
class ValidResponseValues;

// Whether a set of response values matches the response collected now. The response collection
// answers it for the trial's input device; the trial judges with it.
using ResponseMatch = std::function<bool(const ResponseValues&)>;

// The <trial> element: one presentation of a stimulus schedule, frame by frame, followed by the
// collection and judging of one response. This class holds what a trial is: its settings and
// their defaults, the frame schedule built from /stimulustimes, /stimulusframes or /frames, the
// checks of validate, the script properties and functions, how a response is judged valid and
// correct, and which event follows it.
//
// Running it (TrialRun.cpp, TrialFrames.cpp): the pretrial pause and signal, the frames presented
// at display-frame times with the response collected in between (the presenter loop, or the
// fallback loop of a renderer without its presentation library, as the run context says), the
// response interrupt, feedback, statistics, the data row and the end of the trial. Every wait is
// a loop on the performance counter (IClock): the frame and feedback waits handle one run-window
// message per turn, the pretrial pause and the wait for the response start handle none. The trial
// reaches the run's host through its script's run context: the response collection, the device
// input, the message pump and the run window's mouse mode; the display is GraphicsBase::current.
class Trial : public Event, public IItemRecipients, public RunningTrial
{
public:
    // What gatherStimuli collects.
    enum GatherMode : int {
        GatherAll = 0,    // everything the trial may show: preparation
        GatherFrames = 1, // the frames only: the default data columns
        GatherShown = 2,  // what the last response showed: the stimulus columns of the data
    };

    // A trial the script declares (and the classes built on it, with their type).
    Trial(const QString& name, const QString& baseText, ElementTypeCode type = element::trial);
    // A trial that owner (null for the system) makes for itself (a preview trial).
    Trial(Element* owner, const QString& text, int creationKind, ElementTypeCode type = element::trial);
    ~Trial() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;

    // ---- Element
    bool isTrial() const override { return true; }
    // Pauses, frame interval, response values and input device from the defaults.
    void applyDefaults() override;
    bool setAttribute(AttributeCommand& command) override;
    void validate() override;
    // Keeps the text as the trial code; the element keeps its name.
    void setName(const QString& name) override;
    void collectStimuli(QList<Element*>& stimuli) override;
    void collectSelectors(QList<Selector*>& selectors) override;

    // ---- EventServices
    // The whole trial: ontrialbegin, prepare, the pretrial pause and signal, the frames with the
    // response, feedback, statistics, ontrialend, the data row, finish and the posttrial signal.
    // False after any failure (an engine error names the step, except for a failing frame loop,
    // whose caller reports it).
    bool run(qint32 blockNumber, qint32 trialNumber) override;

    // ---- Event
    QString response() override { return m_responseText; }
    qint32 responseX() override { return m_responseX; }
    qint32 responseY() override { return m_responseY; }
    // Event's answer; without one, the trial of the first /responsetrial whose values match the
    // response (judged with the matcher last given to judgeResponse).
    Element* nextEvent() override;
    // Converts a /stimulustimes time to its frame first.
    bool setEventEntry(EventList& list, ARSet* set, qint64 number) override;
    bool resizeEventList(EventList& list, qint64 count) override;
    void setResponseMode(int mode) override;

    // ---- Trial's operations
    // After the response: selectors of the correct and error modes, the quit test, the next
    // event, the wait for the trial's end, untimed feedback erased, the stimuli released and the
    // response collection reset.
    virtual void finish();
    // The frames with the response collection: the presenter loop or the fallback loop; the
    // response window is always closed on the way out. False ends the trial (a failing draw,
    // start or present, or a response window that could not open).
    virtual bool presentAndRespond();
    // Sets the trial up before anything is presented (true at once while it runs): the pauses and
    // the duration evaluated, the frame entries resolved, the stimuli prepared. False after the
    // error that says why.
    virtual bool prepare();
    // Hands the trial to the script's data element (nothing without one).
    virtual void recordData();
    // The run window's mouse mode for the trial's input device: mouse input, cursor shown, shape.
    virtual void mouseCursorVisible();
    // Draws (or erases) the brush at a point of the window, in pixels.
    virtual bool drawPoint(qint32 x, qint32 y, bool erase);
    // Draws (or erases) the brush at every point of a line, both ends included (Bresenham).
    virtual bool drawLine(qint32 x1, qint32 y1, qint32 x2, qint32 y2, bool erase);
    // Erases the stimuli of the frames once (the first call after the run began; with the frames
    // and trial interrupts only once every frame was shown), presenting when asked. Stimuli still
    // playing stay with the trial interrupt.
    void applyResponseInterrupt(bool present) override;
    // ms since the frame origin: the frame time at which onsets are stamped.
    qint64 elapsedMs() const override;
    // Some stimulus of the frames plays through and still plays (false once the run is stopping).
    bool anyStimulusPlaying();
    // The stimulus as frame 1 of an empty schedule of one entry (the preview of cycleItems):
    // false, after a script error, when there is no entry or frame 1 holds a set already.
    bool setFirstEvent(Element* stimulus);
    // ms left for the response (see the trial run); with correction the time lost before the
    // first frame is taken off, and a parent's remaining time replaces the limit.
    virtual qint64 responseTimeLimit(bool withCorrection);
    // trialCodeText when not empty, else the element's name.
    virtual QString trialCode() const;
    // The code other trials see this one under while the script is built: trialCodeText when not
    // empty; else, before its attributes are applied, its first /trialcode as written (blanks and
    // enclosing quotes taken off); else its name.
    QString declaredTrialCode() const;
    // The response is valid: the /isvalidresponse commands, the valid and correct values.
    virtual bool isValidResponse(const ResponseMatch& matches);
    // The response is correct: the correct values and the /iscorrectresponse commands.
    virtual bool isCorrectResponse(const ResponseMatch& matches);
    bool hasIsValidResponse() const { return !const_cast<Trial*>(this)->commands().isValidResponse.empty(); }
    bool hasIsCorrectResponse() const { return !const_cast<Trial*>(this)->commands().isCorrectResponse.empty(); }
    // True without /isvalidresponse; else whether at least one of them is true (all are run).
    virtual bool evaluateIsValidResponse();
    // Whether at least one /iscorrectresponse is true (all are run); false without any.
    virtual bool evaluateIsCorrectResponse();
    bool hasDrawing() const { return m_drawBrush.ownShape || m_drawBrush.stimulus != nullptr; }
    // The number of answers of a rating-scale question; a trial has none (0).
    virtual qint32 numberOfPoints() const { return 0; }
    // A run-thread message that no wait took, offered to the running trial: questions and survey
    // pages handle keys of their controls here. True when the trial consumed it; a trial takes none.
    virtual bool handleMessage(const platform::RunMessage& message)
    {
        Q_UNUSED(message);
        return false;
    }
    // Appends the stimuli of the mode: the frames' stimuli (the chosen member of a selection),
    // then (modes all and shown) the feedback, response-message, response-window and drawing
    // stimuli. matches judges the response for the shown mode (null: nothing matches).
    void gatherStimuli(QList<Element*>& stimuli, GatherMode mode, const ResponseMatch& matches = {});
    // The judging of a collected response: each value set answers for the trial's input device
    // (ResponseValues::matches). The event must outlive the matcher.
    ResponseMatch responseMatch(const ResponseEvent& event);
    // Stores the judging of the response that nextEvent and gatherStimuli use.
    void setResponseMatch(const ResponseMatch& matches) { m_lastMatch = matches; }

    // The frame index (0-based) at which the response window opens: bound is the last frame
    // index (negative: no bound).
    qint64 responseStartFrame(qint64 bound) const;
    // The response start in ms.
    qint64 responseStartMs() const;

    // The stimulus-schedule functions: a frame (0-based index) takes the stimulus (the list grows
    // as needed); false for a negative index or one past the list's limit.
    bool addStimulusAt(qint64 index, Element* stimulus);
    // The valid and correct sets start anew with the text as a keyboard value (preview trials).
    void createResponseValues(const QString& text);
    // An item element whose /items names this trial receives its responses (once, however often
    // it names the trial).
    void addItemRecipient(Item* items) override;

    // ---- State
    EventList& frames() { return m_frames; }
    qint32 numFrames() const { return m_numFrames; }
    qint32 frameCount() const { return m_frames.size(); }
    bool scheduleDefined() const { return m_scheduleDefined; }
    AttributeCode scheduleAttribute() const { return m_scheduleAttribute; }
    const QString& scheduleText() const { return m_scheduleText; }
    qint32 responseInterrupt() const { return m_responseInterrupt; }
    const QString& trialCodeText() const { return m_trialCodeText; }
    const QStringList& trialData() const { return m_trialData; }
    double frameInterval() const { return m_frameInterval; }
    const InputDeviceSetting& inputDevice() const { return m_inputDevice; }
    void setInputDevice(const InputDeviceSetting& device) { m_inputDevice = device; }
    ValidResponseValues* validValues() const { return m_validValues.get(); }
    CorrectResponseValues* correctValues() const { return m_correctValues.get(); }
    const std::vector<std::unique_ptr<ResponseFeedback>>& responseMessages() const { return m_responseMessages; }
    const std::vector<std::unique_ptr<ResponseTrialRule>>& responseTrials() const { return m_responseTrials; }
    const QStringList& speechWords() const { return m_speechWords; }
    ExpressionSetting* preTrialPause() const { return m_preTrialPause.get(); }
    ExpressionSetting* postTrialPause() const { return m_postTrialPause.get(); }
    ExpressionSetting* trialDuration() const { return m_trialDuration.get(); }
    ExpressionSetting* beginResponseFrame() const { return m_beginResponseFrame.get(); }
    ExpressionSetting* beginResponseTime() const { return m_beginResponseTime.get(); }
    const PortSignal& preTrialSignal() const { return m_preTrialSignal; }
    const PortSignal& postTrialSignal() const { return m_postTrialSignal; }
    quint8 inputMask() const { return m_inputMask; }
    List* monkeyResponses() const { return m_monkeyResponses; }
    const DrawBrush& drawBrush() const { return m_drawBrush; }
    const QList<Item*>& itemRecipients() const { return m_itemRecipients; }
    // The results of the last response, which the trial run writes.
    bool correct() const { return m_correct; }
    qint64 latency() const { return m_latency; }
    qint64 altLatency() const { return m_altLatency; }
    bool inWindow() const { return m_inWindow; }
    qint32 timingCorrection() const { return m_timingCorrection; }
    void setResult(bool correct, qint64 latency, bool inWindow, const QString& responseText);
    void setAltLatency(qint64 latency) { m_altLatency = latency; }
    // The mouse (or gaze) position the response collection records: the response position and
    // the point the brush of /draw follows.
    void setResponsePosition(qint32 x, qint32 y)
    {
        m_responseX = x;
        m_responseY = y;
        setDrawPoint(x, y);
    }
    void setDrawPoint(qint32 x, qint32 y)
    {
        m_drawLastX = x;
        m_drawLastY = y;
    }
    qint32 drawPointX() const { return m_drawLastX; }
    qint32 drawPointY() const { return m_drawLastY; }
    void setTimingCorrection(qint32 ms) { m_timingCorrection = ms; }
    // The ms the run's response window has been open (the response collection's elapsed time); 0
    // without a collection.
    virtual qint64 responseElapsedMs();
    // The evaluated pauses and duration of the current run (0 for an absent setting).
    qint64 preTrialPauseMs() const { return m_preTrialPauseMs; }
    qint64 postTrialPauseMs() const { return m_postTrialPauseMs; }
    qint64 trialDurationMs() const { return m_trialDurationMs; }
    // The pauses as constants (the preview of cycleItems).
    void setPauses(qint64 preTrialPause, qint64 postTrialPause);
    qint32 framesShown() const { return m_framesShown; }
    qint32 blockNumber() const { return m_blockNumber; }
    qint32 trialNumber() const { return m_trialNumber; }
    // The counter reading at which frame time starts, and at which the response ended.
    qint64 frameOrigin() const { return m_frameOrigin; }
    qint64 responseEndReading() const { return m_responseEndReading; }
    // ms since the trial started (the event stopwatch), in integers.
    qint64 trialTimeMs() const;
    // The ms by which the pretrial pause is shortened for the frame loop's start.
    qint64 preTrialCorrection() const;
    const QList<QPoint>& drawnPoints() const { return m_drawnPoints; }
    const QList<Stimulus*>& preparedStimuli() const { return m_preparedStimuli; }
    // The response last collected, which the value sets were judged against.
    const ResponseEvent& lastResponse() const { return m_lastResponse; }

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;
    bool providesFunction(FunctionCode code) const override;
    // The frames with the response collection: the presenter loop, or else the fallback loop; the
    // response window is closed on the way out. False without a collection or a display.
    bool runFrames(bool presenterLoop);
    // New, empty response values (the questions set their own): both sets, the valid set falling
    // back on the correct one; or one of them anew, linked to the other.
    void newResponseValues();
    void newCorrectValues();
    void newValidValues();

private:
    void initializeTrial();

    // ---- The run (TrialRun.cpp)
    RunContext* runContext() const;
    ResponseCollection* responseCollection() const;
    // The run's speech recogniser when the trial has spoken responses and the run recognises
    // speech; else null.
    SpeechEngineBase* speechRuleEngine() const;
    // Leaves nothing of a failed run behind: the response window closed, the collection reset,
    // the prepared stimuli released.
    void abandonRun();
    // Waits for the signal's value on its device; true at once without a signal or in the
    // simulated run modes, false for a device that cannot send it.
    bool waitForSignal(const PortSignal& signal);
    // The results of the collection copied into the trial.
    void takeResponse(ResponseCollection& collection);
    void showFeedback();
    void showFeedbackRecord(ResponseFeedback& record, QList<Stimulus*>& shown);
    void updateStatistics();
    void appendToItemRecipients();
    // Waits (handling messages) until the trial time reaches the duration less margin, or, without
    // a duration, until the posttrial pause less margin has passed since the response ended.
    void waitForTrialEnd(qint64 margin);
    // Draws the segments between the remembered points again, erasing, when an /undodraw is true.
    void undoDrawing();

    // ---- The frame loops (TrialFrames.cpp)
    bool runPresenterLoop(GraphicsBase& display, ResponseCollection& collection);
    bool runFallbackLoop(GraphicsBase& display, ResponseCollection& collection);
    // The presenter loop's wait for a frame target, polling for the response; true when the
    // frames end here (a response with the immediate interrupt, or the time-out in a simulated
    // run).
    bool waitAndPoll(qint64 targetMicros, qint32 index, bool& responded, ResponseCollection& collection);
    // After the frames: waits while stimuli play through, then blocks until the response is
    // settled.
    bool waitForResponse(ResponseCollection& collection);
    // In the simulated run modes: asks the collection for a simulated response (nothing in the
    // noresponse mode).
    void requestSimulatedResponse(ResponseCollection& collection);
    // The frame entry at a 0-based index, or null when it is empty.
    Frame* frameAt(qint64 index) const;
    // Stamps every stimulus of the entry with the onset (ms of frame time).
    static void stampFrame(Frame& frame, qint64 onset);
    // Follows the mouse with the brush: a point, then a line from the last point drawn.
    bool drawingStep();
    // The brush of /draw = true, made on first use: a shape of the trial's own named "draw", a
    // black rectangle 2 % of the canvas wide and high, placed at the mouse for every point.
    Shape* ownBrush();
    // The frame target of frame index: index x interval in whole microseconds after the origin.
    qint64 frameTargetMicros(qint64 index) const;
    qint64 frameTimeMicros() const;
    // The first counter reading at which the frame time reaches the target.
    qint64 frameTimeReading(qint64 targetMicros) const;
    // Waits until the frame time reaches the target: handling messages, or (not pumping) without.
    void waitForFrameTime(qint64 targetMicros, bool pumping);
    // One turn of a waiting loop: one message handled, or else an idle wait of at most a
    // millisecond that ends at deadline (a counter reading) or at the next input.
    void pumpOrIdle(qint64 deadline);
    // Whether the response collection shares the trial's response with a simulated participant.
    bool isSimulatedRun() const;
    // The response mode of the response setting in force; -1 without one.
    int responseMode();
    // Parses the schedule attribute into the frame list.
    int parseSchedule(AttributeCode code, const QString& text);
    // The input device under which response values of this trial are read.
    int responseDevice() const;
    // The 0-based frame of a stimulus-schedule function's position argument.
    bool frameIndexArgument(FunctionCode code, const ExpressionValue& argument, qint64& index) const;

    QList<Item*> m_itemRecipients;
    qint32 m_blockNumber = 0;
    double m_frameInterval = 0.0;
    QString m_trialCodeText;
    QStringList m_trialData;
    qint32 m_trialNumber = 0;
    qint32 m_framesShown = 0;
    qint32 m_numFrames = 0;
    std::unique_ptr<ExpressionSetting> m_beginResponseFrame;
    std::unique_ptr<ExpressionSetting> m_beginResponseTime;
    qint32 m_timingCorrection = 0;
    PortSignal m_preTrialSignal;
    PortSignal m_postTrialSignal;
    qint32 m_responseInterrupt = 2;
    bool m_interruptApplied = false;
    QString m_responseText;
    quint8 m_inputMask = 0;
    qint32 m_drawLastX = -1;
    qint32 m_drawLastY = -1;
    qint32 m_responseX = -1;
    qint32 m_responseY = -1;
    std::unique_ptr<CorrectResponseValues> m_correctValues;
    std::unique_ptr<ValidResponseValues> m_validValues;
    List* m_monkeyResponses = nullptr;
    QString m_scheduleText;
    AttributeCode m_scheduleAttribute;
    DrawBrush m_drawBrush;
    std::unique_ptr<Shape> m_ownBrush;
    std::vector<std::unique_ptr<ResponseFeedback>> m_responseMessages;
    std::vector<std::unique_ptr<ResponseTrialRule>> m_responseTrials;
    QStringList m_speechWords;
    std::unique_ptr<ExpressionSetting> m_trialDuration;
    bool m_correct = false;
    qint64 m_latency = 0;
    qint64 m_altLatency = 0;
    bool m_inWindow = false;
    InputDeviceSetting m_inputDevice;
    bool m_scheduleDefined = false;
    std::unique_ptr<ExpressionSetting> m_preTrialPause;
    std::unique_ptr<ExpressionSetting> m_postTrialPause;
    EventList m_frames{true};
    ResponseMatch m_lastMatch;

    // ---- The current run
    qint64 m_preTrialPauseMs = 0;
    qint64 m_postTrialPauseMs = 0;
    qint64 m_trialDurationMs = 0;
    qint64 m_frameOrigin = 0;
    qint64 m_responseEndReading = 0;
    QList<QPoint> m_drawnPoints;
    QList<Stimulus*> m_preparedStimuli;
    // Feedback shown after the response: with a duration (in the order they are erased) and
    // without one (erased when the trial finishes).
    QList<ResponseFeedback*> m_timedFeedback;
    QList<ResponseFeedback*> m_untimedFeedback;
    ResponseEvent m_lastResponse;
};

} // namespace arvella
