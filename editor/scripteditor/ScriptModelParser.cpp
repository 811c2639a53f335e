/*
 * Turns script text into one style code per byte and calls the model for each open tag, attribute
 * and element end it recognises. parse is a state machine: it picks a step by the code of the last
 * styled byte, and the step moves p forward, styles a byte, or both. Steps style where a run
 * begins, in rising position, because setStyle fills the gap before a byte with the previous code.
 * Attributes and closing tags in a body are matched against m_keyword, which openTagStep sets and
 * parse clears, so a parse has to begin where no body is open.
 */
#include "editor/scripteditor/ScriptModelParser.h"

#include "editor/scripteditor/ScriptModel.h"
#include "engine/language/KeywordTables.h"

#include <algorithm>

using namespace ScriptStyle;

namespace {

bool isBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameDelimiter(char c)
{
    switch (c) {
    case '-': case '/': case '<': case '>': case '[': case ']': case '(': case ')': case ';': case ',':
        return true;
    default:
        return false;
    }
}

// Only A-Z are lower-cased.
QByteArray asciiLower(QByteArray bytes)
{
    // The length stays the same, so offsets into the copy still fit the script. Bytes of
    // multi-byte UTF-8 characters lie outside A-Z and pass unchanged.
    for (char& c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

bool isDeclarableTag(const QByteArray& lowerWord)
{
    return lowerWord.size() >= 3 && lowerWord.size() <= 13 && arvella::isElementKeyword(QString::fromLatin1(lowerWord));
}

} // namespace

ScriptModelParser::ScriptModelParser(ScriptModel* model) : m_model(model)
{
}

int ScriptModelParser::skipBlanks(int p) const
{
    while (p < m_length && isBlank(at(p)))
        ++p;
    return p;
}

int ScriptModelParser::skipLetters(int p) const
{
    while (p < m_length && isLetter(at(p)))
        ++p;
    return p;
}

void ScriptModelParser::style(int position, ARSTYLETYPE code)
{
    // Lets a step style the byte behind its last one without testing for the end: for the text
    // "<trial>" the Body code aimed at position 7 is dropped.
    if (position >= 0 && position < m_length)
        m_model->setStyle(position, code);
}

void ScriptModelParser::parse(const QByteArray& script, int from, int to)
{
    m_text = script;
    m_length = int(m_text.size());
    m_keyword.clear();
    int p = std::max(from, 0);
    bool stop = false;
    // The bound to is tested only between steps, so outsideStep or bodyStep may read past it. The
    // loop cannot stall, since a step that leaves p in place changes the code.
    while (!stop && p < to && p < m_length && !m_model->resynchronised()) {
        switch (m_model->lastStyledCode()) {
        case ExpressionOpen:
        case Expression:
        case ExpressionClose:
            // expressionStep reads expressions whole and its callers restyle the byte behind them,
            // so these codes are met here only when a parse starts on one.
            style(p, Outside);
            break;
        case Outside:
            outsideStep(p);
            break;
        case OpenTagStart:
            openTagStep(p);
            break;
        case Body:
            bodyStep(p);
            break;
        case AttributeValue:
            valueStep(p);
            break;
        case CloseTagStart:
            closingTagStep(p);
            break;
        case CloseTagType:
            closingTypeStep(p);
            break;
        case CloseTagEnd:
            closingEndStep(p, to, stop);
            break;
        case String:
            stringStep(p, String);
            break;
        default:
            style(p, Outside);
            break;
        }
    }
    // The range ends styled; behind a resynchronised parse the codes are those read before.
    if (!m_model->resynchronised() && m_model->lastStyledPosition() < to - 1)
        style(to - 1, m_model->lastStyledCode());
    m_model->complete();
}

// Outside any element: on to the next "<" that is neither in quotes nor escaped by "~".
void ScriptModelParser::outsideStep(int& p)
{
    // Both flags start afresh at each call. A quote left open hides every later "<" up to the end
    // of the text.
    bool inQuotes = false;
    bool escaped = false;
    for (; p < m_length; ++p) {
        const char c = at(p);
        if (c == '"' && !escaped) {
            inQuotes = !inQuotes;
            escaped = false;
        } else if (c == '<') {
            if (!inQuotes && !escaped) {
                style(p, OpenTagStart);
                return;
            }
            escaped = false;
        } else {
            // A second "~" clears the flag, so "~~<" still opens a tag while "~<" does not.
            escaped = c == '~' && !escaped;
        }
    }
}

void ScriptModelParser::openTagStep(int& p)
{
    // Recodes the "<" as Outside and steps past it; left on it, outsideStep would find the same
    // "<" again and the parse would never advance.
    const auto notATag = [this, &p] {
        style(p, Outside);
        ++p;
        style(p, Outside);
    };
    const int a = skipBlanks(p + 1);
    const int t = skipLetters(a);
    // A word that runs to the end of the text is no tag: a blank or ">" must follow it.
    if (t >= m_length) {
        notATag();
        return;
    }
    int o = t;
    int close = -1;
    if (isBlank(at(t))) {
        o = skipBlanks(o);
        if (o < m_length && at(o) == '>')
            close = o++;
    } else if (at(t) == '>') {
        close = t;
        o = t + 1;
    } else {
        notATag();
        return;
    }
    const QByteArray word = asciiLower(m_text.mid(a, t - a));
    if (!isDeclarableTag(word)) {
        style(p, Outside);
        ++p;
        return;
    }
    m_keyword = word;

    // Without a closing ">" right after the type the name runs to the next delimiter.
    int nameStart = o;
    int nameEnd = o;
    int g = -1;
    if (close < 0) {
        g = o;
        while (g < m_length && !isNameDelimiter(at(g)))
            ++g;
        nameEnd = g;
        if (g < m_length && at(g) == '>') {
            close = g;
            o = g + 1;
        } else {
            // Another delimiter ended the name: in "<trial foo;" the ";" becomes Outside, yet the
            // element is still reported below.
            o = g;
        }
    }
    // For "<trial Foo>" at 0, a is 1, t is 6, nameStart 7, nameEnd and close 10, and o 11. The
    // blank at 6 is filled with OpenTagType, and the reported name is "foo".
    style(a, OpenTagType);
    if (nameEnd > nameStart)
        style(nameStart, ElementName);
    if (close >= 0) {
        style(close, OpenTagEnd);
        style(o, Body);
    } else if (g < m_length) {
        style(o, Outside);
    }
    // Blanks after the name are styled with it but are no part of it, as for the engine.
    int trimmedEnd = nameEnd;
    while (trimmedEnd > nameStart && isBlank(at(trimmedEnd - 1)))
        --trimmedEnd;
    const QString name = QString::fromUtf8(asciiLower(m_text.mid(nameStart, trimmedEnd - nameStart)));
    // The type range runs from the "<" to the last letter of the type word, so p may move on only
    // after this call.
    m_model->addElement(QString::fromLatin1(m_keyword), name, p, t - 1);
    p = o;
}

// Runs to an attribute, the closing tag of the current element, another open tag or the end of the
// text. Only the last two report the element end here; after a closing tag closingEndStep does it.
void ScriptModelParser::bodyStep(int& p)
{
    for (;;) {
        if (p >= m_length) {
            p = m_length;
            break;
        }
        const char c = at(p);
        if (c == '/') {
            AttributeMatch match;
            if (matchAttribute(p, match)) {
                // If font is valid for the type, "/font = 1" at 0 has its name at 1 to 4 and "="
                // at 6. The codes start at 0, 1, 5 and 7, so the blank before "=" counts as
                // AttributeEquals and the one behind it as AttributeValue.
                style(p, AttributeSlash);
                style(p + 1, AttributeName);
                style(match.nameLast + 1, AttributeEquals);
                style(match.equals + 1, AttributeValue);
                m_model->addAttribute(match.name, match.nameStart);
                p = match.equals + 1;
                return;
            }
        } else if (c == '<') {
            if (isClosingTagOf(p, m_keyword)) {
                style(p, CloseTagStart);
                return;
            }
            if (isOpenTag(p)) {
                style(p, OpenTagStart);
                break;
            }
            if (p + 1 < m_length && at(p + 1) == '%') {
                // Must come before expressionStep, which checks that the last code is
                // ExpressionOpen.
                style(p, ExpressionOpen);
                expressionStep(p);
                style(p, Body);
                // The byte right after an expression is not examined.
                p = std::min(p + 1, m_length);
                continue;
            }
        }
        ++p;
    }
    // At the end of the text or at the next element: the element ends here.
    m_model->updateElementEndPosition(p);
}

// Reads a value up to the next recognised attribute or any "</". Unlike bodyStep it neither
// compares the closing word with m_keyword nor looks for open tags. Strings are read by
// stringStep, so a slash or closing tag inside quotes ends nothing.
void ScriptModelParser::valueStep(int& p)
{
    bool escaped = false;
    for (;;) {
        if (p >= m_length) {
            style(m_length - 1, AttributeValue);
            return;
        }
        const char c = at(p);
        const char next = p + 1 < m_length ? at(p + 1) : '\0';
        if (c == '"' && !escaped) {
            style(p, String);
            stringStep(p, AttributeValue);
            if (p >= m_length)
                return;
            escaped = false;
            // The byte right after a closing quote is not examined, unless it opens a tag or an
            // expression ("a"</trial> closes the element).
            if (at(p) != '<')
                ++p;
            continue;
        }
        if (c == '/') {
            AttributeMatch match;
            if (matchAttribute(p, match)) {
                // Only hands over: p stays on the "/", and bodyStep matches it again, styles it
                // and reports the attribute.
                style(p, Body);
                return;
            }
        } else if (c == '<' && next == '%') {
            style(p, ExpressionOpen);
            expressionStep(p);
            if (p < m_length)
                style(p, AttributeValue);
            return;
        } else if (c == '<' && next == '/') {
            style(p, CloseTagStart);
            return;
        }
        if (c == '<' || (c == '"' && escaped))
            escaped = false;
        else
            escaped = c == '~' && !escaped;
        ++p;
    }
}

void ScriptModelParser::closingTagStep(int& p)
{
    if (at(p) == '<' && p + 1 < m_length && at(p + 1) == '/') {
        p += 2;
        style(p, CloseTagType);
    } else {
        p += at(p) == '<' ? 2 : 1;
        style(p, Body);
    }
}

void ScriptModelParser::closingTypeStep(int& p)
{
    // The word is not compared with the open type; its letters are skipped and the byte behind
    // them decides.
    p = skipLetters(p);
    if (p < m_length)
        style(p, at(p) == '>' ? CloseTagEnd : Outside);
}

void ScriptModelParser::closingEndStep(int& p, int to, bool& stop)
{
    if (at(p) != '>') {
        style(p, Outside);
        return;
    }
    m_model->updateElementEndPosition(p);
    ++p;
    // The byte behind the ">" may lie outside the range, so this returns before styling it.
    if (p >= m_length || p >= to) {
        stop = true;
        return;
    }
    style(p, Outside);
}

// Starts on the opening quote and leaves p behind the closing one with returnCode set, so the
// caller's state goes on. In "a~"b" the quote at 3 is escaped and the one at 5 closes the string.
void ScriptModelParser::stringStep(int& p, ARSTYLETYPE returnCode)
{
    if (at(p) != '"')
        style(p, returnCode);
    bool escaped = false;
    ++p;
    for (;;) {
        if (p >= m_length) {
            style(m_length - 1, returnCode);
            return;
        }
        const char c = at(p);
        if (c == '"' && !escaped) {
            style(p, String);
            ++p;
            style(p, returnCode);
            return;
        }
        if (c == '"') {
            escaped = false;
        } else if (c == '<' && p + 1 < m_length && at(p + 1) == '%') {
            style(p, ExpressionOpen);
            expressionStep(p);
            // An expression left open runs to the end of the text, and so does the string.
            if (p >= m_length)
                return;
            style(p, String);
            continue;
        } else if (c == '~') {
            escaped = !escaped;
        } else {
            escaped = false;
        }
        ++p;
    }
}

// Needs p on "<%" and leaves it behind "%>", where the caller sets its own code. For "<%x%>" at 0
// the runs start at 0, 2 and 3, and p ends at 5. Quotes do not count here: the first "%>" closes
// the expression.
void ScriptModelParser::expressionStep(int& p)
{
    if (!(at(p) == '<' && p + 1 < m_length && at(p + 1) == '%') || m_model->lastStyledCode() != ExpressionOpen) {
        style(p, Outside);
        return;
    }
    p += 2;
    style(p, Expression);
    while (p < m_length && !(at(p) == '%' && p + 1 < m_length && at(p + 1) == '>'))
        ++p;
    if (p >= m_length) {
        p = m_length;
        return;
    }
    style(p, ExpressionClose);
    p += 2;
}

// "/name =" where name is an attribute of the current element type; p is on the "/".
bool ScriptModelParser::matchAttribute(int p, AttributeMatch& match) const
{
    const int s = skipBlanks(p + 1);
    if (s >= m_length)
        return false;
    int nameEnd = m_length;
    int equals = -1;
    // A name is a single word: after a blank only "=" behind further blanks completes the match,
    // so "/font size =" fails at the "s".
    for (int w = s; w < m_length; ++w) {
        const char c = at(w);
        if (isBlank(c)) {
            nameEnd = w;
            const int b = skipBlanks(w);
            if (b < m_length && at(b) == '=')
                equals = b;
            break;
        }
        if (c == '=') {
            nameEnd = w;
            equals = w;
            break;
        }
        if (c == '<' && isClosingTagOf(w, m_keyword)) {
            nameEnd = w;
            break;
        }
    }
    if (nameEnd <= s || equals < 0 || nameEnd > equals)
        return false;
    const arvella::ElementTypeCode type = arvella::elementTypeCode(QString::fromLatin1(m_keyword));
    if (type < 0)
        return false;
    const QString name = QString::fromUtf8(asciiLower(m_text.mid(s, nameEnd - s)));
    if (!arvella::isValidAttributeName(type, name))
        return false;
    match.nameStart = s;
    match.nameLast = nameEnd - 1;
    match.equals = equals;
    match.name = name;
    return true;
}

// "<", blanks, "/", then the keyword's letters in any case; what follows is not checked.
bool ScriptModelParser::isClosingTagOf(int p, const QByteArray& keyword) const
{
    if (p >= m_length || at(p) != '<')
        return false;
    int q = skipBlanks(p + 1);
    if (q >= m_length || at(q) != '/')
        return false;
    ++q;
    if (q + keyword.size() > m_length)
        return false;
    return asciiLower(m_text.mid(q, keyword.size())) == keyword;
}

// "<", blanks, a run of at least two letters ending at a blank or ">" that names a declarable type.
bool ScriptModelParser::isOpenTag(int p) const
{
    const int a = skipBlanks(p + 1);
    const int t = skipLetters(a);
    // The letters must end inside the text, so a type word at its very end does not yet end the
    // current body.
    if (t - a < 2 || t >= m_length || !(isBlank(at(t)) || at(t) == '>'))
        return false;
    return arvella::isElementKeyword(QString::fromLatin1(asciiLower(m_text.mid(a, t - a))));
}
