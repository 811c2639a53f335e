#pragma once

#include <QList>
#include <QtGlobal>

namespace arvella {

// The between-subjects groups an element (an expt or a batch) is restricted to: "/subjects = (1, 3
// of 4)" and "/groupassignment". Group assignment places the participant in one group and the
// element runs only when its group list is empty or holds that group.
struct SubjectGroups
{
    // The number after "of"; 0 when the element has no /subjects.
    qint32 groupCount = 0;
    // The group numbers before "of", in order; empty: every group.
    QList<qint32> groups;
    // The /groupassignment code (GroupAssignment: 0 groupnumber, 1 random, 2 subjectnumber); -1
    // when not given, which reads the subject id.
    qint32 method = -1;
    // The group the placement assigned; 0 means none.
    qint32 assignedGroup = 0;

    // True when the element applies to the assigned group.
    bool includesAssignedGroup() const { return groups.isEmpty() || groups.contains(assignedGroup); }
};

} // namespace arvella
