#pragma once

#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/selection/Selector.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ExpressionSetting;

// The counter element (<counter>), and the implicit item selector that stimuli, sets and the
// inline selector functions make for themselves: a pool of item values drawn by one of the
// selection modes (constant, current, expression, linked and next, the replacement and
// non-replacement draws with their norepeat, correct, error and exclusion variants, sequence).
//
// Each item has a selection count: how often it was drawn since the pool was last refilled; an
// item with a count of 0 is in the pool. A draw without replacement takes one of the items still
// in the pool and refills the pool when it finds it empty. The linked modes (current, linked,
// next) follow another selector's current index and keep no counts of their own.
//
// Random draws come from the counter's own generator, seeded from the seed generator when the
// counter is made. A uniform u becomes the index round(u * 32767) mod n (halves up); for pools of
// more than 32767 items, where that rule would never reach the items beyond, floor(u * n).
class Counter : public Selector
{
public:
    // A <counter> element of the script.
    Counter(const QString& name, const QString& baseText);
    // A counter that owner (null for the system) makes for itself: a stimulus's item selector, a
    // set's temporary counter, an inline selector.
    Counter(Element* owner, const QString& text, int creationKind);
    ~Counter() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // Element's, then (with item as the default property) currentitemnumber, currentitem,
    // selectedcount, unselectedcount, selectedvalue, selectedindex, itemcount (read-only),
    // selectionrate, selectionmode and item (writable); item.n come and go with the items.
    void registerProperties() override;

    // ---- Element
    // allowrepeats, items, not, select and selectionrate; the rest goes to Selector.
    bool setAttribute(AttributeCommand& command) override;
    // Repeats disallowed in a mode that cannot honour it; a chain of links that comes back here.
    void validate() override;

    // ---- Selector
    // The counter's own interval when set, else the defaults element's.
    int resetInterval() const override;
    void setConstant(const ExpressionValue& value) override;
    void reset() override;
    int itemCount() override;
    ExpressionValue currentValue() const override { return m_currentValue; }
    int currentIndex() const override { return m_currentIndex; }
    bool itemAt(int i, ExpressionValue& out) override;
    // Within the counter's own items, in every mode.
    void setItem(int i, const ExpressionValue& value) override;
    void removeItem(int i) override;
    void appendItemValue(const ExpressionValue& value) override;
    void insertItemValue(int i, const ExpressionValue& value) override;
    void removeItemAt(int i) override;
    void insertItem(int i, const ExpressionValue& value) override;
    void appendItem(const ExpressionValue& value) override;
    ExpressionValue select(bool advance) override;
    void setSelectionMode(int code) override;
    int selectionMode() const override { return m_selectionMode; }
    void unselect(int i) override;
    void setSelectionRate(int rate) override;
    int selectionRate() const override { return m_selectionRate; }
    int selectedCount() override;
    int unselectedCount() override;
    void clearItems() override;
    void setItemRange(qint64 first, qint64 last) override;
    Selector* linkedSelector() const override;
    void setExpression(const QString& text) override;

    // ---- Counter's own
    // The linked selector's item count in the linked modes (0 without a link), else the number of
    // selection counts.
    virtual int effectiveItemCount();
    virtual void setCurrentValue(const ExpressionValue& value);
    // The current value becomes the item at the current index (empty when there is none).
    virtual void refreshCurrentValue();
    // select(true); without replacement the index current before it goes back into the pool.
    virtual ExpressionValue selectNext();
    // The stimulus (or any element) whose item selector the linked modes follow.
    virtual void linkToStimulus(Element* stimulus);
    // The counter or list the linked modes follow.
    virtual void linkToSelector(Selector* selector);
    virtual void addNotElement(Element* element);
    virtual void addNotCounter(Counter* counter);
    // Whether value equals the current value of an excluding counter or of an excluding element's
    // item selector.
    virtual bool isExcluded(const ExpressionValue& value);

    // ---- State
    bool replace() const { return m_replace; }
    bool allowRepeats() const { return m_allowRepeats; }
    void setAllowRepeats(bool allow) { m_allowRepeats = allow; }
    bool selectedOnce() const { return m_selectedOnce; }
    int lastTrialCount() const { return m_lastTrialCount; }
    int lastBlockCount() const { return m_lastBlockCount; }
    // Own items and their selection counts (the counts are empty in the linked modes).
    const QList<ExpressionValue>& items() const { return m_items; }
    const QList<qint32>& selectionCounts() const { return m_selectionCounts; }
    const QList<Counter*>& notCounters() const { return m_notCounters; }
    const QList<Element*>& notElements() const { return m_notElements; }
    Selector* linkedCounter() const { return m_linkedSelector; }
    Element* linkedStimulus() const { return m_linkedStimulus; }
    ExpressionSetting* expression() const { return m_expression.get(); }
    // The generator the draws use; tests set its states to reproduce known sequences.
    RandomGenerator& generator() { return m_generator; }

    // The index a uniform u in [0, 1) gives in 0..n-1 (n > 0): round(u * 32767) mod n with halves
    // up, or floor(u * n) when n exceeds 32767.
    static int indexForUniform(double u, int n);

private:
    // Whether select(false) makes a new selection now.
    bool selectionDue();
    // The drawing modes' step of select.
    void drawItem();
    int drawWithReplacement();
    int drawWithoutReplacement();
    int drawIndex(int n);
    // Whether a drawn value is refused: a repeat of previous where repeats are not allowed, or
    // an excluded value.
    bool isRejected(const ExpressionValue& value, const ExpressionValue& previous);
    // Whether some item could be drawn with replacement and accepted against previous.
    bool anyAcceptable(const ExpressionValue& previous);
    // The counter's own fields back to their start values (links, exclusions and the expression
    // dropped); the Selector fields stay.
    void restoreStartState();
    bool isLinkMode() const;

    int m_selectionMode = 5;
    ExpressionValue m_currentValue{qint32(1)};
    int m_currentIndex = 0;
    bool m_replace = false;
    QList<Counter*> m_notCounters;
    QList<Element*> m_notElements;
    Selector* m_linkedSelector = nullptr;
    Element* m_linkedStimulus = nullptr;
    QList<ExpressionValue> m_items;
    QList<qint32> m_selectionCounts;
    RandomGenerator m_generator;
    std::unique_ptr<ExpressionSetting> m_expression;
    bool m_allowRepeats = true;
    int m_lastTrialCount = -1;
    int m_lastBlockCount = -1;
    bool m_selectedOnce = false;
    int m_selectionRate = -1;
    // Set while the counter follows its link, so that a chain of links that comes back here ends.
    bool m_followingLink = false;
};

} // namespace arvella
