#include "engine/devices/InputDevice.h"

#include "engine/eyetracking/GazeSample.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/window/RunMessage.h"

namespace arvella {

namespace {

namespace RunMessageId = platform::RunMessageId;

constexpr quint32 MouseMessages[] = {
    RunMessageId::LeftButtonDoubleClick,   RunMessageId::LeftButtonDown, RunMessageId::LeftButtonUp,
    RunMessageId::MiddleButtonDoubleClick, RunMessageId::MiddleButtonDown, RunMessageId::MiddleButtonUp,
    RunMessageId::MouseMove,               RunMessageId::MouseWheel,     RunMessageId::RightButtonDoubleClick,
    RunMessageId::RightButtonDown,         RunMessageId::RightButtonUp,
};

// Between two polls that found nothing: a millisecond of the counter, so that simulated time moves
// on to the next scheduled input.
void idleBetweenPolls()
{
    platform::IClock& counter = platform::clock();
    counter.idleUntil(counter.counts() + counter.frequency() / 1000, nullptr);
}

template <typename Poll> bool waitFor(Poll poll)
{
    while (!poll())
        idleBetweenPolls();
    return true;
}

} // namespace

namespace mouseevent {

quint32 messageOf(int code)
{
    if (code == -1)
        code = LButtonDblClk;
    return code >= 0 && code < int(std::size(MouseMessages)) ? MouseMessages[code] : 0;
}

int codeOf(quint32 message)
{
    for (int code = 0; code < int(std::size(MouseMessages)); ++code) {
        if (MouseMessages[code] == message)
            return code;
    }
    return -1;
}

} // namespace mouseevent

bool DeviceInputBase::waitKey(qint32& code)
{
    return waitFor([&] { return pollKey(code); });
}

bool DeviceInputBase::waitJoystick(qint32& code)
{
    return waitFor([&] { return pollJoystick(code); });
}

bool DeviceInputBase::waitMouse(InputEvent& event, int device)
{
    return waitFor([&] { return pollMouse(event, device); });
}

bool DeviceInputBase::waitGaze(GazeSample& sample)
{
    return waitFor([&] { return pollGaze(sample); });
}

} // namespace arvella
