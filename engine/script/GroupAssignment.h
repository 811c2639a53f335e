#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// Places a participant in one of groupCount between-subjects groups, as an expt or a batch with
// "/subjects = (... of count)" asks. The method (GroupAssignment codes) says what decides: the
// group id (groupnumber), the number given (random; the script's group-assignment number), or the
// subject id (subjectnumber, and any other code, such as -1 when none was given). An id is read
// as a whole decimal 64-bit integer; one that does not read (empty, letters, too large) sends the
// execution error "Invalid Subject ID '%1'. The group assignment method requires a numeric ID."
// (or "Invalid Group ID ...") and places the participant in no group.
//
// The group is 1 to groupCount: n > 0 gives (n - 1) mod count + 1, 0 gives count, n < 0 gives
// (-n - 1) mod count + 1, so that -1, -2, ... count upwards from group 1 as 1, 2, ... do
// (groupOfNumber, shared with the variables element). 0 when groupCount is 0 or less, or the id
// does not read.
qint32 assignGroup(const QString& groupIdText, const QString& subjectIdText, qint32 number, qint32 groupCount,
                   qint32 method);

} // namespace arvella
