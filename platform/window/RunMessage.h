#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>

namespace arvella::platform {

// The message numbers of the run thread's queue. They are the numbers the engine was written
// around (thread messages of its own, the window messages it filters), kept as constants of ours.
namespace RunMessageId {
// Thread messages posted by other threads to the run thread.
inline constexpr quint32 VoiceKeyBuffer = 960;         // voice key: a wave-in buffer or a trigger
inline constexpr quint32 SpeechResult = 1124;          // speech recognition result
inline constexpr quint32 LikertButton = 1125;          // rating-scale button
inline constexpr quint32 OpenEndedAnswer = 1126;       // open-ended answer
inline constexpr quint32 InstructButton = 1127;        // instruction-page button
inline constexpr quint32 SurveyButton = 1128;          // survey navigation or item button
inline constexpr quint32 SimulatedResponse = 1129;     // the monkey's simulated response
inline constexpr quint32 SimulatedSurveyAnswer = 1130; // the monkey's simulated survey click
inline constexpr quint32 GazeSample = 1131;            // a gaze sample (owned copy)
inline constexpr quint32 EngineReport = 1132;          // a worker thread's report (RuntimeMessage payload)

// The survey and speech messages that dialog handling never takes.
inline constexpr quint32 DialogExemptFirst = SpeechResult;
inline constexpr quint32 DialogExemptLast = SurveyButton;

// A hot key of the run: wParam the hot-key id, lParam modifiers (low 16 bits) and virtual key
// (high 16 bits).
inline constexpr quint32 HotKey = 0x0312;

// Window input, translated from the run window's events.
inline constexpr quint32 KeyDown = 0x0100;
inline constexpr quint32 KeyUp = 0x0101;
inline constexpr quint32 SysKeyDown = 0x0104; // with Alt held
inline constexpr quint32 SysKeyUp = 0x0105;
inline constexpr quint32 KeyFirst = KeyDown;
inline constexpr quint32 KeyLast = 0x0109;

inline constexpr quint32 MouseMove = 0x0200; // 512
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
inline constexpr quint32 ExtraButtonDown = 0x020B;
inline constexpr quint32 ExtraButtonUp = 0x020C;
inline constexpr quint32 ExtraButtonDoubleClick = 0x020D; // 525
inline constexpr quint32 MouseFirst = MouseMove;
inline constexpr quint32 MouseLast = ExtraButtonDoubleClick;
} // namespace RunMessageId

// Button and modifier flags of a mouse message's wParam (low 16 bits).
namespace MouseKeyFlag {
inline constexpr quint32 LeftButton = 0x0001;
inline constexpr quint32 RightButton = 0x0002;
inline constexpr quint32 Shift = 0x0004;
inline constexpr quint32 Control = 0x0008;
inline constexpr quint32 MiddleButton = 0x0010;
inline constexpr quint32 ExtraButton1 = 0x0020;
inline constexpr quint32 ExtraButton2 = 0x0040;
} // namespace MouseKeyFlag

// Data that travels with a message and belongs to the queue until a receiver takes the message.
// Receivers recognise theirs with RunMessage::payloadAs<T>().
class MessagePayload
{
public:
    virtual ~MessagePayload();
};

// A payload holding one value of any type.
template <typename T> class PayloadOf final : public MessagePayload
{
public:
    explicit PayloadOf(T value) : value(std::move(value)) {}
    T value;
};

template <typename T> std::unique_ptr<MessagePayload> makePayload(T value)
{
    return std::make_unique<PayloadOf<T>>(std::move(value));
}

// One engine message of the run queue. Move-only: the payload has exactly one owner, the queue
// while the message waits and the receiver after it took the message, so a message nobody reads
// still frees its payload.
struct RunMessage
{
    quint32 id = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
    // The performance counter when the message was posted or the input event arrived.
    qint64 stamp = 0;
    // Window input (it has a window as target); false for thread messages.
    bool windowInput = false;
    std::unique_ptr<MessagePayload> payload;

    // The payload's value when it is a PayloadOf<T>; null otherwise. Observing only.
    template <typename T> const T* payloadAs() const
    {
        const auto* typed = dynamic_cast<const PayloadOf<T>*>(payload.get());
        return typed != nullptr ? &typed->value : nullptr;
    }

    bool isMouseInput() const { return id >= RunMessageId::MouseFirst && id <= RunMessageId::MouseLast; }
};

// Mouse position in a message's lParam: x in the low 16 bits, y in the high 16 bits, both as
// signed 16-bit values (positions left of or above the window are negative).
inline qint64 packPoint(int x, int y)
{
    return qint64((quint32(quint16(qint16(y))) << 16) | quint32(quint16(qint16(x))));
}
inline int pointX(qint64 lParam)
{
    return qint16(quint16(quint64(lParam) & 0xFFFFu));
}
inline int pointY(qint64 lParam)
{
    return qint16(quint16((quint64(lParam) >> 16) & 0xFFFFu));
}

} // namespace arvella::platform
