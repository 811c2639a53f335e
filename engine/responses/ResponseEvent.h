#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// Gaze validity code of an eye with no sample.
inline constexpr qint32 GazeValidityNone = 4;

// One collected response, as the response collection hands it to the value sets for judging.
struct ResponseEvent
{
    // Key code (negative for a release), joystick control, button or answer number, port byte or
    // the voice-key flag.
    qint32 code = 0;
    // Recognised speech, a typed answer or a received message.
    QString text;
    // The mouse event (a MouseEvent index, 0-10), -1 when there is none.
    qint32 eventIndex = -1;
    qint32 x = 0;
    qint32 y = 0;
    // The gaze focus point and the validity codes of both eyes (0 valid, GazeValidityNone none).
    double gazeX = 0.0;
    double gazeY = 0.0;
    qint32 leftValidity = GazeValidityNone;
    qint32 rightValidity = GazeValidityNone;

    // Code 0, no text, no mouse event at (0, 0), no gaze.
    void clear() { *this = ResponseEvent(); }
};

} // namespace arvella
