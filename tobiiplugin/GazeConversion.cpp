/*
 * Converts one SDK gaze item into the engine's sample in a single pass: raw values are copied
 * first, then the pixel fields are scaled in place, then the focus point is taken from the scaled
 * values. The order matters, because the focus would otherwise be a fraction of the display. The
 * validity pair alone decides whether the sample counts.
 */
#include "tobiiplugin/GazeConversion.h"

namespace tobiiplugin {

namespace {

enum class Focus
{
    Mean,
    Left,
    Right,
    None,
};

Focus focusOf(quint32 left, quint32 right)
{
    const struct
    {
        quint32 left;
        quint32 right;
        Focus focus;
    } pairs[] = {
        {0, 0, Focus::Mean}, {2, 2, Focus::Mean},  {0, 4, Focus::Left},
        {1, 3, Focus::Left}, {3, 1, Focus::Right}, {4, 0, Focus::Right},
    };
    // Pairs match exactly and in order: (0,4) gives the left eye and (4,0) the right, while (4,4)
    // or (0,1) falls through to None.
    for (const auto& pair : pairs) {
        if (pair.left == left && pair.right == right)
            return pair.focus;
    }
    return Focus::None;
}

double scaled(double value, int size)
{
    // On a width of 1920, 0.5 becomes 960 while -1 stays -1. NaN fails the comparison and so also
    // comes back unchanged.
    return value >= 0 ? value * size : value;
}

} // namespace

bool gazeSampleOf(const tobiisdk::GazeDataItem& item, const QRect& display, int marker,
                  arvella::GazeSample& sample)
{
    // Starts from a fresh sample, so nothing of the caller's earlier one survives. The fields are
    // filled even when the result is false.
    sample = arvella::GazeSample();
    sample.timestamp = item.timestamp;
    sample.marker = marker;
    sample.leftValidity = item.leftValidity;
    sample.rightValidity = item.rightValidity;
    sample.leftPixelX = item.leftGazePoint2d.x;
    sample.leftPixelY = item.leftGazePoint2d.y;
    sample.rightPixelX = item.rightGazePoint2d.x;
    sample.rightPixelY = item.rightGazePoint2d.y;
    sample.leftGazeX = item.leftGazePoint3d.x;
    sample.leftGazeY = item.leftGazePoint3d.y;
    sample.leftGazeZ = item.leftGazePoint3d.z;
    sample.rightGazeX = item.rightGazePoint3d.x;
    sample.rightGazeY = item.rightGazePoint3d.y;
    sample.rightGazeZ = item.rightGazePoint3d.z;
    sample.leftEyeX = item.leftEyePosition.x;
    sample.leftEyeY = item.leftEyePosition.y;
    sample.leftEyeZ = item.leftEyePosition.z;
    sample.rightEyeX = item.rightEyePosition.x;
    sample.rightEyeY = item.rightEyePosition.y;
    sample.rightEyeZ = item.rightEyePosition.z;
    sample.leftPupilWidth = sample.leftPupilHeight = item.leftPupilDiameter;
    sample.rightPupilWidth = sample.rightPupilHeight = item.rightPupilDiameter;

    // Right minus left plus one: the rectangle's width and height in pixels.
    const int width = display.right() - display.left() + 1;
    // A 1080-pixel-high display at top 0 has bottom 1079, so the height is 1080. A default QRect
    // gives 0, which turns non-negative coordinates into 0.
    const int height = display.bottom() - display.top() + 1;
    sample.leftPixelX = scaled(sample.leftPixelX, width);
    sample.leftPixelY = scaled(sample.leftPixelY, height);
    sample.rightPixelX = scaled(sample.rightPixelX, width);
    sample.rightPixelY = scaled(sample.rightPixelY, height);

    switch (focusOf(sample.leftValidity, sample.rightValidity)) {
    case Focus::Mean:
        sample.focusPixelX = (sample.leftPixelX + sample.rightPixelX) / 2;
        sample.focusPixelY = (sample.leftPixelY + sample.rightPixelY) / 2;
        return true;
    case Focus::Left:
        sample.focusPixelX = sample.leftPixelX;
        sample.focusPixelY = sample.leftPixelY;
        return true;
    case Focus::Right:
        sample.focusPixelX = sample.rightPixelX;
        sample.focusPixelY = sample.rightPixelY;
        return true;
    case Focus::None:
        break;
    }
    return false;
}

} // namespace tobiiplugin
