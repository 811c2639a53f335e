#include "engine/script/VariablesElement.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/host/NumberFormat.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

#include <QSet>

#include <exception>
#include <limits>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String GroupAboveTotal{"Group number %1 is greater than the total number of groups."};
const QLatin1String GroupGivenTwice{"Group %1 was specified more than once."};
const QLatin1String GroupUnassigned{"Group %1 is unassigned."};
const QLatin1String MoreGroupsUnassigned{"%1 more groups are unassigned."};
const QLatin1String GroupIdMissing{"Group ID was not specified."};
const QLatin1String SubjectIdMissing{"Subject ID was not specified."};
const QLatin1String InvalidGroupId{
    "Invalid Group ID '%1'. The group assignment method requires a numeric ID."};
const QLatin1String InvalidSubjectId{
    "Invalid Subject ID '%1'. The group assignment method requires a numeric ID."};

// A group total may be as large as the largest 32-bit number: one message per unassigned group
// would then never end. The rest are counted in one last message.
constexpr qint64 MaxUnassignedReports = 100;

// A random group draws a whole number from 0 to this.
constexpr double RandomGroupRange = 32767.0;

// The id as a decimal 64-bit integer: an optional sign and digits only, blanks around it ignored.
// False for anything else, an empty text and a number outside the 64-bit range.
bool readDecimalId(const QString& text, qint64& number)
{
    const QString id = text.trimmed();
    int at = 0;
    bool negative = false;
    if (at < id.size() && (id.at(at) == u'-' || id.at(at) == u'+')) {
        negative = id.at(at) == u'-';
        ++at;
    }
    if (at >= id.size())
        return false;
    // The magnitude of the most negative number is one more than the largest positive one.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; at < id.size(); ++at) {
        const QChar c = id.at(at);
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = quint64(c.unicode() - u'0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Two's complement: 0 - magnitude is the negative number, the most negative one included.
    number = negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
    return true;
}

} // namespace

qint32 groupOfNumber(qint64 number, qint32 count)
{
    if (count <= 0)
        return 0;
    if (number == 0)
        return count;
    // In unsigned arithmetic: negating the most negative 64-bit number does not fit in qint64.
    const quint64 magnitude = number > 0 ? quint64(number) : quint64(0) - quint64(number);
    return qint32((magnitude - 1) % quint64(count)) + 1;
}

VariableManager::VariableManager() : Element(QString(), QString(), element::variables) {}

VariableManager::~VariableManager() = default;

// ---- PropertyBag -------------------------------------------------------------------------------

bool VariableManager::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::currentgroupnumber:
        value.setInt(m_currentGroupNumber);
        return true;
    case prop::groupcount:
        value.setInt(m_groupCount);
        return true;
    case prop::name:
    case prop::typename_:
        return Element::getProperty(property, value);
    default:
        return false;
    }
}

bool VariableManager::setProperty(Property& property, const ExpressionValue& value)
{
    if (property.code() != prop::currentgroupnumber)
        return false;
    // Clamped rather than cut to 32 bits, so that a large number does not turn negative.
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    m_currentGroupNumber = qint32(qBound(lowest, value.toInteger(), highest));
    return true;
}

void VariableManager::registerProperties()
{
    Element::registerProperties();
    addProperty(prop::currentgroupnumber, false, -1, defaultPropertyCode());
    addProperty(prop::groupcount, true, -1, defaultPropertyCode());
}

// ---- Element -----------------------------------------------------------------------------------

void VariableManager::build()
{
    Element::build();
    assignGroup();
}

bool VariableManager::setAttribute(AttributeCommand& command)
{
    setCurrentAttribute(command.code == -1 ? command.name : attributeKeyword(command.code));
    try {
        switch (command.code) {
        case attr::default_:
            return parseGroupNames(command.value, m_defaultValues) >= 0;
        case attr::group:
            return parseGroup(command.value) >= 0;
        case attr::groupassignment: {
            const int end =
                parseKeyword(command.value, 0, GroupAssignmentKeywords, m_assignmentMethod);
            return checkAttributeEnd(command.value, end, 0) >= 0;
        }
        default:
            return Element::setAttribute(command);
        }
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

void VariableManager::validate()
{
    // Every number of every group, in order: within the count and given once.
    QSet<qint32> seen;
    for (const std::unique_ptr<VariableList>& group : m_groups) {
        for (const qint32 number : group->groupNumbers()) {
            if (number > m_groupCount)
                reportIntegerError(GroupAboveTotal, number);
            else if (seen.contains(number))
                reportIntegerError(GroupGivenTwice, number);
            else
                seen.insert(number);
        }
    }

    // A non-empty default set serves every group that no /group names.
    if (m_defaultValues && !m_defaultValues->isEmpty())
        return;
    if (qint64(seen.size()) >= qint64(m_groupCount))
        return;
    const qint64 unassigned = qint64(m_groupCount) - qint64(seen.size());
    qint64 reported = 0;
    for (qint32 number = 1; number <= m_groupCount && reported < MaxUnassignedReports; ++number) {
        if (seen.contains(number))
            continue;
        reportIntegerError(GroupUnassigned, number);
        ++reported;
    }
    if (reported < unassigned)
        reportIntegerError(MoreGroupsUnassigned, unassigned - reported);
}

// ---- Group assignment --------------------------------------------------------------------------

void VariableManager::assignGroup()
{
    m_currentGroupNumber = 0;
    m_currentValues = nullptr;
    // Without groups every participant is in no group, which is what the default set is for.
    if (m_groupCount <= 0) {
        m_currentValues = m_defaultValues.get();
        return;
    }

    if (m_assignmentMethod == Random) {
        RandomGenerator generator;
        const qint64 drawn = roundHalfUp(generator.uniform() * RandomGroupRange);
        m_currentGroupNumber = qint32(drawn % m_groupCount) + 1;
    } else {
        const bool byGroupId = m_assignmentMethod == GroupNumber;
        const Script* script = Script::current();
        const QString id =
            !script ? QString() : byGroupId ? script->groupId() : script->subjectId();
        if (id.isEmpty()) {
            reportError(byGroupId ? GroupIdMissing : SubjectIdMissing);
            return;
        }
        qint64 number = 0;
        if (!readDecimalId(id, number)) {
            formatSettingError(byGroupId ? InvalidGroupId : InvalidSubjectId, id);
            return;
        }
        m_currentGroupNumber = groupOfNumber(number, m_groupCount);
    }
    m_currentValues = valuesForGroup(m_currentGroupNumber);
}

VariableList* VariableManager::valuesForGroup(qint32 groupNumber) const
{
    for (const std::unique_ptr<VariableList>& group : m_groups) {
        if (group->servesGroup(groupNumber))
            return group.get();
    }
    return m_defaultValues.get();
}

QString VariableManager::substituteName(const QString& name) const
{
    bool found = false;
    const QString value = m_currentValues ? m_currentValues->value(name, &found) : QString();
    return found ? value : name;
}

QString substitutedElementName(const QString& name)
{
    const Script* script = Script::current();
    const VariableManager* variables = script ? script->variables() : nullptr;
    return variables ? variables->substituteName(name) : name;
}

} // namespace arvella
