#include "engine/native/media/ShockwaveFlash.h"

#include "engine/host/RuntimeMessage.h"

namespace arvella {

bool ShockwaveFlash::initialize()
{
    // The control's creation answered false: no internal error message.
    notifyExecutionError(QStringLiteral("Failed to load the Macromedia Shockwave Flash Control. Make sure the "
                                        "control is installed.\nInternal error message: %1"),
                         QString());
    return false;
}

bool ShockwaveFlash::load(const QString&, bool)
{
    return false;
}

bool ShockwaveFlash::play()
{
    return false;
}

bool ShockwaveFlash::videoSize(qint32&, qint32&)
{
    return false;
}

bool ShockwaveFlash::isPlaying(bool& playing)
{
    playing = false;
    return true;
}

bool ShockwaveFlash::stop()
{
    return true;
}

bool ShockwaveFlash::hide()
{
    return true;
}

bool ShockwaveFlash::show()
{
    return true;
}

bool ShockwaveFlash::close()
{
    return true;
}

bool ShockwaveFlash::setLoop(bool)
{
    return true;
}

bool ShockwaveFlash::setRect(qint32 x, qint32 y, qint32 width, qint32 height)
{
    m_rect = PixelRect{x, y, width, height};
    return true;
}

bool ShockwaveFlash::rect(PixelRect& rect)
{
    rect = m_rect;
    return true;
}

} // namespace arvella
