/*
 * Keeps the last position passed to setPosition and offers it to scripts as x and y. setProperty
 * refuses each write, so setPosition is the one way to change it.
 */
#include "engine/devices/Mouse.h"

#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"

namespace arvella {

Mouse::Mouse() : ScriptObject(QStringLiteral("mouse"))
{
    // Qualified because virtual dispatch doesn't reach a derived override during construction.
    Mouse::registerProperties();
}

bool Mouse::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::x:
        value.setInt(m_x);
        return true;
    case prop::y:
        value.setInt(m_y);
        return true;
    default:
        return false;
    }
}

bool Mouse::setProperty(Property&, const ExpressionValue&)
{
    return false;
}

void Mouse::registerProperties()
{
    addProperty(prop::x, true, -1, -1);
    addProperty(prop::y, true, -1, -1);
}

void Mouse::setPosition(qint32 x, qint32 y)
{
    m_x = x;
    m_y = y;
}

} // namespace arvella
