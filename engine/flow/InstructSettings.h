#pragma once

#include <QRect>
#include <QtGlobal>

namespace arvella {

class ARFont;
class ColorSetting;
class Element;
class InstructWnd;

// What the views of instruction pages read of the script's instruct element: where the
// instruction window lies, how much of its bottom the page buttons take, and the colours and font
// of a page. The instruct element's class (Instruct) implements it.
class InstructSettings
{
public:
    virtual ~InstructSettings() = default;

    // The instruction window in run-window pixels, as laid out for the pages being shown.
    virtual QRect instructionWindow() = 0;
    // The height of the strip at the bottom of the instruction window that the page buttons stand
    // in (from the buttons' top edge to the window's bottom edge); page text keeps clear of it.
    virtual qint32 buttonAreaHeight() = 0;
    // The window's background and the colour of page text.
    virtual ColorSetting& screenColor() = 0;
    virtual ColorSetting& textColor() = 0;
    // The page font; null: the defaults element's font.
    virtual ARFont* font() = 0;
    // The input device that turns the pages (an InputDeviceKind).
    virtual qint32 inputDeviceKind() = 0;
    // The view that shows the current page; null while no page is shown.
    virtual InstructWnd* pageWindow() = 0;

    // The element's instruct settings, or null (also for null).
    static InstructSettings* of(Element* element);
};

} // namespace arvella
