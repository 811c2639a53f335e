#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// The media player's error codes and their texts, as the movie players of the engine's first
// platform reported them: the codes keep their numbers, so that texts stay those researchers
// know.
namespace media {

constexpr qint32 UnsupportedStream = qint32(0x80040265u); // "Cannot play back the file: ..."
constexpr qint32 CannotRender = qint32(0x80040218u);      // no decoder for a stream
constexpr qint32 NotFound = qint32(0x80040216u);          // the file is missing
constexpr qint32 Unknown = qint32(0x80004005u);           // any other failure

// How a failure of the media framework looks from here, mapped onto the nearest code.
enum class Failure
{
    UnsupportedFormat, // no demuxer or type found for the file
    NoDecoder,         // a stream no decoder can play
    MissingFile,       // the file is not there or cannot be read
    Other,
};

// The text of a code (113 codes are known); "Unknown DirectShow error." for any other.
QString errorText(qint32 code);
// The code a failure is reported under.
qint32 failureCode(Failure failure);
// Number of known codes.
int knownErrorCount();

// "Arvella Media Error: %1 line %2: file %3" with the code's text, plus detail (the media
// framework's own words) after the text when given, as an execution error.
void reportError(qint32 code, qint32 line, const QString& source, const QString& detail = QString());
// "Unable to the load media file '%1'. Verify the file is of a supported video format.", as an
// execution error.
void reportLoadFailure(const QString& path);

} // namespace media

} // namespace arvella
