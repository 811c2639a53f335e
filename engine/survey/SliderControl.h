#pragma once

#include "engine/survey/SurveyControl.h"

namespace arvella {

class ARFont;

// The track bar of a slider item: a range, ticks every increment (unless switched off), Page Up and
// Page Down moving by the increment, the thumb in the middle of the range when made. The control
// tells whether the participant moved the thumb (keys or mouse) since it was made or last positioned
// by the program; a simulated participant's answer counts as moved.
class SliderControl : public SurveyControl
{
public:
    using SurveyControl::SurveyControl;

    // Makes the window at rect (or shows the one there is there again): vertical when orientation
    // is 1, ticks unless ticks is 0; a new window takes the range minimum .. maximum and starts at
    // round((minimum + maximum) / 2). Tool tips are not shown by the toolkit's slider. False when
    // the window could not be made or shown.
    bool create(const PixelRect& rect, ARFont* font, qint32 orientation, qint32 ticks, qint32 toolTips,
                qint32 minimum, qint32 maximum, qint32 increment);
    // The keyboard focus goes to the track bar.
    void setFocus();
    // The thumb's position (0 without a window).
    qint32 position() const;
    // The program's position: the participant has not moved it since.
    void setPosition(qint32 position);
    // A simulated participant's answer: the thumb goes to position and counts as moved.
    void simulateMove(qint32 position);
    // Whether the thumb was moved by the participant since it was made or last positioned.
    bool userChanged() const;
    // The middle of a range, halves away from zero.
    static qint32 middle(qint32 minimum, qint32 maximum);

private:
    RunSlider* slider() const;

    bool m_simulatedMove = false;
};

} // namespace arvella
