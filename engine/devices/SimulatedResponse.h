#pragma once

#include "engine/devices/InputDevice.h"
#include "engine/responses/InputEventRecord.h"

#include <QString>

namespace arvella {

class Element;
class SerialDevice;

// A response the monkey's responder makes for a trial: the event the device would have produced
// and the input setting it answers. It travels to the run thread as the payload of a simulated
// response (1129) or survey click (1130), which the run queue owns until the device input takes it.
struct SimulatedResponse
{
    InputEventRecord event;
    // The input setting's device (an InputDeviceType).
    qint32 device = InputDeviceNone;
    // Observed. com and xid: the setting's serial device.
    SerialDevice* port = nullptr;
    // Observed. tcpiplistener: the listener (a PendingTextTarget); a survey click: the page (a
    // MonkeySurveyPage).
    Element* target = nullptr;
    // openended, speech, voice and tcpiplistener: the answer's text.
    QString text;
    // The response window it answers (TrialInput::responseWindowSerial when it was scheduled); a
    // response that arrives after its window closed is dropped. 0: no window (instruction pages
    // and survey clicks), taken whenever it arrives.
    quint64 windowSerial = 0;
};

} // namespace arvella
