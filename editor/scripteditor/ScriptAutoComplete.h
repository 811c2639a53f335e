#pragma once

#include "engine/language/KeywordLookup.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ARScintilla;
class ScriptEditorContext;
class ScriptModel;

// The editor's completion lists: element types after "<" (list 1), attributes after "/" (list 2),
// and element names, or properties and functions, after "." (list 3), from the element schema,
// the keyword tables and the elements of the script. Choosing an entry inserts it; an element
// type comes with its closing tag.
class ScriptAutoComplete : public QObject
{
    Q_OBJECT

public:
    enum ListId { ElementList = 1, AttributeList = 2, MemberList = 3 };
    // What surrounds a position, from its style code.
    enum Context
    {
        NoContext = -1,
        ClosedBody = 0,
        OpenBody = 1,
        OutsideElements = 2,
        InOpenTag = 3,
        InClosingTag = 4,
        InString = 5,
        InExpression = 6
    };

    ScriptAutoComplete(ScriptEditorContext* context, ARScintilla* editor, ScriptModel* model,
                       QObject* parent = nullptr);

    // The context of a position and, in a body or a tag, the element's type.
    int completionContext(int position, arvella::ElementTypeCode* type = nullptr) const;
    int listContext() const { return m_listContext; }

public slots:
    void onCharAdded(int ch);
    void onUserListActivated(int id, QString text);

protected:
    // Shows a list in the editor (without a horizontal scroll bar); tests record it instead.
    virtual void showUserList(int id, const QStringList& list);

private:
    void setUpLists();
    void present(int id, const QStringList& list);
    void elementList();
    void attributeList();
    void memberList();
    int caret() const;

    ScriptEditorContext* m_context;
    QPointer<ARScintilla> m_editor;
    QPointer<ScriptModel> m_model;
    int m_listContext = -1;
    // Where the list shown last started.
    int m_listStart = 0;
};
