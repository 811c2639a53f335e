#pragma once

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/selection/PoolFlags.h"
#include "engine/selection/Selector.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace arvella {

// The list element: items that are expressions (numbers, texts, element references, or expressions
// evaluated whenever the item is read), optional item probabilities, and a selection pool built
// from the items, in which each item occupies as many entries as its share requires. Selection
// draws pool entries: at random with or without replacement, in sequence, or at the position an
// index expression gives. A maximum run of equal values and exclusions by /not expressions shape
// the random draws; when no draw can satisfy them, the draw relaxes them one after the other.
//
// Ownership: the list owns every setting it holds, each by a std::unique_ptr: the item settings,
// the exclusion expressions, the index expression, and the constant settings of pool entries that
// belong to no item (insertItem, appendItem, setPoolItem). Like every setting they stand on the
// current script's list of settings, which compiles them with the script. A pool entry only
// observes its setting (an item or one of the list's pool settings) or is empty (null). The list
// also owns its history of drawn values and its generator.
//
// The pool is built lazily: any change of items, probabilities, pool size, maximum run size,
// replacement, list mode or probability kind marks it outdated, and the next selection (or the
// validation of the build) builds it again. A pool build that finds the probabilities inconsistent
// reports an error and leaves the pool outdated, so that every selection reports it again.
class List : public Selector
{
public:
    // List modes (/selectionmode).
    enum Mode : int {
        ModeInvalid = -1,
        ModeRandom = 0,
        ModeSequence = 1,
        ModeExpression = 2,
    };
    // Probability kinds (/itemprobabilities); any other code gives every item one pool entry.
    enum ProbabilityKind : int {
        ProbabilityNone = -1,
        ProbabilityNormal = 2,
        ProbabilityUniform = 4,
        ProbabilityExplicit = 5,
    };
    // /replace: not set, false, true.
    enum Replace : int { ReplaceUnset = -1, ReplaceFalse = 0, ReplaceTrue = 1 };

    // A list the script declares.
    List(const QString& name, const QString& baseText);
    // A list that owner makes for itself (the responses of the automatic responder).
    List(Element* owner, const QString& text, int creationKind);
    ~List() override;

    // ---- PropertyBag. Every read and write first applies the reset interval.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // appenditem, clearitems, insertitem, item, removeitem, reset, resetselection, setitem; the
    // base's "not supported" for any other code.
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;
    // Sets items as the default property, then registers the list's properties (the indexed ones
    // follow the items and pool entries as they come) and its functions.
    void registerProperties() override;

    // ---- Element
    // itemprobabilities, items, maxrunsize, not, poolsize, replace, selectionmode, selectionrate;
    // the rest goes to Selector.
    bool setAttribute(AttributeCommand& command) override;
    // sequence with a maximum run, replace false with a mode other than random; then builds the
    // pool.
    void validate() override;

    // ---- Selector
    // The list's own interval when set, else 0: a list ignores the defaults' reset interval.
    int resetInterval() const override;
    // List mode expression with the value as the index expression's constant.
    void setConstant(const ExpressionValue& value) override;
    // Current value empty, current index -1, history cleared, every pool flag clear.
    void reset() override;
    int itemCount() override;
    ExpressionValue currentValue() const override;
    int currentIndex() const override;
    // Evaluates item i into out; out empty and false outside the items.
    bool itemAt(int i, ExpressionValue& out) override;
    // A new constant setting replaces item i; pool entries follow it.
    void setItem(int i, const ExpressionValue& value) override;
    // Removes item i, its probability and every pool entry of it.
    void removeItem(int i) override;
    // A new constant item, with pool entries for it.
    void appendItemValue(const ExpressionValue& value) override;
    // A new constant item at i (i = item count appends), with pool entries for it at pool
    // position i.
    void insertItemValue(int i, const ExpressionValue& value) override;
    // Removes pool entry p.
    void removeItemAt(int p) override;
    // A pool entry of its own holding value at pool position p (p at or beyond the pool size
    // appends; a negative p is ignored).
    void insertItem(int p, const ExpressionValue& value) override;
    void appendItem(const ExpressionValue& value) override;
    ExpressionValue select(bool advance) override;
    // The common selection-mode codes: constant and expression give mode expression; noreplace
    // random without replacement; replace random with replacement; sequence sequence; any other
    // code the invalid mode (nothing reported).
    void setSelectionMode(int code) override;
    // The common code of the list mode: noreplace or replace, sequence, expression, else -1.
    int selectionMode() const override;
    void unselect(int p) override;
    void setSelectionRate(int rate) override;
    int selectionRate() const override;
    // Pool flags set and clear.
    int selectedCount() override;
    int unselectedCount() override;
    // Empties items, probabilities and pool (with their indexed properties).
    void clearItems() override;
    // Appends the integers first to last as pool entries (appendItem).
    void setItemRange(qint64 first, qint64 last) override;
    Selector* linkedSelector() const override;
    void setExpression(const QString& text) override;

    // ---- The list's own operations
    // Pool entry p (within the pool) becomes a constant setting of its own holding value.
    virtual void setPoolItem(int p, const ExpressionValue& value);
    // Appends an unflagged pool entry observing setting (an item of this list, one of its pool
    // settings, or null for an empty entry) and registers its poolitems property.
    virtual void appendPoolItem(ExpressionSetting* setting);
    // Back to the definition: clears items and exclusions, builds the element again from its
    // attributes, resets the selection and marks the pool outdated.
    virtual void rebuild();
    // Stores the list mode.
    virtual void setModeCode(int mode);
    // Adds an exclusion: a drawn value equal to its value is refused.
    virtual void addNotExpression(std::unique_ptr<ExpressionSetting> setting);
    // Appends a probability and registers its itemprobabilities property.
    virtual void appendProbability(double probability);
    virtual void setProbabilityKind(int kind);
    // Whether the current value equals the value of an exclusion (never while the exclusions are
    // relaxed).
    virtual bool isExcluded();
    // Appends the setting as an item and registers its items and itemprobabilities properties;
    // with updatePool its pool entries are appended at once, else the pool becomes outdated.
    virtual void appendItemSetting(std::unique_ptr<ExpressionSetting> setting, bool updatePool);

    // ---- State
    int modeCode() const { return m_mode; }
    int probabilityKind() const { return m_probabilityKind; }
    const QList<double>& probabilities() const { return m_probabilities; }
    int poolSizeSetting() const { return m_poolSize; }
    void setPoolSizeSetting(int size);
    int maxRunSize() const { return m_maxRunSize; }
    void setMaxRunSize(int size);
    int replaceSetting() const { return m_replace; }
    void setReplaceSetting(int replace);
    int poolSize() const { return int(m_pool.size()); }
    // The value of pool entry p now; empty for an empty entry or outside the pool.
    ExpressionValue poolValue(int p);
    bool isPoolFlagged(int p) const;
    bool isPoolOutdated() const { return m_poolOutdated; }
    // Values drawn at random since the last refill, oldest first.
    const QList<ExpressionValue>& history() const { return m_history; }
    const ExpressionSetting* item(int i) const;
    const ExpressionSetting& indexExpression() const { return *m_indexExpression; }
    int exclusionCount() const { return int(m_exclusions.size()); }
    RandomGenerator& generator() { return m_generator; }

    // The number of pool entries item i gets in a random pool: its share rounded half up.
    int itemShare(int i) const;
    // Whether the current value would make the run of equal values longer than the maximum.
    bool exceedsMaxRunSize() const;

private:
    // The state every constructor starts from.
    void initialize();
    bool selectionDue();
    // The pool from the items, by mode, shares and pool size; false (pool unchanged and still
    // outdated) after reporting inconsistent probabilities.
    bool buildPool();
    // The pool size a pool of the items should reach: the /poolsize when set, else the item count.
    int targetPoolSize() const;
    // Appends (or inserts at position) the pool entries of item i: in the random modes its share,
    // in sequence and expression modes as many as fill the pool up to the target size.
    void addPoolEntriesForItem(int i, int position);
    // count unflagged entries observing setting, inserted at position at once (clamped to the
    // pool), each with one more poolitems property.
    void insertPoolEntries(int position, int count, ExpressionSetting* setting);
    // Empties the pool with its poolitems properties.
    void clearPool();
    // Draws; each returns the pool position drawn, or -1 when no draw succeeded.
    int drawWithReplacement();
    int drawWithoutReplacement();
    int drawRandom();
    // The refill of an exhausted pool inside a draw: as reset, except that the history keeps its
    // last maximum-run-size values, so that a run cannot grow across the refill.
    void refillPool();
    int randomPosition(int count);
    // Evaluates pool entry p into the current value (empty outside the pool or for an empty entry).
    void loadCurrentValue(int p);
    void markPoolOutdated() { m_poolOutdated = true; }
    // Unregisters the indexed properties of code from index first to last.
    void unregisterIndexed(PropertyCode code, int first, int last);
    // A constant setting of this list holding value.
    std::unique_ptr<ExpressionSetting> makeConstant(const ExpressionValue& value);
    // Releases the pool setting that only pool entries refer to, once no entry refers to it.
    void releasePoolSetting(ExpressionSetting* setting);
    int registeredProbabilityCount() const;
    void reportOn(const QString& attribute, const QString& text, bool warning);

    int m_mode = ModeRandom;
    ExpressionValue m_currentValue;
    int m_currentIndex = -1;
    std::vector<std::unique_ptr<ExpressionSetting>> m_exclusions;
    std::vector<std::unique_ptr<ExpressionSetting>> m_items;
    // Observing: items, pool settings, or null.
    std::vector<ExpressionSetting*> m_pool;
    PoolFlags m_poolFlags;
    // Constant settings of pool entries that belong to no item.
    std::vector<std::unique_ptr<ExpressionSetting>> m_poolSettings;
    QList<double> m_probabilities;
    int m_probabilityKind = ProbabilityNone;
    QList<ExpressionValue> m_history;
    int m_selectionRate = -1;
    RandomGenerator m_generator;
    std::unique_ptr<ExpressionSetting> m_indexExpression;
    int m_lastTrialCount = -1;
    int m_lastBlockCount = -1;
    bool m_selectedOnce = false;
    int m_maxRunSize = -1;
    int m_poolSize = -1;
    int m_replace = ReplaceUnset;
    // The relaxations of a draw that cannot succeed otherwise; all clear between selections.
    bool m_relaxReplacement = false;
    bool m_relaxExclusions = false;
    bool m_relaxMaxRun = false;
    bool m_poolOutdated = true;
};

} // namespace arvella
