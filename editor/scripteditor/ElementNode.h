#pragma once

#include "editor/scripteditor/LanguageNode.h"
#include "engine/language/KeywordLookup.h"

#include <QList>

class AttributeNode;

// One element open tag of the script: its type, its lower-cased name (possibly empty), the
// position of its "<" and where it ends (its closing ">", or the next element), with its
// attributes in the order they were first found. Owns its attributes.
class ElementNode : public LanguageNode
{
public:
    ElementNode(const QString& name, int position, arvella::ElementTypeCode type);
    ~ElementNode() override;

    // The element's key: "type.name", or the type keyword alone without a name.
    QString qualifiedName() const override;
    bool isElement() const override { return true; }

    arvella::ElementTypeCode type() const { return m_type; }
    int endPosition() const { return m_endPosition; }
    void setEndPosition(int position) { m_endPosition = position; }

    // A copy of the list.
    QList<AttributeNode*> attributes() const { return m_attributes; }
    // The attribute whose name is exactly this text, or null.
    AttributeNode* findAttribute(const QString& name) const;
    void flagAttributesStale();

    // For the model: a new name and type (drops the cached key), and the list itself.
    void setNameAndType(const QString& name, arvella::ElementTypeCode type);
    QList<AttributeNode*>& attributeList() { return m_attributes; }

private:
    mutable QString m_key;
    arvella::ElementTypeCode m_type;
    int m_endPosition;
    QList<AttributeNode*> m_attributes;
};

// "%1.%2" with the type keyword and the name, or the keyword alone when the name is empty.
QString elementKey(const QString& typeKeyword, const QString& name);
