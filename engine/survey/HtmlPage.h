#pragma once

#include "engine/survey/Page.h"

namespace arvella {

// An instruction page that is an HTML file, the <htmlpage> element: /file names it (resolved
// against the script's folder), and expressions embedded in the document show their values as of
// each showing. It must exist when the script is built: a local or UNC file on the file system, an
// ftp file on its server, an http(s) address that loads; a mailto address never exists. Its view
// is HtmlPageWnd, a browser view inside the instruction window.
class HtmlPage final : public Page
{
public:
    explicit HtmlPage(const QString& name);
    ~HtmlPage() override;

    // ---- PropertyBag: file (read only), besides the page's properties.
    bool getProperty(Property& property, ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // An HTML page has attributes, not a text body.
    int parseAttributes(const QString& body) override;
    // /file: a quoted path; every other attribute is refused without a message of its own.
    bool setAttribute(AttributeCommand& command) override;
    // "Mandatory attribute is not defined." for a /file that names nothing, "Could not locate
    // '%1'." for one that does not exist.
    void validate() override;

    // ---- The page
    std::unique_ptr<InstructWnd> createWindow() override;
    // The instruct element's current view substitutes the document's expressions.
    bool refreshText() override;

    const QString& file() const { return m_file; }

private:
    QString m_file;
};

} // namespace arvella
