#pragma once

#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/model/Element.h"

#include <QString>

#include <memory>
#include <vector>

namespace arvella {

class ExpressionSetting;
class InstructWnd;

// An instruction page of text, the <page> element: its body is the page. Written over several
// script lines it reads as one line ("^" breaks a line, "~" keeps the character after it), and
// expressions embedded in it ("<% values.score %>") show their values as of each showing. The
// instruct element shows pages through a view that the page makes (createWindow).
//
// Properties: content (the text shown, as substituted for the showing under way; writing replaces
// the page text), and content.1, content.2, ... one per embedded expression in order of first
// appearance: reading evaluates that expression, writing makes it that constant value.
class Page : public Element
{
public:
    // A <page> of the script; the body, parsed with the definition, is its text.
    explicit Page(const QString& name);
    // A page that owner makes for its own use (a block's feedback), with its text at once; no name
    // when name is empty.
    Page(Element* owner, const QString& name, const QString& text);
    ~Page() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // content, and one numbered content per embedded expression.
    void registerProperties() override;

    // ---- Element
    // The body is the page: setPageText, then normalisePageText.
    int parseAttributes(const QString& body) override;
    // A page takes no attribute: every command is refused.
    bool setAttribute(AttributeCommand& command) override;

    // ---- The page
    // The view that shows pages of this kind, its window drawn; null when it could not be made or
    // drawn.
    virtual std::unique_ptr<InstructWnd> createWindow();
    // The text with the page's embedded expressions substituted as of now.
    virtual void expandText(const QString& text, QString& out);
    // Substitutes the page text's embedded expressions into the displayed text; false (and the
    // page text unchanged as displayed text) when it has none.
    virtual bool refreshText();

    // Stores the text and collects its embedded expressions: each one not met before becomes a
    // setting of the page (compiled with the script) and the next numbered content property. An
    // empty expression ends the collecting.
    void setPageText(const QString& text);
    const QString& pageText() const { return m_pageText; }
    const QString& displayedText() const { return m_displayedText; }
    // The text shown is substituted anew at every showing: the view lets it go once it is shown.
    void clearDisplayedText() { m_displayedText.clear(); }
    int expressionCount() const { return int(m_expressionList.size()); }
    EmbeddedExpressionCache& expressions() { return m_expressions; }

    // A page body as shown: carriage returns dropped, line feeds as blanks, "^" as a line break,
    // then every "~" escape resolved ("~~" and the pairs of quoted text as there, "~" before any
    // other character dropped, the character kept); a "~" that ends the text stays.
    static QString normalisePageText(const QString& body);

protected:
    // The base of the page kinds with a type of their own (HtmlPage).
    Page(const QString& name, ElementTypeCode type);

private:
    void registerExpressionProperty(int number);

    QString m_pageText;
    QString m_displayedText;
    // Expression text (trimmed, lower case, as the substitution looks it up) -> setting.
    EmbeddedExpressionCache m_expressions;
    // The same settings in order of first appearance: content.n is the n-th.
    std::vector<ExpressionSetting*> m_expressionList;
};

} // namespace arvella
