/*
 * Keeps the reset-interval count and the rate rule for selectors, while picking items and
 * refilling the pool are left to the subclass through pure virtual methods. checkResetInterval is
 * the way in: it compares the script's block count with the last one handled and calls
 * advanceResetCounter, which may call the subclass's reset and then stores the block count, so
 * further checks in the same block do nothing. getProperty does not run that check itself. The
 * current script is looked up anew at each call.
 */
#include "engine/selection/Selector.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

namespace arvella {

Selector::Selector(const QString& name, const QString& baseText, ElementTypeCode type)
    : Element(name, baseText, type)
{
}

Selector::Selector(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : Element(owner, text, creationKind, type)
{
}

Selector::~Selector() = default;

ExpressionValue Selector::referencedValue()
{
    return select(false);
}

bool Selector::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::selectedcount:
        value.setInt(selectedCount());
        return true;
    case prop::unselectedcount:
        value.setInt(unselectedCount());
        return true;
    case prop::selectionrate:
        value.setInt(selectionRate());
        return true;
    default:
        return Element::getProperty(property, value);
    }
}

bool Selector::setProperty(Property& property, const ExpressionValue& value)
{
    if (property.code() == prop::selectionrate) {
        setSelectionRate(int(value.toInteger()));
        return true;
    }
    return Element::setProperty(property, value);
}

bool Selector::setAttribute(AttributeCommand& command)
{
    if (command.code != attr::resetinterval)
        return Element::setAttribute(command);
    ScalarAttributeValue value;
    // Seeded with the present interval, and stored back only when the parser returns 0 or more, so
    // a failed parse leaves the field as it was.
    value.integer = m_resetInterval;
    const int result = parseScalarAttribute(command.code, command.value, value);
    if (result >= 0)
        m_resetInterval = value.integer;
    return result >= 0;
}

int Selector::setResetInterval(int n)
{
    // Only a negative field counts as unset: an interval of 0 is kept, and it turns the refill off
    // in advanceResetCounter.
    if (m_resetInterval < 0)
        m_resetInterval = n;
    return resetInterval();
}

void Selector::checkResetInterval()
{
    if (scriptBlockCount() != m_lastResetBlock)
        advanceResetCounter();
}

void Selector::advanceResetCounter()
{
    const int interval = resetInterval();
    // Tested before the count goes up, so with an interval of 2 the first two calls leave the
    // count at 1 and 2, and the third resets the pool and leaves it at 1.
    if (interval > 0 && m_resetCount >= interval) {
        reset();
        m_resetCount = 0;
    }
    ++m_resetCount;
    m_lastResetBlock = scriptBlockCount();
}

ExpressionValue Selector::valueAt(int i)
{
    ExpressionValue value;
    if (!itemAt(i, value))
        return ExpressionValue();
    return value;
}

bool Selector::selectionsHeld()
{
    const Script* script = Script::current();
    if (script == nullptr)
        return false;
    return script->recordingInProgress() || script->runContext().debugWindowShowing();
}

bool Selector::dueAtRate(int rate, int& lastTrialCount, int& lastBlockCount, bool selectedOnce)
{
    switch (rate) {
    case SelectionRateAlways:
        return true;
    case SelectionRateBlock:
        if (lastBlockCount == -1) {
            lastBlockCount = scriptBlockCount();
            return true;
        }
        // A comparison only: the stored count is not moved on here, so the answer stays true until
        // the caller updates lastBlockCount. The trial case below works the same way.
        return lastBlockCount != scriptBlockCount();
    case SelectionRateExperiment:
        return !selectedOnce;
    default:
        if (lastTrialCount == -1) {
            lastTrialCount = scriptTrialCount();
            return true;
        }
        return lastTrialCount != scriptTrialCount();
    }
}

int Selector::scriptTrialCount()
{
    const Script* script = Script::current();
    return script != nullptr ? script->trialCount() : 0;
}

int Selector::scriptBlockCount()
{
    const Script* script = Script::current();
    return script != nullptr ? script->blockCount() : 0;
}

int Selector::scriptPendingStepCount()
{
    const Script* script = Script::current();
    return script != nullptr ? script->pendingStepCount() : 0;
}

} // namespace arvella
