#pragma once

#include "engine/display/PixelRect.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/Element.h"
#include "engine/responses/ResponseValues.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella {

class ARFont;
class ColorSetting;
class ExpressionSetting;
class List;
class SurveyPage;

// Everything a survey page lists in its /questions: text boxes, option lists, sliders, captions,
// images. An item lays itself out on the page that presents it (below the item before it, or at
// its own position), draws its caption into the page's surface, shows its window controls and
// keeps its answers between presentations; the page restores answers from its own answer list,
// validates the items when Next or Finish is clicked and records their answers.
//
// This is what the page and the survey call on an item, in the order of one presentation:
// layout, rect and usesPageLayout to stack the items; draw, then setFocus on the first; answerCount,
// columnName and setAnswer to restore earlier answers or the default; validateAndFlag on Next or
// Finish; isCorrect, answerCount, columnName and answer when the page records; erase and
// destroyControls when the page finishes. In the simulated run modes the page asks hasControl and
// simulateAnswer.
class SurveyItem : public Element
{
public:
    SurveyItem(const QString& name, const QString& baseText, ElementTypeCode type);
    // A text box that owner makes for itself (the box of an option item's "other" choice), named
    // after its owner.
    SurveyItem(Element* owner, const QString& name);
    ~SurveyItem() override;

    bool setAttribute(AttributeCommand& command) override;
    void registerProperties() override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // Lays the item out on page with question number (-1: unnumbered) with its frame's top at top
    // (pixels of the canvas): frame, numbered caption, subcaption, then the control (sizeControl);
    // false when a step failed.
    virtual bool layout(SurveyPage& page, qint32 questionNumber, qint32 top);
    // The rectangle of everything the item occupies (window pixels once laid out).
    virtual const PixelRect& rect() const { return m_itemRect; }
    // True when the item has no position of its own: the page then stacks it below the one before.
    virtual bool usesPageLayout() const { return !m_hposition && !m_vposition; }
    // Draws the caption into the page's surface and shows the controls; false when either failed.
    virtual bool draw();
    // Gives the keyboard focus to the item's control.
    virtual void setFocus() = 0;
    // Fills the item's rectangle of the page's surface with the screen colour (its controls hidden).
    virtual bool erase();
    // Reads the answers back from the controls, erases the item and deletes its controls.
    virtual void destroyControls();
    // Whether the item's control window exists (an item without controls: false).
    virtual bool hasControl() const = 0;
    // Gives the item an answer as a simulated participant would.
    virtual void simulateAnswer() = 0;

    // A question takes a question number; captions and images do not.
    virtual bool isQuestion() const { return true; }
    // The number of answers and data columns of the item.
    virtual qint32 answerCount() const { return 1; }
    // The column name of the answer (index below answerCount): the item's name, or, when two or
    // more pages list the item, the page's name, "_" and the item's name.
    virtual const QString& columnName(qint32 index, const SurveyPage* page);
    // The answer's text (read from the controls while they exist).
    virtual const QString& answer(qint32 index) = 0;
    virtual void setAnswer(qint32 index, const QString& text) = 0;
    // True when the answer matches the item's correct values, or when it has none.
    virtual bool isCorrect();
    // Whether the answer is acceptable (required, valid values).
    virtual bool validateAnswer();
    // The expression of /defaultresponse, or null.
    virtual ExpressionSetting* defaultResponse() const { return m_defaultResponse.get(); }

    // validateAnswer; in the simulated run modes (monkey, fast) the answer passes whatever it is,
    // and nothing is redrawn; otherwise the caption is drawn again in its normal colour, or in red
    // when the answer failed.
    bool validateAndFlag();

    // The number of page question lists that name the item (a /questions list parsed adds one).
    qint32 pageCount() const { return m_pageCount; }
    void addPageReference() { ++m_pageCount; }

    // ---- What the layout keeps
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& text) { m_caption = text; }
    const QString& displayedCaption() const { return m_displayedCaption; }
    const QString& subcaption() const { return m_subcaption; }
    const PixelRect& captionRect() const { return m_captionRect; }
    const PixelRect& subcaptionRect() const { return m_subcaptionRect; }
    const PixelRect& itemRect() const { return m_itemRect; }
    bool isLaidOut() const { return m_laidOut; }
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // -1 unset, 0 horizontal, 1 vertical.
    qint32 orientation() const { return m_orientation; }
    List* monkeyResponse() const { return m_monkeyResponse; }
    // The settings of /size (null when not given).
    ExpressionSetting* widthSetting() const { return m_width.get(); }
    ExpressionSetting* heightSetting() const { return m_height.get(); }
    // Gives the item a position of its own in pixels.
    void setPosition(qint32 x, qint32 y);
    // Whether the caption and subcaption are laid out and drawn (false for the box of an "other"
    // choice, which its option labels).
    bool showsCaption() const { return m_showsCaption; }
    void setShowsCaption(bool shows) { m_showsCaption = shows; }
    // The height of an edit line in the response font on page: the caption measured, plus 6 (0
    // when it cannot be measured).
    qint32 editLineHeight(SurveyPage& page);
    // The gap (pixels) between the caption block and the control; 0 without caption and subcaption.
    qint32 captionSpacing() const;

    // ---- Fonts and colour: the item's own, else its page's, else the script's default
    ARFont* captionFont() const;
    ARFont* responseFont() const;
    ARFont* subcaptionFont() const;
    // The item's text colour, else its page's, else opaque black.
    ColorSetting* textColor();

    // Line breaks and tabs of an answer become spaces ("\r\n" one space).
    static QString normalizeAnswerText(QString text);

protected:
    // Places the control below or beside the caption block and unites its rectangle into the item
    // rectangle; false when the control cannot be made.
    virtual bool sizeControl(bool reentry) = 0;
    // Creates or shows the item's controls.
    virtual bool showControls() = 0;
    // Copies the controls' state into the answers.
    virtual void readAnswer() = 0;
    virtual bool layoutCaption(qint32 availableWidth);
    virtual bool layoutSubcaption(qint32 availableWidth);
    virtual bool drawCaption();
    virtual bool resetLayout();
    // The canvas rectangles to window coordinates (subclasses add their own).
    virtual void adjustRects();
    virtual void numberCaption(qint32 questionNumber);
    virtual void updateCaption();
    // Draws the displayed caption into the page's surface again, in the item's text colour when
    // valid, else in red; false when drawing failed.
    virtual bool flagCaption(bool valid);

    // Reports a value of an attribute that could not be parsed ("Unable to parse command."); false.
    bool reportUnparsable();
    // The frame (x, y, available width, height) of the last layout.
    void placeFrame(qint32 top);
    // A rectangle from canvas to window coordinates.
    static void toWindow(PixelRect& rect);
    // Unites b into a, ignoring empty rectangles.
    static void uniteNonEmpty(PixelRect& a, const PixelRect& b);
    // The pixels of a setting along its axis (0 when absent).
    static qint32 pixels(ExpressionSetting* setting);
    // A size or position setting's value, else fallback (pixels of the item's rectangle).
    static void readExtent(ExpressionSetting* setting, qint32 fallback, ExpressionValue& value);
    // Sets a size or position setting, made on the axis when missing (a bare number is pixels).
    bool writeExtent(std::unique_ptr<ExpressionSetting>& setting, qint32 axis, const ExpressionValue& value);
    // A numeric setting's value, else 0.
    static void readSetting(ExpressionSetting* setting, ExpressionValue& value);
    // Sets a numeric setting (no axis), made when missing.
    bool writeSetting(std::unique_ptr<ExpressionSetting>& setting, const ExpressionValue& value);
    // Fills rect of the page's surface with the screen colour.
    bool fillOnSurface(const PixelRect& rect);
    // The text with its embedded expressions substituted (the item's cache of them).
    QString expandExpressions(const QString& text);
    // A value drawn from /monkeyresponse, its embedded expressions substituted; false without the
    // attribute.
    bool drawMonkeyResponse(QString& value);

    SurveyPage* page() const { return m_page; }
    ValidResponseValues& validValues() { return m_valid; }
    CorrectResponseValues& correctValues() { return m_correct; }
    // A plain answer 0, for the items that keep one text.
    QString m_answerText;
    // False only for the text box of an "other" choice.
    bool m_showsCaption = true;
    PixelRect m_itemRect{0, 0, 0, 0};
    PixelRect m_frame{0, 0, 0, 0};
    std::unique_ptr<ExpressionSetting> m_width;
    std::unique_ptr<ExpressionSetting> m_height;
    std::unique_ptr<ExpressionSetting> m_hposition;
    std::unique_ptr<ExpressionSetting> m_vposition;

private:
    qint32 m_pageCount = 0;
    SurveyPage* m_page = nullptr;
    QString m_caption;
    QString m_displayedCaption;
    QString m_subcaption;
    QString m_columnName;
    EmbeddedExpressionCache m_expressions;
    std::unique_ptr<ExpressionSetting> m_defaultResponse;
    List* m_monkeyResponse = nullptr;
    // The gap below the caption block, and the one between caption and subcaption.
    std::unique_ptr<ExpressionSetting> m_captionGap =
        std::make_unique<ExpressionSetting>(this, 1.5, ExpressionSetting::Vertical, ARExtent::Pct);
    std::unique_ptr<ExpressionSetting> m_subcaptionGap =
        std::make_unique<ExpressionSetting>(this, 0.5, ExpressionSetting::Vertical, ARExtent::Pct);
    PixelRect m_captionRect{0, 0, 0, 0};
    PixelRect m_subcaptionRect{0, 0, 0, 0};
    bool m_required = true;
    bool m_laidOut = false;
    qint32 m_orientation = -1;
    std::unique_ptr<ARFont> m_font;
    std::unique_ptr<ARFont> m_responseFont;
    std::unique_ptr<ARFont> m_subcaptionFont;
    std::unique_ptr<ColorSetting> m_textColor;
    std::unique_ptr<ColorSetting> m_black;
    std::unique_ptr<ColorSetting> m_red;
    CorrectResponseValues m_correct{this};
    ValidResponseValues m_valid{this};
};

// The survey item of an element (null for any other element and for null).
SurveyItem* surveyItem(Element* element);

// The maker of survey items by element type for the script's factory: null (the default) leaves
// the type to the plain elements. The item classes install theirs; tests install items of their
// own.
using SurveyItemFactory = std::function<std::unique_ptr<Element>(ElementTypeCode type, const QString& name)>;
void setSurveyItemFactory(SurveyItemFactory factory);
// The item made by the installed factory, or null.
std::unique_ptr<Element> createSurveyItem(ElementTypeCode type, const QString& name);

} // namespace arvella
