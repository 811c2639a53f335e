#pragma once

#include "engine/display/PixelRect.h"
#include "engine/model/PlainElement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace arvella {

class Counter;
class ExpressionSetting;
class Item;
class Selector;

// Base of the stimulus elements (clock, html, picture, port, shape, sound, systembeep, text,
// video, xid): what all of them share.
//
// - Items: the texts the stimulus can show, in an item list (Item) of its own, made on the first
//   item, or the list of an <item> element that /items names and that several stimuli share. Item
//   texts may embed expressions ("<% values.score %>"), expanded each time an item is read.
// - The item selector: a counter of its own (mode noreplace) holding the item numbers 1..count,
//   which /select may set to another mode, replace by another counter, list or stimulus selector,
//   or give other values.
// - The display lifecycle a trial drives: prepare before the trial presents anything (the next
//   item is chosen here), start at the onset frame, draw on every frame it shows, addOnset with
//   the measured onset, erase when its display ends, release after the trial.
// - The onset stamps of the current display, /onprepare statements, the erase mode, and the skip
//   and playthrough flags, with the script properties and functions of all of these.
//
// Item positions are 0-based here and 1-based in scripts. While skip is set the stimulus is shown
// by no trial: prepare does nothing and succeeds, and the stimulus stays prepared across release.
//
// The stimulus types without a class of their own yet are this base with the attributes of a
// plain element (PlainElement) besides its own.
class Stimulus : public PlainElement
{
public:
    // Erase modes (eraseMode).
    static constexpr qint32 EraseDefault = -1;
    static constexpr qint32 EraseNone = 0;
    static constexpr qint32 EraseWithColor = 1;

    // A stimulus the script declares.
    Stimulus(const QString& name, const QString& baseText, ElementTypeCode type);
    // A stimulus that owner (null for the system) creates for itself.
    Stimulus(Element* owner, const QString& text, int creationKind, ElementTypeCode type);
    ~Stimulus() override;

    // ---- PropertyBag
    // currentitem, currentitemnumber, selectedcount, unselectedcount, selectedvalue,
    // selectedindex, item and items (per position; without one the current item), itemcount,
    // playthrough, erase, stimulusonset (per onset; without one the first), currentvalue,
    // nextvalue, currentindex, nextindex and skip; the rest as a plain element.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // currentitem ("" removes the current item when it is the second or a later one; any other
    // text changes nothing), currentitemnumber, erase, item and items (without a position:
    // appended, the list becomes dynamic; with one in 1..count: replaced), playthrough and skip.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // appenditem, clearitems, insertitem, item, removeitem, resetselection and setitem: 17 for a
    // wrong number of arguments, 20 for a position outside the items.
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;
    void registerProperties() override;

    // ---- Element
    // /items, /onprepare, /resetinterval, /select and /selectionrate; the rest as a plain element
    // of the type (/numitems is accepted with a warning that it is obsolete).
    bool setAttribute(AttributeCommand& command) override;
    // The item selector, into the element's own set and into selectors when given.
    void collectSelectors(QList<Selector*>& selectors) override;
    // True: sets and frames treat the element as a stimulus.
    bool isStimulus() const override;
    // The item selector: the stimulus's bare name in an expression is its selected item number.
    ValueSource* itemSelector() override;

    // ---- The display lifecycle. prepare, start, draw and erase answer false on a failure the
    // trial acts on.
    // Unless prepared or skipped: the /onprepare statements, the onsets cleared, the item list
    // refreshed and the next item chosen (the selector's select without a forced advance, so its
    // selection rate decides whether a new item is drawn). Sets prepared.
    virtual bool prepare();
    // Clears prepared, unless skip is set.
    virtual void release();
    // Draws the stimulus for the coming frame. Base: true, nothing drawn.
    virtual bool draw();
    // Starts what runs on its own once shown (a sound, a video, a clock). Base: true.
    virtual bool start();
    // Takes the stimulus off the screen (or stops it). Base: true.
    virtual bool erase();
    // True while the stimulus still plays (a sound or video running). Base: false.
    virtual bool isPlaying() const;
    // Records one more onset of the current display in ms of the run clock (its stimulusonset
    // property is registered) and marks the element started.
    virtual void addOnset(qint64 onset);
    // The onset at a 0-based position of the current display; -1 when there is none.
    qint64 onsetAt(int index) const;
    const QList<qint64>& onsets() const { return m_onsets; }
    // Shows each of its items in turn, each in a preview trial of its own (block blockNumber)
    // that waits for the space bar; what a run of a script without events does with every
    // stimulus the script defines. False when a trial failed; the items left are not shown once
    // the run is stopping.
    virtual bool cycleItems(qint32 blockNumber);
    // A block that presents the stimulus (in its trials or as its background) begins: called once
    // per block begin, after the block reset its statistics and selections and before anything
    // is prepared, for a stimulus to restart what it keeps per block (a clock whose rate resets
    // with every block). Base: nothing.
    virtual void blockBegun() {}

    // ---- Items
    // Removes every item text (of the shared list too), forgets the item paths and, with its own
    // selector, resets and empties it. Nothing while no item property was registered. A list the
    // stimulus shares calls it too, after emptying itself.
    virtual void clearItems();
    // Resets the item selector (Selector::reset): its pool refills.
    virtual void resetSelection();
    // Removes the item text at index and the own selector's entry at that position; an index
    // outside the items changes nothing.
    virtual void removeItem(int index);
    // Appends an item text, making the item list when the stimulus has none.
    virtual void appendItemText(const QString& text);
    // Inserts an item text at index (index = count appends), making the item list when the
    // stimulus has none; the own selector's values from index + 1 up move up by one.
    virtual void insertItemText(int index, const QString& text);
    // Replaces the item text at index; false when index is outside the items.
    virtual bool setItemText(int index, const QString& text);
    // The number of item texts; 0 without an item list.
    virtual int itemCount() const;
    // The item text at index as stored; false (text unchanged) when index is outside the items.
    virtual bool item(int index, QString& text) const;
    // The item text at index with its embedded expressions expanded; false when index is outside
    // the items.
    bool expandedItem(int index, QString& text);
    // The current item (the first one before any was chosen), expanded; false without one.
    bool currentItem(QString& text);
    // The item resolved as a path against the script's folder; false when index has no item.
    bool itemPath(int index, QString& path);
    // The embedded expressions of source replaced by their values, with the item list's cache.
    QString expandText(const QString& source);

    // ---- What an item list the stimulus uses tells it of its changes (and what the stimulus does
    // itself with its own list).
    // Registers item and items for the positions the list holds beyond those registered.
    virtual void registerItemProperties();
    // An item was added: the own selector takes value (the new item's number).
    virtual void appendSelectorItem(int value);
    // The own selector's values from index + 1 up move up by one; then value goes in at index.
    virtual void insertSelectorItem(int index, int value);
    // The own selector drops its entry at index (the others keep their values).
    virtual void removeSelectorItem(int index);
    // With a list that does not change while the experiment runs: the own selector holds the item
    // numbers 1..count again; then loadItem.
    virtual void fillSelector();
    // Loads what the current items need (pictures, sounds...). Base: nothing.
    virtual void loadItem();
    // With a dynamic list loadItem again; then the item properties of new items.
    virtual void refreshItem();

    // Whether the stimulus shows on the screen: its type is clock, html, picture, shape, text or
    // video (isVisualStimulusType). Frames draw and start the visual and the other stimuli in
    // separate passes.
    bool isVisual() const;

    // ---- Where it shows and what it shows now, as responses are matched against it
    // The rectangle the stimulus was last drawn in, in window pixels; empty until it is laid out.
    virtual PixelRect rect() const { return m_rect; }
    void setRect(const PixelRect& rect) { m_rect = rect; }
    // Whether a window point lies in the stimulus: inside rect's half-open area.
    virtual bool contains(qint32 x, qint32 y) const;
    // Shown with positive width and height: a response can point at it.
    bool hasArea() const;
    // 1-based number of the item the stimulus presents now; 0 before the first selection.
    qint32 currentItemNumber() const { return m_currentItemNumber; }
    void setCurrentItemNumber(qint32 number) { m_currentItemNumber = number; }
    // The current item (the first while none was selected), trimmed, with tabs, line feeds,
    // carriage returns and 0x1A characters turned into blanks; false without one.
    bool currentItemText(QString& text) const;

    // ---- State
    Selector* itemSelection() const { return m_selector; }
    Counter* ownSelector() const { return m_ownSelector.get(); }
    // The item list (own or shared), or null.
    Item* itemList() const { return m_items; }
    bool isPrepared() const { return m_prepared; }
    bool isSkipped() const { return m_skip; }
    void setSkip(bool skip) { m_skip = skip; }
    bool playthrough() const { return m_playthrough; }
    void setPlaythrough(bool playthrough) { m_playthrough = playthrough; }
    qint32 eraseMode() const { return m_eraseMode; }
    void setEraseMode(qint32 mode) { m_eraseMode = mode; }
    qint32 itemFormat() const { return m_itemFormat; }
    void setItemFormat(qint32 format) { m_itemFormat = format; }
    QStringList& itemPaths() { return m_itemPaths; }
    ExpressionSetting& horizontalPosition() { return *m_hposition; }
    ExpressionSetting& verticalPosition() { return *m_vposition; }

    // The element as a stimulus: the element when it is one (isStimulus and of this class), else
    // null (also for null).
    static Stimulus* fromElement(Element* element);

protected:
    // The item list, made (owned by the stimulus, named "items") when missing.
    Item& ensureItemList();
    bool ownsItemList() const;

    PixelRect m_rect{0, 0, 0, 0};
    std::unique_ptr<ExpressionSetting> m_hposition;
    std::unique_ptr<ExpressionSetting> m_vposition;

private:
    void initialize();
    bool applyItems(const QString& text);

    std::unique_ptr<Counter> m_ownSelector;
    Selector* m_selector = nullptr;
    qint32 m_eraseMode = EraseDefault;
    bool m_playthrough = false;
    QList<qint64> m_onsets;
    std::unique_ptr<Item> m_ownItems;
    Item* m_items = nullptr;
    // The name of the shared list, by which the destructor finds whether it still exists.
    QString m_sharedListName;
    bool m_prepared = false;
    qint32 m_currentItemNumber = 0;
    qint32 m_registeredItemCount = 0;
    bool m_skip = false;
    std::vector<std::unique_ptr<ExpressionSetting>> m_onPrepare;
    qint32 m_itemFormat = 0;
    QStringList m_itemPaths;
};

} // namespace arvella
