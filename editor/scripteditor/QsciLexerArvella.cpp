/*
 * Shows a script's style codes in a Scintilla editor: a table gives the codes their description,
 * colours and font, and styleText() copies codes computed elsewhere onto the document. A code goes
 * through DescriptorOfCode to a row of Descriptors; for a style outside the table the colour and
 * font getters fall back to the base class. Styling needs both an editor from setEditor() and a
 * list from setStyleList(). The list is borrowed and read at each styling, so it has to match the
 * document byte for byte by then.
 */
#include "editor/scripteditor/QsciLexerArvella.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>

namespace {

struct StyleDescriptor
{
    int code;
    const char* description;
    QRgb foreground;
    QRgb paper;
    bool bold;
    bool italic;
};

// Rows are found by index through DescriptorOfCode, so a row added in between or moved changes
// what those numbers mean. The colours carry no alpha; QColor(QRgb) ignores it and makes them
// opaque.
const StyleDescriptor Descriptors[] = {
    {0, QT_TRANSLATE_NOOP("QsciLexerArvella", "Comment"), 0x595959, 0xFFFFFF, false, false},
    {1, QT_TRANSLATE_NOOP("QsciLexerArvella", "Element Type"), 0x0000FF, 0xFFFFFF, true, false},
    {2, QT_TRANSLATE_NOOP("QsciLexerArvella", "Element Name"), 0xFF0000, 0xFFFFFF, true, false},
    {3, QT_TRANSLATE_NOOP("QsciLexerArvella", "Inner Element"), 0x008000, 0xFFFFFF, false, false},
    {4, QT_TRANSLATE_NOOP("QsciLexerArvella", "Attribute Name"), 0x0000FF, 0xFFFFFF, false, false},
    {5, QT_TRANSLATE_NOOP("QsciLexerArvella", "Attribute Value"), 0x000080, 0xFFFFFF, false, false},
    {6, QT_TRANSLATE_NOOP("QsciLexerArvella", "String"), 0xA31515, 0xFFFFFF, false, false},
    {7, QT_TRANSLATE_NOOP("QsciLexerArvella", "Expression Marker"), 0x000000, 0xFFFF00, false, false},
    {8, QT_TRANSLATE_NOOP("QsciLexerArvella", "Expression"), 0x000000, 0xFFFFFF, false, false},
};

// The descriptor of each style code.
const int DescriptorOfCode[ScriptStyle::CodeCount] = {0, 1, 1, 2, 1, 3, 4, 4, 4, 5, 1, 1, 1, 6, 7, 8, 7};

// Takes two lookups: code 13 gives row 6, "String", while codes 14 and 16 share row 7. Returns
// null for a style outside the 17 codes, which callers must test.
const StyleDescriptor* descriptorOf(int style)
{
    if (style < 0 || style >= ScriptStyle::CodeCount)
        return nullptr;
    return &Descriptors[DescriptorOfCode[style]];
}

// The descriptors' fonts, built on first use and kept.
const QFont& descriptorFont(const StyleDescriptor& descriptor)
{
    static const QList<QFont> fonts = [] {
        QList<QFont> list;
        for (const StyleDescriptor& d : Descriptors) {
            QFont font(QsciLexerArvella::availableFamily(QStringLiteral("Consolas")), 11);
            font.setKerning(false);
            font.setWeight(d.bold ? QFont::Bold : QFont::Normal);
            font.setItalic(d.italic);
            list.append(font);
        }
        return list;
    }();
    // The reference must be to an element of Descriptors itself: its distance from the array's
    // start is the index, which a copy would not give.
    return fonts[int(&descriptor - Descriptors)];
}

} // namespace

QsciLexerArvella::QsciLexerArvella(QObject* parent) : QsciLexerCustom(parent)
{
}

QsciLexerArvella::~QsciLexerArvella() = default;

QString QsciLexerArvella::availableFamily(const QString& family)
{
    return family.compare(QLatin1String("Consolas"), Qt::CaseInsensitive) == 0 ? QStringLiteral("DejaVu Sans Mono")
                                                                              : family;
}

const char* QsciLexerArvella::language() const
{
    return "Arvella";
}

const char* QsciLexerArvella::lexer() const
{
    return "arvella";
}

QString QsciLexerArvella::description(int style) const
{
    const StyleDescriptor* descriptor = descriptorOf(style);
    return descriptor != nullptr ? QCoreApplication::translate("QsciLexerArvella", descriptor->description) : QString();
}

QColor QsciLexerArvella::defaultColor(int style) const
{
    const StyleDescriptor* descriptor = descriptorOf(style);
    return descriptor != nullptr ? QColor(descriptor->foreground) : QsciLexerCustom::defaultColor(style);
}

QColor QsciLexerArvella::defaultPaper(int style) const
{
    const StyleDescriptor* descriptor = descriptorOf(style);
    return descriptor != nullptr ? QColor(descriptor->paper) : QsciLexerCustom::defaultPaper(style);
}

QFont QsciLexerArvella::defaultFont(int style) const
{
    const StyleDescriptor* descriptor = descriptorOf(style);
    return descriptor != nullptr ? descriptorFont(*descriptor) : QsciLexerCustom::defaultFont(style);
}

void QsciLexerArvella::setFont(const QFont& f, int style)
{
    const auto styled = [&f](const StyleDescriptor& descriptor) {
        QFont font(f);
        font.setFamily(availableFamily(f.family()));
        font.setWeight(descriptor.bold ? QFont::Bold : QFont::Normal);
        font.setItalic(descriptor.italic);
        return font;
    };
    // The base class would give every style the same font, so each code is set by itself to keep
    // its own weight.
    if (style < 0) {
        for (int code = 0; code < ScriptStyle::CodeCount; ++code)
            QsciLexerCustom::setFont(styled(*descriptorOf(code)), code);
        return;
    }
    if (const StyleDescriptor* descriptor = descriptorOf(style))
        QsciLexerCustom::setFont(styled(*descriptor), style);
    else
        QsciLexerCustom::setFont(f, style);
}

void QsciLexerArvella::setEditor(QsciScintilla* editor)
{
    QsciLexerCustom::setEditor(editor);
    m_document = editor;
}

void QsciLexerArvella::setStyleList(QList<ARSTYLETYPE>* pList)
{
    // Keeps the address, not a copy: the list must outlive its use here, and changes to it show at
    // the next styling.
    m_styleList = pList;
}

void QsciLexerArvella::styleText(int start, int end)
{
    if (m_document == nullptr || m_styleList == nullptr)
        return;
    const QList<ARSTYLETYPE>& codes = *m_styleList;
    const int size = int(codes.size());
    const auto codeAt = [&codes, size](int position) {
        return position >= 0 && position < size ? int(codes[position]) : 0;
    };
    // Start on a byte outside any element, so that a run is never styled from its middle.
    const int styleMask = 31;
    // The style the document shows for the byte before start; the mask keeps the low five bits,
    // enough for codes up to 31.
    const int initial =
        start > 0 ? int(m_document->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, start - 1)) & styleMask : 0;
    if (initial != 0 && start > 0) {
        while (start > 0 && codeAt(start) != 0)
            --start;
        // One byte further back than the code 0 found, but not below 0: with code 0 at 10 and an
        // element from 11 to 20, a start of 15 becomes 9.
        start = std::max(start - 1, 0);
    }
    // A parse can change codes before the line Scintilla asks for (a "<" or "/" whose word starts
    // on a later line): back to the closing tag before start, where the model's parse restarts,
    // styling begins at the first byte the document shows otherwise.
    const int lookBack = 20000;
    // Goes on past the first difference, so start ends at the lowest one: with differences at 90
    // and 70 and code 12 at 60, a start of 100 becomes 70. Each difference moves start, and the
    // 20000-byte limit with it.
    for (int back = start - 1; back >= 0 && back >= start - lookBack && codeAt(back) != 12; --back) {
        const int shown = int(m_document->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, back)) & styleMask;
        if (shown != codeAt(back))
            start = back;
    }
    startStyling(start, styleMask);
    // Every run of equal codes gets its code; the codes go over in one message.
    const int stop = std::min(end, size);
    if (stop > start) {
        QByteArray styles(stop - start, '\0');
        for (int position = start; position < stop; ++position)
            styles[position - start] = char(codes[position] & styleMask);
        // Scintilla writes these codes from the position startStyling() set, so that call must
        // come first.
        m_document->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()),
                                  styles.constData());
    }
    emit coloriseComplete();
}
