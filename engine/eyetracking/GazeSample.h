#pragma once

#include <QtGlobal>

namespace arvella {

// One eye-tracker sample as a plug-in hands it to the host and the host posts it to the run thread
// (message 1131): 200 bytes, the size first. Positions are pixels of the screen.
struct GazeSample
{
    static constexpr qint32 Valid = 0;
    static constexpr qint32 NoEye = 4;

    qint32 size = 200;
    qint32 reserved = 0;
    quint64 device = 0; // 0 for a simulated sample
    qint64 timeStamp = 0;
    qint64 marker = 0;
    double leftX = 0, leftY = 0;
    double rightX = 0, rightY = 0;
    double focusX = 0, focusY = 0;
    double leftGaze3d[3] = {0, 0, 0};
    double rightGaze3d[3] = {0, 0, 0};
    double leftEye3d[3] = {0, 0, 0};
    double rightEye3d[3] = {0, 0, 0};
    float leftPupilWidth = 0, leftPupilHeight = 0, rightPupilWidth = 0, rightPupilHeight = 0;
    qint32 leftValidity = NoEye;
    qint32 rightValidity = NoEye;
};
static_assert(sizeof(GazeSample) == 200, "a gaze sample is 200 bytes");

} // namespace arvella
