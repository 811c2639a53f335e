#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// The result codes of the sound output that its error reports name, kept as the engine's numbers.
namespace soundresult {
inline constexpr qint32 Ok = 0;
inline constexpr qint32 Unsupported = qint32(0x80004001u);
inline constexpr qint32 NoInterface = qint32(0x80004002u);
inline constexpr qint32 Generic = qint32(0x80004005u);
inline constexpr qint32 NoAggregation = qint32(0x80040110u);
inline constexpr qint32 AccessDenied = qint32(0x80070005u);
inline constexpr qint32 OutOfMemory = qint32(0x8007000Eu);
inline constexpr qint32 InvalidParameter = qint32(0x80070057u);
inline constexpr qint32 Allocated = qint32(0x8878000Au);
inline constexpr qint32 ControlUnavailable = qint32(0x8878001Eu);
inline constexpr qint32 InvalidCall = qint32(0x88780032u);
inline constexpr qint32 PriorityLevelNeeded = qint32(0x88780046u);
inline constexpr qint32 BadFormat = qint32(0x88780064u);
inline constexpr qint32 NoDriver = qint32(0x88780078u);
inline constexpr qint32 AlreadyInitialized = qint32(0x88780082u);
inline constexpr qint32 BufferLost = qint32(0x88780096u);
inline constexpr qint32 OtherApplicationHasPriority = qint32(0x887800A0u);
inline constexpr qint32 Uninitialized = qint32(0x887800AAu);
} // namespace soundresult

// The text of a sound result code: "The request completed successfully." for 0, the known texts,
// "Unknown DirectSound error." for any other code.
QString directSoundErrorText(qint32 code);

// The result code nearest to a system error number of the sound device (errno, positive) met
// while opening it: no device (NoDriver), a device in use (Allocated), no permission
// (AccessDenied), no memory (OutOfMemory); NoDriver for any other.
qint32 soundResultOfOpenError(int error);

} // namespace arvella
