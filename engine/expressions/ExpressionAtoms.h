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
class Script;

// Turns one operand text of a compiled expression (no operator, parenthesis, brace or "#" left at
// depth 0) into a leaf node: extent, string, integer or double literal, constant, colour name, or
// the name of a selector, element, property or stimulus of the parser's script, tried in that
// order. The bare name of a counter or list is a selector reference when the element answers a
// selector (Element::selector), that of a stimulus when it answers an item selector
// (Element::itemSelector); without one such a name means nothing, and only the qualified name
// (counter.c1, text.pic) reaches the element, as an element reference. text is the compile's
// preprocessed text and [start, end) the atom's range. Fills the node and returns 0, or reports
// the error through the parser and returns its code (24 for a name that matches nothing or when
// the parser has no script, 31 for an inverted range).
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

// ---- Names through a script -------------------------------------------------------------------

// The property under the qualified name (any case), as the script finds it (Script::findProperty).
// Without a script only the context element's own property of that simple name. Null when none.
Property* findProperty(const Script* script, const QString& qualifiedName, Element* context);

// The function under the qualified name (any case), as the script finds it
// (Script::lookupQualifiedName); without a script only the context element's own. Null when none.
Function* lookupQualifiedName(const Script* script, const QString& qualifiedName, Element* context);

} // namespace arvella
