#pragma once

#include <QList>

namespace arvella {

class Element;

// What judging an eye-tracker response asks of the script's eye tracker (the eyetracker
// element): whether the gaze has rested on one of the stimuli long enough. The element's class
// implements it; without it no gaze response matches listed stimuli.
class GazeAreas
{
public:
    virtual ~GazeAreas() = default;

    // True when the gaze hit count and the dwell time at the point reach the tracker's thresholds
    // for one of the stimuli.
    virtual bool testAreasOfInterest(const QList<Element*>& stimuli, double x, double y) = 0;
};

} // namespace arvella
