#pragma once

#include "engine/model/ScriptObject.h"

namespace arvella {

// The script object "mouse": the last mouse position the run saw, in the display's pixels
// (mouse.x, mouse.y), -1 until the first position arrives. Read only. The device input and the
// response collection keep it current.
class Mouse : public ScriptObject
{
public:
    Mouse();

    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    virtual void setPosition(qint32 x, qint32 y);
    qint32 x() const { return m_x; }
    qint32 y() const { return m_y; }

private:
    qint32 m_x = -1;
    qint32 m_y = -1;
};

} // namespace arvella
