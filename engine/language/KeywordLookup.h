#pragma once

#include <QString>

namespace arvella {

// Codes are positions in the fixed keyword tables; -1 means none or unknown everywhere.
using ElementTypeCode = int;
using AttributeCode = int;
using PropertyCode = int;
using FunctionCode = int;

inline constexpr int ElementTypeCount = 50;
inline constexpr int AttributeCount = 216;
inline constexpr int PropertyCount = 290;
inline constexpr int FunctionCount = 120;

// Properties with a name of their own (named expressions and values, plug-in settings) get codes
// from here up.
inline constexpr PropertyCode FirstNamedPropertyCode = 290;

extern const char* const ElementTypeKeywords[ElementTypeCount];
extern const char* const AttributeKeywords[AttributeCount];
extern const char* const PropertyKeywords[PropertyCount];
extern const char* const FunctionKeywords[FunctionCount];

// Index of word in an ascending keyword table, case-insensitively, or -1. Each probe lies at the
// fraction (first letter - 'a') / 26 of the remaining range.
int lookupKeyword(const QString& word, const char* const* table, int count);

// Keyword of a code, or an empty text when the code is out of range.
QString elementTypeKeyword(ElementTypeCode code);
QString attributeKeyword(AttributeCode code);
QString propertyKeyword(PropertyCode code);
QString functionKeyword(FunctionCode code);

} // namespace arvella
