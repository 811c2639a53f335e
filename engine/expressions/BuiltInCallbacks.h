#pragma once

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/model/Function.h"

#include <QString>

namespace arvella {

class ExpressionNode;
class ExpressionSetting;

// The callbacks of the built-in expression functions, one per keyword, which
// registerBuiltInFunctions binds (the inline selectors live in SelectorFunctions, the statistics
// in StatisticsFunctions). Each has the FunctionCallback signature: the setting being evaluated
// (its owner is the owning element), the call node, the evaluated arguments in order and the result
// to fill; 0 or an expression error code. Common rules:
// - a wrong number of arguments is code 17 before anything else happens;
// - numbers are read with toDouble, integers with toInteger, texts with valueToString;
// - the mathematical ones clear the error indicators (errno and the floating-point exception
//   flags), compute on doubles and write a double; a domain or range error is code 20, any other
//   error indication code 31, and the result is written even then;
// - no callback reports a message itself: Function::call reports a failed call.
namespace builtin {

#define ARVELLA_BUILTIN(name)                                                                      \
    ExpressionError name(ExpressionSetting* setting, ExpressionNode* node,                         \
                         const ExpressionValueList& arguments, ExpressionValue& result)

// ---- Mathematics (MathFunctions.cpp)
ARVELLA_BUILTIN(abs);
ARVELLA_BUILTIN(mod);
ARVELLA_BUILTIN(ipart);
ARVELLA_BUILTIN(fpart);
ARVELLA_BUILTIN(min);
ARVELLA_BUILTIN(max);
ARVELLA_BUILTIN(pow);
ARVELLA_BUILTIN(sqrt);
ARVELLA_BUILTIN(sin);
ARVELLA_BUILTIN(sinh);
ARVELLA_BUILTIN(asin);
ARVELLA_BUILTIN(cos);
ARVELLA_BUILTIN(cosh);
ARVELLA_BUILTIN(acos);
ARVELLA_BUILTIN(tan);
ARVELLA_BUILTIN(tanh);
ARVELLA_BUILTIN(atan);
ARVELLA_BUILTIN(atan2);
ARVELLA_BUILTIN(log);
ARVELLA_BUILTIN(ln);
ARVELLA_BUILTIN(exp);
ARVELLA_BUILTIN(logn);
ARVELLA_BUILTIN(round);
ARVELLA_BUILTIN(ceil);
ARVELLA_BUILTIN(floor);
ARVELLA_BUILTIN(rand);
ARVELLA_BUILTIN(deg);
ARVELLA_BUILTIN(rad);

// ---- Control (ControlFunctions.cpp)
ARVELLA_BUILTIN(ifelse);
ARVELLA_BUILTIN(select);
ARVELLA_BUILTIN(clip);
// The text compiled as a setting of the owning element and evaluated. The compiled setting is kept
// at the call site and compiles again only when the text changes, so that calls made every frame
// neither grow the script's list of settings nor compile anew.
ARVELLA_BUILTIN(evaluate);
ARVELLA_BUILTIN(abort);

// ---- Text (TextFunctions.cpp)
ARVELLA_BUILTIN(length);
ARVELLA_BUILTIN(tolower);
ARVELLA_BUILTIN(toupper);
ARVELLA_BUILTIN(concat);
ARVELLA_BUILTIN(capitalize);
ARVELLA_BUILTIN(search);
ARVELLA_BUILTIN(replaceall);
ARVELLA_BUILTIN(contains);
ARVELLA_BUILTIN(substring);
ARVELLA_BUILTIN(startswith);
ARVELLA_BUILTIN(endswith);
ARVELLA_BUILTIN(trim);
ARVELLA_BUILTIN(trimright);
ARVELLA_BUILTIN(trimleft);
ARVELLA_BUILTIN(format);

// ---- Item editing (ItemFunctions.cpp)
ARVELLA_BUILTIN(clear);
ARVELLA_BUILTIN(reset);
ARVELLA_BUILTIN(insert);
ARVELLA_BUILTIN(remove);
ARVELLA_BUILTIN(getitem);
ARVELLA_BUILTIN(setitem);

#undef ARVELLA_BUILTIN

} // namespace builtin

// The rand built-in's work with the 32-bit draw r given: from + r / 4294967295 * (to - from), the
// difference taken as values subtract; r = 0 gives from and r = 4294967295 gives to. Errors as for
// the mathematical built-ins.
ExpressionError randomBetween(const ExpressionValue& from, const ExpressionValue& to, quint32 r,
                              ExpressionValue& result);

// The format built-in's work: the format text with exactly one conversion, filled with the value.
// The conversion is "%" with flags from "-+ #0", a width and a precision (each at most
// MaxFormatField), and a conversion character that matches the value: d, i, u, x, X, o or c for an
// integer (its low 32 bits as a signed integer), f, F, e, E, g, G, a or A for a double or an extent
// (its number), s for anything else (its text). "%%" stands for one "%" anywhere. No "*", no "%n",
// no length modifiers; a flag that means nothing for the conversion ("#" for d, "0" for s, a
// precision for c) is refused too. Code 16 (out unchanged) for any other format; 0 on success.
// References are read first, so a counter's selected value formats as that value.
inline constexpr int MaxFormatField = 1024;
ExpressionError formatOneValue(const QString& format, const ExpressionValue& value, QString& out);

} // namespace arvella
