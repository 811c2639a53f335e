#pragma once

#include "engine/display/PixelRect.h"
#include "engine/model/Element.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella {

class ExpressionSetting;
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
    using Element::Element;
    ~SurveyItem() override;

    // Lays the item out on page with question number (-1: unnumbered) with its frame's top at top
    // (pixels of the canvas); false when a step failed.
    virtual bool layout(SurveyPage& page, qint32 questionNumber, qint32 top) = 0;
    // The rectangle of everything the item occupies (window pixels once laid out).
    virtual const PixelRect& rect() const = 0;
    // True when the item has no position of its own: the page then stacks it below the one before.
    virtual bool usesPageLayout() const = 0;
    // Draws the caption into the page's surface and shows the controls; false when either failed.
    virtual bool draw() = 0;
    // Gives the keyboard focus to the item's control.
    virtual void setFocus() = 0;
    // Fills the item's rectangle of the page's surface with the screen colour (its controls hidden).
    virtual bool erase() = 0;
    // Reads the answers back from the controls, erases the item and deletes its controls.
    virtual void destroyControls() = 0;
    // Whether the item's control window exists (an item without controls: false).
    virtual bool hasControl() const = 0;
    // Gives the item an answer as a simulated participant would.
    virtual void simulateAnswer() = 0;

    // A question takes a question number; captions and images do not.
    virtual bool isQuestion() const = 0;
    // The number of answers and data columns of the item.
    virtual qint32 answerCount() const = 0;
    // The column name of the answer (index below answerCount): the item's name, or, when two or
    // more pages list the item, the page's name, "_" and the item's name.
    virtual const QString& columnName(qint32 index, const SurveyPage* page) = 0;
    // The answer's text (read from the controls while they exist).
    virtual const QString& answer(qint32 index) = 0;
    virtual void setAnswer(qint32 index, const QString& text) = 0;
    // True when the answer matches the item's correct values, or when it has none.
    virtual bool isCorrect() = 0;
    // Whether the answer is acceptable (required, valid values).
    virtual bool validateAnswer() = 0;
    // The expression of /defaultresponse, or null.
    virtual ExpressionSetting* defaultResponse() const = 0;

    // validateAnswer; in the simulated run modes (monkey, fast) the answer passes whatever it is,
    // and nothing is redrawn; otherwise the caption is drawn again in its normal colour, or in red
    // when the answer failed.
    bool validateAndFlag();

    // The number of page question lists that name the item (a /questions list parsed adds one).
    qint32 pageCount() const { return m_pageCount; }
    void addPageReference() { ++m_pageCount; }

protected:
    // Draws the displayed caption into the page's surface again, in the item's text colour when
    // valid, else in red; false when drawing failed.
    virtual bool flagCaption(bool valid) = 0;

private:
    qint32 m_pageCount = 0;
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
