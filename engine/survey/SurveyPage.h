#pragma once

#include "engine/attributes/EventList.h"
#include "engine/devices/MonkeySurveyPage.h"
#include "engine/display/PixelRect.h"
#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/flow/Trial.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/survey/SurveySettings.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace arvella {

class ARFont;
class ColorSetting;
class ExpressionSetting;
class GraphicsSurface;
class NavigationButton;
class Survey;
class SurveyItem;

// The <surveypage> element: one screen of survey items under a caption and a subcaption, with the
// Next (Finish on the last page) and Back buttons. Inside a <survey> the survey numbers its pages
// and questions, offers Back moves and writes the page's answers to its own file; on its own in a
// block each answer becomes a row of the main data file. Settings the page leaves unset come from
// its survey, then from built-in defaults.
//
// A presentation: prepare lays the page out (numbers, caption, items, button rectangles) into an
// off-screen surface; presentAndRespond draws it, restores the answers of an earlier presentation,
// places the buttons and runs the trial's frame loop until a navigation button is clicked and the
// answers validate (Back is always accepted); recordData stores or writes the answers; finish
// erases the page and deletes its controls and buttons.
class SurveyPage : public Trial, public MonkeySurveyPage
{
public:
    explicit SurveyPage(const QString& name);
    ~SurveyPage() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- Element
    // The trial's defaults; the input device is always the survey items'.
    void applyDefaults() override;
    bool setAttribute(AttributeCommand& command) override;
    // The first empty /questions entry is "surveypage n is unassigned."; a trial's own checks do
    // not apply.
    void validate() override;

    // ---- Event
    // While recording: the current item's answer; else the last item's first answer.
    QString response() override;
    // Survey items become page items; anything else a stimulus of the trial. True.
    bool addMember(Element* member) override;

    // ---- Trial
    void finish() override;
    bool presentAndRespond() override;
    bool prepare() override;
    // While recording: the current item's column name; else /trialcode; else the page's name.
    QString trialCode() const override;
    void recordData() override;
    // Back is valid at once; Next and Finish when every presented item validates.
    bool isValidResponse(const ResponseMatch& matches) override;
    // Every presented item's answer is correct.
    bool isCorrectResponse(const ResponseMatch& matches) override;
    // The arrow cursor, always shown.
    void mouseCursorVisible() override;

    // ---- MonkeySurveyPage
    // Each presented item with a control answers as a simulated participant.
    void generateMonkeyResponses() override;
    // A page of a survey past its first page, unless showbackbutton says no.
    bool isBackButtonShown() const override;

    // ---- The page's operations
    virtual bool layout();
    // Removes the items' controls and the navigation buttons; dialog navigation off.
    virtual void destroyControls();
    virtual void eraseNavigationButtons();
    // The caption, subcaption, content and button rectangles from canvas to window pixels.
    virtual void adjustRects();

    // True outside a survey; inside, for the page of the last /pages entry (unless that entry
    // lists more pages after this one).
    bool isLastPage() const;
    // The answer entries (column + "_response", column + "_latency"), once per page object: a
    // survey that runs again keeps its earlier answers.
    void resetAnswers();
    // Sets the answer entries of column; a missing entry is not created.
    void storeAnswers(const QString& column, const QString& answer, qint64 latency);
    // The answer list in order: (entry name, value).
    const std::vector<std::pair<QString, QString>>& answerList() const { return m_answers; }
    // The survey pages among the page's members (child pages), in order.
    QList<SurveyPage*> childPages() const;

    // ---- State
    Survey* survey() const;
    const QList<Element*>& pageItems() const { return m_pageItems; }
    const QList<SurveyItem*>& presentedItems() const { return m_presented; }
    EventList& questionList() { return m_questions; }
    // The code of the last click (5005 Next or Finish, 5006 Back); 0 before one.
    qint32 responseCode() const { return lastResponse().code; }
    qint32 firstQuestionNumber() const { return m_firstQuestionNumber; }
    qint32 currentQuestionNumber() const { return m_currentQuestionNumber; }
    const QString& displayedCaption() const { return m_displayedCaption; }
    const PixelRect& contentRect() const { return m_contentRect; }
    const PixelRect& nextRect() const { return m_nextRect; }
    const PixelRect& backRect() const { return m_backRect; }
    GraphicsSurface* surface() const { return m_surface; }

    // Resolved settings (page, then survey, then the built-in default).
    ARFont* pageFont() const;
    ARFont* itemFont() const;
    ARFont* responseFont() const;
    ARFont* subcaptionFont() const;
    ARFont* navigationButtonFont() const;
    ColorSetting* textColor() const;
    qint32 leftMargin() const;
    qint32 rightMargin() const;
    qint32 topMargin() const;
    qint32 itemSpacing() const;
    QString nextLabel() const;
    QString backLabel() const;
    QString finishLabel() const;
    bool showsPageNumbers() const;
    bool showsQuestionNumbers() const;

    // Measures text in font wrapped at rect's width (an all-zero rect first takes the canvas's size;
    // an empty text leaves rect as it is). The items measure their captions with it.
    bool measureCaption(const QString& text, ARFont* font, PixelRect& rect);

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;

private:
    void initializePage();
    bool isSurveyItemType(ElementTypeCode type) const;
    // The presented items of this presentation, from the question list.
    void resolvePresentedItems();
    // The two buttons at their rectangles; false when one could not be made.
    bool createNavigationButtons();
    // The surface made again when missing or from an older renderer generation.
    bool ensureSurface();
    // The captions drawn into the surface.
    bool drawCaptions();
    // The surface copied to the screen (clipped to the canvas), presented at the vertical blank.
    bool showSurface();
    // The screen's rectangle filled with the current screen colour.
    bool fillOnScreen(const PixelRect& rect);
    void releaseSurface();
    // The size of the navigation buttons, configured or measured.
    void navigationButtonSize(qint32& width, qint32& height);
    // Substitutes the embedded expressions of text.
    QString expandExpressions(const QString& text);
    // The page's setting, else the survey's (null when neither has it).
    ExpressionSetting* resolved(std::unique_ptr<ExpressionSetting> SurveySettings::*setting) const;
    ARFont* resolvedFont(std::unique_ptr<ARFont> SurveySettings::*font) const;
    // The page's label, else the survey's, else the built-in one.
    QString resolvedLabel(QString SurveySettings::*label, const char* builtIn) const;
    qint32 percentOf(double percent, bool vertical) const;
    qint32 pixels(ExpressionSetting* setting) const;

    QString m_caption;
    QString m_subcaption;
    QString m_displayedCaption;
    QString m_displayedSubcaption;
    EmbeddedExpressionCache m_expressions;
    EventList m_questions;
    QList<Element*> m_pageItems;
    QList<SurveyItem*> m_presented;
    qint32 m_firstQuestionNumber = 0;
    qint32 m_currentQuestionNumber = 0;
    // While recording to the main data file.
    SurveyItem* m_currentItem = nullptr;
    qint32 m_currentAnswer = 0;
    PixelRect m_contentRect{0, 0, 0, 0};
    PixelRect m_captionRect{0, 0, 0, 0};
    PixelRect m_subcaptionRect{0, 0, 0, 0};
    PixelRect m_nextRect{0, 0, 0, 0};
    PixelRect m_backRect{0, 0, 0, 0};
    PixelRect m_surfaceRect{0, 0, 0, 0};
    SurveySettings m_settings;
    std::vector<std::pair<QString, QString>> m_answers;
    bool m_answersReset = false;
    ResponseEvent m_responseRecord;
    GraphicsSurface* m_surface = nullptr;
    quint64 m_surfaceGeneration = 0;
    // The navigation buttons of the page's presentation: made in prepare, deleted when the page
    // finishes (one page shows them at a time).
    std::unique_ptr<NavigationButton> m_nextButton;
    std::unique_ptr<NavigationButton> m_backButton;
};

} // namespace arvella
