// Group assignment and batch scripts of the script object.

#include "engine/script/Script.h"

namespace arvella {

qint32 Script::groupAssignmentNumber()
{
    return m_groupAssignmentCode;
}

bool Script::extractBatch(const QString&, const QString&, const QString&)
{
    return false;
}

bool Script::checkGroupAssignments()
{
    return true;
}

} // namespace arvella
