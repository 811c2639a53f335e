#pragma once

#include "engine/expressions/ExpressionNode.h"

namespace arvella {

// The operator evaluations the parser puts into operator nodes. Each checks its operand count
// (code 17), evaluates its operands left to right (stopping at the first error, out untouched)
// and then writes out. evaluateNode, evaluateArguments and evaluateTree are in ExpressionNode.h.

// Statements in order into one working value; out is the value after the last statement.
ExpressionError evaluateSequence(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
// "||" and "&&": integer 1 or 0; the right operand only when the left does not decide.
ExpressionError evaluateOr(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateAnd(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
// Comparisons: integer 1 or 0 from ExpressionValue's comparisons.
ExpressionError evaluateEqual(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateNotEqual(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateLess(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateGreater(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateLessOrEqual(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateGreaterOrEqual(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
// Arithmetic through ExpressionValue; a division by a number that is 0 gives an empty string.
ExpressionError evaluateAdd(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateSubtract(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateMultiply(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
ExpressionError evaluateDivide(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
// Unary "-": the operand times the integer -1.
ExpressionError evaluateNegate(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
// "!": 1 when the operand is a number equal to 0, else 0.
ExpressionError evaluateNot(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);
// If statement: one operand per clause; a clause holds its condition as its one operand and its
// body; the else part is a clause without operand and must come last (code 18 otherwise).
ExpressionError evaluateIf(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out);

} // namespace arvella
