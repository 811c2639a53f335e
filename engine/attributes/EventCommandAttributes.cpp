// Element's parsers of event commands and flow clauses. Everything ends up as expression text: a
// bracketed statement list is kept as written, and the older parenthesised /branch, /stop and
// performance-target clauses are rewritten into the equivalent "if (...) target" statements, so
// that nothing but expressions runs when the events fire.

#include "engine/attributes/EventCommandLists.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"

namespace arvella {

namespace {

using CommandList = std::vector<std::unique_ptr<ExpressionSetting>>;

// Numbers written into generated expression text: fixed notation with six decimals and always a
// "." (QString::number ignores the locale), so the expression parser reads them back whatever the
// regional settings are.
QString fixedNumber(double value)
{
    return QString::number(value, 'f', 6);
}

// Position of the first "]" at or after start that no "~" escapes. A "~" toggles a pending escape,
// a double quote clears it, any other character clears it once examined; double quotes do not
// protect a "]", which inside a string literal needs its "~".
int findListEnd(const QString& text, int start)
{
    bool escaped = false;
    for (int i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == EscapeCharacter) {
            escaped = !escaped;
        } else if (c == QuoteCharacter) {
            escaped = false;
        } else {
            if (c == u']' && !escaped)
                return i;
            escaped = false;
        }
    }
    return -1;
}

// The target keyword of a legacy branch for an element type, and the family its named target is
// sought in; false for types whose branches have no target.
bool branchTargetOf(ElementTypeCode type, QString& keyword, ElementFamily& family)
{
    switch (type) {
    case element::block:
    case element::survey:
        keyword = QStringLiteral("noblock");
        family = ElementFamily::Blocks;
        return true;
    case element::expt:
        keyword = QStringLiteral("noexpt");
        family = ElementFamily::Expts;
        return true;
    case element::trial:
    case element::likert:
    case element::namingtrial:
    case element::openended:
    case element::surveypage:
        keyword = QStringLiteral("notrial");
        family = ElementFamily::Trials;
        return true;
    default:
        return false;
    }
}

// An element named in a value (already substituted), looked up by its lower-cased name in the
// current script's family.
Element* findNamed(ElementFamily family, const QString& name)
{
    const Script* script = Script::current();
    return script ? script->findElement(family, name) : nullptr;
}

} // namespace

int Element::parseExpressionList(const QString& text, std::unique_ptr<ExpressionSetting>& setting)
{
    const int open = int(text.indexOf(u'['));
    if (open < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("["));
        return -1;
    }
    const int close = findListEnd(text, open + 1);
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("]"));
        return -1;
    }
    // Taken unchanged: the "~" escapes are the expression parser's to read.
    setting = std::make_unique<ExpressionSetting>(this, text.mid(open + 1, close - open - 1));
    return checkAttributeEnd(text, close + 1, 0);
}

int Element::parseExpressionAttribute(const QString& text, std::vector<std::unique_ptr<ExpressionSetting>>& commands)
{
    std::unique_ptr<ExpressionSetting> setting;
    const int result = parseExpressionList(text, setting);
    if (setting)
        commands.push_back(std::move(setting));
    return result;
}

int Element::parseBranch(const QString& text, std::vector<std::unique_ptr<ExpressionSetting>>& branches)
{
    const int first = skipBlanks(text, 0);
    if (first < text.size() && text.at(first) == u'(')
        return parseLegacyBranch(text, branches);
    return parseExpressionAttribute(text, branches);
}

int Element::parseStop(const QString& text, std::vector<std::unique_ptr<ExpressionSetting>>& stops)
{
    const int first = skipBlanks(text, 0);
    if (first < text.size() && text.at(first) == u'(')
        return parseLegacyStop(text, stops);
    return parseExpressionAttribute(text, stops);
}

int Element::parseLegacyBranch(const QString& text, std::vector<std::unique_ptr<ExpressionSetting>>& branches)
{
    const int close = findDelimiter(text, 0, u')');
    if (close < 0)
        return -1;

    QString condition;
    int position = parseCondition(text, condition);
    // A refused operator leaves no condition: the clause is dropped rather than turned into a
    // statement that cannot compile ("if () ...").
    if (position < 0 || condition.isEmpty())
        return -1;

    QString word;
    position = readWord(text, skipSeparators(text, position), word);
    if (position >= text.size()) {
        formatSettingError(QString(parserMessage::InvalidSetting), word);
        return -1;
    }

    // A word that names nothing is not an error: the clause then leads to the keyword.
    QString target;
    QString keyword;
    ElementFamily family;
    if (branchTargetOf(elementType(), keyword, family)) {
        const Element* named = word.isEmpty() ? nullptr : findNamed(family, substitutedElementName(word));
        target = named ? named->qualifiedName() : keyword;
    }

    branches.push_back(std::make_unique<ExpressionSetting>(
        this, QStringLiteral("if (%1) %2").arg(condition, target)));
    return checkAttributeEnd(text, close + 1, close);
}

int Element::parseLegacyStop(const QString& text, std::vector<std::unique_ptr<ExpressionSetting>>& stops)
{
    const int close = findDelimiter(text, 0, u')');
    if (close < 0)
        return -1;
    QString condition;
    const int position = parseCondition(text, condition);
    if (position < 0 || condition.isEmpty())
        return -1;
    stops.push_back(std::make_unique<ExpressionSetting>(this, condition));
    return checkAttributeEnd(text, close + 1, close);
}

int Element::parsePerformanceTarget(AttributeCode code, const QString& text,
                                    std::vector<std::unique_ptr<ExpressionSetting>>& branches)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;

    QString operand;
    int position = readWord(text, open + 1, operand);
    double value = -1.0;
    position = readNumberSetting(text, skipSeparators(text, position), value);
    if (position < 0)
        return -1;
    if (position >= text.size()) {
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }

    const QString comparison = code == attr::latencytarget ? QStringLiteral(">") : QStringLiteral("<");
    const QString mainText = QStringLiteral("if ( %1 %2 %3 ) %4")
                                 .arg(operand, comparison, fixedNumber(value), qualifiedName());

    double maximum = -1.0;
    position = readNumberSetting(text, skipSeparators(text, position), maximum);
    if (position < 0)
        return -1;
    if (position >= text.size()) {
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }

    // With a maximum the block stops branching once that many trials have run; that test comes
    // first so that it wins.
    if (maximum != 0.0) {
        branches.push_back(std::make_unique<ExpressionSetting>(
            this, QStringLiteral("if ( %1 %2 %3 ) %4")
                      .arg(QStringLiteral("totalcount"), QStringLiteral(">="), fixedNumber(maximum),
                           QStringLiteral("noblock"))));
    }
    branches.push_back(std::make_unique<ExpressionSetting>(this, mainText));
    return checkAttributeEnd(text, close + 1, close);
}

int Element::parseInstructionPages(const QString& text, QList<Element*>& pages)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;

    int position = skipSeparators(text, open + 1);
    while (position < close) {
        QString word;
        position = readWord(text, position, word);
        const QString name = word.isEmpty() ? word : substitutedElementName(word);
        // An empty word (a delimiter such as "*" where a name belongs) names no page either; it
        // also keeps the scan from standing still.
        Element* page = name.isEmpty() ? nullptr : findNamed(ElementFamily::Pages, name);
        if (!page) {
            reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("page"), name);
            return -1;
        }
        pages.append(page);
        position = skipSeparators(text, position);
    }
    return checkAttributeEnd(text, position, close);
}

int Element::parseEventCommand(AttributeCode code, const QString& text, EventCommandLists& lists)
{
    switch (code) {
    case attr::branch:
        return parseBranch(text, lists.branch);
    case attr::stop:
        return parseStop(text, lists.stop);
    case attr::correcttarget:
    case attr::latencytarget:
        return parsePerformanceTarget(code, text, lists.branch);
    case attr::preinstructions:
        return parseInstructionPages(text, lists.preInstructions);
    case attr::postinstructions:
        return parseInstructionPages(text, lists.postInstructions);
    default:
        break;
    }
    if (ExpressionSettingList* commands = lists.commandList(code))
        return parseExpressionAttribute(text, *commands);
    return -2;
}

} // namespace arvella
