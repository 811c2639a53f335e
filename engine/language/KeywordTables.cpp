/*
 * Answers what a word of the script language means, as a tag or as an attribute of an element
 * type, and sorts element types into groups. buildKeywordTables derives hashes from the keyword
 * arrays and ElementSchemas and puts them in one shared slot, which the word lookups read through
 * keywordTables. The group tests are plain switches and need no tables, so the build itself can
 * call isSystemObjectType.
 */
#include "engine/language/KeywordTables.h"

#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"

#include <memory>

namespace arvella {

namespace {

std::unique_ptr<KeywordTables>& tablesSlot()
{
    static std::unique_ptr<KeywordTables> tables;
    return tables;
}

// Accepts ASCII digits only: "12" passes, "1a" and "-1" do not. An empty name passes too.
bool isDigitsOnly(const QString& name)
{
    for (QChar c : name) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

void buildKeywordTables()
{
    auto& slot = tablesSlot();
    if (slot)
        return;
    auto tables = std::make_unique<KeywordTables>();
    tables->attributes.resize(ElementTypeCount);
    for (ElementTypeCode type = 0; type < ElementTypeCount; ++type) {
        const QString keyword = QString::fromLatin1(ElementTypeKeywords[type]);
        if (!isSystemObjectType(type))
            tables->declarableTags.insert(keyword);
        // Built-in objects are entered here as well, so elementTypeCode knows "mouse" while
        // isElementKeyword denies it.
        tables->tagToType.insert(keyword, type);

        const ElementSchema& schema = ElementSchemas[type];
        QHash<QString, AttributeCode>& attributes = tables->attributes[type];
        for (int i = 0; i < schema.attributeCount; ++i) {
            const AttributeCode code = schema.attributes[i]->code;
            attributes.insert(QString::fromLatin1(AttributeKeywords[code]), code);
        }
    }
    // Stored only when complete, so the slot holds either nothing or finished tables.
    slot = std::move(tables);
}

void freeKeywordTables()
{
    tablesSlot().reset();
}

// The reference lasts until freeKeywordTables; a lookup after that builds new tables, so fetch it
// anew rather than keep it.
const KeywordTables& keywordTables()
{
    if (!tablesSlot())
        buildKeywordTables();
    return *tablesSlot();
}

bool isElementKeyword(const QString& text)
{
    return keywordTables().declarableTags.contains(text.toLower());
}

ElementTypeCode elementTypeCode(const QString& text)
{
    return keywordTables().tagToType.value(text.toLower(), -1);
}

AttributeCode attributeCode(ElementTypeCode type, const QString& name)
{
    if (type < 0 || type >= ElementTypeCount)
        return -1;
    return keywordTables().attributes[type].value(name.toLower(), -1);
}

// A valid name need not have a code: "/1" in an item is accepted here, yet attributeCode returns
// -1 for it. Callers have to handle that pair of answers.
bool isValidAttributeName(ElementTypeCode type, const QString& name)
{
    if (type < 0 || type >= ElementTypeCount)
        return false;
    if (keywordTables().attributes[type].contains(name.toLower()))
        return true;
    switch (type) {
    case element::expressions:
    case element::eyetracker:
    case element::values:
        // Named expressions, named values and plug-in settings carry the author's own names.
        return hasNoReservedCharacters(name);
    case element::item:
        // Numbered items: "/1 = ...".
        return isDigitsOnly(name);
    default:
        return false;
    }
}

// One reserved character anywhere rejects the name; an empty name has none and passes.
bool hasNoReservedCharacters(const QString& name)
{
    static const QString reserved = QStringLiteral("-/<>[]();,");
    for (QChar c : name) {
        if (reserved.contains(c))
            return false;
    }
    return true;
}

bool isSystemObjectType(ElementTypeCode type)
{
    switch (type) {
    case element::computer:
    case element::display:
    case element::arvella:
    case element::joystick:
    case element::mouse:
    case element::script:
        return true;
    default:
        return false;
    }
}

bool isSingletonType(ElementTypeCode type)
{
    switch (type) {
    case element::computer:
    case element::data:
    case element::defaults:
    case element::display:
    case element::expressions:
    case element::eyetracker:
    case element::arvella:
    case element::instruct:
    case element::joystick:
    case element::monkey:
    case element::mouse:
    case element::script:
    case element::values:
        return true;
    default:
        return false;
    }
}

// Every visual stimulus counts as a stimulus through the default branch, so a new visual type is
// added to isVisualStimulusType alone.
bool isStimulusType(ElementTypeCode type)
{
    switch (type) {
    case element::port:
    case element::sound:
    case element::xid:
        return true;
    default:
        return isVisualStimulusType(type);
    }
}

bool isVisualStimulusType(ElementTypeCode type)
{
    switch (type) {
    case element::clock:
    case element::html:
    case element::picture:
    case element::shape:
    case element::text:
    case element::video:
        return true;
    default:
        return false;
    }
}

} // namespace arvella
