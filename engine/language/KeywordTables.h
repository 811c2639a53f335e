#pragma once

#include "engine/language/KeywordLookup.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

namespace arvella {

// Hash lookups built once from the keyword tables and the schema: every "/" of every element body
// asks them while a script is split. All keys are lower case and every lookup lower-cases first.
struct KeywordTables
{
    // Tags a script may declare: every element type but the six built-in objects.
    QSet<QString> declarableTags;
    QHash<QString, ElementTypeCode> tagToType;
    // Per element type: attribute keyword to code, from the type's attribute records.
    QVector<QHash<QString, AttributeCode>> attributes;
};

// Builds the tables; start-up calls it before any script is read. Lookups build them on first use
// when start-up has not.
void buildKeywordTables();
void freeKeywordTables();
const KeywordTables& keywordTables();

bool isElementKeyword(const QString& text);
ElementTypeCode elementTypeCode(const QString& text);
AttributeCode attributeCode(ElementTypeCode type, const QString& name);
// Whether "/name =" may start an attribute command in an element of the type (not -1).
bool isValidAttributeName(ElementTypeCode type, const QString& name);
// True when the name holds none of - / < > [ ] ( ) ; and comma.
bool hasNoReservedCharacters(const QString& name);

bool isSystemObjectType(ElementTypeCode type);
bool isSingletonType(ElementTypeCode type);
bool isStimulusType(ElementTypeCode type);
bool isVisualStimulusType(ElementTypeCode type);

} // namespace arvella
