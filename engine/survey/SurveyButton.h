#pragma once

#include "engine/survey/SurveyControl.h"

#include <QString>

namespace arvella {

// A button among a survey item's controls: the base of the option buttons. A kind's create makes
// its window at rect with caption (first: the button that starts the item's group of buttons) or
// shows the one it has there again.
class SurveyButton : public SurveyControl
{
public:
    using SurveyControl::SurveyControl;

    virtual bool create(const PixelRect& rect, const QString& caption, bool first) = 0;
};

} // namespace arvella
