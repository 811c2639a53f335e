/*
 * Wraps the toolkit's track bar for one slider item. Except for create, the methods that use the
 * window do nothing, or give 0 or false, while it does not exist. Two marks tell whether the thumb
 * was moved: the toolkit's own and m_simulatedMove, which simulateMove sets and setPosition
 * clears.
 */
#include "engine/survey/SliderControl.h"

#include "engine/display/GraphicsBase.h"

#include <cmath>

namespace arvella {

bool SliderControl::create(const PixelRect& rect, ARFont* font, qint32 orientation, qint32 ticks, qint32 toolTips,
                           qint32 minimum, qint32 maximum, qint32 increment)
{
    // A window that exists is shown again at rect and nothing more: minimum, maximum and increment
    // are used for a new one alone.
    Q_UNUSED(toolTips)
    if (exists())
        return reshow(rect, 72, QStringLiteral("survey\\win\\SliderControl"));
    RunControls* controls = runControls();
    if (controls == nullptr)
        return false;
    GraphicsBase* display = GraphicsBase::current();
    const bool rightToLeft = display != nullptr && display->isRightToLeft();
    if (!adopt(controls->createSlider(takeControlId(), rect, orientation == 1, ticks != 0, rightToLeft), font))
        return false;
    m_simulatedMove = false;
    slider()->setRange(minimum, maximum, increment);
    slider()->setPosition(middle(minimum, maximum));
    setRect(rect);
    return true;
}

RunSlider* SliderControl::slider() const
{
    return static_cast<RunSlider*>(window());
}

void SliderControl::setFocus()
{
    if (exists())
        window()->setFocus();
}

qint32 SliderControl::position() const
{
    return exists() ? slider()->position() : 0;
}

void SliderControl::setPosition(qint32 position)
{
    if (!exists())
        return;
    slider()->setPosition(position);
    m_simulatedMove = false;
}

void SliderControl::simulateMove(qint32 position)
{
    if (!exists())
        return;
    slider()->setPosition(position);
    m_simulatedMove = true;
}

bool SliderControl::userChanged() const
{
    return exists() && (m_simulatedMove || slider()->userChanged());
}

qint32 SliderControl::middle(qint32 minimum, qint32 maximum)
{
    // The sum is taken in double because two large qint32 values could overflow. 0 and 5 give 2.5,
    // so 3.
    return qint32(std::lround((double(minimum) + double(maximum)) / 2.0));
}

} // namespace arvella
