#pragma once

#include <QRect>

namespace arvella {

class EmbeddedExpressionCache;
class Element;
class InstructSettings;
class Page;

// The view of one kind of instruction page in the instruction window, a rectangle of the run
// window that the instruct element's settings describe. Creating the view frames the window (a
// one-pixel light grey border round the screen colour) and places the page inside it, 20 pixels
// in from every side and clear of the button strip at the bottom.
class InstructWnd
{
public:
    // The frame's colour.
    static constexpr int FrameGrey = 211;
    // The page's distance from the window's edges and from the button strip.
    static constexpr int PageMargin = 20;

    // Reads the settings of the current script's instruct element; without them (no script, or an
    // instruct element that keeps none) the view cannot be created.
    InstructWnd();
    virtual ~InstructWnd();
    InstructWnd(const InstructWnd&) = delete;
    InstructWnd& operator=(const InstructWnd&) = delete;

    // Draws the empty instruction window on the screen and presents it, then computes the page
    // rectangle. False without instruct settings, when a fill failed, or the frame could not be
    // shown and the display could not recover.
    virtual bool create();
    // Shows one page in the instruction window.
    virtual void showPage(Page& page) = 0;
    // Substitutes the expressions of the page's document that the view shows; a view that shows
    // no document of its own (text pages) has nothing to do: true.
    virtual bool refreshContent(Element& page, EmbeddedExpressionCache& expressions);

    QRect pageRect() const { return m_pageRect; }
    // Set while a page is being shown.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

protected:
    // Null when the script's instruct element keeps no settings.
    InstructSettings* settings() const { return m_settings; }

private:
    InstructSettings* m_settings = nullptr;
    QRect m_pageRect;
    bool m_busy = false;
};

} // namespace arvella
