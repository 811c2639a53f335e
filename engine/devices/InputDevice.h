#pragma once

#include "engine/language/KeywordLookup.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

// The input devices a trial, an instruction page, a question or the defaults take responses from.
// A device's code is its index in InputDeviceKeywords (sorted, for lookupKeyword).
enum InputDeviceType : int {
    InputDeviceNone = -1,
    InputDeviceCom = 0,
    InputDeviceEyeTracker = 1,
    InputDeviceInstruct = 2,
    InputDeviceJoystick = 3,
    InputDeviceKeyboard = 4,
    InputDeviceLikert = 5,
    InputDeviceLpt = 6,
    InputDeviceLptData = 7,
    InputDeviceMouse = 8,
    InputDeviceMouseKey = 9,
    InputDeviceMouseOver = 10,
    InputDeviceOpenEnded = 11,
    InputDeviceSpeech = 12,
    InputDeviceSurveyItem = 13,
    InputDeviceSurveyPage = 14,
    InputDeviceTcpIpListener = 15,
    InputDeviceTouchScreen = 16,
    InputDeviceVoice = 17,
    InputDeviceVoiceKey = 18,
    InputDeviceVoiceRecord = 19,
    InputDeviceXid = 20,
};

inline constexpr int InputDeviceTypeCount = 21;

inline constexpr const char* const InputDeviceKeywords[InputDeviceTypeCount] = {
    "com",          "eyetracker",    "instruct", "joystick",   "keyboard",    "likert",      "lpt",
    "lptdata",      "mouse",         "mousekey", "mouseover",  "openended",   "speech",      "surveyitem",
    "surveypage",   "tcpiplistener", "touchscreen", "voice",   "voicekey",    "voicerecord", "xid",
};

// The code of a device keyword (any case), or InputDeviceNone.
inline InputDeviceType inputDeviceType(const QString& word)
{
    const int code = lookupKeyword(word, InputDeviceKeywords, InputDeviceTypeCount);
    return code < 0 ? InputDeviceNone : InputDeviceType(code);
}

// The keyword of a device code, or an empty text.
inline QString inputDeviceKeyword(int code)
{
    return code >= 0 && code < InputDeviceTypeCount ? QString::fromLatin1(InputDeviceKeywords[code]) : QString();
}

class RunWindow;

// The device input of a run: keyboard and joystick devices, the global abort hot keys and the
// run thread's input loops. The devices subsystem implements it; the run manager and the run
// window only reach it through this interface.
class DeviceInputBase
{
public:
    virtual ~DeviceInputBase() = default;
    // Creates the keyboard and joystick devices for the window (null: the run window) and
    // registers the abort hot keys; false on failure.
    virtual bool initialize(RunWindow* window) = 0;
    // Discards buffered keyboard data and the joystick event queue and consumes pending hot-key
    // messages.
    virtual void flush() = 0;
    // Every run-thread message reaches this first (before dialog handling and dispatch) while the
    // device input exists; true when it was consumed (mouse messages of the current response, and
    // the messages of the voice key, simulated input, simulated survey clicks and gaze samples).
    virtual bool handleThreadMessage(quint32 message, quintptr wParam, qintptr lParam) = 0;
    // A hot-key message against Ctrl+B, Ctrl+Q, Ctrl+D and the script's quit command: sets the
    // matching stop flag (Ctrl+D opens the debug window); true when handled.
    virtual bool handleHotKey(quintptr wParam, qintptr lParam) = 0;
};

// Thread messages that the devices post to the run window's thread.
namespace deviceMessage {
inline constexpr quint32 VoiceKey = 960;
inline constexpr quint32 Speech = 1124;
inline constexpr quint32 SimulatedInput = 1129;
inline constexpr quint32 SimulatedSurveyClick = 1130;
inline constexpr quint32 GazeSample = 1131;
} // namespace deviceMessage

} // namespace arvella
