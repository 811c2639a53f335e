/*
 * Runs an experiment as a walk over the entries of its /blocks list. setAttribute sizes and fills
 * the list and takes the blocks as members; validate and begin make the expt their parent, and
 * begin gathers the stimuli and selectors in use. run then picks blocks entry by entry, applies
 * the stop, time-out and skip checks and follows branches. The block held in m_currentBlock
 * answers the response queries.
 */
#include "engine/flow/Expt.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/Statistics.h"
#include "engine/flow/Block.h"
#include "engine/flow/InstructServices.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/model/SubjectGroups.h"
#include "engine/responses/Response.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/Selector.h"

#include <exception>

namespace arvella {

namespace {

const QString Source = QStringLiteral("Expt");

// The lines that the engine errors of an expt name.
constexpr qint32 BeginFailedLine = 101;
constexpr qint32 BlockFailedLine = 130;

const QLatin1String NotABlock{"The /blocks command selected an element that was not a type of block."};
const QLatin1String Unassigned{"%1 %2 is unassigned."};
const QLatin1String UnableToParse{"Unable to parse command."};

RunContext* runContext()
{
    Script* script = Script::current();
    return script ? &script->runContext() : nullptr;
}

bool quitRequested()
{
    const RunContext* context = runContext();
    return context != nullptr && (context->stopFlags().quitRequested.load() ||
                                  context->stopFlags().quitCommandRequested.load());
}

} // namespace

Expt::Expt(Element* owner, const QString& text, int creationKind)
    : Event(owner, text, creationKind, element::expt)
{
}

Expt::Expt(const QString& name, const QString& baseText)
    : Event(name, baseText, element::expt)
{
}

Expt::~Expt() = default;

// ---- Attributes --------------------------------------------------------------------------------

bool Expt::setAttribute(AttributeCommand& command)
{
    if (command.code != attr::blocks)
        return Event::setAttribute(command);
    const QString& text = command.value;
    setCurrentAttribute(attributeKeyword(command.code));
    try {
        // The list is sized before it is parsed: a highest written number of 5 gives five empty
        // entries for parseEventList to fill. An empty value measures 0 and is accepted, leaving
        // the list untouched.
        const qint64 count = measureEventList(text, command.code, this);
        if (count < 1)
            return true;
        if (!resizeEventList(m_blockList, count)) {
            formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
            return false;
        }
        const int result = parseEventList(m_blockList, text, ElementFamily::Blocks);
        // validate, begin and the collect methods walk the members, so blocks are added even when
        // a negative parse result refuses the attribute.
        for (Element* member : m_blockList.members())
            addMember(member);
        return result >= 0;
    } catch (const std::exception&) {
        reportError(QString(UnableToParse));
        return false;
    }
}

void Expt::validate()
{
    Event::validate();
    // Only the first gap is reported: with entries 2 and 4 empty, the message names block 2 and
    // the loop ends.
    for (qint32 number = 1; number <= m_blockList.size(); ++number) {
        if (m_blockList.entry(number) == nullptr) {
            setCurrentAttribute(attributeKeyword(attr::blocks));
            reportTwoArgumentError(QString(Unassigned), QStringLiteral("block"), QString::number(number));
            break;
        }
    }
    // The listed blocks inherit their settings from the expt from the start.
    for (Element* member : std::as_const(m_members)) {
        if (auto* event = dynamic_cast<Event*>(member))
            event->setParent(this);
    }
}

void Expt::collectSelectors(QList<Selector*>& selectors)
{
    const auto addFrom = [&selectors](Element* element) {
        if (element == nullptr)
            return;
        // A fresh list per element is merged in order of first appearance: A, B from the response
        // and B, C from a block give A, B, C.
        QList<Selector*> found;
        element->collectSelectors(found);
        for (Selector* selector : std::as_const(found)) {
            if (!selectors.contains(selector))
                selectors.append(selector);
        }
    };
    addFrom(activeResponse());
    for (Element* member : std::as_const(m_members))
        addFrom(member);
}

void Expt::collectStimuli(QList<Element*>& stimuli)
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
    for (Element* member : std::as_const(m_members))
        addFrom(member);
}

// ---- Run ---------------------------------------------------------------------------------------

bool Expt::begin()
{
    // Fired ahead of the isBegun test, so its commands run even when the set-up below is passed
    // over.
    fireEvent(attr::onexptbegin);
    if (isBegun())
        return true;
    // A block has room for one parent, and another expt that lists it or branches to it may have
    // claimed it since validate, so it is claimed again.
    for (Element* member : std::as_const(m_members)) {
        if (auto* event = dynamic_cast<Event*>(member))
            event->setParent(this);
    }
    stimuli().clear();
    collectStimuli(stimuli());
    m_usedSelectors.clear();
    collectSelectors(m_usedSelectors);
    setBegun(true);
    m_currentBlock = nullptr;
    // nextEvent prefers an event already set, so a choice left from an earlier run would hide this
    // run's /branch.
    clearNextEvent();
    // The time-out bounds the whole experiment from its start.
    setTimeoutMs(timeout() ? timeout()->evaluateInteger() : 0);
    return true;
}

ARSet* Expt::currentEntry() const
{
    const qint64 position = listPosition();
    if (position < 1 || position > m_blockList.size())
        return nullptr;
    return m_blockList.entry(qint32(position));
}

// Null tells run that this position has nothing more to offer. No entry, an entry resolving to
// null and a member that is not a block pass silently; only a failed resolve reports an error.
Block* Expt::selectFromEntry()
{
    ARSet* entry = currentEntry();
    if (entry == nullptr)
        return nullptr;
    Element* member = nullptr;
    if (!entry->resolve(member)) {
        setCurrentAttribute(attributeKeyword(attr::blocks));
        reportError(QString(NotABlock));
        return nullptr;
    }
    return member != nullptr && member->isBlock() ? dynamic_cast<Block*>(member) : nullptr;
}

void Expt::showPages(const QList<Element*>& pages)
{
    if (pages.isEmpty())
        return;
    const Script* script = Script::current();
    if (InstructServices* instruct = script ? InstructServices::of(script->instruct()) : nullptr)
        instruct->showPages(pages, 0);
}

// Blocks numbered below first are counted but not run. With first = 3 and blocks A, B, C, D of
// which B is skipped, A counts 1, C counts 2 and D counts 3, so only D runs.
bool Expt::run(qint32 first, qint32)
{
    Script* script = Script::current();
    if (RunContext* context = runContext()) {
        context->stopFlags().quitRequested = false;
        context->stopFlags().quitCommandRequested = false;
    }
    if (script)
        script->setCurrentExpt(this);
    // Started ahead of begin, so time spent there and on the preinstructions counts towards the
    // time-out.
    stopwatch().start();

    bool result = true;
    bool showPostInstructions = false;
    if (!begin()) {
        reports::reportEngineError(BeginFailedLine, Source);
        result = false;
    } else {
        if (first == 1)
            showPages(commands().preInstructions);
        m_currentBlock = nullptr;
        m_blockCount = 0;
        bool stopped = false;
        for (qint64 position = 1; !stopped && position <= m_blockList.size(); ++position) {
            setListPosition(position);
            Block* block = selectFromEntry();
            while (block != nullptr) {
                // Both checks are repeated before each block, branch targets and sequence repeats
                // included. A /stop ends the walk without the postinstructions; a time-out still
                // shows them.
                if (shouldStop()) {
                    stopped = true;
                    break;
                }
                // Once the experiment's time is up no other block starts.
                if (isTimedOut()) {
                    stopped = true;
                    showPostInstructions = true;
                    break;
                }
                if (!block->shouldSkip()) {
                    ++m_blockCount;
                    if (script)
                        script->setBlockCount(script->blockCount() + 1);
                    if (m_blockCount >= first) {
                        m_currentBlock = block;
                        if (!block->run(m_blockCount, 0)) {
                            reports::reportEngineError(BlockFailedLine, Source);
                            // A failed block withholds the postinstructions, but onexptend still
                            // fires and a next event is still chosen.
                            result = false;
                            stopped = true;
                            break;
                        }
                    }
                    // A quit counts as success and leaves at once, ahead of the postinstructions,
                    // onexptend and the choice of a next event.
                    if (quitRequested())
                        return true;
                    // The choice is cleared as it is read, so it is followed once. The target
                    // keeps the current list position and passes the same checks before it runs.
                    if (Element* target = block->chosenNextEvent()) {
                        block->clearNextEvent();
                        if (auto* next = target->isBlock() ? dynamic_cast<Block*>(target) : nullptr) {
                            m_currentBlock = next;
                            next->setParent(this);
                            block = next;
                            continue;
                        }
                    }
                }
                // A sequence entry is asked again until it yields no block; another kind supplies
                // one block per position. After a branch, the entry it left from is consulted.
                ARSet* entry = currentEntry();
                block = entry != nullptr && entry->kind() == SelectionModeSequence ? selectFromEntry() : nullptr;
            }
        }
        if (!stopped)
            showPostInstructions = true;
        if (showPostInstructions && result)
            showPages(commands().postInstructions);
    }

    setBegun(false);
    fireEvent(attr::onexptend);
    // Called for the choice it leaves behind, which takeBranchTarget hands over later; the
    // returned element is not needed here.
    nextEvent();
    return result;
}

// Reading before clearing makes this a one-time hand-over: a second call returns null.
Element* Expt::takeBranchTarget()
{
    Element* target = chosenNextEvent();
    clearNextEvent();
    return target;
}

// ---- Responses ---------------------------------------------------------------------------------

QString Expt::response()
{
    // The current block is kept when the run ends, so its last answer stays readable until the
    // next begin.
    return m_currentBlock ? m_currentBlock->response() : QString();
}

qint32 Expt::responseX()
{
    return m_currentBlock ? m_currentBlock->responseX() : -1;
}

qint32 Expt::responseY()
{
    return m_currentBlock ? m_currentBlock->responseY() : -1;
}

// ---- Properties --------------------------------------------------------------------------------

qint32 Expt::groupCount() const
{
    const SubjectGroups* groups = const_cast<Expt*>(this)->subjectGroups();
    return groups ? groups->groupCount : 0;
}

qint32 Expt::currentGroupNumber() const
{
    const SubjectGroups* groups = const_cast<Expt*>(this)->subjectGroups();
    return groups ? groups->assignedGroup : 0;
}

bool Expt::providesProperty(PropertyCode code, bool& readOnly) const
{
    // Keep these codes in step with getProperty: one listed only here would fall through to Event
    // there.
    switch (code) {
    case prop::blockcount:
    case prop::blockscount:
    case prop::currentblocknumber:
    case prop::currenttrialnumber:
    case prop::currentgroupnumber:
    case prop::groupcount:
        readOnly = true;
        return true;
    default:
        return Event::providesProperty(code, readOnly);
    }
}

bool Expt::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::blockcount:
    case prop::blockscount:
        value.setInt(m_blockList.size());
        return true;
    case prop::currentblocknumber:
        // Unlike the list size above, this leaves out skipped blocks and includes those numbered
        // below run's first.
        value.setInt(m_blockCount);
        return true;
    case prop::currenttrialnumber:
        value.setInt64(statistics().trialCount());
        return true;
    case prop::currentgroupnumber:
        value.setInt(currentGroupNumber());
        return true;
    case prop::groupcount:
        value.setInt(groupCount());
        return true;
    default:
        return Event::getProperty(property, value);
    }
}

} // namespace arvella
