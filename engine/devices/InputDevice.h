#pragma once

#include "engine/language/KeywordLookup.h"
#include "engine/responses/InputEventRecord.h"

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

class Element;
class RunWindow;
class SerialDevice;
struct GazeSample;

namespace platform {
struct RunMessage;
}

// The device input of a run: keyboard and joystick devices, the global abort hot keys and the
// run thread's input polls. The run manager, the run window and response collection reach it
// only through this interface. Every poll takes one step without blocking and answers true when
// an input arrived or the run is stopping (the caller tells the two apart by the stop flags); the
// waits loop their poll.
class DeviceInputBase
{
public:
    virtual ~DeviceInputBase() = default;
    // Discards buffered keyboard data, the joystick event queue, a pending hot key and pending
    // keyboard and mouse messages.
    virtual void flush() = 0;
    // Creates the keyboard and joystick devices for the window (null: the run window) and
    // registers the abort hot keys; false on failure.
    virtual bool initialize(RunWindow* window) = 0;

    // A key: its code, positive when pressed and negative when released.
    virtual bool pollKey(qint32& code) = 0;
    bool waitKey(qint32& code);
    // A joystick control event (a code of JoystickControlKeywords).
    virtual bool pollJoystick(qint32& code) = 0;
    bool waitJoystick(qint32& code);
    // A mouse event that the device (an InputDeviceType) accepts.
    virtual bool pollMouse(InputEventRecord& event, int device) = 0;
    bool waitMouse(InputEventRecord& event, int device);
    // A gaze sample (message 1131).
    virtual bool pollGaze(GazeSample& sample) = 0;
    bool waitGaze(GazeSample& sample);

    // An open-ended answer (message 1126): waitOpenEnded blocks on the run queue.
    virtual bool pollOpenEnded(QString& text) = 0;
    virtual bool waitOpenEnded(QString& text) = 0;
    // A speech result (message 1124) of the awaited event (38 recognition, 39 hypothesis).
    virtual bool pollSpeech(QString& text, qint32 speechEventId) = 0;
    bool waitSpeech(QString& text, qint32 speechEventId);
    // The voice key triggered: flag 1.
    virtual bool pollVoiceKey(qint32& flag) = 0;
    bool waitVoiceKey(qint32& flag);
    // A rating-scale answer (1125), survey navigation or item (1128), instruction button (1127).
    virtual bool pollLikert(qint32& code) = 0;
    virtual bool pollSurvey(qint32& code) = 0;
    virtual bool pollInstruct(qint32& code) = 0;
    virtual bool waitLikert(qint32& code) = 0;
    virtual bool waitSurvey(qint32& code) = 0;
    // A byte of a serial device (null: none arrives).
    virtual bool pollPort(SerialDevice* port, qint32& byte) = 0;
    bool waitPort(SerialDevice* port, qint32& byte);
    // A parallel port register: kind 1 the data and kind 2 the status register, OR mask.
    virtual bool pollParallelPort(qint32 portNumber, qint32 kind, quint32& value, quint32 mask) = 0;
    bool waitParallelPort(qint32 portNumber, qint32 kind, quint32& value, quint32 mask);

    virtual void simulateKey(qint32 code) = 0;
    virtual void simulateJoystick(qint32 code) = 0;
    // The byte the serial device or the parallel port reads next in the simulated run modes.
    virtual void simulatePortInput(SerialDevice* port, qint32 value) = 0;
    virtual void simulateParallelPortInput(qint32 value) = 0;
    // A simulated gaze sample at (x, y), posted to the run thread.
    virtual void simulateGaze(double x, double y) = 0;
    // Text for an element that waits for one (the TCP listener): its pending text.
    virtual void simulateText(Element* target, const QString& text) = 0;
    virtual void makeMouseEvent(InputEventRecord& event, qint32 x, qint32 y, int code) = 0;
    virtual bool isPressEvent(quint32 message) = 0;
    // The start of a response window: reads the controller and arms only the controls at rest;
    // false without a controller.
    virtual bool updateJoystick() { return false; }
    // Whether a key ends the run thread's idle wait by itself (the key source wakes it).
    virtual bool keysWakeRunThread() const { return false; }
    // Reads the cursor's position into the script's mouse object. Base: nothing.
    virtual void updateMousePosition() {}
    // Whether a parallel port can be read (the run opened one). Base: false.
    virtual bool hasParallelPort() const { return false; }

    // Every run-thread message reaches this first (before dialog handling and dispatch) while the
    // device input exists; true when it was consumed.
    // The handler may take the message's payload.
    virtual bool handleThreadMessage(platform::RunMessage& message) = 0;
    // A hot-key message against Ctrl+B, Ctrl+Q, Ctrl+D and the script's quit command: sets the
    // matching stop flag (Ctrl+D opens the debug window); true when the wait it arrived in ends.
    virtual bool handleHotKey(quintptr wParam, qintptr lParam) = 0;
};

// Thread messages that the devices post to the run window's thread.
namespace deviceMessage {
inline constexpr quint32 VoiceKey = 960;
inline constexpr quint32 Speech = 1124;
inline constexpr quint32 LikertButton = 1125;
inline constexpr quint32 OpenEndedAnswer = 1126;
inline constexpr quint32 InstructButton = 1127;
inline constexpr quint32 SurveyButton = 1128;
inline constexpr quint32 SimulatedInput = 1129;
inline constexpr quint32 SimulatedSurveyClick = 1130;
inline constexpr quint32 GazeSample = 1131;
} // namespace deviceMessage

} // namespace arvella
