#pragma once

#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/model/Element.h"
#include "engine/stimuli/IItemTexts.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace arvella {

class Stimulus;

// The <item> element, and the item list that a stimulus keeps: an ordered list of item texts, the
// compiled expressions embedded in them ("<% values.score %>"), and the stimuli that share the
// list and are told whenever an item is added, inserted, removed or the list is cleared.
//
// A script defines a named list once and lets several stimuli use it (/items = name); a stimulus
// given quoted items makes its own unnamed list ("items", owned by the stimulus). An <item> whose
// /items names trials collects their responses instead: its list is dynamic and grows while the
// experiment runs, each trial appending its response.
//
// Positions are 0-based here and 1-based in scripts (properties and functions). The list owns its
// expression settings (which also stand on the script's list of settings); it observes its
// listeners and its source trials, which the script owns.
class Item : public Element, public IItemTexts
{
public:
    // An <item> the script declares.
    explicit Item(const QString& name);
    // The item list owner makes for itself (named after it from text, usually "items").
    Item(Element* owner, const QString& text);
    ~Item() override;

    // ---- PropertyBag
    // itemcount; item and items (1-based; the stored text as a quoted string, the empty value for
    // any other index and without one); name and typename.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // item or items without an index appends the text and makes the list dynamic; with an index in
    // 1..count replaces that item; every other write fails.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // appenditem, clearitems, insertitem, item, removeitem, reset and setitem: 17 for a wrong
    // number of arguments, 20 for a position outside the items, 3 for any other function.
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;
    // itemcount, item and items (and one item and items per item held), and the functions.
    void registerProperties() override;

    // ---- Element
    // Reads the body: the trials of the first /items, or else every command in body order as one
    // item definition (its name, such as /1 or /3, does not choose the position).
    bool applyAttributes() override;
    bool isStimulus() const override;
    // Nothing: applyAttributes reads the body itself.
    bool setAttribute(AttributeCommand& command) override;
    void validate() override;

    // ---- The list
    // Appends the text; its embedded expressions are compiled into the cache; item and items are
    // registered for the new position; every listener registers its item properties and takes
    // the new count into its selector.
    void appendItem(const QString& text);
    // Inserts the text at index (0..count; count appends), then as appendItem. An index outside
    // 0..count changes nothing.
    void insertItem(int index, const QString& text) override;
    // Removes the item at index and tells every listener; an index outside the items changes
    // nothing.
    void removeItem(int index) override;
    // Replaces the text at index; false when index is outside the items. Listeners are not told.
    bool setItem(int index, const QString& text) override;
    // Empties the list and the expression cache, then clears every listener; nothing when the list
    // is empty already.
    void clearItems() override;
    int itemCount() const override { return int(m_items.size()); }
    bool item(int index, QString& text) const override;
    // The list as the script defined it: cleared, then the defined texts appended again (the
    // listeners' selectors refill through clearItems and appendSelectorItem). The build is not run
    // again: the trials named in /items stay registered once, and keep appending once.
    void rebuildItems() override;
    // Compiles each embedded expression of text ("<%" up to the next "%>", trimmed) into a
    // setting of this list, once per distinct expression (keyed by its lower-cased text).
    void registerExpressions(const QString& text);

    // ---- Sharing
    // Adds a stimulus that uses this list (once); it is told of every change from now on.
    void addListener(Stimulus* stimulus);
    void removeListener(Stimulus* stimulus);
    const QList<Stimulus*>& listeners() const { return m_listeners; }

    // The list changes while the experiment runs (responses appended, items written by a script):
    // stimuli then load their items at each presentation and do not refill their selectors.
    bool isDynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }

    const QStringList& items() const { return m_items; }
    // The texts of the script's definition, in body order.
    const QStringList& definedItems() const { return m_definedItems; }
    // The trials named in /items, each once.
    const QList<Element*>& sourceTrials() const { return m_sourceTrials; }
    EmbeddedExpressionCache& expressionCache() { return m_expressionCache; }

private:
    // The /items command: each named trial becomes a source (once) and, when it collects
    // responses for item lists, takes this list.
    bool readSourceTrials(AttributeCommand& command);
    // One item definition: its quoted text appended as an item.
    bool readItemDefinition(AttributeCommand& command);
    // item and items for the 1-based position n.
    void registerItemProperties(int n);

    bool m_dynamic = false;
    QList<Element*> m_sourceTrials;
    QStringList m_items;
    QStringList m_definedItems;
    EmbeddedExpressionCache m_expressionCache;
    QList<Stimulus*> m_listeners;
};

} // namespace arvella
