#pragma once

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

} // namespace arvella
