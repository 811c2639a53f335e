#include "engine/devices/InputDevice.h"

#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "engine/host/OpenEndedWait.h"
#include "platform/core/PerformanceCounter.h"

namespace arvella {

namespace {

// Between two polls that found nothing: a millisecond of the counter, so that simulated time moves
// on to the next scheduled input.
void idleBetweenPolls()
{
    platform::IClock& counter = platform::clock();
    counter.idleUntil(counter.counts() + counter.frequency() / 1000, nullptr);
}

// Until the poll answers; an abort answers every poll. Nothing else bounds the wait: when nothing
// can ever answer, the run is stopped, which the next poll finds.
template <typename Poll> bool waitFor(Poll poll)
{
    OpenEndedWait wait;
    while (!poll()) {
        if (!wait.nothingCanEnd())
            idleBetweenPolls();
    }
    return true;
}

} // namespace

bool DeviceInputBase::waitKey(qint32& code)
{
    return waitFor([&] { return pollKey(code); });
}

bool DeviceInputBase::waitJoystick(qint32& code)
{
    return waitFor([&] { return pollJoystick(code); });
}

bool DeviceInputBase::waitMouse(InputEventRecord& event, int device)
{
    return waitFor([&] { return pollMouse(event, device); });
}

bool DeviceInputBase::waitGaze(GazeSample& sample)
{
    return waitFor([&] { return pollGaze(sample); });
}

bool DeviceInputBase::waitSpeech(QString& text, qint32 speechEventId)
{
    return waitFor([&] { return pollSpeech(text, speechEventId); });
}

bool DeviceInputBase::waitVoiceKey(qint32& flag)
{
    return waitFor([&] { return pollVoiceKey(flag); });
}

bool DeviceInputBase::waitPort(SerialDevice* port, qint32& byte)
{
    return waitFor([&] { return pollPort(port, byte); });
}

bool DeviceInputBase::waitParallelPort(qint32 portNumber, qint32 kind, quint32& value, quint32 mask)
{
    return waitFor([&] { return pollParallelPort(portNumber, kind, value, mask); });
}

} // namespace arvella
