/*
 * Collects the expressions embedded in a page's text, offers them as numbered properties and
 * produces the text to show. setPageText scans the text and files each new expression twice: in a
 * cache keyed by its text, which owns it, and in a list that gives content.n its number. A script
 * page comes through parseAttributes, which also normalises the body; a page made by an owner
 * keeps its text as given. At a showing, refreshText builds the displayed text and leaves the page
 * text unchanged.
 */
#include "engine/survey/Page.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/survey/PageWnd.h"

namespace arvella {

namespace {

const QLatin1String ExpressionOpen{"<%"};
const QLatin1String ExpressionClose{"%>"};

// The character an escape pair "~c" stands for: the pairs of quoted text, else c itself.
QChar escapedCharacter(QChar c)
{
    switch (c.unicode()) {
    case u'f':
        return QChar(u'\f');
    case u'n':
        return QChar(u'\n');
    case u'r':
        return QChar(u'\r');
    case u't':
        return QChar(u'\t');
    default:
        return c;
    }
}

} // namespace

Page::Page(const QString& name) : Element(name, QString(), element::page) {}

Page::Page(const QString& name, ElementTypeCode type) : Element(name, QString(), type) {}

Page::Page(Element* owner, const QString& name, const QString& text)
    : Element(owner, name, int(name.isEmpty() ? Element::Unnamed : Element::NamedAfterOwner), element::page)
{
    setPageText(text);
}

Page::~Page() = default;

// ---- PropertyBag -------------------------------------------------------------------------------

void Page::registerProperties()
{
    Element::registerProperties();
    addProperty(prop::content, false, -1, -1);
    for (int number = 1; number <= expressionCount(); ++number)
        registerExpressionProperty(number);
}

void Page::registerExpressionProperty(int number)
{
    addProperty(prop::content, false, number, -1);
}

bool Page::getProperty(Property& property, ExpressionValue& value)
{
    if (property.code() != prop::content)
        return Element::getProperty(property, value);
    if (property.index() < 1) {
        // The displayed text is empty until refreshText first runs, and again after
        // clearDisplayedText.
        value.setQuotedString(m_displayedText);
        return true;
    }
    if (property.index() > expressionCount()) {
        // A number past the last expression reads as a default value and still succeeds, whereas
        // setProperty refuses it.
        value = ExpressionValue();
        return true;
    }
    ExpressionSetting* setting = m_expressionList[std::size_t(property.index() - 1)];
    setting->evaluate(setting->value());
    value = setting->value();
    return true;
}

bool Page::setProperty(Property& property, const ExpressionValue& value)
{
    if (property.code() != prop::content)
        return Element::setProperty(property, value);
    if (property.index() < 1) {
        setPageText(valueToString(value));
        return true;
    }
    if (property.index() > expressionCount())
        return false;
    return m_expressionList[std::size_t(property.index() - 1)]->setValue(value);
}

// ---- Element -----------------------------------------------------------------------------------

int Page::parseAttributes(const QString& body)
{
    // Expressions are collected from the body as written; only the stored text is then normalised.
    setPageText(body);
    m_pageText = normalisePageText(m_pageText);
    return int(body.size());
}

bool Page::setAttribute(AttributeCommand&)
{
    return false;
}

// ---- The page ----------------------------------------------------------------------------------

std::unique_ptr<InstructWnd> Page::createWindow()
{
    auto window = std::make_unique<PageWnd>();
    if (!window->create())
        return nullptr;
    return window;
}

void Page::expandText(const QString& text, QString& out)
{
    if (hasEmbeddedExpressions(text))
        expandEmbeddedExpressions(this, text, out, m_expressions);
    else
        out = text;
}

bool Page::refreshText()
{
    if (!hasEmbeddedExpressions(m_pageText)) {
        m_displayedText = m_pageText;
        return false;
    }
    expandEmbeddedExpressions(this, m_pageText, m_displayedText, m_expressions);
    return true;
}

void Page::setPageText(const QString& text)
{
    m_pageText = text;
    int position = 0;
    while (true) {
        // The next "<%" outside quoted parts of the text, and the "%>" behind it.
        int open = findUnquoted(text, position, u'<');
        // Skips a "<" that opens no expression, as in "a < b".
        while (open >= 0 && !text.mid(open, 2).startsWith(ExpressionOpen))
            open = findUnquoted(text, open + 1, u'<');
        if (open < 0)
            return;
        // Searching from open + 2 keeps "<%>" from counting as both marks. Quotes are not heeded
        // here: a "%>" inside a quoted string ends the expression too.
        const qsizetype close = text.indexOf(ExpressionClose, open + 2);
        if (close < 0)
            return;
        // In "Score <% values.a %>" open is 6 and close is 18, so the 10 characters from 8 are
        // taken and trimmed to "values.a"; the scan resumes at 20.
        const QString expression = text.mid(open + 2, close - open - 2).trimmed();
        if (expression.isEmpty())
            return;
        // Lower case gives "<% Values.A %>" and "<% values.a %>" one setting and one number, while
        // the setting itself receives the expression in its written case.
        const QString key = expression.toLower();
        if (!m_expressions.find(key)) {
            ExpressionSetting* setting =
                m_expressions.insert(key, std::make_unique<ExpressionSetting>(this, expression.simplified()));
            // Pushed before registering, because the new count is the number to register. Nothing
            // is removed for a new text, so numbers already given keep their expressions.
            m_expressionList.push_back(setting);
            registerExpressionProperty(expressionCount());
        }
        position = int(close + 2);
    }
}

QString Page::normalisePageText(const QString& body)
{
    QString text = body;
    text.remove(u'\r');
    // Line feeds become blanks before "^" becomes a line feed, or the new breaks would be lost;
    // escapes come last so that a break written "~n" survives.
    text.replace(u'\n', u' ');
    text.replace(u'^', u'\n');

    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == EscapeCharacter && i + 1 < text.size()) {
            // Consuming both characters makes "~~n" yield "~n" rather than a tilde and a line
            // feed.
            out.append(escapedCharacter(text.at(++i)));
            continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace arvella
