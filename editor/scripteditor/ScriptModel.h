#pragma once

#include "editor/scripteditor/AttributeNode.h"
#include "editor/scripteditor/ElementNode.h"
#include "editor/scripteditor/ScriptStyle.h"
#include "engine/language/KeywordLookup.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

struct ScriptModelPrivate;

// The editor's outline of the edited script: one ElementNode per element open tag with its
// AttributeNodes, and one style code per byte of the text. The editor reports every insertion and
// deletion (textModified); the model re-reads the part of the text the edit can have changed, from
// the closing tag of the last element closed before the edit until the parse meets an open tag
// behind the edit that was already read there, and shifts the positions of everything else. After
// every edit the styles and the outline equal those of reparseAll of the new text. Observers follow
// the element and attribute signals; the lexer gets the style list through setStyleList.
//
// Nodes passed by signals stay valid until the signal that removes them (elementRemoved,
// attributeRemoved) or until initializing. GUI thread only.
class ScriptModel : public QObject
{
    Q_OBJECT

public:
    explicit ScriptModel(QObject* parent = nullptr);
    ~ScriptModel() override;

    // For the parser: gives every byte after the last styled one and before position the last
    // styled byte's code, gives position the code and makes it the last styled byte.
    void setStyle(int position, ARSTYLETYPE code);
    // The code of the last styled byte; 0 when there is none.
    ARSTYLETYPE lastStyledCode() const;
    int lastStyledPosition() const;
    // For the parser: true once the parse behind an edit has met an open tag that was read there
    // before; what follows is unchanged and the parse stops.
    bool resynchronised() const;

    // The code of a byte; 0 for positions outside the list.
    ARSTYLETYPE styleAt(int position) const;
    // The first position in [start, end) whose code differs from code, or end; position 0 and
    // positions outside the list count as code 0.
    int styleRunEnd(ARSTYLETYPE code, int start, int end) const;
    const ARStyleList& styleList() const;
    ElementNode* currentElement() const;

    // The elements stored under the key (looked up in lower case), most recently stored first.
    QList<ElementNode*> findElements(const QString& key) const;
    // Every element whose name equals name without regard to case, in key order.
    QList<ElementNode*> findElementsByName(const QString& name) const;
    // The elements of a type: for one-per-script types those under the bare keyword, for the
    // others those under each key "type.*" (an element sharing its key with others comes once
    // for each of them).
    QList<ElementNode*> elementsOfType(arvella::ElementTypeCode type) const;
    // Every element, ordered by position.
    QList<ElementNode*> elements() const;

    // Drops everything and reads the whole script again.
    void reparseAll(const QByteArray& script);
    // Drops every node without per-node signals and empties the style list; the next parse that
    // completes emits completed.
    void reset();

    // Whether an element of the type can be run on its own.
    static bool isRunnableType(arvella::ElementTypeCode type);

public slots:
    // One edit: an insertion as start = end = position and delta = inserted length, a deletion as
    // start = position, end = position + deleted length and delta = - deleted length; script is the
    // whole new text.
    void textModified(QByteArray script, int start, int end, int delta);
    void addElement(QString type, QString name, int beginType, int endType);
    void addAttribute(QString attribute, int position);
    void updateElementEndPosition(int position);
    void complete();

signals:
    void initializing();
    void completed();
    void elementAboutToBeUpdated(ElementNode* element, QString newName, int newType, int newPosition);
    void elementUpdated(ElementNode* element, QString oldName, int oldType, int oldPosition);
    void elementRemoved(ElementNode* element);
    void elementAdded(ElementNode* element);
    void attributeAboutToAddBeRemoved(ElementNode* element, AttributeNode* attribute, int attributeIndex);
    void attributeRemoved(ElementNode* element, AttributeNode* attribute, int attributeIndex);
    void attributeAboutToAddBeAdded(ElementNode* element, AttributeNode* attribute);
    void attributeAdded(ElementNode* element, AttributeNode* attribute);
    void attributeUpdated(AttributeNode* attribute);
    void setStyleList(QList<ARSTYLETYPE>* pList);
    void aboutToRefresh();
    void refreshed();

private:
    friend struct ScriptModelPrivate;
    std::unique_ptr<ScriptModelPrivate> d;
};

Q_DECLARE_METATYPE(ElementNode*)
Q_DECLARE_METATYPE(AttributeNode*)
