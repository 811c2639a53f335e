#pragma once

namespace arvella {

class ExpressionValue;

// What a reference value stands for: an object that answers a value of its own, read afresh at
// every use. ExpressionValue holds its selector and property references as value sources and reads
// them through this interface alone, so values need neither the classes behind them nor any
// installation step.
//
// Implemented by:
// - Property: its current value (Property::value), which it asks its owner for; when the owner
//   cannot answer, the property reports "Failed to get the value of property '%1' on element
//   '%2'." and answers the value it holds.
// - Selector (counters, lists and stimulus items): the value select answers with the advance flag
//   off, which makes a new selection only when one is due (see Selector). Element::selector and
//   Element::itemSelector answer it.
//
// A value never owns, deletes or copies its source; the source belongs to the script and its
// elements and must outlive every value that refers to it.
class ValueSource
{
public:
    // The value the reference stands for now. It may itself be a reference: the reader follows.
    virtual ExpressionValue referencedValue() = 0;

protected:
    ValueSource() = default;
    ValueSource(const ValueSource&) = default;
    ValueSource& operator=(const ValueSource&) = default;
    // Not deleted through the interface.
    ~ValueSource() = default;
};

} // namespace arvella
