/*
 * Recognises the attribute by its keyword code, not its spelling, taking the element's type into
 * account when there is an element.
 */
#include "editor/scripteditor/AttributeNode.h"

#include "editor/scripteditor/ElementNode.h"
#include "engine/language/KeywordTables.h"

bool AttributeNode::isFileAttribute() const
{
    static const arvella::AttributeCode FileAttribute = 42;
    const arvella::AttributeCode code =
        m_element != nullptr ? arvella::attributeCode(m_element->type(), m_name)
                             : arvella::lookupKeyword(m_name, arvella::AttributeKeywords, arvella::AttributeCount);
    return code == FileAttribute;
}
