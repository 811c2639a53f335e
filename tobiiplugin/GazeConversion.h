#pragma once

#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "platform/tobii/TobiiSdk.h"

#include <QRect>

namespace tobiiplugin {

// Turns an SDK gaze item into a sample in pixels of the display rectangle (counted from its
// top-left corner; negative coordinates and values that are no number stay as they are), stamped
// with the marker, with the focus point picked by the two eyes' validity codes:
//   (0,0) and (2,2): the mean of both eyes; (0,4) and (1,3): the left eye; (3,1) and (4,0): the
//   right eye. Any other pair gives no sample: false, and the sample is to be dropped.
bool gazeSampleOf(const tobiisdk::GazeDataItem& item, const QRect& display, int marker,
                  arvella::GazeSample& sample);

} // namespace tobiiplugin
