#pragma once

namespace arvella {

struct GazeSample;

// The eye tracker's side of a gaze sample that reached the run thread: its current positions,
// statistics and area hits. The eye-tracker engine implements it; without one samples only reach
// the trial and the gaze polls.
class GazeReceiver
{
public:
    virtual ~GazeReceiver() = default;
    virtual void processGazeSample(const GazeSample& sample) = 0;
};

} // namespace arvella
