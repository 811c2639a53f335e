#pragma once

#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/ValueSource.h"
#include "engine/model/Element.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

// Base of the two selector elements, Counter and List: one item at a time picked out of a set of
// items by a selection mode (SelectionMode, engine/attributes/KeywordAttributes.h), at a selection
// rate (SelectionRate), from a pool that empties as items are drawn and refills when it is empty or
// when a reset interval of blocks has passed.
//
// An expression that names a selector reads select(false) through ValueSource: the selected value,
// newly selected only when a selection is due. Each subclass sets its indexed item property as the
// element's default property code, so that item n is also reachable by the selector's name and the
// index alone.
//
// The reset interval, counted in the script's blocks, is shared: the first property access or
// selection after the script's block count changed advances the reset count once; when it has
// reached the interval (> 0) the pool is refilled first.
class Selector : public Element, public ValueSource
{
public:
    Selector(const QString& name, const QString& baseText, ElementTypeCode type);
    Selector(Element* owner, const QString& text, int creationKind, ElementTypeCode type);
    ~Selector() override;

    // ---- ValueSource: select(false).
    ExpressionValue referencedValue() override;

    // ---- PropertyBag: what both selectors answer alike. selectedcount and unselectedcount read
    // the counts, selectionrate reads the rate and writes it through setSelectionRate; the rest
    // goes to Element.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- Element
    // resetinterval (an integer into the reset interval); every other attribute goes to Element.
    bool setAttribute(AttributeCommand& command) override;

    // ---- Shared by both selectors
    // Sets the interval when none is set; returns the interval in force.
    virtual int setResetInterval(int n);
    // Advances the reset counter when the script's block count differs from the last reset block.
    virtual void checkResetInterval();
    // k = resetInterval(): when k > 0 and the reset count reached k, reset() and count 0; then the
    // count goes up by one and the last reset block becomes the script's block count.
    virtual void advanceResetCounter();
    // The item at i (by itemAt), or the empty value.
    virtual ExpressionValue valueAt(int i);
    // Itself.
    Selector* selector() override { return this; }

    // ---- Each selector's own
    virtual int resetInterval() const = 0;
    virtual void setConstant(const ExpressionValue& value) = 0;
    virtual void reset() = 0;
    virtual int itemCount() = 0;
    virtual ExpressionValue currentValue() const = 0;
    virtual int currentIndex() const = 0;
    virtual bool itemAt(int i, ExpressionValue& out) = 0;
    virtual void setItem(int i, const ExpressionValue& value) = 0;
    virtual void removeItem(int i) = 0;
    virtual void appendItemValue(const ExpressionValue& value) = 0;
    virtual void insertItemValue(int i, const ExpressionValue& value) = 0;
    virtual void removeItemAt(int i) = 0;
    virtual void insertItem(int i, const ExpressionValue& value) = 0;
    virtual void appendItem(const ExpressionValue& value) = 0;
    // The selected value; with advance false a new selection is made only when one is due.
    virtual ExpressionValue select(bool advance) = 0;
    virtual void setSelectionMode(int code) = 0;
    virtual int selectionMode() const = 0;
    virtual void unselect(int i) = 0;
    virtual void setSelectionRate(int rate) = 0;
    virtual int selectionRate() const = 0;
    virtual int selectedCount() = 0;
    virtual int unselectedCount() = 0;
    virtual void clearItems() = 0;
    virtual void setItemRange(qint64 first, qint64 last) = 0;
    virtual Selector* linkedSelector() const = 0;
    virtual void setExpression(const QString& text) = 0;

    // ---- Fields of the reset interval
    int ownResetInterval() const { return m_resetInterval; }
    int resetCount() const { return m_resetCount; }
    int lastResetBlock() const { return m_lastResetBlock; }

protected:
    // The run-wide conditions under which no new selection is made: the data recorder is writing
    // (Script::recordingInProgress) or the debug window shows (RunContext::debugWindowShowing).
    static bool selectionsHeld();
    // The rate rule of whether a new selection is due, shared by counters and lists: always (0)
    // yes; block (1) once per script block count, experiment (2) only before the first selection,
    // anything else (trial, unset) once per script trial count. The first block or trial check
    // records the count it saw in lastBlockCount or lastTrialCount (-1 until then).
    static bool dueAtRate(int rate, int& lastTrialCount, int& lastBlockCount, bool selectedOnce);
    // The current script's trial and block counts (0 without a script).
    static int scriptTrialCount();
    static int scriptBlockCount();
    // The steps the current script's flow still has to take before the next trial (0 without a
    // script); no new selection is made while there are any.
    static int scriptPendingStepCount();

    // The reset interval's own field, -1 when not set.
    void setOwnResetInterval(int interval) { m_resetInterval = interval; }

private:
    int m_resetInterval = -1;
    int m_resetCount = 0;
    int m_lastResetBlock = -1;
};

} // namespace arvella
