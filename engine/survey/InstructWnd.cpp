/*
 * Paints the empty instruction window and works out where a page goes inside it. The constructor
 * looks up the instruct settings; create() needs them and a display, presents the painted window
 * and sets the page rectangle last, so pageRect() is of use only after create() succeeded.
 */
#include "engine/survey/InstructWnd.h"

#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/flow/InstructSettings.h"
#include "engine/script/Script.h"

namespace arvella {

namespace {

// The rectangle one pixel smaller on every side; a side of 2 pixels or less becomes 0 at its
// middle.
QRect innerRect(const QRect& rect)
{
    // A rectangle of 100 by 2 at (10, 10) becomes one of 98 by 0 at (11, 11).
    QRect inner = rect;
    if (rect.width() <= 2)
        inner.setRect(rect.x() + rect.width() / 2, inner.y(), 0, inner.height());
    else
        inner.setRect(rect.x() + 1, inner.y(), rect.width() - 2, inner.height());
    if (rect.height() <= 2)
        inner.setRect(inner.x(), rect.y() + rect.height() / 2, inner.width(), 0);
    else
        inner.setRect(inner.x(), rect.y() + 1, inner.width(), rect.height() - 2);
    return inner;
}

} // namespace

InstructWnd::InstructWnd()
{
    Script* script = Script::current();
    m_settings = InstructSettings::of(script ? script->instruct() : nullptr);
}

InstructWnd::~InstructWnd() = default;

bool InstructWnd::create()
{
    GraphicsBase* display = GraphicsBase::current();
    if (!display || !m_settings)
        return false;
    const QRect window = m_settings->instructionWindow();

    ColorSetting frame;
    frame.setConstant(ColorSetting::Red, FrameGrey);
    frame.setConstant(ColorSetting::Green, FrameGrey);
    frame.setConstant(ColorSetting::Blue, FrameGrey);
    // The order makes the frame: the whole window is filled with grey, then all but its outermost
    // pixels are covered with the screen colour.
    if (!display->fillScreenRect(window, frame) || !display->fillScreenRect(innerRect(window), m_settings->screenColor()))
        return false;
    if (!display->present(true, false) && !display->primaryRecreated())
        return false;

    // A window of 800 by 600 with a button strip of 50 leaves a page of 760 by 510.
    m_pageRect = QRect(window.x() + PageMargin, window.y() + PageMargin, window.width() - 2 * PageMargin,
                       window.height() - m_settings->buttonAreaHeight() - 2 * PageMargin);
    return true;
}

bool InstructWnd::refreshContent(Element&, EmbeddedExpressionCache&)
{
    return true;
}

} // namespace arvella
