#pragma once

#include "engine/attributes/EventCommandLists.h"
#include "engine/flow/EventServices.h"
#include "engine/model/Element.h"
#include "engine/model/PlainAttributes.h"
#include "engine/model/SchemaProperties.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <limits>
#include <memory>

namespace arvella {

class ARSet;
class EventList;
class ExpressionSetting;
class Response;
class ResponseFeedback;
class Statistics;

// A performance-counter stopwatch in ms: the start reading and the last reading.
class EventStopwatch
{
public:
    EventStopwatch();
    // The start reading becomes now.
    void start();
    // ms since the start reading (0 before the first start).
    qint64 elapsedMs();
    qint64 startReading() const { return m_start; }
    qint64 lastReading() const { return m_last; }
    double msPerTick() const { return m_msPerTick; }

private:
    qint64 m_frequency = 0;
    double m_msPerTick = 0.0;
    qint64 m_last = 0;
    qint64 m_start = 0;
    bool m_started = false;
};

// Base of every element the engine runs: the trial kinds, blocks and experiments (and later the
// survey pages). It holds what they share: the parent event (a trial's block, a block's
// experiment), the event commands (/ontrialbegin, /ontrialend, /branch, /skip, /stop, /quit), the
// time-out, two Statistics records (since the last reset, and over the whole run), the feedback
// messages, the event's own Response, a stopwatch and the script properties that expose them.
//
// Inherited settings (feedback, response setting, mouse cursor, screen capture, time-out) are the
// event's own when it sets them, else its parent's, and finally the script's defaults'.
//
// Attributes that the event classes do not read themselves go to PlainAttributes as a plain
// element's would (an expt's /subjects and /groupassignment, for instance), and then to Element, which reports unknown ones. Properties and functions are registered when
// first named (propertyOnDemand): the event's own first, then its type's schema (SchemaProperties)
// for what no class answers yet.
class Event : public Element, public virtual EventServices
{
public:
    // The "unlimited" answer of remainingTime.
    static constexpr qint64 Unlimited = std::numeric_limits<qint64>::min();

    // An event the script declares.
    Event(const QString& name, const QString& baseText, ElementTypeCode type);
    // An event that owner (null for the system) makes for itself.
    Event(Element* owner, const QString& text, int creationKind, ElementTypeCode type);
    ~Event() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;
    Property* propertyOnDemand(const QString& name) override;
    Function* functionOnDemand(const QString& name) override;

    // ---- Element
    // Runs the trial commands for ontrialbegin (103) and ontrialend (104), then hands the code to
    // the parent: a trial's commands run first, then its block's, then its experiment's.
    void fireEvent(AttributeCode eventCode) override;
    // The event attributes; the rest as a plain element's, then Element's. A failure inside a
    // parser is reported as "Unable to parse command.".
    bool setAttribute(AttributeCommand& command) override;
    SubjectGroups* subjectGroups() override;

    // ---- EventServices
    // True as soon as one /skip evaluates true, in script order; later ones are not evaluated.
    bool shouldSkip() override;

    // ---- Event's operations
    // The current response text and position; empty and -1 here.
    virtual QString response();
    virtual qint32 responseX();
    virtual qint32 responseY();
    // The explicit next event when set; else the first /branch that yields an event of an
    // accepted type (possibly null: a placeholder); else null.
    virtual Element* nextEvent();
    // True as soon as one /quit is true; else the parent's answer (false without a parent).
    virtual bool shouldQuit();
    // True as soon as one /stop is true; the parent is not asked.
    virtual bool shouldStop();
    void setParent(Event* parent) { m_parent = parent; }
    Event* parent() const { return m_parent; }
    // Stores a set of an event list at an entry (EventList::setEntry).
    virtual bool setEventEntry(EventList& list, ARSet* set, qint64 number);
    // False when count is below 1; else the list holds count empty entries.
    virtual bool resizeEventList(EventList& list, qint64 count);
    // Summed over the stimuli collected for a block or experiment; 0 for a trial.
    virtual qint32 selectedCount();
    virtual qint32 unselectedCount();
    // Stores the mode in the event's own Response.
    virtual void setResponseMode(int mode);
    // ms left before the time-out: the own time-out less the stopwatch's elapsed time (Unlimited
    // without one), replaced by the parent's answer when that is limited and smaller.
    virtual qint64 remainingTime();
    // The own time-out reached (against the value taken when a block begins), else the parent's.
    virtual bool isTimedOut();
    // The feedback records in force: the own one when set (kind not -1), else the parent's when
    // set, else the defaults'. Null only without a script.
    virtual ResponseFeedback* errorMessage();
    virtual ResponseFeedback* correctMessage();
    // The response setting in force: the own Response when its mode is set, else the parent's when
    // set, else the defaults' Response.
    virtual Response* responseSetting();
    // Takes the element as a member (what the event's lists name) unless it is one already; true.
    virtual bool addMember(Element* member);
    // Instruction pages are shown by the instruct element; nothing here.
    virtual void showInstructionPages(const QList<Element*>& pages);
    // One /branch: true with the event (null for the placeholder of the type) when the value is
    // an element of a type the event accepts (acceptsBranchType); another element is an execution
    // error naming it and the expression, and false; a value that is no element is false.
    virtual bool evaluateBranch(ExpressionSetting& setting, Element*& event);
    // The own /showmousecursor when given, else the parent's, else -1.
    virtual qint32 showMouseCursor();
    // /screencapture: 1 writes the screen to the data file's companion file, -1 asks the parent,
    // 0 does nothing.
    virtual bool captureScreen();
    // The element types that a /branch of this event may name.
    virtual bool acceptsBranchType(ElementTypeCode type) const;

    // ---- State
    Statistics& statistics() { return *m_statistics; }
    Statistics& totalStatistics() { return *m_totalStatistics; }
    EventCommandLists& commands() { return m_commands; }
    Response& ownResponse() { return *m_response; }
    // The response element the event uses: its own, or the one its /response names.
    Response* activeResponse() const { return m_activeResponse; }
    ResponseFeedback& ownErrorFeedback() { return *m_errorFeedback; }
    ResponseFeedback& ownCorrectFeedback() { return *m_correctFeedback; }
    ExpressionSetting* timeout() const { return m_timeout.get(); }
    qint64 timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(qint64 ms) { m_timeoutMs = ms; }
    EventStopwatch& stopwatch() { return m_stopwatch; }
    bool recordData() const { return m_recordData; }
    qint32 ownShowMouseCursor() const { return m_showMouseCursor; }
    qint32 screenCapture() const { return m_screenCapture; }
    bool isBegun() const { return m_begun; }
    void setBegun(bool begun) { m_begun = begun; }
    void setNextEvent(Element* next) { m_nextEvent = next; m_nextEventSet = next != nullptr; }
    // Forgets the next event (set or chosen by a branch).
    void clearNextEvent() { m_nextEvent = nullptr; m_nextEventSet = false; }
    // The next event already set or chosen, without evaluating /branch again; null when none.
    Element* chosenNextEvent() const { return m_nextEventSet ? m_nextEvent : nullptr; }
    qint64 listPosition() const { return m_listPosition; }
    void setListPosition(qint64 position) { m_listPosition = position; }
    qint32 runPosition() const { return m_runPosition; }
    void setRunPosition(qint32 position) { m_runPosition = position; }
    const QList<Element*>& members() const { return m_members; }
    QList<Element*>& stimuli() { return m_stimuli; }
    PlainAttributes& plainAttributes() { return m_plainAttributes; }

    // The size an event list needs for the value of a list attribute: the highest number written
    // before an "=" ("1, 2-5 = ..." counts 5), for /stimulustimes the frame of the highest time
    // plus 1; at least 1, 0 for an empty text. A missing "]" or "[" is reported through reporter
    // ("Missing '%1'") and the text still measured.
    static qint64 measureEventList(const QString& text, AttributeCode attribute, Element* reporter);

protected:
    // Whether the class answers the property of code, and whether it is read-only. Each class
    // adds its own and asks its base for the rest.
    virtual bool providesProperty(PropertyCode code, bool& readOnly) const;
    // Whether the class answers the function of code.
    virtual bool providesFunction(FunctionCode code) const;
    // The event attributes (timeout, feedback, commands, flags, response); -2 when the code is
    // not one of them. Else a parser's result.
    int applyEventAttribute(AttributeCommand& command);
    // "Unable to parse command." through this element.
    void reportParseFailure();

    QList<Element*> m_members;

private:
    void initialize();

    Event* m_parent = nullptr;
    std::unique_ptr<ResponseFeedback> m_errorFeedback;
    std::unique_ptr<ResponseFeedback> m_correctFeedback;
    std::unique_ptr<Response> m_response;
    Response* m_activeResponse = nullptr;
    std::unique_ptr<ExpressionSetting> m_timeout;
    qint64 m_timeoutMs = 0;
    std::unique_ptr<Statistics> m_statistics;
    std::unique_ptr<Statistics> m_totalStatistics;
    QList<Element*> m_stimuli;
    bool m_begun = false;
    EventCommandLists m_commands;
    Element* m_nextEvent = nullptr;
    bool m_nextEventSet = false;
    EventStopwatch m_stopwatch;
    bool m_recordData = true;
    qint64 m_listPosition = 0;
    qint32 m_runPosition = 0;
    qint32 m_showMouseCursor = -1;
    qint32 m_screenCapture = -1;
    PlainAttributes m_plainAttributes;
    SchemaProperties m_schemaProperties;
};

} // namespace arvella
