#pragma once

#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordLookup.h"
#include "engine/model/PropertyBag.h"

#include <QString>

#include <functional>
#include <optional>

namespace arvella {

// How the item functions reach the texts of an element that holds items (an <item> element, a
// stimulus): positions are 0-based here.
struct ItemEditing
{
    std::function<int()> count;
    std::function<void(const QString&)> append;
    std::function<void()> clear;
    std::function<void(int, const QString&)> insert;
    std::function<QString(int)> text;
    std::function<void(int)> remove;
    std::function<void(int, const QString&)> set;
};

// The script functions appenditem, clearitems, insertitem (at 1..count+1), item, removeitem and
// setitem (at 1..count) on the texts that editing reaches: the expression error code, 17 for a
// wrong number of arguments and 20 for a position out of range; nothing for any other function.
std::optional<qint32> callItemFunction(const ItemEditing& editing, FunctionCode code,
                                       const ExpressionValueList& arguments, ExpressionValue& result);

} // namespace arvella
