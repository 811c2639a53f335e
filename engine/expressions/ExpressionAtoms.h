#pragma once

#include "engine/expressions/ExpressionError.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

class Element;
class ExpressionNode;
class ExpressionParser;
class ExpressionSetting;
class Function;
class Property;
class Selector;

// Turns one operand text of a compiled expression (no operator, parenthesis, brace or "#" left at
// depth 0) into a leaf node: extent, string, integer or double literal, constant, colour name, or
// the name of a selector, element, property or stimulus of the current script, tried in that
// order. text is the compile's preprocessed text and [start, end) the atom's range. Fills the
// node and returns 0, or reports the error through the parser and returns its code (24 for a name
// that matches nothing or when no script is current, 31 for an inverted range).
ExpressionError parseAtom(ExpressionParser& parser, ExpressionSetting* setting, ExpressionNode* node,
                          const QString& text, int start, int end);

// At least two characters, a double quote first, and the first unescaped double quote after it is
// the last character.
bool isQuotedString(const QString& text);

// The value of a string literal: its opening quote, the decoded characters and its closing quote.
// "~" escapes: "~n" line feed, "~t" tab, "~r" carriage return, "~f" form feed, "~~" a tilde, '~"'
// a double quote that does not close; "~" before any other character stands for that character.
// Characters before the opening quote and after the closing one are dropped. closed (when given)
// tells whether the literal was closed.
QString decodeStringLiteral(const QString& text, bool* closed = nullptr);

// Splits "name.index" at its last "." when what follows reads as a signed 32-bit decimal. False
// (name the whole text, index -1) otherwise, and for an empty text.
bool splitIndex(const QString& text, QString& name, int& index);

// ---- Names through the current script --------------------------------------------------------

// The property under the qualified name (any case): the global registry; then for "trial.x.p",
// the property of the trial-family element x under its own type keyword (likert.x.p); then the
// context element's own property of that simple name. Null when none.
Property* findProperty(const QString& qualifiedName, Element* context);

// The function under the qualified name (any case) in the global registry, else the context
// element's own function of that simple name. Null when none.
Function* lookupQualifiedName(const QString& qualifiedName, Element* context);

// Counters and lists are elements of their own classes, and a stimulus selects its items with a
// selector of its own; these classes install how an expression reaches the selector behind such
// an element (as the value resolvers of ExpressionValue do). Each setter returns the previous hook.
// Without a hook a counter or list name is compiled as an element reference, and a stimulus name
// as nothing (code 24).
using ElementSelectorHook = Selector* (*)(Element* element);
ElementSelectorHook setSelectorOfElementHook(ElementSelectorHook hook);
ElementSelectorHook setStimulusItemSelectorHook(ElementSelectorHook hook);

} // namespace arvella
