#pragma once

#include <QtGlobal>

namespace arvella {

// What the build and the run need of the script's eye tracker (the eyetracker element): the
// element itself comes with eye tracking. The script holds at most one.
class EyeTrackerServices
{
public:
    virtual ~EyeTrackerServices() = default;

    // Hands the element's attribute values to the tracker's plug-in and connects it. False when
    // there is no host or no plug-in, or a call fails; the run then does not start.
    virtual bool connect() = 0;
    // Whether the tracker calibrates when the run starts; on unless the script turns it off.
    virtual bool calibrationEnabled() const = 0;
    // Runs the calibration; false when it failed, and the run does not start.
    virtual bool calibrate() = 0;
    // Hands a marker value to the tracker's plug-in, which writes it into the gaze log (a port
    // stimulus's values); true on success. A tracker without markers answers false.
    virtual bool setMarker(qint64 value)
    {
        Q_UNUSED(value);
        return false;
    }
    // Disconnects the tracker and destroys its plug-in; later calls do nothing. The run manager
    // calls it when a run ends; the tracker calls it itself when it goes.
    virtual void releasePlugin() {}
};

} // namespace arvella
