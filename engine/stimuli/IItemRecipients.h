#pragma once

namespace arvella {

class Item;

// What an <item> element asks of a trial named in its /items: to append each of the trial's
// responses to the list from now on. The trial class implements it; an item element finds it with
// dynamic_cast, and a trial without it collects nothing into item lists.
class IItemRecipients
{
public:
    virtual ~IItemRecipients() = default;

    // Adds the list to the lists the trial's responses are appended to. The item element calls it
    // once per trial it names, when it is built.
    virtual void addItemRecipient(Item* items) = 0;

protected:
    IItemRecipients() = default;
    IItemRecipients(const IItemRecipients&) = default;
    IItemRecipients& operator=(const IItemRecipients&) = default;
};

} // namespace arvella
