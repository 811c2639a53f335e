/*
 * Turns media failures into numbered codes, codes into fixed English texts, and texts into
 * execution errors. A caller maps a failure to its code with failureCode and passes that to
 * reportError, which looks up the text and fills in the message. A file that fails to load has a
 * message of its own, which uses neither a code nor the table. Apart from the constant table and
 * the two message templates there is no state, so the calls need no particular order.
 */
#include "engine/native/media/MediaErrors.h"

#include "engine/host/RuntimeMessage.h"

#include <algorithm>
#include <iterator>

namespace arvella::media {

namespace {

// One row of the table below. The rows are constants built at compile time, so looking up a text
// needs no set-up.
struct ErrorText
{
    // The search key, kept unsigned so that the codes starting with 8 sort after those starting
    // with 0. Each code may appear only once: with two equal rows, the search would always find
    // the first.
    quint32 code;
    // Points to a string literal, which lives as long as the program. The lookup converts it as
    // Latin-1, so a new text must keep to that character set.
    const char* text;
};

// In ascending order of code.
constexpr ErrorText Texts[] = {
    {0x0004022Du, "An attempt to add a filter with a duplicate name succeeded with a modified name."},
    {0x00040237u, "The state transition has not completed."},
    {0x00040242u, "Some of the streams in this movie are in an unsupported format."},
    {0x00040245u, "The file contained some property settings that were not used."},
    {0x00040246u, "Some connections have failed and have been deferred."},
    {0x00040250u, "The resource specified is no longer needed."},
    {0x00040254u, "A connection could not be made with the media type in the persistent graph, but has been made "
                  "with a negotiated media type."},
    {0x00040257u, "Cannot play back the video stream: no suitable decompressor could be found."},
    {0x00040258u, "Cannot play back the audio stream: no audio hardware is available."},
    {0x0004025Au, "Cannot play back the video stream: format 'RPZA' is not supported."},
    {0x00040260u, "The value returned had to be estimated. Its accuracy can not be guaranteed."},
    {0x00040263u, "This success code is reserved for internal purposes within ActiveMovie."},
    {0x00040267u, "The stream has been turned off."},
    {0x00040268u, "The graph can't be cued because of lack of or corrupt data."},
    {0x00040270u, "The stop time for the sample was not set."},
    {0x80040200u, "An invalid media type was specified."},
    {0x80040201u, "An invalid media subtype was specified."},
    {0x80040202u, "This object can only be created as an aggregated object."},
    {0x80040203u, "The enumerator has become invalid."},
    {0x80040204u, "At least one of the pins involved in the operation is already connected."},
    {0x80040205u, "This operation cannot be performed because the filter is active."},
    {0x80040206u, "One of the specified pins supports no media types."},
    {0x80040207u, "There is no common media type between these pins."},
    {0x80040208u, "Two pins of the same direction cannot be connected together."},
    {0x80040209u, "The operation cannot be performed because the pins are not connected."},
    {0x8004020Au, "No sample buffer allocator is available."},
    {0x8004020Bu, "A run-time error occurred."},
    {0x8004020Cu, "No buffer space has been set."},
    {0x8004020Du, "The buffer is not big enough."},
    {0x8004020Eu, "An invalid alignment was specified."},
    {0x8004020Fu, "Cannot change allocated memory while the filter is active."},
    {0x80040210u, "One or more buffers are still active."},
    {0x80040211u, "Cannot allocate a sample when the allocator is not active."},
    {0x80040212u, "Cannot allocate memory because no size has been set."},
    {0x80040213u, "Cannot lock for synchronization because no clock has been defined."},
    {0x80040214u, "Quality messages could not be sent because no quality sink has been defined."},
    {0x80040215u, "A required interface has not been implemented."},
    {0x80040216u, "An object or name was not found."},
    {0x80040217u, "No combination of intermediate filters could be found to make the connection."},
    {0x80040218u, "No combination of filters could be found to render the stream."},
    {0x80040219u, "Could not change formats dynamically."},
    {0x8004021Au, "No color key has been set."},
    {0x8004021Bu, "Current pin connection is not using the IOverlay transport."},
    {0x8004021Cu, "Current pin connection is not using the IMemInputPin transport."},
    {0x8004021Du, "Setting a color palette will conflict with the color key."},
    {0x8004021Eu, "Setting a color key will conflict with the palette already set."},
    {0x8004021Fu, "No matching color key is available."},
    {0x80040220u, "No palette is available."},
    {0x80040221u, "Display does not use a palette."},
    {0x80040222u, "Too many colors for the current display settings."},
    {0x80040223u, "The state changed while waiting to process the sample."},
    {0x80040224u, "The operation could not be performed because the filter is not stopped."},
    {0x80040225u, "The operation could not be performed because the filter is not paused."},
    {0x80040226u, "The operation could not be performed because the filter is not running."},
    {0x80040227u, "The operation could not be performed because the filter is in the wrong state."},
    {0x80040228u, "The sample start time is after the sample end time."},
    {0x80040229u, "The supplied rectangle is invalid."},
    {0x8004022Au, "This pin cannot use the supplied media type."},
    {0x8004022Bu, "This sample cannot be rendered."},
    {0x8004022Cu, "This sample cannot be rendered because the end of the stream has been reached."},
    {0x8004022Du, "An attempt to add a filter with a duplicate name failed."},
    {0x8004022Eu, "A time-out has expired."},
    {0x8004022Fu, "The file format is invalid."},
    {0x80040230u, "The list has already been exhausted."},
    {0x80040231u, "The filter graph is circular."},
    {0x80040232u, "Updates are not allowed in this state."},
    {0x80040233u, "An attempt was made to queue a command for a time in the past."},
    {0x80040234u, "The queued command has already been canceled."},
    {0x80040235u, "Cannot render the file because it is corrupt."},
    {0x80040236u, "An overlay advise link already exists."},
    {0x80040238u, "No full-screen modes are available."},
    {0x80040239u, "This Advise cannot be canceled because it was not successfully set."},
    {0x8004023Au, "A full-screen mode is not available."},
    {0x8004023Bu, "Cannot call IVideoWindow methods while in full-screen mode."},
    {0x80040240u, "The media type of this file is not recognized."},
    {0x80040241u, "The source filter for this file could not be loaded."},
    {0x80040243u, "A file appeared to be incomplete."},
    {0x80040244u, "The version number of the file is invalid."},
    {0x80040247u, "This file is corrupt: it contains an invalid class identifier."},
    {0x80040248u, "This file is corrupt: it contains an invalid media type."},
    {0x80040249u, "No time stamp has been set for this sample."},
    {0x80040251u, "No media time stamp has been set for this sample."},
    {0x80040252u, "No media time format has been selected."},
    {0x80040253u, "Cannot change balance because audio device is mono only."},
    {0x80040255u, "Cannot play back the video stream: no suitable decompressor could be found."},
    {0x80040256u, "Cannot play back the audio stream: no audio hardware is available, or the hardware is not "
                  "responding."},
    {0x80040259u, "Cannot play back the video stream: format 'RPZA' is not supported."},
    {0x8004025Bu, "ActiveMovie cannot play MPEG movies on this processor."},
    {0x8004025Cu, "Cannot play back the audio stream: the audio format is not supported."},
    {0x8004025Du, "Cannot play back the video stream: the video format is not supported."},
    {0x8004025Eu, "ActiveMovie cannot play this video stream because it falls outside the constrained standard."},
    {0x8004025Fu, "Cannot perform the requested function on an object that is not in the filter graph."},
    {0x80040261u, "Cannot get or set time related information on an object that is using a time format of "
                  "TIME_FORMAT_NONE."},
    {0x80040262u, "The connection cannot be made because the stream is read only and the filter alters the data."},
    {0x80040264u, "The buffer is not full enough."},
    {0x80040265u, "Cannot play back the file: the format is not supported."},
    {0x80040266u, "Pins cannot connect due to not supporting the same transport."},
    {0x80040269u, "The Video CD can't be read correctly by the device or is the data is corrupt."},
    {0x80040271u, "There is not enough Video Memory at this display resolution and number of colors. Reducing "
                  "resolution might help."},
    {0x80040272u, "The VideoPort connection negotiation process has failed."},
    {0x80040273u, "Either DirectDraw has not been installed or the Video Card capabilities are not suitable. Make "
                  "sure the display is not in 16 color mode."},
    {0x80040274u, "No VideoPort hardware is available, or the hardware is not responding."},
    {0x80040275u, "No Capture hardware is available, or the hardware is not responding."},
    {0x80040276u, "This User Operation is inhibited by DVD Content at this time."},
    {0x80040277u, "This Operation is not permitted in the current domain."},
    {0x80040278u, "The specified button is invalid or is not present at the current location, or there is no "
                  "button present at all."},
    {0x80040279u, "DVD-Video playback graph has not been built yet."},
    {0x8004027Au, "DVD-Video playback graph building failed."},
    {0x8004027Bu, "DVD-Video playback graph could not be built due to insufficient decoder support."},
    {0x800403F2u, "A registry entry is corrupt."},
    {0x800A02DFu, "The file cannot be saved to the TEMP directory."},
    {0x800A02E8u, "The searched-for text cannot be found."},
    {0x800A02EAu, "The text replacement is too long."},
};

// The three places are filled in this order: the text of the code with any detail, the line
// number, the source name. QLatin1String only refers to the literal, so a QString is made from it
// at each use.
const QLatin1String MediaError{"Arvella Media Error: %1 line %2: file %3"};
const QLatin1String UnableToLoadMedia{
    "Unable to the load media file '%1'. Verify the file is of a supported video format."};

} // namespace

// Finds the text by binary search, which takes about seven comparisons for the whole table. This
// works only while the rows stay in ascending order: a row put in the wrong place could be missed
// itself and could also hide others.
QString errorText(qint32 code)
{
    // The codes arrive as signed numbers, and those with the top bit set are negative. Compared as
    // signed, 0x80040200 would come before 0x0004022D and contradict the table's order; as
    // unsigned, it comes after.
    const quint32 key = quint32(code);
    // Gives the first row whose code is not less than the key, which need not be an exact match.
    // For 0x80040218 it is the row with that code; for 0x80040237, which has no row, it is the
    // next one, 0x80040238.
    const auto found = std::lower_bound(std::begin(Texts), std::end(Texts), key,
                                        [](const ErrorText& entry, quint32 value) { return entry.code < value; });
    // The end test has to come first, because a key above the last code, such as 0x800A02EB, gives
    // the end position, which must not be read. The second test turns away a neighbouring row
    // found for a code that is not in the table.
    if (found == std::end(Texts) || found->code != key)
        return QStringLiteral("Unknown DirectShow error.");
    return QString::fromLatin1(found->text);
}

int knownErrorCount()
{
    // Taken from the table's size, so a new row is counted without a change here; the number in
    // the header's comment has to be changed by hand.
    return int(std::size(Texts));
}

// Reduces the media framework's failures to the four codes declared in the header. Three of them
// have a row in the table, so reportError gives them a text of their own.
qint32 failureCode(Failure failure)
{
    switch (failure) {
    case Failure::UnsupportedFormat:
        // This is 0x80040265, whose text says that the file's format is not supported.
        return UnsupportedStream;
    case Failure::NoDecoder:
        // This is 0x80040218, whose text speaks of filters that could not be combined to render
        // the stream.
        return CannotRender;
    case Failure::MissingFile:
        // This is 0x80040216. Its text mentions an object or name, not a file, so the detail given
        // to reportError is what can tell the reader more.
        return NotFound;
    // Leaves the switch for the common return below, which also serves a value outside the
    // enumeration. With no default case, compilers can warn when a new enumerator is left out.
    case Failure::Other:
        break;
    }
    // This is 0x80004005, which has no row in the table: the search stops at 0x80040200, the codes
    // differ, and the report reads "Unknown DirectShow error." Detail matters most for this code.
    return Unknown;
}

void reportError(qint32 code, qint32 line, const QString& source, const QString& detail)
{
    QString text = errorText(code);
    // The detail follows the text after one space; an empty detail adds nothing, so no stray space
    // is left before the word "line".
    if (!detail.isEmpty())
        text += QLatin1Char(' ') + detail;
    notifyExecutionError(QString(MediaError).arg(text, QString::number(line), source));
}

void reportLoadFailure(const QString& path)
{
    // The path goes along as an argument of its own and is not put into the template here, unlike
    // in reportError, where the message is complete before it is sent.
    notifyExecutionError(QString(UnableToLoadMedia), path);
}

} // namespace arvella::media
