#include "engine/script/GroupAssignment.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/VariablesElement.h"

namespace arvella {

namespace {

const QLatin1String InvalidSubjectId{
    "Invalid Subject ID '%1'. The group assignment method requires a numeric ID."};
const QLatin1String InvalidGroupId{
    "Invalid Group ID '%1'. The group assignment method requires a numeric ID."};

// The whole text as a decimal 64-bit integer with an optional sign; blanks around it are allowed,
// anything else (letters behind the digits, a number beyond the 64-bit range) is not.
bool readId(const QString& text, qint64& number)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return false;
    number = value;
    return true;
}

} // namespace

qint32 assignGroup(const QString& groupIdText, const QString& subjectIdText, qint32 number, qint32 groupCount,
                   qint32 method)
{
    if (groupCount <= 0)
        return 0;

    qint64 n = 0;
    if (method == GroupAssignmentRandom) {
        n = number;
    } else if (method == GroupAssignmentGroupNumber) {
        if (!readId(groupIdText, n)) {
            notifyExecutionError(QString(InvalidGroupId), groupIdText);
            return 0;
        }
    } else if (!readId(subjectIdText, n)) {
        notifyExecutionError(QString(InvalidSubjectId), subjectIdText);
        return 0;
    }
    return groupOfNumber(n, groupCount);
}

} // namespace arvella
