#pragma once

#include "engine/survey/InstructWnd.h"

#include <memory>

namespace arvella {

class WebBrowser;

// The view of HTML instruction pages: a browser view (WebBrowser) over the page rectangle of the
// instruction window, with borders and scroll bars. Each page shown navigates to its file and
// substitutes the expressions embedded in the document. While the page loads, the mouse cursor
// is hidden unless the pages are turned with the mouse (or the instruct buttons).
class HtmlPageWnd final : public InstructWnd
{
public:
    HtmlPageWnd();
    ~HtmlPageWnd() override;

    // The instruction window, then the browser over the page rectangle; the browser's answer.
    bool create() override;
    void showPage(Page& page) override;
    // Reads the document, expands its expressions for page with expressions and writes it back:
    // true when nothing could be read or the write succeeded.
    bool refreshContent(Element& page, EmbeddedExpressionCache& expressions) override;

    WebBrowser* browser() const { return m_browser.get(); }

private:
    std::unique_ptr<WebBrowser> m_browser;
};

} // namespace arvella
