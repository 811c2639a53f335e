#pragma once

#include <QString>

class QFileDevice;

namespace arvella::platform {

// The system's error number (errno) behind the error text of a failed file operation: the number
// whose C library text (strerror) it is, or, for the numbers Qt words itself (EACCES, EMFILE,
// ENOENT, ENOSPC, and EISDIR for a folder opened as a file), whose Qt text it is. 0 when the text belongs to no number (a text of Qt's own,
// such as a failed commit of a save file). Qt's file classes keep only the text of the number.
int errorNumberOfText(const QString& text);

// The number a report of the file's last failure carries: its errno when its text tells it, so
// that a missing file, a refused permission and a full disk read differently; otherwise the file
// class's own error code.
int reportedErrorCode(const QFileDevice& file);

} // namespace arvella::platform
