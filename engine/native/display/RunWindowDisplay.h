#pragma once

#include <QRect>

namespace arvella {

// What the run window needs of the display: its layout when the window is made, and clearing and
// presenting the screen. The display installs itself in its run context for its lifetime
// (RunContext::setRunWindowDisplay; directly or through a small adapter when its own operations
// differ in form), and the run window finds it there.
class RunWindowDisplay
{
public:
    virtual ~RunWindowDisplay();

    // Computes the window and screen rectangles from the display's settings.
    virtual void updateLayout() = 0;
    // The run window's client rectangle on the desktop (the whole screen unless a window size is
    // set).
    virtual QRect windowRect() const = 0;
    // The screen the run is shown on.
    virtual QRect screenRect() const = 0;
    // True when the script set a window size: the run window then has a caption and a close box.
    virtual bool hasWindowSize() const = 0;
    // Fills the screen with the script's screen colour; false on failure.
    virtual bool clearScreen() = 0;
    // Presents the drawn frame, waiting for the vertical blank when asked, also when nothing
    // changed when forced; false on failure.
    virtual bool present(bool waitForVerticalBlank, bool force) = 0;
    // Asked after a failed present; whether the display had to remake its surfaces.
    virtual bool primaryRecreated() = 0;
    // True while the display can present.
    virtual bool isActive() const = 0;
    // The window's native window was made anew (Qt does so when a widget composing through OpenGL
    // first joins it): a
    // display that draws into it takes the new one, keeping the picture. Nothing by default.
    virtual void windowRecreated() {}
};

} // namespace arvella
