#pragma once

#include "engine/attributes/EventList.h"
#include "engine/attributes/PortSetting.h"
#include "engine/flow/Event.h"
#include "engine/language/KeywordCodes.h"
#include "engine/script/DefaultsElement.h"
#include "engine/stimuli/IItemRecipients.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace arvella {

class CorrectResponseValues;
class Item;
class List;
class ResponseFeedback;
class ResponseTrialRule;
class ResponseValues;
class ValidResponseValues;
struct ResponseEvent;

// Whether a set of response values matches the response collected now. The response collection
// answers it for the trial's input device; the trial judges with it.
using ResponseMatch = std::function<bool(const ResponseValues&)>;

// The <trial> element: one presentation of a stimulus schedule, frame by frame, followed by the
// collection and judging of one response. This class holds what a trial is: its settings and
// their defaults, the frame schedule built from /stimulustimes, /stimulusframes or /frames, the
// checks of validate, the script properties and functions, how a response is judged valid and
// correct, and which event follows it. Running it belongs to the trial run.
class Trial : public Event, public IItemRecipients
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
    // Until the trial run exists: fires ontrialbegin and ontrialend up the parent chain; true.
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
    // ms left for the response (see the trial run); with correction the time lost before the
    // first frame is taken off, and a parent's remaining time replaces the limit.
    virtual qint64 responseTimeLimit(bool withCorrection);
    // trialCodeText when not empty, else the element's name.
    virtual QString trialCode() const;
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
    // Survey pages and questions handle run-thread messages; a trial none.
    virtual void* handleMessage() { return nullptr; }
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
    void setResponsePosition(qint32 x, qint32 y) { m_responseX = x; m_responseY = y; }
    void setDrawPoint(qint32 x, qint32 y) { m_drawLastX = x; m_drawLastY = y; }
    void setTimingCorrection(qint32 ms) { m_timingCorrection = ms; }
    // The ms the response window has been open; the trial run keeps it, 0 until then.
    virtual qint64 responseElapsedMs();

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;
    bool providesFunction(FunctionCode code) const override;

private:
    void initializeTrial();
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
};

} // namespace arvella
