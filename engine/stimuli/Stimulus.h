#pragma once

#include "engine/display/PixelRect.h"
#include "engine/model/PlainElement.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

// Base of the stimulus elements (clock, html, picture, port, shape, sound, systembeep, text, video,
// xid): what sets and trial frames ask of the stimuli they hold. A frame draws its members, starts
// them, erases them when a response interrupts the trial and tells them when they were shown.
//
// The base answers as a stimulus that shows nothing: every operation succeeds and changes nothing,
// and nothing is playing. Each stimulus class overrides what it does.
//
// Until the stimulus classes exist, the base is a plain element of its type (PlainElement): its
// attributes are read by their parsers and it has the properties and functions of its schema.
class Stimulus : public PlainElement
{
public:
    // A stimulus the script declares.
    Stimulus(const QString& name, const QString& baseText, ElementTypeCode type);
    // A stimulus that owner (null for the system) creates for itself.
    Stimulus(Element* owner, const QString& text, int creationKind, ElementTypeCode type);
    ~Stimulus() override;

    // ---- Element
    // True: sets and frames treat the element as a stimulus.
    bool isStimulus() const override;

    // ---- What frames ask of a stimulus
    // Draws the stimulus for the coming frame (a visual one into the frame being prepared, a sound
    // is made ready). False when the drawing failed. Base: true, nothing drawn.
    virtual bool draw();
    // Starts what runs on its own once shown (playback of a sound or video, a clock, a port
    // signal). False when it could not start. Base: true, nothing started.
    virtual bool start();
    // Takes the stimulus off the screen (or stops it). False when the erasing failed. Base: true.
    virtual bool erase();
    // True while the stimulus still plays (a sound or video running). Base: false.
    virtual bool isPlaying() const;
    // Records one more onset of the stimulus, in ms of the run clock. Base: nothing recorded.
    virtual void addOnset(qint64 onset);
    // Shows each of its items in turn, cycles times over; what a run of a script without events
    // does with every stimulus the script defines. False when showing failed. Base: true, nothing
    // shown.
    virtual bool cycleItems(qint32 cycles);

    // ---- Its items, as the item-editing built-ins change them. Positions are 0-based. The base
    // answers as a stimulus without items: nothing to change, count 0, no text at any position.
    // Each stimulus class with items overrides all of them together.
    // Removes every item text and resets the item selector's pool. An item list the stimulus
    // shares calls it too, after emptying itself.
    virtual void clearItems();
    // Resets the item selector (Selector::reset): its pool refills.
    virtual void resetSelection();
    // Removes the item text at index and the item selector's entry for it; an index outside the
    // items changes nothing.
    virtual void removeItem(int index);
    // Inserts an item text at index (index = count appends), creating the item list when the
    // stimulus has none yet.
    virtual void insertItemText(int index, const QString& text);
    // Replaces the item text at index (through the item element when the stimulus takes its items
    // from one); false when index is outside the items.
    virtual bool setItemText(int index, const QString& text);
    // The number of item texts; 0 without an item list.
    virtual int itemCount() const;
    // The item text at index; false (text unchanged) when index is outside the items.
    virtual bool item(int index, QString& text) const;

    // ---- What an item list the stimulus uses (Item) tells it of its changes. The base does
    // nothing; each stimulus class with items overrides them together.
    // Registers its item properties for the items the list holds now.
    virtual void registerItemProperties();
    // An item was added: the list holds count items now. The item selector takes the new item.
    virtual void appendSelectorItem(int count);
    // The item at index left the list: the item selector drops its entry.
    virtual void removeSelectorItem(int index);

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

    // The element as a stimulus: the element when it is one (isStimulus and of this class), else
    // null (also for null).
    static Stimulus* fromElement(Element* element);

private:
    PixelRect m_rect{0, 0, 0, 0};
    qint32 m_currentItemNumber = 0;
};

} // namespace arvella
