/*
 * Runs a list of trials as one unit, with instruction pages before and after, a background, and
 * feedback at the end. run calls startRun, begin, drawBackground, runTrials and finish in that
 * order, and leaves early on an abort. runTrials gets its trials from nextTrial, which follows a
 * trial's branch or asks the list entry at the current position. Screen colour, overall trial
 * count and stop flags are shared through the current Script, so most steps look it up and cope
 * with there being none.
 */
#include "engine/flow/Block.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/Statistics.h"
#include "engine/flow/InstructServices.h"
#include "engine/flow/Trial.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/Response.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/Selector.h"
#include "engine/stimuli/Stimulus.h"

#include <QLocale>

#include <exception>

namespace arvella {

namespace {

const QString Source = QStringLiteral("BlockElement");

// The lines that the engine errors of a block name.
constexpr qint32 BeginFailedLine = 179;
constexpr qint32 TrialFailedLine = 208;
constexpr qint32 BackgroundFailedLine = 393;

const QLatin1String NotATrial{"The /trials command selected an element that was not a type of trial."};
const QLatin1String Unassigned{"%1 %2 is unassigned."};
const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String BackupAtScriptTrial{"Attempt to backup when script current trial is %1"};
const QLatin1String BackupAtTrial{"Attempt to backup when current trial is %1"};

const QLatin1String CorrectFeedback{"\n\nPercent of Correct Responses:   %1%.\n\n\n"};
const QLatin1String WindowFeedback{"Percent of Responses in Window:   %1%.\n\n\n"};
const QLatin1String MeanFeedback{"Average Response Time:   %1 milliseconds.\n\n\n"};
const QLatin1String MedianFeedback{"Median Response Time:   %1 milliseconds."};

// Copies the constants and channel expressions of from into to (settings owned by owner).
void copyColor(ColorSetting& from, ColorSetting& to, Element* owner)
{
    for (int index = 0; index < ColorSetting::ChannelCount; ++index) {
        const auto channel = ColorSetting::Channel(index);
        to.setConstant(channel, from.constant(channel));
        ExpressionSetting* setting = from.channelSetting(channel);
        // The target gets an ExpressionSetting object of its own, made for the new owner; a
        // channel without an expression clears the one the target had.
        to.setChannelSetting(channel, setting ? std::make_unique<ExpressionSetting>(owner, *setting) : nullptr);
    }
}

// Null without a current script, which startRun and isAborted take as nothing to clear and nothing
// requested.
RunContext* runContext()
{
    Script* script = Script::current();
    return script ? &script->runContext() : nullptr;
}

// After a failed present the frame is not drawn or presented again here, unlike in drawBackground,
// which repeats its drawing.
void presentAtBlank(GraphicsBase& display)
{
    if (!display.present(true, false))
        display.primaryRecreated();
}

} // namespace

Block::Block(const QString& name, const QString& baseText, ElementTypeCode type)
    : Event(name, baseText, type)
{
    initializeBlock();
}

Block::Block(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : Event(owner, text, creationKind, type)
{
    initializeBlock();
}

Block::~Block() = default;

// Shared by both constructors. Since it runs during construction, the applyDefaults call below
// reaches Block's version even when the object is of a derived class.
void Block::initializeBlock()
{
    // Must exist before applyDefaults, which copies the default colour into it.
    m_screenColor = std::make_unique<ColorSetting>(this);
    // A block counts one more use of the frames of each trial it lists.
    m_trialList.entryStored = [this](ARSet& set) { countFrameUses(set); };
    applyDefaults();
}

void Block::applyDefaults()
{
    Event::applyDefaults();
    const Script* script = Script::current();
    Defaults* defaults = script ? script->defaults() : nullptr;
    // Without a script or its defaults, the colour and the feedback flags keep their initial
    // values.
    if (defaults == nullptr)
        return;
    copyColor(defaults->screenColor(), *m_screenColor, this);
    m_screenColorFromDefaults = true;
    const BlockFeedback& feedback = defaults->blockFeedback();
    m_feedbackCorrect = feedback.correct;
    m_feedbackWindow = feedback.window;
    m_feedbackMeanLatency = feedback.latency;
    m_feedbackMedianLatency = feedback.medianLatency;
}

// ---- Attributes --------------------------------------------------------------------------------

bool Block::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // A negative result means failure; zero and above count as success.
    int result = 0;
    try {
        switch (command.code) {
        case attr::bgstim:
            setCurrentAttribute(attributeKeyword(command.code));
            result = parseBackgroundStimuli(text, m_backgroundStimuli);
            break;
        case attr::blockfeedback: {
            setCurrentAttribute(attributeKeyword(command.code));
            BlockFeedback flags;
            result = parseBlockFeedback(text, flags);
            // Flags are added to those already set by the defaults or an earlier command: with
            // correct on by default and latency given here, both are shown. A failed parse changes
            // none.
            if (result >= 0) {
                m_feedbackCorrect = m_feedbackCorrect || flags.correct;
                m_feedbackWindow = m_feedbackWindow || flags.window;
                m_feedbackMeanLatency = m_feedbackMeanLatency || flags.latency;
                m_feedbackMedianLatency = m_feedbackMedianLatency || flags.medianLatency;
            }
            break;
        }
        case attr::screencolor:
            setCurrentAttribute(attributeKeyword(command.code));
            m_screenColorFromDefaults = false;
            result = parseColorInto(text, *m_screenColor);
            break;
        case attr::trials: {
            setCurrentAttribute(attributeKeyword(command.code));
            // The list is sized before parseEventList stores into it. A count below 1 is accepted
            // and leaves the list as it was.
            const qint64 count = measureEventList(text, command.code, this);
            if (count < 1)
                return true;
            if (!resizeEventList(m_trialList, count)) {
                formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
                return false;
            }
            result = parseEventList(m_trialList, text, ElementFamily::Trials);
            // The listed trials also become members of the block, because validate, begin and the
            // collect methods walk m_members and not the list. This happens even when parsing
            // failed, for whatever the list holds by then.
            for (Element* member : m_trialList.members())
                addMember(member);
            break;
        }
        default:
            // Being inside the try block, this call has its exceptions turned into the same parse
            // error as those of the cases above.
            return Event::setAttribute(command);
        }
    } catch (const std::exception&) {
        reportError(QString(UnableToParse));
        return false;
    }
    return result >= 0;
}

// Hooked to the trial list, which passes in a set as it is stored. A trial that occurs in two sets
// raises the limits of its frames twice, once for each listing; members that are not trials are
// ignored.
void Block::countFrameUses(ARSet& set)
{
    for (Element* member : set.members()) {
        auto* trial = dynamic_cast<Trial*>(member);
        if (trial == nullptr)
            continue;
        for (qint32 number = 1; number <= trial->frames().size(); ++number) {
            if (ARSet* frame = trial->frames().entry(number))
                frame->incrementLimit();
        }
    }
}

void Block::validate()
{
    Event::validate();
    for (qint32 number = 1; number <= m_trialList.size(); ++number) {
        if (m_trialList.entry(number) == nullptr) {
            setCurrentAttribute(attributeKeyword(attr::trials));
            reportTwoArgumentError(QString(Unassigned), QStringLiteral("trial"), QString::number(number));
            // Only the first gap is reported: with positions 2 and 5 unassigned, the message names
            // 2.
            break;
        }
    }
    // The listed trials inherit their settings from the block from the start.
    for (Element* member : std::as_const(m_members)) {
        if (auto* event = dynamic_cast<Event*>(member))
            event->setParent(this);
    }
}

bool Block::addMember(Element* member)
{
    return Event::addMember(member);
}

// Gathers selectors in the order of response, parent's response, background and members, each
// selector once. The uniqueness matters: begin advances the reset counter of every selector in the
// result, and one shared by two trials must advance only once per run.
void Block::collectSelectors(QList<Selector*>& selectors)
{
    const auto addFrom = [&selectors](Element* element) {
        if (element == nullptr)
            return;
        QList<Selector*> found;
        element->collectSelectors(found);
        for (Selector* selector : std::as_const(found)) {
            if (!selectors.contains(selector))
                selectors.append(selector);
        }
    };
    addFrom(activeResponse());
    if (parent())
        addFrom(parent()->activeResponse());
    for (Element* stimulus : std::as_const(m_backgroundStimuli))
        addFrom(stimulus);
    for (Element* member : std::as_const(m_members))
        addFrom(member);
}

// Follows the same pattern as collectSelectors, again without duplicates, so that begin announces
// the block only once to a stimulus shared by several trials.
void Block::collectStimuli(QList<Element*>& stimuli)
{
    const auto addFrom = [&stimuli](Element* element) {
        if (element == nullptr)
            return;
        QList<Element*> found;
        element->collectStimuli(found);
        for (Element* stimulus : std::as_const(found)) {
            if (!stimuli.contains(stimulus))
                stimuli.append(stimulus);
        }
    };
    addFrom(activeResponse());
    if (parent())
        addFrom(parent()->activeResponse());
    // Background stimuli go into the result themselves; they are not asked for what they collect.
    for (Element* stimulus : std::as_const(m_backgroundStimuli)) {
        if (!stimuli.contains(stimulus))
            stimuli.append(stimulus);
    }
    for (Element* member : std::as_const(m_members))
        addFrom(member);
}

// ---- Run ---------------------------------------------------------------------------------------

void Block::setCurrentScreenColor(ColorSetting* color)
{
    // run sets the block's colour here at its start and passes null on each of its ways out, so
    // the script is not left pointing at the colour of a finished block.
    if (Script* script = Script::current())
        script->setCurrentScreenColor(color);
}

void Block::clearAndPresent()
{
    GraphicsBase* display = GraphicsBase::current();
    Script* script = Script::current();
    // The script's current colour comes first; the block's own is used only when there is no
    // script. If the script has no current colour, nothing is drawn.
    ColorSetting* color = script ? script->currentScreenColor() : m_screenColor.get();
    if (display == nullptr || color == nullptr)
        return;
    display->clearScreen(*color);
    presentAtBlank(*display);
}

void Block::startRun(qint32 blockNumber)
{
    if (Script* script = Script::current())
        script->setCurrentBlock(this);
    // Withdraws a skip request left over from an earlier block, which could otherwise end this one
    // at its first isAborted check.
    if (RunContext* context = runContext())
        context->stopFlags().skipBlockRequested = false;
    m_blockNumber = blockNumber;
    // nextTrial raises the count before a trial runs, so starting from 0 gives the first trial
    // number 1.
    m_trialCount = 0;
    stopwatch().start();
    markStarted();
}

// Returns false only when begin or a trial fails. An aborted block returns true, as does one that
// ends through a timeout or a stop condition.
bool Block::run(qint32 blockNumber, qint32)
{
    startRun(blockNumber);

    // The block's screen colour holds while it runs.
    setCurrentScreenColor(m_screenColor.get());
    if (GraphicsBase* display = GraphicsBase::current())
        display->clearScreen(*m_screenColor);

    bool result = true;
    if (!begin()) {
        reports::reportEngineError(BeginFailedLine, Source);
        result = false;
    } else {
        if (!commands().preInstructions.isEmpty())
            showPages(commands().preInstructions);
        // The instruction pages may have been left by a stop request, so this is checked before
        // the background is drawn or a trial chosen.
        if (isAborted()) {
            // Nothing of the block ran: it is not left begun, nor its background prepared, so
            // that a later run begins it anew.
            setBegun(false);
            releaseBackground();
            m_currentTrial = nullptr;
            setCurrentScreenColor(nullptr);
            return true;
        }
        drawBackground();
        switch (runTrials()) {
        case Outcome::Aborted:
            // The block had begun, so it still gets its end event, feedback and release. The
            // return below then skips the run counters and the closing instructions.
            finish();
            m_currentTrial = nullptr;
            setCurrentScreenColor(nullptr);
            return true;
        case Outcome::Failed:
            result = false;
            break;
        case Outcome::Completed:
        // A timeout or stop condition ends the block like a full pass through the list, closing
        // instructions included.
        case Outcome::Stopped:
            break;
        }
    }

    finish();
    // Counted after finish, so the end event and the feedback work with the figures from before
    // this run is added.
    statistics().addRun();
    totalStatistics().addRun();
    m_currentTrial = nullptr;
    if (!commands().postInstructions.isEmpty())
        showPages(commands().postInstructions);
    // Withdrawn only now, so that the block's colour is still the current one while the closing
    // instructions are shown.
    setCurrentScreenColor(nullptr);
    clearAndPresent();
    return result;
}

Block::Outcome Block::runTrials()
{
    Event* owner = parent();
    for (qint64 position = 1; position <= m_trialList.size(); ++position) {
        // The loop keeps its own position. If goBack moves the list position back during a trial,
        // nextTrial works from that earlier entry until it gives no more trials; then the loop
        // goes on with its own next position.
        setListPosition(position);
        // Each position starts with what its entry selects; a trial's branch or the entry's next
        // member follow a run or a skip.
        Trial* trial = nextTrial(nullptr);
        while (trial != nullptr) {
            m_currentTrial = trial;
            if (isAborted())
                return Outcome::Aborted;
            if (trial->shouldSkip()) {
                trial = nextTrial(trial);
                continue;
            }
            m_lastTrial = trial;
            trial->setRunPosition(qint32(position));
            if (!trial->run(m_blockNumber, m_trialCount)) {
                reports::reportEngineError(TrialFailedLine, Source);
                return Outcome::Failed;
            }
            // A trial ended by Ctrl+B or Ctrl+Q ends the block at once.
            if (isAborted())
                return Outcome::Aborted;
            // Asked only once a trial has returned, for the block and for its parent, so either of
            // them can end the block between two trials.
            if (isTimedOut() || shouldStop() ||
                (owner != nullptr && (owner->shouldStop() || owner->isTimedOut())))
                return Outcome::Stopped;
            // Null ends this position, not the block: the outer loop moves on to the next entry.
            trial = nextTrial(trial);
        }
    }
    return Outcome::Completed;
}

ARSet* Block::currentEntry() const
{
    const qint64 position = listPosition();
    // List positions start at 1. The range is checked on the 64-bit value, before it is narrowed
    // for entry().
    if (position < 1 || position > m_trialList.size())
        return nullptr;
    return m_trialList.entry(qint32(position));
}

// Separates two kinds of null: a failed resolve is reported as an error of the trials attribute,
// while a resolve that gives no member, or one that is no trial, ends the position without a
// message.
Trial* Block::selectFromEntry()
{
    ARSet* entry = currentEntry();
    if (entry == nullptr)
        return nullptr;
    Element* member = nullptr;
    if (!entry->resolve(member)) {
        setCurrentAttribute(attributeKeyword(attr::trials));
        reportError(QString(NotATrial));
        return nullptr;
    }
    return member != nullptr && member->isTrial() ? dynamic_cast<Trial*>(member) : nullptr;
}

// Gives the trial to run after the passed one, or the first of the current position when null is
// passed. A branch chosen by the trial wins, and a branch to something other than a trial ends the
// position. Without a branch, only an entry in sequence mode supplies a further member. Three
// entries of other kinds, with no branches, therefore give at most one trial each, three in all.
Trial* Block::nextTrial(Trial* trial)
{
    Trial* next = nullptr;
    if (trial != nullptr) {
        if (Element* target = trial->chosenNextEvent()) {
            // Cleared as soon as it is used; otherwise the same trial would take this branch again
            // the next time it comes through here.
            trial->clearNextEvent();
            next = target->isTrial() ? dynamic_cast<Trial*>(target) : nullptr;
        } else {
            ARSet* entry = currentEntry();
            if (entry == nullptr || entry->kind() != SelectionModeSequence) {
                m_lastTrial = trial;
                return nullptr;
            }
            next = selectFromEntry();
        }
    } else {
        next = selectFromEntry();
    }
    if (next == nullptr)
        return nullptr;
    // Trials are counted when chosen, before runTrials asks whether to skip them, so a skipped
    // trial uses up a number too. goBack lowers both counters together.
    ++m_trialCount;
    if (Script* script = Script::current())
        script->setTrialCount(script->trialCount() + 1);
    // True for a trial reached by a branch that does not belong to this block yet. It is taken
    // over and starts with fresh statistics, whereas the block's own trials, adopted in begin,
    // keep theirs from one trial to the next.
    if (next->parent() != this) {
        next->setParent(this);
        next->statistics().reset();
    }
    return next;
}

bool Block::isAborted()
{
    RunContext* context = runContext();
    return context != nullptr && context->stopFlags().anyRequested();
}

bool Block::begin()
{
    // A block that has begun is not reset again in the middle; finish, or the early abort in run,
    // clears the flag.
    if (isBegun())
        return true;
    // Fired ahead of the resets below, so a handler still finds the statistics of the previous
    // run.
    if (m_firesBlockEvents)
        fireEvent(attr::onblockbegin);
    statistics().reset();

    for (Element* member : std::as_const(m_members)) {
        if (auto* event = dynamic_cast<Event*>(member)) {
            // Set again for each run, because nextTrial of another block may have taken the trial
            // over in the meantime.
            event->setParent(this);
            event->statistics().reset();
        }
    }

    // Selections start anew with every run of the block.
    for (qint32 number = 1; number <= m_trialList.size(); ++number) {
        if (ARSet* entry = m_trialList.entry(number))
            entry->resetSelection();
    }
    for (Element* member : std::as_const(m_members)) {
        auto* trial = dynamic_cast<Trial*>(member);
        if (trial == nullptr)
            continue;
        for (qint32 number = 1; number <= trial->frames().size(); ++number) {
            if (ARSet* frame = trial->frames().entry(number))
                frame->resetSelection();
        }
    }
    // Collected anew for each run, since the active responses of the block and its parent may
    // differ from last time.
    m_usedSelectors.clear();
    collectSelectors(m_usedSelectors);
    for (Selector* selector : std::as_const(m_usedSelectors))
        selector->advanceResetCounter();

    stimuli().clear();
    collectStimuli(stimuli());
    for (Element* element : std::as_const(stimuli())) {
        if (Stimulus* stimulus = Stimulus::fromElement(element))
            stimulus->blockBegun();
    }

    // The index marks how far preparation got. If the stimulus at index 2 fails, it is released
    // first and then those at 0 and 1; later ones were never prepared.
    for (qsizetype index = 0; index < m_backgroundStimuli.size(); ++index) {
        Stimulus* stimulus = Stimulus::fromElement(m_backgroundStimuli.at(index));
        if (stimulus != nullptr && !stimulus->prepare()) {
            // What was prepared goes again: nothing of a block that did not begin stays.
            stimulus->release();
            for (qsizetype earlier = 0; earlier < index; ++earlier) {
                if (Stimulus* prepared = Stimulus::fromElement(m_backgroundStimuli.at(earlier)))
                    prepared->release();
            }
            reports::reportEngineError(BackgroundFailedLine, Source);
            return false;
        }
    }

    m_currentTrial = nullptr;
    clearNextEvent();
    // The timeout expression is evaluated once per run, at this point; a block without one gets 0.
    setTimeoutMs(timeout() ? timeout()->evaluateInteger() : 0);
    // Set last, so that a failed preparation leaves the block not begun and the next run goes
    // through all of begin again.
    setBegun(true);
    return true;
}

void Block::drawBackground()
{
    GraphicsBase* display = GraphicsBase::current();
    Script* script = Script::current();
    ColorSetting* color = script ? script->currentScreenColor() : m_screenColor.get();
    if (display == nullptr || color == nullptr)
        return;
    display->clearScreen(*color);
    // Kept as a list of its own because the drawing below may have to be done twice.
    QList<Stimulus*> background;
    for (Element* element : std::as_const(m_backgroundStimuli)) {
        if (Stimulus* stimulus = Stimulus::fromElement(element))
            background.append(stimulus);
    }
    for (Stimulus* stimulus : std::as_const(background)) {
        stimulus->draw();
        stimulus->start();
    }
    // When the present fails and primaryRecreated reports success, the whole frame is built again.
    // Only visual stimuli are redrawn, and none is started a second time, as the loop above has
    // already started them all.
    if (!display->present(true, false) && display->primaryRecreated()) {
        display->clearScreen(*color);
        for (Stimulus* stimulus : std::as_const(background)) {
            if (stimulus->isVisual())
                stimulus->draw();
        }
        display->present(true, false);
    }
    display->backupScreen();
}

// The counterpart of the prepare calls in begin. run calls it directly when the block is aborted
// before its first trial; otherwise finish does.
void Block::releaseBackground()
{
    for (Element* element : std::as_const(m_backgroundStimuli)) {
        if (Stimulus* stimulus = Stimulus::fromElement(element))
            stimulus->release();
    }
}

// Without a script or instruction services the pages are left out silently, and the block carries
// on.
void Block::showPages(const QList<Element*>& pages)
{
    const Script* script = Script::current();
    if (InstructServices* instruct = script ? InstructServices::of(script->instruct()) : nullptr)
        instruct->showPages(pages, 0);
}

// Joins the enabled lines in a fixed order. With only the correct flag set and a value of 75, the
// text is the line "Percent of Correct Responses:   75%." between its blank lines.
QString Block::feedbackText()
{
    const Statistics& stats = statistics();
    QString text;
    if (m_feedbackCorrect)
        text += QString(CorrectFeedback).arg(stats.percentCorrect());
    if (m_feedbackWindow)
        text += QString(WindowFeedback).arg(stats.percentInWindow());
    // The shortest form that reads back as the same double is used, so a mean of 512.25 appears as
    // 512.25 and not rounded to six digits.
    if (m_feedbackMeanLatency)
        text += QString(MeanFeedback).arg(QString::number(stats.meanLatency(), 'g', QLocale::FloatingPointShortest));
    if (m_feedbackMedianLatency)
        text += QString(MedianFeedback).arg(stats.medianLatency());
    return text;
}

void Block::finish()
{
    // From here on a new run goes through begin in full, whatever happens during the rest of this
    // method.
    setBegun(false);
    if (m_firesBlockEvents)
        fireEvent(attr::onblockend);
    nextEvent();

    // This call wipes what the last trial left on the screen before the feedback page; the second
    // one wipes the feedback page itself.
    clearAndPresent();
    if (m_feedbackCorrect || m_feedbackWindow || m_feedbackMeanLatency || m_feedbackMedianLatency) {
        const Script* script = Script::current();
        if (InstructServices* instruct = script ? InstructServices::of(script->instruct()) : nullptr)
            instruct->showTextPage(feedbackText());
    }
    clearAndPresent();
    releaseBackground();

    // An adaptive response window moves with the block's performance: the block's own, else the
    // one the block inherits from its expt.
    Response* own = activeResponse();
    // The value -1 stands for a block without a response of its own, and only then is the parent's
    // window considered. An own response in another mode therefore leaves the parent's window
    // where it is.
    const int ownMode = own ? own->responseMode() : -1;
    if (ownMode == ResponseModeWindow) {
        own->window().adapt(statistics());
    } else if (ownMode == -1 && parent() != nullptr) {
        Response* inherited = parent()->activeResponse();
        if (inherited != nullptr && inherited->responseMode() == ResponseModeWindow)
            inherited->window().adapt(statistics());
    }
}

// Takes back one trial: from position 3 with a trial count of 3, both become 2, and the script's
// count drops by one too. At position 1 the position stays and only the counts fall. previous
// tells whether the entry could step back a member; when the method returns false, it keeps the
// caller's value.
bool Block::goBack(bool& previous)
{
    Script* script = Script::current();
    const int scriptTrials = script ? script->trialCount() : 0;
    // Keeps both counters from going below zero. It also guards the use of script further down,
    // since scriptTrials is 0 when there is no script.
    if (m_trialCount > 0 && scriptTrials > 0) {
        if (listPosition() > 1)
            setListPosition(listPosition() - 1);
        --m_trialCount;
        script->setTrialCount(scriptTrials - 1);
        ARSet* entry = currentEntry();
        previous = entry != nullptr && entry->previousMember();
        return true;
    }
    if (scriptTrials == 0)
        notifyScriptWarning(QString(BackupAtScriptTrial).arg(scriptTrials));
    else
        notifyScriptWarning(QString(BackupAtTrial).arg(m_trialCount));
    return false;
}

// ---- Responses ---------------------------------------------------------------------------------

QString Block::response()
{
    // The current trial answers first. run clears it at the end, and from then on the last trial
    // run answers, so the response stays readable after the block. With neither, the text is empty
    // and the coordinates below are -1.
    if (m_currentTrial)
        return m_currentTrial->response();
    return m_lastTrial ? m_lastTrial->response() : QString();
}

qint32 Block::responseX()
{
    if (m_currentTrial)
        return m_currentTrial->responseX();
    return m_lastTrial ? m_lastTrial->responseX() : -1;
}

qint32 Block::responseY()
{
    if (m_currentTrial)
        return m_currentTrial->responseY();
    return m_lastTrial ? m_lastTrial->responseY() : -1;
}

// ---- Properties --------------------------------------------------------------------------------

bool Block::providesProperty(PropertyCode code, bool& readOnly) const
{
    // The codes have to match the cases of getProperty and setProperty: the read-only ones have no
    // case in setProperty and would fall through to Event there.
    switch (code) {
    case prop::trialscount:
    case prop::currenttrialnumber:
    case prop::currentblocknumber:
        readOnly = true;
        return true;
    case prop::screencolor:
    case prop::screencolorred:
    case prop::screencolorgreen:
    case prop::screencolorblue:
        readOnly = false;
        return true;
    default:
        return Event::providesProperty(code, readOnly);
    }
}

bool Block::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::trialscount:
        value.setInt(m_trialList.size());
        return true;
    case prop::currenttrialnumber:
        // Follows the count kept by nextTrial, so it includes skipped trials and branch targets
        // and drops again after goBack.
        value.setInt(m_trialCount);
        return true;
    case prop::currentblocknumber:
        value.setInt(m_blockNumber);
        return true;
    case prop::screencolor:
        value.setInt64(m_screenColor->toWindowsColor());
        return true;
    case prop::screencolorred:
        // The result of the channel is passed on, so a single channel can fail where the whole
        // colour above always succeeds.
        return m_screenColor->red(value);
    case prop::screencolorgreen:
        return m_screenColor->green(value);
    case prop::screencolorblue:
        return m_screenColor->blue(value);
    default:
        return Event::getProperty(property, value);
    }
}

bool Block::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    // For example, 255 gives pure red, 65280 pure green and 16711680 pure blue.
    case prop::screencolor: {
        // The integer holds red in its lowest byte, then green and blue; the colour stays opaque.
        setOpaqueWindowsColor(*m_screenColor, value.resolved().toInteger());
        m_screenColorFromDefaults = false;
        return true;
    }
    case prop::screencolorred:
        return m_screenColor->setRed(value);
    case prop::screencolorgreen:
        return m_screenColor->setGreen(value);
    case prop::screencolorblue:
        return m_screenColor->setBlue(value);
    default:
        return Event::setProperty(property, value);
    }
}

} // namespace arvella
