#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

namespace arvella::reports {

// The error reports that portable engine code makes about files and web transfers. They only build
// texts and send runtime messages, so they live beside the engine rather than with the native
// reports, which the engine cannot reach. The texts are the engine's documented ones.

// Detail of the latest file or web failure, quoted as "%2" by "Unable to open file '%1'. %2" and
// "Could not load file %1. %2". Readers clear it before each read so that a failure never quotes
// an older one. Engine thread only.
QString lastErrorDetail();
void setLastErrorDetail(const QString& detail);
void clearLastErrorDetail();

// "File error %1 (%2) '%3'\nLine %4, File %5" (or "File error '%1'\nLine %2, File %3" when the
// file has no error code); records "%1 (Error code: %2)" as the last error detail. A Debug message
// while the current script is being built, else an execution error.
void reportFileError(const QFileDevice& file, qint32 line, const QString& source);
// The same for a failure met before any file object existed (a path that maps to no file, a
// no-follow open): the file name, the error text and the code of QFileDevice::FileError.
void reportFileError(const QString& fileName, const QString& errorText, qint32 code, qint32 line,
                     const QString& source);

// "Arvella Error: Line %1, File %2." as a Debug message; returns -1.
qint32 reportEngineError(qint32 line, const QString& source);
// "Arvella Error: %1, Line %2, File %3." as an execution error; returns false.
bool reportEngineError(const QString& detail, qint32 line, const QString& source);

// "Internet error %1: %2." as an execution error, when code is not 0; returns code. The text is
// the transfer library's description of the failure (a final full stop is not doubled). Also
// records "%2 (Error code: %1)" as the last error detail.
quint32 reportInternetError(quint32 code, const QString& text);

// The name error reports give the engine source file at path (as __FILE__ or
// std::source_location spell it, absolute or relative): its folder below engine/ and its name
// without extension, parts joined by "\\", as in "native\\window\\RunWindow". A path outside
// engine/ gives its file name without extension.
QString sourceName(const char* path);

// True while the current script is being built.
bool scriptIsBuilding();

} // namespace arvella::reports
