/*
 * Builds input event records and translates between mouse event codes and window messages. One
 * table indexed by code serves both directions, so its order must match the MouseEvent values.
 * Positions go into lParam, other values into wParam.
 */
#include "engine/responses/InputEventRecord.h"

namespace arvella {

namespace {

// The window message of each mouse event code.
constexpr quint32 MouseEventMessages[11] = {
    inputMessage::LeftButtonDoubleClick,   inputMessage::LeftButtonDown,  inputMessage::LeftButtonUp,
    inputMessage::MiddleButtonDoubleClick, inputMessage::MiddleButtonDown, inputMessage::MiddleButtonUp,
    inputMessage::MouseMove,               inputMessage::MouseWheel,       inputMessage::RightButtonDoubleClick,
    inputMessage::RightButtonDown,         inputMessage::RightButtonUp,
};

// The casts to 16 bits keep a negative x from spilling its sign bits into y: (-1, 2) packs to
// 0x2FFFF, which x() and y() read back as -1 and 2. Coordinates outside -32768 to 32767 wrap.
qint64 packPoint(qint32 x, qint32 y)
{
    return (qint64(quint16(y)) << 16) | qint64(quint16(x));
}

} // namespace

quint32 mouseEventMessage(qint32 code)
{
    // Tested before the range check, which would answer 0 for -1.
    if (code == MouseEventNone)
        return inputMessage::LeftButtonDoubleClick;
    if (code < 0 || code > MouseRightUp)
        return 0;
    return MouseEventMessages[code];
}

qint32 mouseEventCode(quint32 message)
{
    for (qint32 code = 0; code <= MouseRightUp; ++code) {
        if (MouseEventMessages[code] == message)
            return code;
    }
    return MouseEventNone;
}

bool isMousePressEvent(qint32 code)
{
    switch (code) {
    case MouseLeftDoubleClick:
    case MouseLeftDown:
    case MouseMiddleDoubleClick:
    case MouseMiddleDown:
    case MouseRightDoubleClick:
    case MouseRightDown:
        return true;
    default:
        return false;
    }
}

InputEventRecord makeMouseEvent(qint32 x, qint32 y, qint32 code)
{
    return {packPoint(x, y), 0, mouseEventMessage(code)};
}

InputEventRecord makeInstructEvent(qint64 code)
{
    return {0, code, inputMessage::InstructButton};
}

InputEventRecord makeSurveyEvent(qint64 code)
{
    return {0, code, inputMessage::SurveyButton};
}

InputEventRecord makeGazeSample(qint32 x, qint32 y)
{
    return {packPoint(x, y), 0, inputMessage::GazeSample};
}

InputEventRecord makeVoiceEvent()
{
    return {0, 0, inputMessage::VoiceKey};
}

// The message stays None, so the record itself does not tell a key from a joystick control or a
// port byte.
InputEventRecord makeCodeEvent(qint64 code)
{
    return {0, code, inputMessage::None};
}

InputEventRecord makeLikertEvent(qint64 answer)
{
    return {0, answer, inputMessage::LikertButton};
}

} // namespace arvella
