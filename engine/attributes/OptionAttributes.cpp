// Range and option attributes: /range of the survey items that take a minimum and a maximum, the
// label and option lists of sliders and option items, and their /other entry.

#include "engine/attributes/OtherOption.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"

namespace arvella {

int Element::parseRange(const QString& text, std::unique_ptr<ExpressionSetting>& minimum,
                        std::unique_ptr<ExpressionSetting>& maximum)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    QString first;
    const int firstEnd = readWord(text, open + 1, first);
    QString second;
    const int secondEnd = readWord(text, skipSeparators(text, firstEnd), second);
    // Each /range makes new settings; the ones it replaces go with them.
    minimum = std::make_unique<ExpressionSetting>(this, first);
    maximum = std::make_unique<ExpressionSetting>(this, second);
    return checkAttributeEnd(text, secondEnd, close);
}

int Element::parseLabelList(const QString& text, QStringList& labels)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    int at = skipBlanks(text, open + 1);
    if (at >= int(text.size()) || text.at(at) != QuoteCharacter) {
        // Name the unquoted text up to the next quote (or nothing when no quote follows).
        const int quote = int(text.indexOf(QuoteCharacter, at));
        const QString unquoted = quote < 0 ? QString() : text.mid(at, quote - at).trimmed();
        formatSettingError(QString(parserMessage::MissingQuotesBefore), unquoted);
        return -1;
    }
    while (at < close) {
        QString label;
        const int end = readQuotedText(text, at, label);
        if (end < 0)
            return -1;
        labels.append(label);
        // Unquoted text before the next string is passed over by the next read.
        at = skipSeparators(text, end);
    }
    return checkAttributeEnd(text, at, close);
}

int Element::parseOtherOption(const QString& text, OtherOption& option, QStringList& options)
{
    int end = 0;
    const int firstQuote = int(text.indexOf(QuoteCharacter));
    if (firstQuote < 0) {
        // The name of an existing textbox item.
        QString word;
        end = readWord(text, 0, word);
        const QString name = substitutedElementName(word);
        const Script* script = Script::current();
        Element* found = script ? script->findElement(ElementFamily::SurveyItems, name) : nullptr;
        if (!found) {
            reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("element"), name);
            return -1;
        }
        if (found->elementType() != element::textbox) {
            reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("textbox"), name);
            return -1;
        }
        // A textbox made by an earlier /other goes; this one belongs to the script.
        option.textbox = found;
        option.ownTextbox.reset();
        option.caption.clear();
        options.append(QStringLiteral("other"));
    } else {
        // A caption, taken literally, for a textbox of this item's own.
        const int secondQuote = int(text.indexOf(QuoteCharacter, firstQuote + 1));
        if (secondQuote < 0) {
            formatSettingError(QString(parserMessage::InvalidText), QString());
            return -1;
        }
        const QString caption = text.mid(firstQuote + 1, secondQuote - firstQuote - 1);
        option.ownTextbox =
            makeElement<Element>(this, QStringLiteral("textbox"), int(NamedAfterOwner), element::textbox);
        option.textbox = option.ownTextbox.get();
        option.caption = caption;
        options.append(caption);
        end = secondQuote + 1;
    }
    option.index = qint32(options.size() - 1);
    return checkAttributeEnd(text, end, 0);
}

} // namespace arvella
