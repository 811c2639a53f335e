#pragma once

#include <QtGlobal>

namespace arvella {

// The message numbers an input event record carries: the run thread's own messages and the
// window mouse messages, kept under the numbers the engine was written around.
namespace inputMessage {
inline constexpr quint32 None = 0;
inline constexpr quint32 VoiceKey = 960;
inline constexpr quint32 LikertButton = 1125;
inline constexpr quint32 InstructButton = 1127;
inline constexpr quint32 SurveyButton = 1128;
inline constexpr quint32 GazeSample = 1131;
inline constexpr quint32 MouseMove = 0x0200;
inline constexpr quint32 LeftButtonDown = 0x0201;
inline constexpr quint32 LeftButtonUp = 0x0202;
inline constexpr quint32 LeftButtonDoubleClick = 0x0203;
inline constexpr quint32 RightButtonDown = 0x0204;
inline constexpr quint32 RightButtonUp = 0x0205;
inline constexpr quint32 RightButtonDoubleClick = 0x0206;
inline constexpr quint32 MiddleButtonDown = 0x0207;
inline constexpr quint32 MiddleButtonUp = 0x0208;
inline constexpr quint32 MiddleButtonDoubleClick = 0x0209;
inline constexpr quint32 MouseWheel = 0x020A;
} // namespace inputMessage

// The mouse events by their code (the index in MouseEventKeywords).
enum MouseEvent : qint32 {
    MouseEventNone = -1,
    MouseLeftDoubleClick = 0,
    MouseLeftDown = 1,
    MouseLeftUp = 2,
    MouseMiddleDoubleClick = 3,
    MouseMiddleDown = 4,
    MouseMiddleUp = 5,
    MouseMoved = 6,
    MouseWheelTurned = 7,
    MouseRightDoubleClick = 8,
    MouseRightDown = 9,
    MouseRightUp = 10,
};

// One input event as the simulated responses carry it to the device input, which delivers it as
// if the device had produced it. A key, joystick control, port byte or answer number travels in
// wParam; a position (mouse or gaze) in lParam, y in the high and x in the low 16 bits.
//
// A gaze sample travels as its focus point rather than as an allocated sample: the device input
// builds the sample when it delivers the event, so a record that is dropped owns nothing.
struct InputEventRecord
{
    qint64 lParam = 0;
    qint64 wParam = 0;
    quint32 message = inputMessage::None;

    // The position packed in lParam.
    qint32 x() const { return qint16(lParam & 0xFFFF); }
    qint32 y() const { return qint16((lParam >> 16) & 0xFFFF); }
};

// The window message of a mouse event code (-1 counts as a left double-click); 0 for codes out
// of range.
quint32 mouseEventMessage(qint32 code);
// The mouse event code of a window message, -1 for messages that are not one of the eleven.
qint32 mouseEventCode(quint32 message);
// A button press or double-click: the events a stimulus is chosen with.
bool isMousePressEvent(qint32 code);

// The record builders: pure, they only fill the record.
InputEventRecord makeMouseEvent(qint32 x, qint32 y, qint32 code);
InputEventRecord makeInstructEvent(qint64 code);
InputEventRecord makeSurveyEvent(qint64 code);
InputEventRecord makeGazeSample(qint32 x, qint32 y);
InputEventRecord makeVoiceEvent();
// A key, joystick control or port byte (wParam).
InputEventRecord makeCodeEvent(qint64 code);
// An answer on a rating scale (wParam).
InputEventRecord makeLikertEvent(qint64 answer);

} // namespace arvella
