#pragma once

#include <QList>
#include <QtGlobal>

// One style code per byte of the edited script, computed by the script model's parser and read by
// the lexer, completion and the position queries.
using ARSTYLETYPE = quint32;

// The codes, by what they are given to.
namespace ScriptStyle {
enum Code : ARSTYLETYPE
{
    Outside = 0,         // outside any element, and anything not recognised
    OpenTagStart = 1,    // the "<" of an open tag
    OpenTagType = 2,     // the element-type word of an open tag
    ElementName = 3,     // the element name of an open tag
    OpenTagEnd = 4,      // the ">" of an open tag
    Body = 5,            // an element's body
    AttributeSlash = 6,  // the "/" that starts an attribute
    AttributeName = 7,   // the attribute name
    AttributeEquals = 8, // after the attribute name through the "="
    AttributeValue = 9,  // the attribute value
    CloseTagStart = 10,  // the "<" and "/" of a closing tag
    CloseTagType = 11,   // the type word of a closing tag
    CloseTagEnd = 12,    // the ">" of a closing tag
    String = 13,         // a string in double quotes, both quotes included
    ExpressionOpen = 14, // "<%"
    Expression = 15,     // the body of an expression
    ExpressionClose = 16 // "%>"
};
inline constexpr int CodeCount = 17;
} // namespace ScriptStyle

using ARStyleList = QList<ARSTYLETYPE>;
