#pragma once

#include "engine/eyetracking/EyeTrackerPlugin.h"

#include <QtGlobal>

namespace arvella {

// What response collection does with the script's eye tracker (the eyetracker element) around
// every response window: the gaze statistics start anew and the plug-in tracks while the window
// is open. The element's class implements it; without it nothing happens (gaze samples then come
// only from elsewhere).
class GazeTracking
{
public:
    virtual ~GazeTracking() = default;

    // Forgets the gaze hits and dwell times that area tests count.
    virtual void resetGazeStatistics() = 0;
    // Whether the tracker's plug-in is loaded.
    virtual bool isPluginLoaded() const = 0;
    // The plug-in starts or stops delivering samples.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    // Posts a simulated sample at the point (the monkey's gaze) to the run thread; false when the
    // tracker posts none, and the caller posts its own.
    virtual bool postSimulatedGaze(double x, double y)
    {
        Q_UNUSED(x);
        Q_UNUSED(y);
        return false;
    }
};

// A simulated sample at (x, y): all three pixel points there, both eyes valid, pupils 1.0, the
// marker given, time stamp 0.
inline GazeSample simulatedGazeSample(double x, double y, qint32 marker)
{
    GazeSample sample;
    sample.leftPixelX = sample.rightPixelX = sample.focusPixelX = x;
    sample.leftPixelY = sample.rightPixelY = sample.focusPixelY = y;
    sample.leftPupilWidth = sample.leftPupilHeight = sample.rightPupilWidth = sample.rightPupilHeight = 1.0f;
    sample.leftValidity = sample.rightValidity = GazeSample::Valid;
    sample.marker = marker;
    return sample;
}

} // namespace arvella
