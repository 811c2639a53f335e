/*
 * Finds the element around a byte position by walking the model's style codes instead of parsing:
 * back to the open tag, forward over the type word and name, then on to a closing tag. The codes
 * come from the model and the text from the editor, so both must describe the same text when a
 * question is asked. elementAt() does the walking, and the methods for keys, caret and help topic
 * build on its answer.
 */
#include "editor/scripteditor/ScriptEditorContext.h"

#include "editor/scripteditor/ARScintilla.h"
#include "editor/scripteditor/ElementNode.h"
#include "editor/scripteditor/ScriptModel.h"
#include "engine/language/KeywordTables.h"

#include <algorithm>

using namespace ScriptStyle;

ScriptEditorContext::ScriptEditorContext(ARScintilla* editor, ScriptModel* model) : m_editor(editor), m_model(model)
{
}

int ScriptEditorContext::codeAt(int position) const
{
    if (m_model == nullptr || position == 0)
        return Outside;
    return int(m_model->styleAt(position));
}

int ScriptEditorContext::textLength() const
{
    return m_editor != nullptr ? int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) : 0;
}

int ScriptEditorContext::caret() const
{
    return m_editor != nullptr ? int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) : 0;
}

// The position must lie in an element: from a byte outside, the walk back would reach the element
// before it, so callers test the code first.
void ScriptEditorContext::elementAt(int position, arvella::ElementTypeCode& type, QString* name, bool* closed) const
{
    type = -1;
    if (name != nullptr)
        name->clear();
    if (closed != nullptr)
        *closed = false;
    if (m_editor == nullptr || m_model == nullptr)
        return;
    const int length = textLength();
    // Back to the "<" of the open tag.
    int p = position;
    if (p > 0) {
        // Also stops at 0, where codeAt() reads as outside even on a "<"; the search forward then
        // finds the type word at 1.
        while (p > 0 && codeAt(p) != OpenTagStart)
            --p;
    }
    int b = p;
    while (b < length && codeAt(b) != OpenTagType)
        ++b;
    if (b >= length)
        return;
    // In "<trial t1>" the type run is 1 to 6 with the blank, typeEnd is 7 and the name run is 7 to
    // 8. A type word that reaches the end of the text leaves the type at -1.
    const int typeEnd = m_model->styleRunEnd(OpenTagType, b, length);
    if (typeEnd < length)
        type = arvella::elementTypeCode(m_editor->textRange(b, typeEnd).trimmed().toLower());
    // The name follows the type word (whose run holds the blanks before the name) within the tag.
    if (name != nullptr && typeEnd < length && codeAt(typeEnd) == ElementName)
        *name = m_editor->textRange(typeEnd, m_model->styleRunEnd(ElementName, typeEnd, length)).trimmed();
    if (closed != nullptr) {
        // Starts behind the element's own "<", which would otherwise end the search at once.
        // Meeting another open tag before a closing one means the element is not closed.
        for (int q = typeEnd - 1; q < length; ++q) {
            const int code = codeAt(q);
            if (code == OpenTagStart)
                break;
            if (code == CloseTagStart) {
                *closed = true;
                break;
            }
        }
    }
}

QString ScriptEditorContext::elementNameAt(int position, bool runnableOnly) const
{
    if (position < 1 || codeAt(position) == Outside)
        return QString();
    arvella::ElementTypeCode type = -1;
    QString name;
    elementAt(position, type, &name);
    if (type < 0 || (runnableOnly && !ScriptModel::isRunnableType(type)))
        return QString();
    return elementKey(arvella::elementTypeKeyword(type), name);
}

QString ScriptEditorContext::selectedElementName(bool runnableOnly) const
{
    if (m_editor == nullptr)
        return QString();
    const int start = int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const int end = int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    if (start == end)
        return elementNameAt(caret(), runnableOnly);
    QString first;
    int firstAt = start;
    for (; firstAt < end && first.isEmpty(); ++firstAt)
        first = elementNameAt(firstAt, runnableOnly);
    QString last;
    // Goes back no further than the byte that gave the first key. With blanks at 10 and 11 of a
    // selection from 10 to 20, first comes from 12 and this runs from 19 down to 12 at most.
    for (int p = end - 1; p >= firstAt - 1 && p >= start && last.isEmpty(); --p)
        last = elementNameAt(p, runnableOnly);
    return first == last ? first : QString();
}

void ScriptEditorContext::elementAtCursor(arvella::ElementTypeCode& type, QString& name) const
{
    type = -1;
    name.clear();
    const int position = caret();
    if (position <= 0 || codeAt(position) == Outside)
        return;
    arvella::ElementTypeCode found = -1;
    QString foundName;
    bool closed = false;
    elementAt(position, found, &foundName, &closed);
    // An element still open leaves the type at -1 here, while helpTopicAtCursor() accepts it.
    if (closed) {
        type = found;
        name = foundName;
    }
}

QString ScriptEditorContext::helpTopicAtCursor() const
{
    const int position = caret();
    if (position <= 0 || codeAt(position) == Outside)
        return QString();
    arvella::ElementTypeCode type = -1;
    elementAt(position, type);
    return type >= 0 ? QStringLiteral("elements/%1").arg(arvella::elementTypeKeyword(type)) : QString();
}

QString ScriptEditorContext::quotedTextIn(int start, int end) const
{
    if (m_editor == nullptr || m_model == nullptr)
        return QString();
    int open = start;
    while (open < end && codeAt(open) != String)
        ++open;
    if (open >= end)
        return QString();
    const int runEnd = m_model->styleRunEnd(String, open, end);
    const int close = runEnd - 1;
    // A string from 10 to 13 has its quotes at 10 and 13 and returns bytes 11 and 12; two quotes
    // alone give an empty text.
    if (close <= open + 1)
        return QString();
    return m_editor->textRange(open + 1, close);
}

QList<int> ScriptEditorContext::referencePositions(const QString& name) const
{
    QList<int> positions;
    if (m_model == nullptr)
        return positions;
    for (const ElementNode* element : m_model->findElementsByName(name))
        positions.append(element->position());
    // The lookup returns elements in key order, "block.a" before "trial.a", wherever they stand in
    // the text.
    std::sort(positions.begin(), positions.end());
    return positions;
}
