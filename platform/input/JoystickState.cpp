/*
 * Converts raw controller readings to the units of JoystickState with arithmetic and a fixed
 * table, keeping no state between calls.
 */
#include "platform/input/JoystickState.h"

#include <cmath>

namespace arvella::platform {

qint32 scaleAxis(qint32 value, qint32 minimum, qint32 maximum, qint32 deadZone)
{
    // An empty or reversed range has no half travel to divide by, so the axis reads as at rest.
    if (maximum <= minimum)
        return 0;
    deadZone = qBound(0, deadZone, 10000);
    // Position from -1 to +1 around the centre of the travel.
    const double centre = (double(minimum) + double(maximum)) / 2.0;
    const double half = (double(maximum) - double(minimum)) / 2.0;
    double position = (double(value) - centre) / half;
    position = qBound(-1.0, position, 1.0);
    const double zone = deadZone / 10000.0;
    const double magnitude = std::fabs(position);
    if (magnitude <= zone || zone >= 1.0)
        return 0;
    // With a range of 0 to 200, a dead zone of 2000 and value 160, position is 0.6 and zone 0.2,
    // giving 0.4 / 0.8 * 1000 = 500.
    const double scaled = (magnitude - zone) / (1.0 - zone) * 1000.0;
    const qint32 rounded = qint32(std::lround(scaled));
    return position < 0 ? -rounded : rounded;
}

quint32 hatAngle(qint32 x, qint32 y)
{
    // Reducing both axes to their sign keeps the index within 0..8.
    const int dx = x < 0 ? -1 : (x > 0 ? 1 : 0);
    const int dy = y < 0 ? -1 : (y > 0 ? 1 : 0);
    // Indexed by (dy + 1) * 3 + (dx + 1).
    static constexpr quint32 Angles[9] = {
        31500, 0,     4500,  // forward-left, forward, forward-right
        27000, JoystickState::Centred, 9000, // left, centre, right
        22500, 18000, 13500, // back-left, back, back-right
    };
    return Angles[(dy + 1) * 3 + (dx + 1)];
}

} // namespace arvella::platform
