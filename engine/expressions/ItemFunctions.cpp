// The item-editing built-ins: clear, reset, remove, insert, getitem and setitem. The first argument
// names the target: a selector reference (a counter, a list, a stimulus's item selector), or an
// element reference to a list, a counter, a stimulus with items or an item element. Positions in
// the script are 1-based.

#include "engine/expressions/BuiltInCallbacks.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/Selector.h"
#include "engine/stimuli/IItemTexts.h"
#include "engine/stimuli/Stimulus.h"

#include <limits>

namespace arvella {

namespace {

// Carries out six item-editing operations on selectors, stimuli and item elements. Each built-in
// hands its arguments to editItems, which checks their count, lets findTarget turn the first one
// into an ItemTarget, and calls the function for the operation, which then switches on the
// target's kind. The target only points at objects found through the argument and owns none of
// them. Positions stay 1-based until indexOf converts them for the call on the target. Failures
// are returned as error codes, while a reference to no element succeeds without doing anything.
enum class ItemOperation { Clear, Reset, Remove, Insert, GetItem, SetItem };

// What the first argument names.
struct ItemTarget
{
    enum Kind {
        NoTarget,         // an element reference to no element: the call does nothing
        SelectorItems,    // a selector reference, or a list or counter element
        StimulusItems,    // a stimulus element (stimulus null: one without items)
        ItemElementItems, // an item element (items null: one without items)
    };
    // Says which pointer below to use. SelectorItems comes with a non-null selector, so that one
    // is used untested; stimulus and items may be null and are tested at each use.
    Kind kind = NoTarget;
    Selector* selector = nullptr;
    // Set for a counter element: it takes only the operations a selector reference takes that
    // need no refill or removal (insert, getitem, setitem).
    bool counterElement = false;
    Stimulus* stimulus = nullptr;
    IItemTexts* items = nullptr;
    Element* element = nullptr;
};

// Every stimulus type but clock, which shows the time rather than items.
bool isStimulusWithItems(ElementTypeCode type)
{
    ElementFamily family;
    // family has no initial value, so it may be read only after elementFamilyOfType has returned
    // true; the order of the && terms ensures that.
    return type != element::clock && elementFamilyOfType(type, family) && family == ElementFamily::Stimuli;
}

// Finds the target; 16 for a value or element type that names none, 14 for a selector reference
// to no selector.
ExpressionError findTarget(const ExpressionValue& argument, ItemTarget& target)
{
    // A property that holds the reference stands for it.
    const ExpressionValue value =
        argument.type() == ExpressionValue::Type::PropertyReference ? argument.resolved() : argument;
    // Only a property reference was resolved above. A selector reference is kept as it is, because
    // the call edits the selector itself and not a value taken from it.
    if (value.type() == ExpressionValue::Type::SelectorReference) {
        ValueSource* source = value.selector();
        // A source that is not a Selector is refused with the same error as a missing one.
        target.selector = source ? dynamic_cast<Selector*>(source) : nullptr;
        if (!target.selector)
            return exprerr::InvalidIdentifier;
        target.kind = ItemTarget::SelectorItems;
        return exprerr::NoError;
    }
    // Plain values end here: a string holding an element's name is not looked up.
    if (value.type() != ExpressionValue::Type::ElementReference)
        return exprerr::InvalidArgument;
    Element* element = value.element();
    // Not an error: the operations see NoTarget and return NoError.
    if (!element) {
        target.kind = ItemTarget::NoTarget;
        return exprerr::NoError;
    }
    target.element = element;
    const ElementTypeCode type = element->elementType();
    if (type == element::list || type == element::counter) {
        target.selector = dynamic_cast<Selector*>(element);
        // A failed cast is refused here, which lets the later functions use the selector of a
        // SelectorItems target without a null test.
        if (!target.selector)
            return exprerr::InvalidArgument;
        target.kind = ItemTarget::SelectorItems;
        target.counterElement = type == element::counter;
        return exprerr::NoError;
    }
    // A clock fails this test and the item test below, so it ends in InvalidArgument.
    if (isStimulusWithItems(type)) {
        target.kind = ItemTarget::StimulusItems;
        // A null result is kept rather than reported; the target then behaves as one with no
        // items.
        target.stimulus = Stimulus::fromElement(element);
        return exprerr::NoError;
    }
    if (type == element::item) {
        target.kind = ItemTarget::ItemElementItems;
        target.items = dynamic_cast<IItemTexts*>(element);
        return exprerr::NoError;
    }
    return exprerr::InvalidArgument;
}

// A target without items counts as 0. Insert then accepts only position 1, and getitem and setitem
// accept no position.
int itemCount(const ItemTarget& target)
{
    switch (target.kind) {
    case ItemTarget::SelectorItems:
        return target.selector->itemCount();
    case ItemTarget::StimulusItems:
        return target.stimulus ? target.stimulus->itemCount() : 0;
    case ItemTarget::ItemElementItems:
        return target.items ? target.items->itemCount() : 0;
    case ItemTarget::NoTarget:
        break;
    }
    return 0;
}

// The 0-based index of the 1-based position n, or -1 when it is none (which every target ignores).
int indexOf(qint64 n)
{
    // The first test also keeps n - 1 from overflowing. Position 1 gives 0, 2147483648 gives the
    // largest int, and 2147483649 gives -1.
    if (n < 1 || n - 1 > qint64(std::numeric_limits<int>::max()))
        return -1;
    return int(n - 1);
}

// Whether the 1-based position n lies in 1..last.
bool inRange(qint64 n, qint64 last)
{
    // With last 0 no position is in range. last is 64 bits wide so that a caller can pass a count
    // plus one.
    return n >= 1 && n <= last;
}

ExpressionValue asStringValue(const ExpressionValue& value)
{
    ExpressionValue text;
    text.setString(valueToString(value));
    return text;
}

// Exact counts that include the target itself: remove takes target and position, insert takes
// target, value and position.
int requiredArguments(ItemOperation operation)
{
    switch (operation) {
    case ItemOperation::Clear:
    case ItemOperation::Reset:
        return 1;
    case ItemOperation::Remove:
    case ItemOperation::GetItem:
        return 2;
    case ItemOperation::Insert:
    case ItemOperation::SetItem:
        return 3;
    }
    return 0;
}

ExpressionError clearTarget(ItemTarget& target)
{
    switch (target.kind) {
    case ItemTarget::SelectorItems:
        // Refused only when the counter was named by an element reference. A selector reference
        // leaves counterElement false and passes.
        if (target.counterElement)
            return exprerr::InvalidArgument;
        target.selector->clearItems();
        break;
    case ItemTarget::StimulusItems:
        // A stimulus without items has nothing to clear, and the call still succeeds.
        if (target.stimulus)
            target.stimulus->clearItems();
        break;
    case ItemTarget::ItemElementItems:
        if (target.items)
            target.items->clearItems();
        break;
    case ItemTarget::NoTarget:
        break;
    }
    return exprerr::NoError;
}

// What a reset means depends on the kind: a selector and a stimulus each have a reset call of
// their own, while an item element has its items built again. A counter element is refused, as for
// clear.
ExpressionError resetTarget(ItemTarget& target)
{
    switch (target.kind) {
    case ItemTarget::SelectorItems:
        if (target.counterElement)
            return exprerr::InvalidArgument;
        target.selector->reset();
        break;
    case ItemTarget::StimulusItems:
        if (target.stimulus)
            target.stimulus->resetSelection();
        break;
    case ItemTarget::ItemElementItems:
        // Emptied, then filled again by the element's own build.
        if (target.items) {
            target.items->clearItems();
            target.items->rebuildItems();
        }
        break;
    case ItemTarget::NoTarget:
        break;
    }
    return exprerr::NoError;
}

// Position 0 becomes index -1 and the call still returns NoError, whereas insert, getitem and
// setitem report OutOfRange for it.
ExpressionError removeFromTarget(ItemTarget& target, qint64 n)
{
    // No range check: every target ignores a position outside its items.
    const int index = indexOf(n);
    switch (target.kind) {
    case ItemTarget::SelectorItems:
        if (target.counterElement)
            return exprerr::InvalidArgument;
        target.selector->removeItem(index);
        break;
    case ItemTarget::StimulusItems:
        if (target.stimulus)
            target.stimulus->removeItem(index);
        break;
    case ItemTarget::ItemElementItems:
        if (target.items)
            target.items->removeItem(index);
        break;
    case ItemTarget::NoTarget:
        break;
    }
    return exprerr::NoError;
}

ExpressionError insertIntoTarget(ItemTarget& target, const ExpressionValue& value, qint64 n)
{
    // Tested before the range, since this kind counts 0 items and a position such as 5 would
    // otherwise be reported as OutOfRange.
    if (target.kind == ItemTarget::NoTarget)
        return exprerr::NoError;
    // One past the end is allowed and means append: with 3 items, positions 1 to 4 are valid. The
    // count is widened before adding 1 so the sum cannot overflow an int.
    if (!inRange(n, qint64(itemCount(target)) + 1))
        return exprerr::OutOfRange;
    const int index = indexOf(n);
    switch (target.kind) {
    case ItemTarget::SelectorItems:
        // A selector receives the value as text, so the number 5 goes in as the string "5".
        target.selector->insertItemValue(index, asStringValue(value));
        break;
    case ItemTarget::StimulusItems:
        // Position 1 passes the range test even when the stimulus is null (0 + 1), so this test is
        // needed; the call then succeeds without inserting.
        if (target.stimulus)
            target.stimulus->insertItemText(index, valueToString(value));
        break;
    case ItemTarget::ItemElementItems:
        if (target.items)
            target.items->insertItem(index, valueToString(value));
        break;
    case ItemTarget::NoTarget:
        break;
    }
    return exprerr::NoError;
}

ExpressionError getItemOfTarget(ItemTarget& target, qint64 n, ExpressionValue& result)
{
    // Leaves result as the caller passed it.
    if (target.kind == ItemTarget::NoTarget)
        return exprerr::NoError;
    if (!inRange(n, itemCount(target)))
        return exprerr::OutOfRange;
    const int index = indexOf(n);
    QString text;
    switch (target.kind) {
    case ItemTarget::SelectorItems: {
        ExpressionValue item;
        // Read into a local first, so result changes only when the read succeeds.
        if (!target.selector->itemAt(index, item))
            return exprerr::OutOfRange;
        result = item;
        return exprerr::NoError;
    }
    case ItemTarget::StimulusItems:
        // The target may still refuse an index that passed the range test; that is reported as the
        // same error.
        if (!target.stimulus || !target.stimulus->item(index, text))
            return exprerr::OutOfRange;
        break;
    case ItemTarget::ItemElementItems:
        if (!target.items || !target.items->item(index, text))
            return exprerr::OutOfRange;
        break;
    case ItemTarget::NoTarget:
        return exprerr::NoError;
    }
    // Stimuli and item elements share this exit and give a string. A selector's item was returned
    // above just as itemAt delivered it.
    result.setString(text);
    return exprerr::NoError;
}

ExpressionError setItemOfTarget(ItemTarget& target, const ExpressionValue& value, qint64 n)
{
    if (target.kind == ItemTarget::NoTarget)
        return exprerr::NoError;
    // Only existing positions count here: with 3 items, position 4 is out of range, though insert
    // would accept it.
    if (!inRange(n, itemCount(target)))
        return exprerr::OutOfRange;
    const int index = indexOf(n);
    // Stays true for a selector, whose setItem reports nothing here. The other two kinds overwrite
    // it with their outcome, and false becomes OutOfRange.
    bool set = true;
    switch (target.kind) {
    case ItemTarget::SelectorItems:
        // The value goes in as it is, unlike insert, which converts it to text first.
        target.selector->setItem(index, value);
        break;
    case ItemTarget::StimulusItems:
        set = target.stimulus && target.stimulus->setItemText(index, valueToString(value));
        break;
    case ItemTarget::ItemElementItems:
        set = target.items && target.items->setItem(index, valueToString(value));
        break;
    case ItemTarget::NoTarget:
        break;
    }
    return set ? exprerr::NoError : exprerr::OutOfRange;
}

ExpressionError editItems(ItemOperation operation, const ExpressionValueList& arguments,
                          ExpressionValue& result)
{
    // Must come first: the reads of arguments 0 to 2 below rely on this count.
    if (arguments.size() != requiredArguments(operation))
        return exprerr::WrongArgumentCount;
    // Set before the target is looked up, so insert yields 0 even when a later step returns an
    // error; only a wrong argument count leaves result alone.
    if (operation == ItemOperation::Insert)
        result.setInt64(0);
    ItemTarget target;
    const ExpressionError error = findTarget(arguments.at(0), target);
    if (error != exprerr::NoError)
        return error;
    switch (operation) {
    case ItemOperation::Clear:
        return clearTarget(target);
    case ItemOperation::Reset:
        return resetTarget(target);
    case ItemOperation::Remove:
        return removeFromTarget(target, arguments.at(1).toInteger());
    case ItemOperation::Insert:
        // The value comes before the position: in insert(target, "x", 2), argument 1 is "x" and
        // argument 2 is the position.
        return insertIntoTarget(target, arguments.at(1), arguments.at(2).toInteger());
    case ItemOperation::GetItem:
        return getItemOfTarget(target, arguments.at(1).toInteger(), result);
    case ItemOperation::SetItem:
        return setItemOfTarget(target, arguments.at(1), arguments.at(2).toInteger());
    }
    return exprerr::NoError;
}

} // namespace

namespace builtin {

// The setting and node parameters are unnamed because the work depends on the arguments alone; the
// same holds for the five functions below.
ExpressionError clear(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue& result)
{
    return editItems(ItemOperation::Clear, arguments, result);
}

ExpressionError reset(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue& result)
{
    return editItems(ItemOperation::Reset, arguments, result);
}

ExpressionError insert(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    return editItems(ItemOperation::Insert, arguments, result);
}

ExpressionError remove(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    return editItems(ItemOperation::Remove, arguments, result);
}

// The one operation that returns an item through result. Insert gives 0, and the other four leave
// result untouched.
ExpressionError getitem(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                        ExpressionValue& result)
{
    return editItems(ItemOperation::GetItem, arguments, result);
}

// Replaces an existing item and never lengthens the list; adding at the end is done by insert with
// position count + 1.
ExpressionError setitem(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                        ExpressionValue& result)
{
    return editItems(ItemOperation::SetItem, arguments, result);
}

} // namespace builtin

} // namespace arvella
