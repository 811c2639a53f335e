#pragma once

#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/stimuli/VisualStimulus.h"

#include <memory>

namespace arvella {

class WebBrowser;

// The <html> element: a web page or a local HTML file shown in a browser view (WebBrowser) that
// the run window carries over the stimulus rectangle. Without /width and /height it covers the
// canvas. Its items are addresses or paths (resolved against the script's folder, except
// addresses beginning "about:"), each checked to exist when the script is built.
//
// Per display: prepare places the rectangle and makes the browser object; the first draw makes
// the browser window, navigates to the current item (the run window's messages pumped meanwhile),
// expands the expressions embedded in the document ("<% ... %>") and clears the screen under the
// window; later draws of the same display only clear the screen under it again; release deletes
// the browser. With an input device other than the mouse (or mousekey, or instruct) the mouse
// cursor is hidden over the page.
//
// /showborders (a sunken 3-D frame) and /showscrollbars, both true by default, are the browser's
// switches.
class Html final : public VisualStimulus
{
public:
    explicit Html(const QString& name);
    ~Html() override;

    // ---- Element
    // /showborders and /showscrollbars; the rest to the visual stimulus.
    bool setAttribute(AttributeCommand& command) override;
    // The stimulus's checks, then each item's file: "Unable to open file '%1'." with the path,
    // or with "unknown" for an item without one. A list that is reloaded at display time is
    // checked when shown instead.
    void validate() override;

    // ---- Stimulus
    // Each item resolved (an "about:" address taken as written) into the item paths, and listed
    // once among the script's referenced paths. Remote pages are not read here.
    void loadItem() override;
    bool prepare() override;
    void release() override;
    // The first draw of a display shows the page; false when the item number names no item
    // ("Item %1 is not defined."), the window could not be made or the expanded document could
    // not be written. Every draw clears the screen under the page.
    bool draw() override;
    // Nothing with no erasing; else the visual stimulus's erase.
    bool erase() override;

    bool showsBorders() const { return m_showBorders; }
    bool showsScrollBars() const { return m_showScrollBars; }
    // The browser of the display being prepared or shown; null otherwise.
    WebBrowser* browser() const { return m_browser.get(); }

private:
    std::unique_ptr<WebBrowser> m_browser;
    EmbeddedExpressionCache m_expressions;
    bool m_showBorders = true;
    bool m_showScrollBars = true;
    // The page of this display is shown: later draws leave the browser alone.
    bool m_pageShown = false;
};

} // namespace arvella
