/*
 * Turns result codes of the sound output into readable text, and system error numbers met while
 * opening a device into those same codes. The two functions share no state and can be chained:
 * EBUSY becomes Allocated, and that becomes the text about resources in use by another caller.
 */
#include "engine/native/devices/DirectSoundErrors.h"

#include <cerrno>

namespace arvella {

namespace {

// One row of the table. The text points to a string literal, so it lives as long as the program
// and is not owned here.
struct CodeText
{
    qint32 code;
    const char* text;
};

// Searched from the top, so the first row with a matching code wins. The texts are read as Latin-1
// and must stay within it.
const CodeText DirectSoundErrorTexts[] = {
    {soundresult::Ok, "The request completed successfully."},
    {soundresult::Unsupported, "The function called is not supported at this time."},
    {soundresult::NoInterface, "The requested COM interface is not available."},
    {soundresult::Generic, "An undetermined error occurred inside the DirectSound subsystem."},
    {soundresult::NoAggregation, "The object does not support aggregation."},
    {soundresult::AccessDenied, "The request failed because access was denied."},
    {soundresult::OutOfMemory,
     "The DirectSound subsystem could not allocate sufficient memory to complete the caller's request."},
    {soundresult::InvalidParameter, "An invalid parameter was passed to the returning function."},
    {soundresult::Allocated,
     "The request failed because resources, such as a priority level, were already in use by another caller."},
    {soundresult::ControlUnavailable,
     "The buffer control (volume, pan, and so on) requested by the caller is not available."},
    {soundresult::InvalidCall, "This function is not valid for the current state of this object."},
    {soundresult::PriorityLevelNeeded,
     "The caller does not have the priority level required for the function to succeed."},
    {soundresult::BadFormat, "The specified wave format is not supported."},
    {soundresult::NoDriver, "No sound driver is available for use."},
    {soundresult::AlreadyInitialized, "The object is already initialized."},
    {soundresult::BufferLost, "The buffer memory has been lost and must be restored."},
    {soundresult::OtherApplicationHasPriority,
     "Another application has a higher priority level, preventing this call from succeeding."},
    {soundresult::Uninitialized,
     "The IDirectSound::Initialize method has not been called or has not been called successfully before other "
     "methods were called."},
};

} // namespace

QString directSoundErrorText(qint32 code)
{
    for (const CodeText& entry : DirectSoundErrorTexts) {
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("Unknown DirectSound error.");
}

qint32 soundResultOfOpenError(int error)
{
    switch (error) {
    // A device that is busy and one that asks to be tried again both count as held by another
    // user.
    case EBUSY:
    case EAGAIN:
        return soundresult::Allocated;
    case EACCES:
    case EPERM:
        return soundresult::AccessDenied;
    case ENOMEM:
        return soundresult::OutOfMemory;
    // Zero and negative numbers end here too, so call this only after an open has failed, with the
    // positive errno.
    default:
        return soundresult::NoDriver;
    }
}

} // namespace arvella
