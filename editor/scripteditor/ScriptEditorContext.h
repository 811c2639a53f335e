#pragma once

#include "engine/language/KeywordLookup.h"

#include <QList>
#include <QPointer>
#include <QString>

class ARScintilla;
class ScriptModel;

// Answers questions about positions of the edited script from the script model's style codes:
// which element encloses a byte, its type, name and key, whether it is closed, which help topic
// applies, what a quoted string holds, where the elements of a name start.
class ScriptEditorContext
{
public:
    ScriptEditorContext(ARScintilla* editor, ScriptModel* model);

    // The element around a position: its type (-1 when there is none), its name as written
    // and whether a closing tag follows it before the next element.
    void elementAt(int position, arvella::ElementTypeCode& type, QString* name = nullptr, bool* closed = nullptr) const;
    // The key of the element around a position ("trial.T1", "defaults"); empty outside any
    // element, for unknown types and, with runnableOnly, for types that cannot run alone.
    QString elementNameAt(int position, bool runnableOnly) const;
    // The key of the one element the selection lies in (or the caret's without a selection).
    QString selectedElementName(bool runnableOnly) const;
    // The closed element around the caret; type -1 and an empty name when there is none.
    void elementAtCursor(arvella::ElementTypeCode& type, QString& name) const;
    // "elements/<type>" for the element around the caret, else empty.
    QString helpTopicAtCursor() const;
    // The text of the first quoted string that starts in [start, end), without its quotes.
    QString quotedTextIn(int start, int end) const;
    // The positions of the elements with this name (any case), ascending.
    QList<int> referencePositions(const QString& name) const;

    // The style code of a byte; position 0 and positions outside the list read as 0.
    int codeAt(int position) const;
    ARScintilla* editor() const { return m_editor; }
    ScriptModel* model() const { return m_model; }

private:
    int textLength() const;
    int caret() const;

    QPointer<ARScintilla> m_editor;
    QPointer<ScriptModel> m_model;
};
