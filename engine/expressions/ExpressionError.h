#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// The result of every expression compile and evaluation step, built-in function and element
// method: 0 on success, else one of the codes below.
using ExpressionError = qint32;

namespace exprerr {
inline constexpr ExpressionError NoError = 0;
inline constexpr ExpressionError NullPointer = 1;
inline constexpr ExpressionError ItemNotFound = 2;
// What a bag answers for a function code it does not handle.
inline constexpr ExpressionError NotSupported = 3;
inline constexpr ExpressionError InvalidCharacters = 4;
inline constexpr ExpressionError ParsedUnsuccessfully = 5;
inline constexpr ExpressionError ParsedAlready = 6;
inline constexpr ExpressionError Empty = 7;
inline constexpr ExpressionError MissingParenthesis = 8;
inline constexpr ExpressionError UnmatchedParenthesis = 9;
inline constexpr ExpressionError UnmatchedQuote = 10;
inline constexpr ExpressionError UnmatchedBracket = 11;
inline constexpr ExpressionError SyntaxError = 12;
inline constexpr ExpressionError MissingSemicolon = 13;
inline constexpr ExpressionError InvalidIdentifier = 14;
inline constexpr ExpressionError UnknownFunction = 15;
inline constexpr ExpressionError InvalidArgument = 16;
inline constexpr ExpressionError WrongArgumentCount = 17;
inline constexpr ExpressionError Invalid = 18;
inline constexpr ExpressionError AssignmentFailed = 19;
inline constexpr ExpressionError OutOfRange = 20;
inline constexpr ExpressionError DivisionByZero = 21;
inline constexpr ExpressionError NoVariableList = 22;
inline constexpr ExpressionError Broken = 23;
inline constexpr ExpressionError UnknownName = 24;
inline constexpr ExpressionError InvalidEscape = 25;
inline constexpr ExpressionError MissingOpenBrace = 26;
inline constexpr ExpressionError BraceInsideParentheses = 27;
inline constexpr ExpressionError ParenthesisOpenInsideBrackets = 28;
inline constexpr ExpressionError ParenthesisCloseInsideBrackets = 29;
inline constexpr ExpressionError ReadOnlyProperty = 30;
// A construct the parser or evaluator cannot place.
inline constexpr ExpressionError Unknown = 31;
} // namespace exprerr

// The fixed text of a code ("No error." for 0); "Unknown error." for codes without one.
QString expressionErrorText(ExpressionError code);

} // namespace arvella
