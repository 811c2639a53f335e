#pragma once

#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"

#include <QString>
#include <QtGlobal>

#include <source_location>

class QFileDevice;

namespace arvella {

// Result codes the engine keeps from the COM conventions (32-bit signed, failure when negative).
namespace hresult {
inline constexpr qint32 Ok = 0;
inline constexpr qint32 Unexpected = qint32(0x8000FFFFu);
inline constexpr qint32 NotImplemented = qint32(0x80004001u);
inline constexpr qint32 NoInterface = qint32(0x80004002u);
inline constexpr qint32 Pointer = qint32(0x80004003u);
inline constexpr qint32 Abort = qint32(0x80004004u);
inline constexpr qint32 Fail = qint32(0x80004005u);
inline constexpr qint32 AccessDenied = qint32(0x80070005u);
inline constexpr qint32 Handle = qint32(0x80070006u);
inline constexpr qint32 OutOfMemory = qint32(0x8007000Eu);
inline constexpr qint32 InvalidArgument = qint32(0x80070057u);

// A system error code carried in a result code (facility 7).
inline constexpr qint32 fromSystemError(quint32 code)
{
    return code == 0 ? 0 : qint32((code & 0xFFFFu) | 0x80070000u);
}
} // namespace hresult

// The portable reports (last error detail, file, engine and internet errors) live with the engine,
// which cannot reach this folder; they are the same functions here.
using reports::lastErrorDetail;
using reports::reportEngineError;
using reports::reportFileError;
using reports::setLastErrorDetail;

// Reports the thread's last system error (errno) as an execution error and returns its code, 0
// when there was none (callers then use hresult::Fail). The module name only narrows where a
// system with per-module message tables would look; errno texts are the C library's.
quint32 reportSystemError(const QString& moduleName, qint32 line, const QString& source);

// The text reportSystemError would send for the serial connection, returned instead of sent. The
// report names the file of the caller (where), whose line is line.
QString serialConnectionErrorText(const QString& moduleName, qint32 line,
                                  std::source_location where = std::source_location::current());

// A report from a thread other than the run thread (a sound device's, the system beep's): the
// message travels to the run thread on the run queue (RunMessageId::EngineReport) and is sent
// from there when the run takes it, never from the worker itself. Any thread.
void postEngineReport(const RuntimeMessage& message);
// Sends the posted reports still waiting on the run queue, oldest first (a worker that was just
// joined may have left one); returns how many. Run thread.
int sendPostedReports();

// The thread's last system error and its text. With no error, returns 0 and leaves text alone.
quint32 lastErrorText(QString& text, const QString& moduleName);

// The text of a failure result code: empty for codes of 0 and above, the known texts of common
// codes, "IDispatch error #n" for dispatch codes, else "Unknown error 0x" and eight hex digits.
QString errorCodeText(qint32 code);

// Echoes an error (bright red) or a warning or debug line (bright yellow) to stderr for runs from
// the command line. Other kinds, empty texts and calls nested inside a write print nothing.
void writeConsoleMessage(RuntimeMessageKind kind, const QString& text);

// A modal message box. Bits 0-7 of style choose the buttons (0 OK, 1 OK/Cancel, 2 Retry/Cancel,
// 3 Yes/No, 4 Yes/No/Cancel), bits 8-11 the icon (0 none, 1 information, 2 warning, 3 error);
// other values fall back to OK and no icon. Answers platform::MessageAnswer: 1 OK, 2 Cancel,
// 3 Retry, 4 Yes, 5 No, 0 anything else.
int messageBox(const QString& text, const QString& caption, quint32 style);

// The running program's module handle (the dlopen handle of the main program), cached. Null after
// a failure, which is reported; the next call tries again. Observing only: never closed.
using ModuleHandle = void*;
ModuleHandle moduleInstance();

} // namespace arvella
