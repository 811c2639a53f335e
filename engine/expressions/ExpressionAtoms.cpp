/*
 * Turns the text of a single operand into a leaf node and holds the quote, index and name helpers
 * this needs. parseAtom tries one reading after another; the first that fits sets the node's kind
 * and value and ends the search, so the order decides what an ambiguous text means. Literals and
 * constants need no script, while names are looked up through the parser's script with the
 * setting's owner as context. A text that fits no reading is reported through the parser.
 */
#include "engine/expressions/ExpressionAtoms.h"

#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionParser.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/model/Element.h"
#include "engine/model/FunctionRegistry.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"

namespace arvella {

namespace {

constexpr QChar Quote = u'"';
// The escape character of string literals. isQuotedString and decodeStringLiteral must treat it
// alike, or they would disagree about which quote closes a literal.
constexpr QChar Tilde = u'~';

// An extent literal: a number followed by "%" or a unit name and nothing else (10px, 50%);
// 10pixels is no extent.
bool readExtentLiteral(const QString& text, ARExtent& extent)
{
    double number = 0.0;
    qint32 unit = ARExtent::NoUnit;
    // A number without a unit is left to the integer and double readings that parseAtom tries
    // next.
    if (!ARExtent::parse(text, number, unit) || unit == ARExtent::NoUnit)
        return false;
    qsizetype end = 0;
    // Finds where the unit text begins: "-1,5%" skips four characters and leaves "%".
    while (end < text.size()
           && ((text.at(end) >= u'0' && text.at(end) <= u'9') || text.at(end) == u','
               || text.at(end) == u'-' || text.at(end) == u'.'))
        ++end;
    const QString rest = text.mid(end);
    if (rest != QStringLiteral("%") && ARExtent::unitFromName(rest) == ARExtent::NoUnit)
        return false;
    extent = ARExtent(number, unit);
    return true;
}

// An optional sign and decimal digits, within the 64-bit range.
bool readIntegerLiteral(const QString& text, qint64& number)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    // An empty text or a lone sign has no digits.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    bool ok = false;
    // The scan has let only digits through, so this fails just on overflow: 9223372036854775808 is
    // refused here and parseAtom goes on to the double reading.
    number = text.toLongLong(&ok, 10);
    return ok;
}

} // namespace

ExpressionError parseAtom(ExpressionParser& parser, ExpressionSetting* setting, ExpressionNode* node,
                          const QString& text, int start, int end)
{
    // Equal bounds pass this test and give an empty atom.
    if (end < start)
        return parser.report(setting, QString(), exprerr::Unknown);
    const QString atom = text.mid(start, end - start).trimmed();
    node->axis = setting ? setting->axis() : -1;

    ARExtent extent;
    if (readExtentLiteral(atom, extent)) {
        node->kind = ExpressionNode::Literal;
        node->value.setExtent(extent);
        return exprerr::NoError;
    }
    if (isQuotedString(atom)) {
        bool closed = false;
        const QString literal = decodeStringLiteral(atom, &closed);
        if (!closed)
            return parser.report(setting, atom, exprerr::UnmatchedQuote);
        node->kind = ExpressionNode::StringLiteral;
        node->value.setString(literal);
        return exprerr::NoError;
    }
    qint64 integer = 0;
    if (readIntegerLiteral(atom, integer)) {
        node->kind = ExpressionNode::Literal;
        node->value.setInt64(integer);
        return exprerr::NoError;
    }
    // A literal of the script: "." is its decimal separator in every region.
    double number = 0.0;
    if (readScriptNumber(atom, number)) {
        node->kind = ExpressionNode::Literal;
        node->value.setDouble(number);
        return exprerr::NoError;
    }
    ExpressionValue constant;
    // Constants come before names, so a constant hides a script name spelled the same way. Its
    // value is copied into the node now and not looked up again at evaluation.
    if (parser.lookupConstant(atom, constant)) {
        node->kind = ExpressionNode::Literal;
        node->value = constant;
        return exprerr::NoError;
    }

    Script* script = parser.script();
    if (!script)
        return parser.report(setting, atom, exprerr::UnknownName);
    Element* owner = setting ? setting->owner() : nullptr;
    const QString lower = atom.toLower();

    // counter.c1.item.4 may only come into being while the script runs: checked at each read.
    QString baseName;
    int index = -1;
    // Only the base property has to exist now: counter.c1.item.4 needs counter.c1.item. The node
    // keeps the whole text, index included, because evaluation looks the full name up again.
    if (splitIndex(atom, baseName, index) && findProperty(script, baseName, owner)) {
        node->kind = ExpressionNode::IndexedPropertyName;
        node->value.setString(atom);
        return exprerr::NoError;
    }
    // An element found here without a selector is no match yet; the lookups below still get their
    // turn.
    if (Element* element = script->findElement(ElementFamily::Selectors, lower)) {
        if (ValueSource* selector = element->selector()) {
            node->kind = ExpressionNode::SelectorNode;
            node->value.setSelector(selector);
            return exprerr::NoError;
        }
    }
    if (Element* element = script->findElementByQualifiedName(lower)) {
        node->kind = ExpressionNode::ElementNode;
        node->value.setElement(element);
        if (owner)
            owner->addToList(element);
        return exprerr::NoError;
    }
    // Reached only when no element has this qualified name, so an element wins over a property.
    if (Property* property = findProperty(script, atom, owner)) {
        node->kind = ExpressionNode::PropertyNode;
        node->value.setProperty(property);
        return exprerr::NoError;
    }
    if (Element* element = script->findElement(ElementFamily::Stimuli, lower)) {
        if (ValueSource* selector = element->itemSelector()) {
            node->kind = ExpressionNode::SelectorNode;
            node->value.setSelector(selector);
            return exprerr::NoError;
        }
    }
    return parser.report(setting, atom, exprerr::UnknownName);
}

bool isQuotedString(const QString& text)
{
    if (text.size() < 2 || text.at(0) != Quote)
        return false;
    bool escape = false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A second tilde cancels the first: in "a~~" the last quote closes the literal, in "a~" it
        // is escaped and does not.
        if (c == Tilde) {
            escape = !escape;
            continue;
        }
        // The first unescaped quote decides. In "a" + "b" it is the one after a, not the last
        // character, so the text is no single literal.
        if (c == Quote && !escape)
            return i == text.size() - 1;
        escape = false;
    }
    return false;
}

QString decodeStringLiteral(const QString& text, bool* closed)
{
    QString value;
    value.reserve(text.size());
    bool opened = false;
    bool isClosed = false;
    bool escape = false;
    // Stops right after the closing quote, which drops whatever follows it.
    for (qsizetype i = 0; i < text.size() && !isClosed; ++i) {
        const QChar c = text.at(i);
        if (c == Quote) {
            if (escape) {
                // An escaped quote is text and leaves the literal open.
                if (opened)
                    value += c;
                escape = false;
            } else {
                // Must run before opened is set: the first quote finds opened false and only
                // opens, the second finds it true and closes. Swapped, the opening quote would end
                // the literal at once.
                isClosed = opened;
                opened = true;
                value += c;
            }
            continue;
        }
        // The first tilde of a pair only sets the flag and the second writes one tilde, so "a~~b"
        // decodes to "a~b" within its quotes.
        if (c == Tilde) {
            if (escape && opened)
                value += c;
            escape = !escape;
            continue;
        }
        // Text ahead of the opening quote is dropped, and it also ends a pending escape, so a
        // quote after it can open the literal.
        if (!opened) {
            escape = false;
            continue;
        }
        if (escape) {
            escape = false;
            switch (c.unicode()) {
            case u'n':
                value += QChar(10);
                break;
            case u't':
                value += QChar(9);
                break;
            case u'r':
                value += QChar(13);
                break;
            case u'f':
                value += QChar(12);
                break;
            default:
                // "~" before any other character stands for the character itself.
                value += c;
                break;
            }
            continue;
        }
        value += c;
    }
    if (closed)
        *closed = isClosed;
    return value;
}

bool splitIndex(const QString& text, QString& name, int& index)
{
    name = text;
    index = -1;
    const qsizetype dot = text.lastIndexOf(u'.');
    if (text.isEmpty() || dot < 0)
        return false;
    // "counter.c1.item.4" splits into "counter.c1.item" and 4; "text.pic" fails because pic is no
    // number. A text ending in ".-1" succeeds with index -1, so callers must go by the result and
    // not by the index.
    bool ok = false;
    const int number = text.mid(dot + 1).toInt(&ok, 10);
    if (!ok)
        return false;
    name = text.left(dot);
    index = number;
    return true;
}

Property* findProperty(const Script* script, const QString& qualifiedName, Element* context)
{
    // The element's own lookup gets the name in lower case and undivided; a script gets it as
    // written.
    if (!script)
        return context ? context->findProperty(qualifiedName.toLower()) : nullptr;
    return script->findProperty(qualifiedName, context);
}

Function* lookupQualifiedName(const Script* script, const QString& qualifiedName, Element* context)
{
    if (!script) {
        // An empty name answers null without asking the element.
        const QString lower = qualifiedName.toLower();
        return context && !lower.isEmpty() ? context->findFunction(lower) : nullptr;
    }
    return script->lookupQualifiedName(qualifiedName, context);
}

} // namespace arvella
