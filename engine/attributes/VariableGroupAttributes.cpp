// The parsers of the <variables> element's sets of named values: /default and /group.

#include "engine/attributes/KeywordAttributes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/script/VariableList.h"
#include "engine/script/VariablesElement.h"

namespace arvella {

namespace {

const QLatin1String InvalidNamesAndValues{"Invalid list of names and values."};
const QLatin1String DefaultGivenTwice{"The default group is specified more than once."};
const QLatin1String MissingOfKeyword{"Missing 'of' keyword."};
const QLatin1String InvalidGroupNumber{"Invalid group number specified."};
const QLatin1String NoGroupNumbers{"No group numbers were specified."};
const QLatin1String InvalidGroupTotal{"Invalid number of groups specified."};

// The "name = value" pairs from start up to the closer, separated by separators, entered into
// list (a repeated name takes the later value). Returns the position reached, or -1 after
// reporting through element.
int readNamesAndValues(Element& element, const QString& text, int start, int closer,
                       VariableList& list)
{
    const int end = int(text.size());
    int position = skipSeparators(text, start);
    while (position < closer) {
        QString name;
        const int nameEnd = readWord(text, position, name);
        // A quote or other delimiter where a name belongs would otherwise enter an empty name
        // and lose the word behind it.
        if (nameEnd >= end || name.isEmpty()) {
            element.reportError(InvalidNamesAndValues);
            return -1;
        }
        // The "=" of a pair stands inside its parentheses; one further on belongs to other text.
        const int equals = int(text.indexOf(u'=', nameEnd));
        if (equals < 0 || equals > closer) {
            element.formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("="));
            return -1;
        }
        QString value;
        const int valueEnd = readWord(text, equals + 1, value);
        if (valueEnd >= end) {
            element.reportError(InvalidNamesAndValues);
            return -1;
        }
        list.setValue(name, value);
        position = skipSeparators(text, valueEnd);
    }
    return position;
}

} // namespace

int Element::parseGroupNames(const QString& text, std::unique_ptr<VariableList>& defaultValues)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;

    auto values = std::make_unique<VariableList>();
    if (readNamesAndValues(*this, text, open + 1, close, *values) < 0)
        return -1;

    if (defaultValues)
        reportError(DefaultGivenTwice);
    else
        defaultValues = std::move(values);
    return checkAttributeEnd(text, close + 1, close);
}

int VariableManager::parseGroup(const QString& text)
{
    const int open = findDelimiter(text, 0, u'(');
    if (open < 0)
        return -1;
    const int of = int(text.indexOf(QLatin1String("of"), open + 1, Qt::CaseInsensitive));
    if (of < 0) {
        reportError(MissingOfKeyword);
        return -1;
    }

    // Appended now: a later failure leaves the set with the numbers read so far.
    m_groups.push_back(std::make_unique<VariableList>());
    VariableList& group = *m_groups.back();

    // The group numbers, up to "of".
    int position = skipSeparators(text, open + 1);
    while (position < of) {
        int number = 0;
        position = parseIntegerInRange(text, position, 1, NoUpperLimit, number);
        if (position < 0) {
            reportError(InvalidGroupNumber);
            return -1;
        }
        group.appendGroupNumber(number);
        position = skipSeparators(text, position);
    }
    if (group.groupNumbers().isEmpty()) {
        reportError(NoGroupNumbers);
        return -1;
    }

    // The total behind "of".
    int total = 0;
    const int totalEnd = parseIntegerInRange(text, of + 2, 1, NoUpperLimit, total);
    if (totalEnd < 0) {
        reportError(InvalidGroupTotal);
        return -1;
    }
    group.setGroupTotal(total);
    m_groupCount = total;

    // The parenthesised names and values; a "]" is accepted in place of a missing ")".
    const int listOpen = findDelimiter(text, totalEnd, u'(');
    if (listOpen < 0)
        return -1;
    int closer = findUnquoted(text, listOpen + 1, u')');
    if (closer < 0) {
        closer = findUnquoted(text, listOpen + 1, u']');
        if (closer < 0) {
            formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
            return -1;
        }
        reportTextWarning(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
    }

    position = readNamesAndValues(*this, text, listOpen + 1, closer, group);
    if (position < 0)
        return -1;

    const int close = int(text.indexOf(u')', position));
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return -1;
    }
    return checkAttributeEnd(text, close + 1, closer);
}

} // namespace arvella
