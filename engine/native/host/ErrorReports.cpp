/*
 * Turns errno values and result codes into readable text and delivers reports to the host, to
 * stderr or in a message box. The errno functions copy the code before they do anything that could
 * change it, then share systemErrorText for the wording; errorCodeText searches the two tables
 * instead. A worker thread leaves its report on the run queue through postEngineReport, and
 * sendPostedReports later dispatches what waits there. The state that changes between calls is the
 * nesting depth of console writes and the cached program handle.
 */
#include "engine/native/host/ErrorReports.h"

#include "platform/core/ConsoleWriter.h"
#include "platform/prompts/Prompts.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"


#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace arvella {

namespace {

// Reports name this file and the line that found the failure.
const QString ErrorReportsSource = reports::sourceName(__FILE__);

// 1 inside an outermost writeConsoleMessage call, 2 or more in a call made while that one is still
// writing.
int g_consoleDepth = 0;
// Null until moduleInstance first succeeds; a failure is not stored, so a later call can try
// again.
std::atomic<ModuleHandle> g_moduleHandle{nullptr};

struct CodeText
{
    quint32 code;
    const char* text;
};

// Texts of result codes that no system table gives us on this platform.
const CodeText ResultTexts[] = {
    {0x8000FFFFu, "Catastrophic failure"},        {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"}, {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},           {0x80004005u, "Unspecified error"},
};

// Texts of the common system error codes that travel inside result codes of facility 7.
const CodeText SystemErrorTexts[] = {
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {14, "Not enough memory resources are available to complete this operation."},
    {32, "The process cannot access the file because it is being used by another process."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {1223, "The operation was canceled by the user."},
};

// The upper half of a result code tells whether it wraps a system error: 0x80070005 masks to
// 0x80070000, which leaves 5 as the system code.
constexpr quint32 SystemFacilityMask = 0xFFFF0000u;
constexpr quint32 SystemFacilityPrefix = 0x80070000u;
constexpr quint32 DispatchErrorFirst = 0x80040200u;
constexpr quint32 DispatchErrorLast = 0x8004FFFFu;
constexpr quint32 DispatchErrorBase = 0x200u;

// Linear search for an exact match; null tells errorCodeText to try its next source.
template <std::size_t N> const char* findText(const CodeText (&table)[N], quint32 code)
{
    for (const CodeText& entry : table) {
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

// strerror_r comes in two shapes: the GNU one returns the text, the XSI one fills the buffer.
[[maybe_unused]] const char* strerrorResult(const char* text, const char*)
{
    return text;
}

// Overload resolution on the return type of strerror_r picks the matching form at compile time.
// Here a nonzero result means the buffer can't be relied on, so null is returned.
[[maybe_unused]] const char* strerrorResult(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr;
}

QString systemErrorText(int code)
{
    std::array<char, 256> buffer{};
    // The GNU form may return a static string and leave the buffer untouched, so the text is taken
    // from the helper's result and not from the buffer.
    const char* text = strerrorResult(strerror_r(code, buffer.data(), buffer.size()), buffer.data());
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The report text for a system error code, shared by the sending and the returning form.
QString systemErrorReport(int code, qint32 line, const QString& source)
{
    // An errno of 0 means the failing call left no code, so the report gives just the place.
    if (code == 0)
        return QStringLiteral("Unknown system error. \nLine %1, File %2").arg(QString::number(line), source);
    return QStringLiteral("System error %1: %2\nLine %3, File %4")
        .arg(QString::number(quint32(code)), systemErrorText(code).trimmed(), QString::number(line), source);
}

platform::MessageButtons buttonsOfStyle(quint32 style)
{
    // Only the low byte counts here: style 0x0203 gives 3, Yes/No, while its icon bits are
    // ignored.
    switch (style & 0xFFu) {
    case 1:
        return platform::MessageButtons::OkCancel;
    case 2:
        return platform::MessageButtons::RetryCancel;
    case 3:
        return platform::MessageButtons::YesNo;
    case 4:
        return platform::MessageButtons::YesNoCancel;
    default:
        return platform::MessageButtons::Ok;
    }
}

platform::MessageIcon iconOfStyle(quint32 style)
{
    // Bits 8 to 11 shifted down: style 0x0203 gives 2, the warning icon.
    switch ((style >> 8) & 0xFu) {
    case 1:
        return platform::MessageIcon::Information;
    case 2:
        return platform::MessageIcon::Warning;
    case 3:
        return platform::MessageIcon::Error;
    default:
        return platform::MessageIcon::None;
    }
}

} // namespace

quint32 reportSystemError(const QString& moduleName, qint32 line, const QString& source)
{
    Q_UNUSED(moduleName);
    // Taken first: building the text may itself touch errno.
    const int code = errno;
    notifyExecutionError(systemErrorReport(code, line, source));
    // The local copy is returned because sending the report may have changed errno.
    return quint32(code);
}

QString serialConnectionErrorText(const QString& moduleName, qint32 line, std::source_location where)
{
    Q_UNUSED(moduleName);
    // Copied before sourceName and the string building run, since either could overwrite errno.
    const int code = errno;
    return systemErrorReport(code, line, reports::sourceName(where.file_name()));
}

void postEngineReport(const RuntimeMessage& message)
{
    platform::runQueue().post(platform::RunMessageId::EngineReport, 0, 0, platform::makePayload(message));
}

int sendPostedReports()
{
    int sent = 0;
    platform::RunQueue& queue = platform::runQueue();
    // Both bounds are EngineReport, so other kinds of run message are not asked for. The queue is
    // asked again after each dispatch, until it has no report left.
    while (std::optional<platform::RunMessage> message =
               queue.take(platform::RunMessageId::EngineReport, platform::RunMessageId::EngineReport)) {
        // A message without a RuntimeMessage payload is dropped and not counted.
        if (const RuntimeMessage* report = message->payloadAs<RuntimeMessage>()) {
            dispatchMessage(*report);
            ++sent;
        }
    }
    return sent;
}

quint32 lastErrorText(QString& text, const QString& moduleName)
{
    Q_UNUSED(moduleName);
    const int code = errno;
    if (code == 0)
        return 0;
    const QString message = systemErrorText(code);
    // When the code has no text, the caller's string stays as it was, yet the code is still
    // returned.
    if (!message.isEmpty())
        text = message;
    return quint32(code);
}

QString errorCodeText(qint32 code)
{
    if (code >= 0)
        return QString();
    const auto value = quint32(code);

    // Whole codes are tried first, then the low word of a wrapped system error: 0x80070005 finds
    // entry 5, "Access is denied." A wrapped code that is not in the table, such as 0x80070001,
    // ends as "Unknown error 0x80070001".
    const char* known = findText(ResultTexts, value);
    if (!known && (value & SystemFacilityMask) == SystemFacilityPrefix)
        known = findText(SystemErrorTexts, value & 0xFFFFu);
    if (known)
        return QString::fromLatin1(known);

    if (value >= DispatchErrorFirst && value <= DispatchErrorLast) {
        // 0x80040201 gives 0x0201 - 0x200 = 1, so "IDispatch error #1". The first code of the
        // range, 0x80040200, gives 0 and falls through to the unknown form.
        const quint32 dispatchCode = (value & 0xFFFFu) - DispatchErrorBase;
        if (dispatchCode != 0)
            return QStringLiteral("IDispatch error #%1").arg(dispatchCode);
    }
    return QStringLiteral("Unknown error 0x%1")
        .arg(QString::number(value, 16).toUpper().rightJustified(8, u'0'));
}

void writeConsoleMessage(RuntimeMessageKind kind, const QString& text)
{
    // A write that leads to another message must not write again inside itself.
    struct DepthGuard
    {
        // Counting starts before the check below, so the outermost call sees 1 and passes; the
        // destructor restores the depth on every return path.
        DepthGuard() { ++g_consoleDepth; }
        ~DepthGuard() { --g_consoleDepth; }
    } guard;
    if (text.isEmpty() || g_consoleDepth > 1)
        return;

    platform::ConsoleColour colour;
    switch (kind) {
    case RuntimeMessageKind::ScriptError:
    case RuntimeMessageKind::ExecutionError:
        colour = platform::ConsoleColour::BrightRed;
        break;
    case RuntimeMessageKind::ScriptWarning:
    case RuntimeMessageKind::Debug:
        colour = platform::ConsoleColour::BrightYellow;
        break;
    default:
        // Other kinds leave here, so colour is set whenever the write is reached.
        return;
    }
    platform::ConsoleWriter(STDERR_FILENO).writeLine(colour, text);
}

int messageBox(const QString& text, const QString& caption, quint32 style)
{
    // The answer is filtered below, so callers get one of the five known answers or None.
    const int answer =
        platform::prompts().messageBox(text, caption, buttonsOfStyle(style), iconOfStyle(style));
    switch (answer) {
    case platform::MessageAnswer::Ok:
    case platform::MessageAnswer::Cancel:
    case platform::MessageAnswer::Retry:
    case platform::MessageAnswer::Yes:
    case platform::MessageAnswer::No:
        return answer;
    default:
        return platform::MessageAnswer::None;
    }
}

ModuleHandle moduleInstance()
{
    if (ModuleHandle cached = g_moduleHandle.load())
        return cached;

    // The program's own file must be readable by name, as a module loaded from a file would be.
    std::array<char, PATH_MAX> path{};
    // Cleared so that a failure can't be reported with a stale code from an earlier call.
    errno = 0;
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without an error and adds no terminator, so a length equal to the
    // buffer size may mean a truncated path and counts as failure. It sets no errno in that case,
    // hence ENAMETOOLONG.
    if (length <= 0 || std::size_t(length) >= path.size()) {
        if (length > 0)
            errno = ENAMETOOLONG;
        reportSystemError(QString(), __LINE__, ErrorReportsSource);
        return nullptr;
    }

    // The main program's handle: dlopen refuses the program's own path for a position-independent
    // executable, but a null name always means the program.
    errno = 0;
    ModuleHandle handle = dlopen(nullptr, RTLD_LAZY);
    if (!handle) {
        reportSystemError(QString(), __LINE__, ErrorReportsSource);
        return nullptr;
    }
    ModuleHandle expected = nullptr;
    // Stores the handle only if the cache is still null; on failure, expected receives the handle
    // that the other thread stored, and that one is returned.
    if (!g_moduleHandle.compare_exchange_strong(expected, handle)) {
        // Another thread cached the same handle first; drop our extra reference.
        dlclose(handle);
        return expected;
    }
    return handle;
}

} // namespace arvella
