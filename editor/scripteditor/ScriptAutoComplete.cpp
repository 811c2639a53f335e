/*
 * Offers completion lists while a script is typed and inserts the entry chosen. A typed character
 * selects one of three list builders; each works out what surrounds the caret, collects entries
 * and hands them to present(), which notes where the list starts before showing it. When an entry
 * is chosen, onUserListActivated() uses that start and, for element types and attributes, the
 * context saved by the builder, so both must still belong to the list on screen. Entries end in
 * "?" and an image number.
 */
#include "editor/scripteditor/ScriptAutoComplete.h"

#include "editor/scripteditor/ARScintilla.h"
#include "editor/scripteditor/ElementNode.h"
#include "editor/scripteditor/ScriptEditorContext.h"
#include "editor/scripteditor/ScriptModel.h"
#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordTables.h"

#include <QListWidget>
#include <QPixmap>

#include <algorithm>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this stands outside the anonymous one. It
// must run before the list images are loaded from their ":/images" paths.
static void initialiseScriptEditorResources()
{
    Q_INIT_RESOURCE(scripteditor);
}

namespace {

// The index is the image id: an entry such as "trial?0" shows the element image, one ending in
// "?3" the property image.
const char* const ListImages[] = {":/images/element.png", ":/images/attribute.png", ":/images/instance.png",
                                  ":/images/property.png", ":/images/function.png"};

// Types a script may declare but that are not offered after "<".
bool isOfferedType(arvella::ElementTypeCode type)
{
    static const QStringList hidden = {QStringLiteral("computer"),      QStringLiteral("display"),
                                       QStringLiteral("arvella"),       QStringLiteral("joystick"),
                                       QStringLiteral("mouse"),         QStringLiteral("namingtrial"),
                                       QStringLiteral("script"),        QStringLiteral("tcpiplistener"),
                                       QStringLiteral("variables")};
    return !hidden.contains(arvella::elementTypeKeyword(type));
}

} // namespace

ScriptAutoComplete::ScriptAutoComplete(ScriptEditorContext* context, ARScintilla* editor, ScriptModel* model,
                                       QObject* parent)
    : QObject(parent), m_context(context), m_editor(editor), m_model(model)
{
    initialiseScriptEditorResources();
    setUpLists();
}

void ScriptAutoComplete::setUpLists()
{
    if (m_editor == nullptr)
        return;
    m_editor->setAutoCompletionAutohide(false);
    m_editor->setAutoCompletionCancelAtStart(false);
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETDROPRESTOFWORD, false);
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, true);
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETFILLUPS, 0UL, "\n\t");
    for (int id = 0; id < 5; ++id)
        m_editor->registerImage(id, QPixmap(QString::fromLatin1(ListImages[id])));
    // The list's horizontal scroll bar is switched off on the list widget when a list shows.
}

int ScriptAutoComplete::caret() const
{
    return m_editor != nullptr ? int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) : 0;
}

// Maps the style code of the position to a context: 5 to 9 are body codes, 1 to 4 the open tag, 10
// to 12 the closing tag. The type stays -1 outside elements, in strings and in expressions, so
// callers that need one must check it.
int ScriptAutoComplete::completionContext(int position, arvella::ElementTypeCode* type) const
{
    if (type != nullptr)
        *type = -1;
    const int code = m_context->codeAt(position);
    arvella::ElementTypeCode found = -1;
    if (code >= 5 && code <= 9) {
        bool closed = false;
        m_context->elementAt(position, found, nullptr, &closed);
        if (type != nullptr)
            *type = found;
        return closed ? ClosedBody : OpenBody;
    }
    if (code == 0)
        return OutsideElements;
    if ((code >= 1 && code <= 4) || (code >= 10 && code <= 12)) {
        m_context->elementAt(position, found);
        if (type != nullptr)
            *type = found;
        return code <= 4 ? InOpenTag : InClosingTag;
    }
    if (code == 13)
        return InString;
    if (code >= 14 && code <= 16)
        return InExpression;
    return NoContext;
}

void ScriptAutoComplete::onCharAdded(int ch)
{
    if (m_editor == nullptr || m_model == nullptr)
        return;
    if (ch == '<') {
        elementList();
    } else if (ch == '/') {
        attributeList();
    } else if (ch == ' ') {
        // A blank reopens the attribute list when only blanks separate the caret from a "/"; after
        // other text it opens nothing.
        const QString before = m_editor->textRange(0, caret());
        int i = int(before.size()) - 1;
        while (i >= 0 && before.at(i) == QLatin1Char(' '))
            --i;
        if (i >= 0 && before.at(i) == QLatin1Char('/'))
            attributeList();
    } else if (ch == '.') {
        memberList();
    }
}

void ScriptAutoComplete::elementList()
{
    arvella::ElementTypeCode type = -1;
    m_listContext = completionContext(caret(), &type);
    QStringList entries;
    if (m_listContext == OutsideElements) {
        for (arvella::ElementTypeCode code = 0; code < arvella::ElementTypeCount; ++code) {
            if (isOfferedType(code))
                entries.append(QStringLiteral("%1?0").arg(arvella::elementTypeKeyword(code)));
        }
    } else if (m_listContext == OpenBody && type >= 0) {
        // An element without a closing tag offers just its own type: in an open "trial" the list
        // holds "trial" and nothing else.
        entries.append(QStringLiteral("%1?0").arg(arvella::elementTypeKeyword(type)));
    }
    if (!entries.isEmpty()) {
        m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, QsciScintillaBase::SC_ORDER_PRESORTED);
        present(ElementList, entries);
    }
}

void ScriptAutoComplete::attributeList()
{
    const int position = caret();
    arvella::ElementTypeCode type = -1;
    m_listContext = completionContext(position, &type);
    // Behind the last byte there is no style code, so the caret reads as outside. In a text of 40
    // bytes the codes cover 0 to 39; a caret at 40 is asked again as 39, which finds the body
    // being typed in.
    if (m_listContext == OutsideElements && position == int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)))
        m_listContext = completionContext(position - 1, &type);
    if ((m_listContext != ClosedBody && m_listContext != OpenBody) || type < 0)
        return;
    const arvella::ElementSchema& schema = arvella::elementSchema(type);
    QStringList entries;
    for (int i = 0; i < schema.attributeCount; ++i) {
        const arvella::AttributeInfo* info = schema.attributes[i];
        if (info != nullptr && !info->obsolete)
            entries.append(QStringLiteral("%1?1").arg(arvella::attributeKeyword(info->code)));
    }
    if (entries.isEmpty())
        return;
    // Schema order: Scintilla must not assume the entries sorted when it selects as one types.
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, QsciScintillaBase::SC_ORDER_CUSTOM);
    present(AttributeList, entries);
}

void ScriptAutoComplete::memberList()
{
    const QString before = m_editor->textRange(0, caret());
    int i = int(before.size());
    while (i > 0) {
        const QChar c = before.at(i - 1);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')))
            break;
        --i;
    }
    // The typed dot leaves an empty last part, which is skipped: "trial." gives one part and
    // "trial.t1." two. A third part ends the completion.
    const QStringList parts = before.mid(i).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return;
    const arvella::ElementTypeCode type = arvella::elementTypeCode(parts.first().toLower());
    if (type < 0)
        return;
    // A type with no element in the script gets no list unless it is a system object type.
    const QList<ElementNode*> elements = m_model->elementsOfType(type);
    if (elements.isEmpty() && !arvella::isSystemObjectType(type))
        return;
    QStringList entries;
    // A named element or a singleton type offers its members; a bare type offers the names of its
    // elements. The name itself is not looked up, only the type.
    if (parts.size() == 2 || arvella::isSingletonType(type)) {
        const arvella::ElementSchema& schema = arvella::elementSchema(type);
        // A negative code ends the properties early; the bound is tested first, so a full array is
        // not read past its end.
        for (int p = 0; p < arvella::ElementSchema::MaxProperties && schema.properties[p] >= 0; ++p)
            entries.append(QStringLiteral("%1?3").arg(arvella::propertyKeyword(schema.properties[p])));
        const QString keyword = arvella::elementTypeKeyword(type);
        // For these two types the attributes written in the script are members too, next to those
        // of the schema.
        if (keyword == QLatin1String("expressions") || keyword == QLatin1String("values")) {
            for (const ElementNode* element : elements) {
                for (const AttributeNode* attribute : element->attributes())
                    entries.append(QStringLiteral("%1?3").arg(attribute->name()));
            }
        }
        for (int f = 0; f < arvella::ElementSchema::MaxFunctions && schema.functions[f] >= 0; ++f)
            entries.append(QStringLiteral("%1()?4").arg(arvella::functionKeyword(schema.functions[f])));
    } else {
        for (const ElementNode* element : elements)
            entries.append(QStringLiteral("%1?2").arg(element->name()));
    }
    if (entries.isEmpty())
        return;
    entries.sort(Qt::CaseSensitive);
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, QsciScintillaBase::SC_ORDER_PRESORTED);
    present(MemberList, entries);
}

void ScriptAutoComplete::present(int id, const QStringList& list)
{
    // Remembered before the list opens: what is typed afterwards lies between here and the caret
    // and is replaced by the chosen entry.
    m_listStart = caret();
    showUserList(id, list);
}

void ScriptAutoComplete::showUserList(int id, const QStringList& list)
{
    m_editor->showUserList(id, list);
    // Scintilla's list has no message for its horizontal scroll bar here: switch it off on the
    // list widget itself.
    for (QListWidget* widget : m_editor->findChildren<QListWidget*>())
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ScriptAutoComplete::onUserListActivated(int id, QString text)
{
    if (m_editor == nullptr)
        return;
    const int a = caret();
    // From b to a lies the text typed since the list opened: opened at 11 with "tr" typed, 11 to
    // 13 is replaced. The minimum keeps the range valid when the caret has moved before the list's
    // start.
    const int b = std::min(m_listStart, a);
    QString insertion;
    int caretAfter = b;
    if (id == ElementList) {
        const arvella::ElementTypeCode type = arvella::elementTypeCode(text);
        if (m_listContext == OutsideElements && type >= 0) {
            const QByteArray bytes = text.toUtf8();
            if (arvella::elementSchema(type).requiresName) {
                insertion = QStringLiteral("%1 >\n\n</%1>\n").arg(text);
                // Between the blank and ">", ready for the name: "trial" chosen from a list opened
                // at 1 puts the caret at 1 + 5 + 1 = 7.
                caretAfter = b + int(bytes.size()) + 1;
            } else {
                insertion = QStringLiteral("%1>\n\n</%1>\n").arg(text);
                // Behind ">" and the line break, on the empty line: "defaults" inserted at 1 gives
                // 1 + 8 + 2 = 11.
                caretAfter = b + int(bytes.size()) + 2;
            }
        } else if (m_listContext == OpenBody) {
            insertion = text;
            caretAfter = b + int(insertion.toUtf8().size());
        }
    } else if (id == AttributeList) {
        if (m_listContext == ClosedBody || m_listContext == OpenBody) {
            const bool afterSlash = a > 0 && m_editor->textRange(a - 1, a) == QLatin1String("/");
            insertion = (afterSlash ? QStringLiteral(" ") : QString()) + text + QStringLiteral(" = ");
            caretAfter = b + int(insertion.toUtf8().size());
        }
    } else if (id == MemberList) {
        insertion = text;
        // Scintilla positions count bytes, so the length is taken from the UTF-8 form: a
        // five-letter name with one "é" is six bytes long.
        caretAfter = b + int(insertion.toUtf8().size());
    }
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, b, a);
    const QByteArray bytes = insertion.toUtf8();
    // The selection must be set first, as this message replaces whatever is selected; the caret is
    // placed last because the insertion moves it.
    m_editor->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, bytes.constData());
    m_editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, caretAfter);
    m_editor->cancelList();
}
