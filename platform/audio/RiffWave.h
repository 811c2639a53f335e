#pragma once

#include "platform/audio/WaveFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// The error codes of the multimedia file functions that read and write RIFF files, kept as the
// engine's numbers (its "Wave File Error" messages name them).
namespace RiffError {
inline constexpr quint32 Unspecified = 1;
inline constexpr quint32 FileNotFound = 257;
inline constexpr quint32 OutOfMemory = 258;
inline constexpr quint32 CannotOpen = 259;
inline constexpr quint32 CannotClose = 260;
inline constexpr quint32 CannotRead = 261;
inline constexpr quint32 CannotWrite = 262;
inline constexpr quint32 CannotSeek = 263;
inline constexpr quint32 CannotExpand = 264;
inline constexpr quint32 ChunkNotFound = 265;
inline constexpr quint32 Unbuffered = 266;
inline constexpr quint32 PathNotFound = 267;
inline constexpr quint32 AccessDenied = 268;
inline constexpr quint32 SharingViolation = 269;
inline constexpr quint32 NetworkError = 270;
inline constexpr quint32 TooManyOpenFiles = 271;
inline constexpr quint32 InvalidFile = 272;
} // namespace RiffError

// What reading a WAV file found wrong, in the order a reader meets it.
struct WaveReadResult
{
    enum class Failure
    {
        None,
        // The RIFF chunk is not a "WAVE" form, or its "fmt " chunk is missing, short or cut off.
        Format,
        // The RIFF chunk holds no "data" chunk.
        NoData,
        // The "data" chunk declares more bytes than the file holds after its header: a file cut
        // short, or a size no file of this length can have (it is never allocated).
        DataTooLarge,
    };

    Failure failure = Failure::None;
    // A RIFF error met while reading the format (a chunk header that is not there, a count of
    // extra format bytes that cannot be read); 0 when none.
    quint32 errorCode = 0;
    // What was wrong, in words, for the message that the file could not be opened.
    QString detail;

    bool ok() const { return failure == Failure::None; }
};

// The RIFF WAVE reader and writer: the format block and the sample data of a WAV file held in
// memory, read as the multimedia file functions read it (chunks found inside their parent, odd
// sizes padded to even ones), with every size checked against the bytes that are really there.
//
// Reading: the first chunk must be "RIFF" with the form type "WAVE"; its "fmt " chunk must hold the
// 16 bytes every format has. A PCM format is kept with no extra bytes whatever its chunk holds; any
// other format takes its count of extra bytes and the bytes when its chunk holds them (none when
// the chunk ends after the 16 bytes). Then the "data" chunk, searched from the start of the form.
WaveReadResult readWave(const QByteArray& file, WaveFormat& format, QByteArray& samples);

// What writing a WAV file found wrong: 0 for none, else a RiffError code; PCM formats only (any
// other format is refused with RiffError::Unspecified and writes nothing).
// The file is "RIFF", its size, "WAVE", "fmt ", 18 + extra bytes, the format block, "data", the
// data size and the samples, with a pad byte after an odd number of samples.
quint32 writeWave(const WaveFormat& format, const QByteArray& samples, QByteArray& file);

} // namespace arvella::platform
