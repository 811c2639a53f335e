#pragma once

#include <QString>

// What the script outline holds: elements (ElementNode) and their attributes (AttributeNode).
// Positions are byte offsets into the editor's UTF-8 text.
class LanguageNode
{
public:
    LanguageNode(const QString& name, int position) : m_name(name), m_position(position) {}
    virtual ~LanguageNode() = default;
    LanguageNode(const LanguageNode&) = delete;
    LanguageNode& operator=(const LanguageNode&) = delete;

    // An attribute's name; an element's key ("trial.t1", "defaults").
    virtual QString qualifiedName() const = 0;
    virtual bool isElement() const { return false; }
    virtual bool isAttribute() const { return false; }

    QString name() const { return m_name; }
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }

protected:
    QString m_name;
    int m_position;
};
