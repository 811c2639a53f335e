// The subjects of a group assignment: which participant numbers, counted modulo a count, belong
// to it.

#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

namespace arvella {

int Element::parseSubjectList(const QString& text, QList<qint32>& subjects, qint32& count)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    const auto invalidSyntax = [&] {
        formatSettingError(QString(parserMessage::InvalidSyntax), text.trimmed());
        return -1;
    };
    const int of = int(text.indexOf(QStringLiteral("of"), open + 1, Qt::CaseInsensitive));
    if (of < 0 || of > close)
        return invalidSyntax();

    int at = skipSeparators(text, open + 1);
    while (at < of) {
        int subject = -1;
        bool outOfRange = false;
        const int end = readInteger(text, at, subject, &outOfRange);
        // A word or a number below 1 is no subject (and stops the loop, which would not advance).
        if (outOfRange || subject <= 0)
            return invalidSyntax();
        subjects.append(subject);
        at = skipSeparators(text, end);
    }
    int total = -1;
    bool outOfRange = false;
    const int end = readInteger(text, of + 2, total, &outOfRange);
    if (outOfRange || total <= 0)
        return invalidSyntax();
    count = total;
    return checkAttributeEnd(text, end, close);
}

} // namespace arvella
