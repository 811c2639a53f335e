/*
 * Gives the text for an error code by using the code as an index into a fixed table. The order of
 * the table must therefore follow the numbers in the exprerr namespace, and a text added or
 * removed in the middle would shift the texts of the codes behind it. Codes outside the table get
 * a general text.
 */
#include "engine/expressions/ExpressionError.h"

namespace arvella {

namespace {

// Indexed by code; codes 2 and 3 share their text.
constexpr const char* const ExpressionErrorTexts[] = {
    "No error.",
    "Null pointer passed to function.",
    "Item not found.",
    "Item not found.",
    "Expression contains invalid characters.",
    "Expression was parsed already but unsuccessfully.",
    "Expression was successfully parsed already.",
    "Expression is empty.",
    "Missing parenthesis.",
    "Unmatched parenthesis.",
    "Unmatched quote.",
    "Unmatched bracket.",
    "Expression contains a syntax error.",
    "Expression is missing a semicolon at the end.",
    "Expression contains an invalid identifier.",
    "Expression contains an unknown function.",
    "An argument with an invalid value was passed to a function.",
    "Expression contains the wrong number of arguments in a function call.",
    "Expression is invalid.",
    "Unable to do an assignment.",
    "A parameter or result was out of range.",
    "Attempted a division by zero.",
    "Variable list is undefined.",
    "Expression was broken by break function.",
    "Expression contains an unknown element or property name.",
    "Invalid escape sequence.",
    "Missing open bracket '{'.",
    "A close bracket '}' was found inside parentheses.",
    "An open parenthesis '(' was found inside brackets.",
    "A close parenthesis ')' was found inside brackets.",
    "The expression attempts to set the value of read-only property.",
};

// Derived from the array, so the range check follows when a text is appended: 31 entries now, for
// codes 0 to 30.
constexpr int ExpressionErrorTextCount =
    int(sizeof(ExpressionErrorTexts) / sizeof(ExpressionErrorTexts[0]));

} // namespace

QString expressionErrorText(ExpressionError code)
{
    // The code is signed, so both ends need checking. Unknown (31) is the first code past the
    // table.
    if (code < 0 || code >= ExpressionErrorTextCount)
        return QStringLiteral("Unknown error.");
    return QString::fromLatin1(ExpressionErrorTexts[code]);
}

} // namespace arvella
