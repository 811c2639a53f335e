#pragma once

#include <QString>

namespace arvella {

// What the item-editing built-ins (clear, reset, remove, insert, getitem, setitem) ask of an item
// element: its ordered list of item texts. The item element's class implements it; the built-ins
// find it with dynamic_cast, and an item element without it counts as one without items.
// Positions are 0-based. Every change notifies the elements that use the list (the stimuli that
// take it as their item source).
class IItemTexts
{
public:
    virtual ~IItemTexts() = default;

    // Removes every item text.
    virtual void clearItems() = 0;
    // Removes the text at index; an index outside the items changes nothing.
    virtual void removeItem(int index) = 0;
    // Inserts a text at index (index = count appends); an index outside 0..count changes nothing.
    virtual void insertItem(int index, const QString& text) = 0;
    // Replaces the text at index; false when index is outside the items.
    virtual bool setItem(int index, const QString& text) = 0;
    virtual int itemCount() const = 0;
    // The text at index; false (text unchanged) when index is outside the items.
    virtual bool item(int index, QString& text) const = 0;
    // Fills the list again with the texts of the element's own definition. Only the texts: what
    // the build registered elsewhere (the trials that feed the list) stays registered once.
    virtual void rebuildItems() = 0;

protected:
    IItemTexts() = default;
    IItemTexts(const IItemTexts&) = default;
    IItemTexts& operator=(const IItemTexts&) = default;
};

} // namespace arvella
