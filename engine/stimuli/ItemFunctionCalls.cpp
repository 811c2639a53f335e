/*
 * Carries out the script functions that edit an item list, reaching the list only through the
 * ItemEditing callbacks. Each case checks the number of arguments, then the position if it takes
 * one, and only then edits, so a refused call changes nothing. An empty optional tells the caller
 * that the code is not handled here.
 */
#include "engine/stimuli/ItemFunctionCalls.h"

#include "engine/expressions/ExpressionError.h"
#include "engine/language/KeywordCodes.h"

namespace arvella {

namespace {

// The 0-based index of a 1-based script position within 1..last, or -1.
int positionIndex(const ExpressionValue& position, int last)
{
    // Compared as 64-bit before narrowing, so a huge position cannot wrap into the range. With
    // last = 3, positions 1 and 3 give 0 and 2, while 0 and 4 give -1; with last = 0 nothing fits.
    const qint64 n = position.toInteger();
    return n >= 1 && n <= qint64(last) ? int(n - 1) : -1;
}

} // namespace

std::optional<qint32> callItemFunction(const ItemEditing& editing, FunctionCode code,
                                       const ExpressionValueList& arguments, ExpressionValue& result)
{
    switch (code) {
    case fn::appenditem:
        if (arguments.size() != 1)
            return exprerr::WrongArgumentCount;
        editing.append(valueToString(arguments.at(0)));
        return exprerr::NoError;
    case fn::clearitems:
        if (!arguments.isEmpty())
            return exprerr::WrongArgumentCount;
        editing.clear();
        return exprerr::NoError;
    case fn::insertitem: {
        if (arguments.size() != 2)
            return exprerr::WrongArgumentCount;
        // The text comes first and the position second. One position past the end is allowed: with
        // three items, 4 gives index 3 and appends, and 5 is out of range.
        const int index = positionIndex(arguments.at(1), editing.count() + 1);
        if (index < 0)
            return exprerr::OutOfRange;
        editing.insert(index, valueToString(arguments.at(0)));
        return exprerr::NoError;
    }
    case fn::item: {
        if (arguments.size() != 1)
            return exprerr::WrongArgumentCount;
        const int index = positionIndex(arguments.at(0), editing.count());
        if (index < 0)
            return exprerr::OutOfRange;
        // The only case that writes result.
        result.setString(editing.text(index));
        return exprerr::NoError;
    }
    case fn::removeitem: {
        if (arguments.size() != 1)
            return exprerr::WrongArgumentCount;
        const int index = positionIndex(arguments.at(0), editing.count());
        if (index < 0)
            return exprerr::OutOfRange;
        editing.remove(index);
        return exprerr::NoError;
    }
    case fn::setitem: {
        if (arguments.size() != 2)
            return exprerr::WrongArgumentCount;
        const int index = positionIndex(arguments.at(1), editing.count());
        if (index < 0)
            return exprerr::OutOfRange;
        editing.set(index, valueToString(arguments.at(0)));
        return exprerr::NoError;
    }
    default:
        return std::nullopt;
    }
}

} // namespace arvella
