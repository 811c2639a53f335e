/*
 * Keeps an element's attributes and its outline key, which is built on first use and cached until
 * the name or type changes.
 */
#include "editor/scripteditor/ElementNode.h"

#include "editor/scripteditor/AttributeNode.h"
#include "engine/language/KeywordTables.h"

// The end equals the start until setEndPosition is called.
ElementNode::ElementNode(const QString& name, int position, arvella::ElementTypeCode type)
    : LanguageNode(name, position), m_type(type), m_endPosition(position)
{
}

ElementNode::~ElementNode()
{
    qDeleteAll(m_attributes);
}

QString ElementNode::qualifiedName() const
{
    // An empty key means not built yet.
    if (m_key.isEmpty())
        m_key = elementKey(arvella::elementTypeKeyword(m_type), m_name);
    return m_key;
}

AttributeNode* ElementNode::findAttribute(const QString& name) const
{
    // The comparison is case-sensitive, and of equal names the first in the list wins.
    for (AttributeNode* attribute : m_attributes) {
        if (attribute->name() == name)
            return attribute;
    }
    return nullptr;
}

void ElementNode::flagAttributesStale()
{
    // Only marks the attributes; none is removed or deleted here.
    for (AttributeNode* attribute : m_attributes)
        attribute->setStale(true);
}

void ElementNode::setNameAndType(const QString& name, arvella::ElementTypeCode type)
{
    m_name = name;
    m_type = type;
    m_key.clear();
}

QString elementKey(const QString& typeKeyword, const QString& name)
{
    return name.isEmpty() ? typeKeyword : QStringLiteral("%1.%2").arg(typeKeyword, name);
}
