#pragma once

#include "editor/scripteditor/LanguageNode.h"

class ElementNode;

// One attribute of an element as written in the script ("/items = ..."): its lower-cased name and
// the position of the name's first byte. Owned by its element.
class AttributeNode : public LanguageNode
{
public:
    AttributeNode(const QString& name, int position, ElementNode* element)
        : LanguageNode(name, position), m_element(element)
    {
    }

    QString qualifiedName() const override { return m_name; }
    bool isAttribute() const override { return true; }
    // True when the attribute is "file" for its element's type (or, without an element, in the
    // whole attribute table).
    virtual bool isFileAttribute() const;

    ElementNode* element() const { return m_element; }
    bool isStale() const { return m_stale; }
    void setStale(bool stale) { m_stale = stale; }

private:
    ElementNode* m_element;
    bool m_stale = false;
};
