/*
 * Presents one page of a survey as a kind of trial: the items of its /questions are stacked on an
 * off-screen surface, shown with navigation buttons, checked on a click and recorded. prepare
 * works out the rectangles in canvas pixels, converts them to window pixels and makes the surface;
 * presentAndRespond draws, restores answers and runs the frame loop; finish erases the page and
 * empties the list of presented items. Layout fills m_presented, and drawing, validation and
 * clean-up walk that list, while recording walks m_pageItems, the items the page can list.
 * Settings are looked up on the page first and then on the survey that owns it.
 */
#include "engine/survey/SurveyPage.h"
#include "engine/survey/SurveySettings.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ResponseCollection.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "engine/survey/NavigationButton.h"
#include "engine/survey/RunControls.h"
#include "engine/survey/Survey.h"
#include "engine/survey/SurveyItem.h"

#include <QRect>

#include <cmath>
#include <exception>
#include <initializer_list>

namespace arvella {

namespace {

const QString Source = QStringLiteral("survey\\SurveyPage");

// The lines that the engine errors of a page name.
constexpr qint32 ItemDrawFailedLine = 332;
constexpr qint32 ItemLayoutFailedLine = 474;

// validate fills this with the text "surveypage" and the number of the first empty entry, counted
// from 1.
const QLatin1String Unassigned{"%1 %2 is unassigned."};
const QLatin1String UnableToParse{"Unable to parse command."};
// An answer takes two entries in m_answers, told apart by these suffixes: the column age gives
// age_response and age_latency. Entries are found by comparing names, so resetAnswers,
// storeAnswers and presentAndRespond have to build them the same way.
const QLatin1String ResponseSuffix{"_response"};
const QLatin1String LatencySuffix{"_latency"};

// The survey item types: caption, checkboxes, dropdown, image, listbox, radiobuttons, slider,
// textbox.
constexpr ElementTypeCode SurveyItemTypes[] = {2, 3, 10, 16, 24, 32, 36, 44};

QRect toQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

PixelRect toPixelRect(const QRect& rect)
{
    return PixelRect{rect.x(), rect.y(), rect.width(), rect.height()};
}

// Null when no script is current, so callers test the result before using it.
RunContext* currentRunContext()
{
    Script* script = Script::current();
    return script != nullptr ? &script->runContext() : nullptr;
}

// Null without a current script as well as without run controls; both cases mean that there are no
// windows to manage.
RunControls* runControls()
{
    RunContext* context = currentRunContext();
    return context != nullptr ? context->runControls() : nullptr;
}

using survey::defaultFont;
using survey::firstFont;
using survey::screenColor;

// Halves away from zero.
qint32 roundedPart(double value)
{
    return qint32(std::round(value));
}

} // namespace

SurveyPage::SurveyPage(const QString& name)
    : Trial(name, QString(), element::surveypage)
{
    initializePage();
}

// Hands back a surface that is still held when the page goes away without finish having run.
SurveyPage::~SurveyPage()
{
    releaseSurface();
}

void SurveyPage::initializePage()
{
    applyDefaults();
}

// The base defaults are applied first so that the survey item device set here replaces whatever
// input device they chose.
void SurveyPage::applyDefaults()
{
    Trial::applyDefaults();
    InputDeviceSetting device;
    device.kind = InputDeviceSurveyItem;
    setInputDevice(device);
    // Any click answers the page (the items decide whether it is valid), so the page always waits
    // for one.
    if (correctValues() != nullptr)
        parseCorrectResponses(QStringLiteral("(anyresponse)"), validValues(), *correctValues(), InputDeviceSurveyPage);
}

// Decides by the element type code alone. addMember uses it to sort members, while code that needs
// the item itself calls surveyItem and still tests for null.
bool SurveyPage::isSurveyItemType(ElementTypeCode type) const
{
    for (ElementTypeCode itemType : SurveyItemTypes) {
        if (type == itemType)
            return true;
    }
    return false;
}

// ---- Attributes --------------------------------------------------------------------------------

bool SurveyPage::setAttribute(AttributeCommand& command)
{
    // A command passes through up to four stages: attributes that a page refuses, those parsed
    // here, those that m_settings takes, and the rest, which go to Trial.
    const QString& text = command.value;
    switch (command.code) {
    // What a trial has and a page does not.
    case attr::beginresponseframe:
    case attr::beginresponsetime:
    case attr::correctkeys:
    case attr::correctresponse:
    case attr::inputdevice:
    case attr::monkeyresponse:
    case attr::posttrialpause:
    case attr::posttrialsignal:
    case attr::pretrialpause:
    case attr::pretrialsignal:
    case attr::responseframe:
    case attr::responseinterrupt:
    case attr::responsemessage:
    case attr::trialdata:
    case attr::trialduration:
    case attr::validkeys:
    case attr::validresponse:
        return refuseAttribute(*this, command.code);
    default:
        break;
    }
    setCurrentAttribute(attributeKeyword(command.code));
    try {
        switch (command.code) {
        case attr::caption:
            return parseCaption(text, m_caption) >= 0;
        case attr::subcaption:
            return parseCaption(text, m_subcaption) >= 0;
        case attr::questions: {
            // The entries are counted before parsing because the list has to be resized first. A
            // count below 1 leaves the present list as it is and still succeeds.
            const qint64 count = measureEventList(text, command.code, this);
            if (count < 1)
                return true;
            if (!resizeEventList(m_questions, count)) {
                formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
                return false;
            }
            const int result = parseEventList(m_questions, text, ElementFamily::SurveyItems);
            // The members are added even when the parse result is negative; that result only
            // decides what is returned at the end.
            for (Element* member : m_questions.members())
                addMember(member);
            // The number of pages that list an item decides its column names.
            for (Element* element : std::as_const(m_pageItems)) {
                // m_pageItems holds an item once however often the list names it, so an item named
                // twice in this list gains one reference, not two.
                if (SurveyItem* item = surveyItem(element))
                    item->addPageReference();
            }
            return result >= 0;
        }
        // These have to be caught before the default branch, which would offer them to m_settings.
        case attr::pagefontstyle:
        case attr::showprogressbar:
            return refuseAttribute(*this, command.code);
        default: {
            const int result = m_settings.apply(*this, command);
            // A result of -2 means that the settings do not know the attribute, and only then is
            // Trial asked. Any other negative result is a failure: 0 returns true, -1 returns
            // false.
            if (result != -2)
                return result >= 0;
            return Trial::setAttribute(command);
        }
        }
    } catch (const std::exception&) {
        // An exception thrown while parsing becomes a script error here and does not leave this
        // method.
        reportError(QString(UnableToParse));
        return false;
    }
}

bool SurveyPage::addMember(Element* member)
{
    // A null member is accepted without effect, so an unresolved name does not fail here; validate
    // reports empty entries of /questions later.
    if (member == nullptr)
        return true;
    if (isSurveyItemType(member->elementType())) {
        // Keeping each item once matters beyond saving space: recordData and resetAnswers walk
        // this list, and a duplicate would give an answer twice.
        if (!m_pageItems.contains(member))
            m_pageItems.append(member);
        return true;
    }
    // Members that are not survey items, such as the pages that childPages looks for, are kept by
    // Event, apart from m_pageItems.
    Event::addMember(member);
    return true;
}

// Runs Element's checks directly, not Trial's, and then looks for gaps in /questions. Only the
// first gap is reported: with entries 2 and 4 empty, the message names 2.
void SurveyPage::validate()
{
    Element::validate();
    for (qint32 number = 1; number <= m_questions.size(); ++number) {
        if (m_questions.entry(number) == nullptr) {
            setCurrentAttribute(attributeKeyword(attr::questions));
            reportTwoArgumentError(QString(Unassigned), QStringLiteral("surveypage"), QString::number(number));
            break;
        }
    }
}

// Finds the pages among the members kept by Event. A page that has itself as a member is left out.
QList<SurveyPage*> SurveyPage::childPages() const
{
    QList<SurveyPage*> pages;
    for (Element* member : members()) {
        if (auto* page = dynamic_cast<SurveyPage*>(member); page != nullptr && page != this)
            pages.append(page);
    }
    return pages;
}

// Null when the page runs on its own. Much depends on this: numbering then starts from the page's
// own counter, settings have no second level, and recordData writes trial records instead of
// storing answers.
Survey* SurveyPage::survey() const
{
    return dynamic_cast<Survey*>(parent());
}

// ---- Resolved settings -------------------------------------------------------------------------

ExpressionSetting* SurveyPage::resolved(std::unique_ptr<ExpressionSetting> SurveySettings::*setting) const
{
    // The pointer to member picks the same field in the page's settings and in the survey's, so
    // one lookup serves every setting of this type. The result stays owned by whichever settings
    // hold it and is null when neither has it.
    if (ExpressionSetting* own = (m_settings.*setting).get())
        return own;
    const Survey* owner = survey();
    return owner != nullptr ? (owner->settings().*setting).get() : nullptr;
}

ARFont* SurveyPage::resolvedFont(std::unique_ptr<ARFont> SurveySettings::*font) const
{
    if (ARFont* own = (m_settings.*font).get())
        return own;
    const Survey* owner = survey();
    return owner != nullptr ? (owner->settings().*font).get() : nullptr;
}

// An empty string counts as not given. A page therefore cannot blank out a label of its survey: an
// empty Next label falls through to the survey's, then to the built-in word.
QString SurveyPage::resolvedLabel(QString SurveySettings::*label, const char* builtIn) const
{
    if (!(m_settings.*label).isEmpty())
        return m_settings.*label;
    const Survey* owner = survey();
    if (owner != nullptr && !(owner->settings().*label).isEmpty())
        return owner->settings().*label;
    return QString::fromLatin1(builtIn);
}

// Candidates are listed in order of preference. The survey's font for pages comes before its
// general font, and both come after the page's own.
ARFont* SurveyPage::pageFont() const
{
    const Survey* owner = survey();
    if (owner == nullptr)
        return firstFont({m_settings.font.get()});
    const SurveySettings& s = owner->settings();
    return firstFont({m_settings.font.get(), s.pageFont.get(), s.font.get()});
}

// A specific font goes before a general one even across levels: when the page sets only its
// general font and the survey sets an item font, the survey's item font is preferred.
ARFont* SurveyPage::itemFont() const
{
    const Survey* owner = survey();
    if (owner == nullptr)
        return firstFont({m_settings.itemFont.get(), m_settings.font.get()});
    const SurveySettings& s = owner->settings();
    return firstFont({m_settings.itemFont.get(), s.itemFont.get(), m_settings.font.get(), s.pageFont.get(), s.font.get()});
}

// The order differs from itemFont after the first two candidates: here both of the page's
// remaining fonts come before the survey's item font. With only a general font on the page and an
// item font on the survey, responses take the page's font.
ARFont* SurveyPage::responseFont() const
{
    const Survey* owner = survey();
    if (owner == nullptr)
        return firstFont({m_settings.responseFont.get(), m_settings.itemFont.get(), m_settings.font.get()});
    const SurveySettings& s = owner->settings();
    return firstFont({m_settings.responseFont.get(), s.responseFont.get(), m_settings.itemFont.get(),
                      m_settings.font.get(), s.itemFont.get(), s.pageFont.get(), s.font.get()});
}

// Follows the same order as responseFont, with the subcaption fonts in the first two places.
ARFont* SurveyPage::subcaptionFont() const
{
    const Survey* owner = survey();
    if (owner == nullptr)
        return firstFont({m_settings.subcaptionFont.get(), m_settings.itemFont.get(), m_settings.font.get()});
    const SurveySettings& s = owner->settings();
    return firstFont({m_settings.subcaptionFont.get(), s.subcaptionFont.get(), m_settings.itemFont.get(),
                      m_settings.font.get(), s.itemFont.get(), s.pageFont.get(), s.font.get()});
}

// May be null when neither page nor survey names a font. navigationButtonSize then measures with
// the default font.
ARFont* SurveyPage::navigationButtonFont() const
{
    return resolvedFont(&SurveySettings::navigationButtonFont);
}

// Null only when neither level has a colour and there is no script or no defaults element;
// drawCaptions fails in that case.
ColorSetting* SurveyPage::textColor() const
{
    if (m_settings.textColor)
        return m_settings.textColor.get();
    if (const Survey* owner = survey(); owner != nullptr && owner->settings().textColor)
        return owner->settings().textColor.get();
    const Script* script = Script::current();
    return script != nullptr && script->defaults() != nullptr ? &script->defaults()->textColor() : nullptr;
}

// Converts a percentage of the horizontal or vertical axis to pixels: 10 percent of an axis of
// 1000 pixels is 100. Without a display the result is 0, so margins and gaps collapse instead of
// failing.
qint32 SurveyPage::percentOf(double percent, bool vertical) const
{
    GraphicsBase* display = GraphicsBase::current();
    return display != nullptr ? qint32(display->toPixels(percent, vertical, ARExtent::Pct)) : 0;
}

qint32 SurveyPage::pixels(ExpressionSetting* setting) const
{
    return setting != nullptr ? qint32(setting->evaluateInteger()) : 0;
}

qint32 SurveyPage::leftMargin() const
{
    ExpressionSetting* setting = resolved(&SurveySettings::leftMargin);
    return setting != nullptr ? pixels(setting) : percentOf(10.0, false);
}

qint32 SurveyPage::rightMargin() const
{
    ExpressionSetting* setting = resolved(&SurveySettings::rightMargin);
    return setting != nullptr ? pixels(setting) : percentOf(10.0, false);
}

qint32 SurveyPage::topMargin() const
{
    ExpressionSetting* setting = resolved(&SurveySettings::topMargin);
    return setting != nullptr ? pixels(setting) : percentOf(8.0, true);
}

qint32 SurveyPage::itemSpacing() const
{
    ExpressionSetting* setting = resolved(&SurveySettings::itemSpacing);
    return setting != nullptr ? pixels(setting) : percentOf(5.0, true);
}

QString SurveyPage::nextLabel() const
{
    return resolvedLabel(&SurveySettings::nextLabel, "Next");
}

QString SurveyPage::backLabel() const
{
    return resolvedLabel(&SurveySettings::backLabel, "Back");
}

QString SurveyPage::finishLabel() const
{
    return resolvedLabel(&SurveySettings::finishLabel, "Finish");
}

// The setting has three states, with -1 for unset. The page's value wins when it is set, then the
// survey's, and numbers are shown when both are unset.
bool SurveyPage::showsPageNumbers() const
{
    if (m_settings.showPageNumbers != -1)
        return m_settings.showPageNumbers == 1;
    const Survey* owner = survey();
    if (owner != nullptr && owner->settings().showPageNumbers != -1)
        return owner->settings().showPageNumbers == 1;
    return true;
}

bool SurveyPage::showsQuestionNumbers() const
{
    if (m_settings.showQuestionNumbers != -1)
        return m_settings.showQuestionNumbers == 1;
    const Survey* owner = survey();
    // Testing for 0 and not for 1 makes the survey's unset value of -1 count as shown.
    return owner == nullptr || owner->settings().showQuestionNumbers != 0;
}

// ---- Navigation rules --------------------------------------------------------------------------

bool SurveyPage::isBackButtonShown() const
{
    // The first page has nothing to go back to, so this test comes before the settings and no
    // setting can override it.
    const Survey* owner = survey();
    if (owner == nullptr || owner->currentPageNumber() <= 1)
        return false;
    if (m_settings.showBackButton != -1)
        return m_settings.showBackButton != 0;
    // An unset value of -1 differs from 0, so the button is shown unless the survey turns it off.
    return owner->settings().showBackButton != 0;
}

bool SurveyPage::isLastPage() const
{
    // Chooses between the Next and Finish labels. A page outside a survey, or in a survey that has
    // no current page, counts as the last.
    Survey* owner = survey();
    if (owner == nullptr || owner->currentPage() == nullptr)
        return true;
    const qint32 last = owner->pageList().size();
    if (owner->entryIndex() < last)
        return false;
    // The last entry can itself be a sequence of several pages, and then the position inside it
    // decides. With three members, position 1 still has a page to follow, while position 2 meets
    // the limit of 3 - 1 and is the last. Entries of other selection kinds give one page, so
    // reaching them is enough.
    const ARSet* entry = owner->pageList().entry(last);
    return entry == nullptr || entry->kind() != SelectionModeSequence
           || entry->position() >= entry->members().size() - 1;
}

// ---- Prepare -----------------------------------------------------------------------------------

void SurveyPage::navigationButtonSize(qint32& width, qint32& height)
{
    ExpressionSetting* configuredWidth = resolved(&SurveySettings::buttonWidth);
    ExpressionSetting* configuredHeight = resolved(&SurveySettings::buttonHeight);
    // Both dimensions have to be configured. One alone is ignored, and the size is then measured
    // from the labels.
    if (configuredWidth != nullptr && configuredHeight != nullptr) {
        width = pixels(configuredWidth);
        height = pixels(configuredHeight);
        return;
    }
    qint32 widest = 0;
    qint32 highest = 0;
    GraphicsBase* display = GraphicsBase::current();
    ARFont* font = navigationButtonFont();
    if (font == nullptr)
        font = defaultFont();
    // All three labels are measured, whichever will be shown, so Back, Next and Finish share one
    // size and the button does not change size on the last page. A label that cannot be measured
    // adds nothing.
    for (const QString& label : {backLabel(), nextLabel(), finishLabel()}) {
        qint32 w = 0;
        qint32 h = 0;
        if (display != nullptr && display->measureText(label, font, HorizontalLeft, w, h)) {
            widest = qMax(widest, w);
            highest = qMax(highest, h);
        }
    }
    // The padding is proportional to the text: a widest label of 50 by 20 pixels gives a button of
    // 70 by 30.
    width = widest + roundedPart(0.4 * widest);
    height = highest + roundedPart(0.5 * highest);
}

// Shrinks rect to the measured text while keeping its left and top. Empty text succeeds and leaves
// rect untouched, so the caller's starting height stands. On failure rect may already have been
// widened to the canvas.
bool SurveyPage::measureCaption(const QString& text, ARFont* font, PixelRect& rect)
{
    if (text.isEmpty())
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr)
        return false;
    // A rectangle of all zeros means that no limit was given, and the whole canvas is used.
    if (rect.left == 0 && rect.top == 0 && rect.width == 0 && rect.height == 0) {
        rect.width = display->canvasWidth();
        rect.height = display->canvasHeight();
    }
    // The width goes in as the space available and comes back as the width measured.
    qint32 width = rect.width;
    qint32 height = 0;
    if (!display->measureText(text, font, HorizontalLeft, width, height))
        return false;
    rect.width = width;
    rect.height = height;
    return true;
}

// Text without embedded expressions is returned as it is and never touches the cache.
QString SurveyPage::expandExpressions(const QString& text)
{
    if (!hasEmbeddedExpressions(text))
        return text;
    QString out;
    expandEmbeddedExpressions(this, text, out, m_expressions);
    return out;
}

// Picks the items for this presentation. Entries that are null and members that are not survey
// items are passed over, and m_presented only points to items; it does not own them.
void SurveyPage::resolvePresentedItems()
{
    for (qint32 number = 1; number <= m_questions.size(); ++number) {
        ARSet* entry = m_questions.entry(number);
        if (entry == nullptr)
            continue;
        // An entry of several items gives them all, one after the other.
        const bool several = entry->kind() == SelectionModeSequence;
        // A sequence entry is resolved until it yields nothing more. The bound allows one try
        // beyond the member count, four for three members, so an entry that keeps yielding cannot
        // loop for ever. Other kinds of entry stop after one pick.
        for (qsizetype taken = 0; taken <= entry->members().size(); ++taken) {
            Element* member = nullptr;
            if (!entry->resolve(member) || member == nullptr)
                break;
            if (SurveyItem* item = surveyItem(member))
                m_presented.append(item);
            if (!several)
                break;
        }
    }
}

bool SurveyPage::prepare()
{
    // A second call during a presentation changes nothing, which keeps the layout and the chosen
    // items.
    if (isBegun())
        return true;
    if (!Trial::prepare())
        return false;
    // Clears the last click. Otherwise a Back click from an earlier presentation could be taken
    // for the present one in isValidResponse when there is no response collection.
    m_responseRecord = ResponseEvent();

    GraphicsBase* display = GraphicsBase::current();
    const qint32 canvasWidth = display != nullptr ? display->canvasWidth() : 0;
    const qint32 canvasHeight = display != nullptr ? display->canvasHeight() : 0;
    const qint32 left = leftMargin();
    // On a canvas 1000 pixels wide with margins of 100 the content is 800 wide. Margins wider than
    // the canvas give a width of 0, not a negative one.
    m_contentRect = PixelRect{left, topMargin(), qMax(canvasWidth - left - rightMargin(), 0), 0};

    qint32 buttonWidth = 0;
    qint32 buttonHeight = 0;
    navigationButtonSize(buttonWidth, buttonHeight);
    // The default places mirror each other about the middle, with their lower edge at 90 percent
    // of the height. With a width of 1000 and buttons 70 wide, Next starts at 550 and Back at 380,
    // so Back ends at 450 and each is 50 from the centre.
    const qint32 gap = percentOf(5.0, false);
    const qint32 half = percentOf(50.0, false);
    const qint32 buttonTop = percentOf(90.0, true) - buttonHeight;
    // A position is taken only as a pair from one level. A page that gives x without y does not
    // borrow y from the survey: the survey's pair is tried next, then the default place.
    const auto place = [&](std::unique_ptr<ExpressionSetting> SurveySettings::*x,
                           std::unique_ptr<ExpressionSetting> SurveySettings::*y, qint32 defaultX) {
        ExpressionSetting* ownX = (m_settings.*x).get();
        ExpressionSetting* ownY = (m_settings.*y).get();
        if (ownX != nullptr && ownY != nullptr)
            return PixelRect{pixels(ownX), pixels(ownY), buttonWidth, buttonHeight};
        if (const Survey* owner = survey()) {
            ExpressionSetting* surveyX = (owner->settings().*x).get();
            ExpressionSetting* surveyY = (owner->settings().*y).get();
            if (surveyX != nullptr && surveyY != nullptr)
                return PixelRect{pixels(surveyX), pixels(surveyY), buttonWidth, buttonHeight};
        }
        return PixelRect{defaultX, buttonTop, buttonWidth, buttonHeight};
    };
    m_nextRect = place(&SurveySettings::nextX, &SurveySettings::nextY, half + gap);
    m_backRect = place(&SurveySettings::backX, &SurveySettings::backY, half - buttonWidth - gap);

    const Survey* owner = survey();
    const qint32 pageNumber = owner != nullptr ? owner->currentPageNumber() : 1;
    // On page 3 the caption Health is shown as "3) Health" and an empty caption as "3". The number
    // is inserted before the caption so that a marker such as %1 inside the caption text is left
    // alone.
    if (!showsPageNumbers())
        m_displayedCaption = m_caption;
    else if (m_caption.isEmpty())
        m_displayedCaption = QString::number(pageNumber);
    else
        m_displayedCaption = QStringLiteral("%1) %2").arg(pageNumber).arg(m_caption);
    // The expanded text goes to separate fields. m_caption keeps its expressions, so they are
    // evaluated again at the next presentation.
    m_displayedCaption = expandExpressions(m_displayedCaption);
    m_displayedSubcaption = expandExpressions(m_subcaption);

    // The items' control windows are numbered anew on every page, in the order they are made.
    if (RunControls* controls = runControls())
        controls->resetItemControlIds();
    // Layout works in canvas pixels, so the conversion to window pixels has to come after it.
    if (!layout())
        return false;
    adjustRects();

    // Starts at the window's corner so that window coordinates serve as surface coordinates. It
    // needs the converted content rectangle: a left edge of 100 and a width of 800 give a surface
    // 900 wide.
    m_surfaceRect = PixelRect{0, 0, m_contentRect.left + m_contentRect.width,
                              display != nullptr ? display->windowHeight() : canvasHeight};
    // The size may differ from that of the surface held so far, so the old one is dropped before a
    // new one is asked for.
    releaseSurface();
    return ensureSurface();
}

bool SurveyPage::layout()
{
    m_captionRect = PixelRect{m_contentRect.left, m_contentRect.top, m_contentRect.width, 0};
    if (!measureCaption(m_displayedCaption, pageFont(), m_captionRect))
        return false;
    // Starts with the caption's height, which stays when there is no subcaption and leaves a blank
    // band of that height. A caption at 60 that is 30 high then puts the first item at 120 plus
    // the 2 percent gap.
    m_subcaptionRect = PixelRect{m_contentRect.left, m_captionRect.top + m_captionRect.height, m_contentRect.width,
                                 m_captionRect.height};
    if (!m_displayedSubcaption.isEmpty()) {
        m_subcaptionRect.top += percentOf(1.0, true);
        if (!measureCaption(m_displayedSubcaption, subcaptionFont(), m_subcaptionRect))
            return false;
    }

    Survey* owner = survey();
    // The list is empty only at the first layout of a presentation. A repeated layout keeps the
    // items and the first question number, so random picks are not drawn again and numbers do not
    // move on.
    if (m_presented.isEmpty()) {
        // The counter holds the last number used, so with a counter of 4 the page's first question
        // is number 5.
        const qint32 counter = (owner != nullptr ? owner->questionCounter() : m_currentQuestionNumber) + 1;
        m_currentQuestionNumber = counter;
        m_firstQuestionNumber = counter;
        resolvePresentedItems();
    }

    qint32 top = m_subcaptionRect.top + m_subcaptionRect.height + percentOf(2.0, true);
    // Starts one below the first question, so a page that holds no questions leaves the counter
    // where it was.
    qint32 number = m_firstQuestionNumber - 1;
    qint32 count = 0;
    for (SurveyItem* item : std::as_const(m_presented)) {
        // Only questions use up a number. With 5 as the first number, a caption followed by two
        // questions receives 4, 5 and 6, and 6 becomes the new counter.
        if (item->isQuestion())
            number = m_firstQuestionNumber + count++;
        if (!item->layout(*this, number, top)) {
            reports::reportEngineError(ItemLayoutFailedLine, Source);
            return false;
        }
        // An item with its own position does not move the items after it down.
        if (item->usesPageLayout())
            top += item->rect().height + itemSpacing();
    }
    if (owner != nullptr)
        owner->setQuestionCounter(number);
    else
        m_currentQuestionNumber = number;
    return true;
}

// Converts the rectangles in place, so it may run only once for each layout; a second pass would
// convert window pixels again. Without a display they stay in canvas pixels.
void SurveyPage::adjustRects()
{
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr)
        return;
    for (PixelRect* rect : {&m_captionRect, &m_subcaptionRect, &m_contentRect, &m_nextRect, &m_backRect}) {
        QRect converted = toQRect(*rect);
        display->canvasToWindow(converted);
        *rect = toPixelRect(converted);
    }
}

// ---- The surface -------------------------------------------------------------------------------

bool SurveyPage::ensureSurface()
{
    // The display receives m_surface and its generation so that it can update both.
    // presentAndRespond and finish call this again before they draw. Without a display or a screen
    // colour there is no surface and the result is false.
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* color = screenColor();
    if (display == nullptr || color == nullptr)
        return false;
    bool created = false;
    return display->ensureOffScreenSurface(m_surfaceRect.width, m_surfaceRect.height, *color, m_surface,
                                           &m_surfaceGeneration, created);
}

// A repeated call does nothing. The pointer is dropped even when the display is already gone, so
// it is never used again.
void SurveyPage::releaseSurface()
{
    if (m_surface == nullptr)
        return;
    if (GraphicsBase* display = GraphicsBase::current())
        display->releaseSurface(m_surface);
    m_surface = nullptr;
    m_surfaceGeneration = 0;
}

// Draws only into the off-screen surface; nothing is visible until showSurface. Empty texts are
// skipped and count as drawn.
bool SurveyPage::drawCaptions()
{
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* background = screenColor();
    ColorSetting* color = textColor();
    if (display == nullptr || background == nullptr || color == nullptr)
        return false;
    const bool rightToLeft = display->isRightToLeft();
    if (!m_displayedCaption.isEmpty()
        && !display->drawText(m_displayedCaption, *color, *background, false, HorizontalLeft, pageFont(),
                              toQRect(m_captionRect), nullptr, rightToLeft, m_surface))
        return false;
    return m_displayedSubcaption.isEmpty()
           || display->drawText(m_displayedSubcaption, *color, *background, false, HorizontalLeft, subcaptionFont(),
                                toQRect(m_subcaptionRect), nullptr, rightToLeft, m_surface);
}

bool SurveyPage::showSurface()
{
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr || m_surface == nullptr)
        return false;
    // Source and destination start out equal because the surface begins at the window's corner.
    // Both are passed to the clipping so that they can stay matched.
    QRect destination = toQRect(m_surfaceRect);
    QRect source = destination;
    display->clipToCanvas(destination, source);
    if (!display->drawSurface(destination, m_surface, source, 0, nullptr))
        return false;
    // A present that fails is still accepted when the display reports that its primary surface was
    // recreated.
    return display->present(true, false) || display->primaryRecreated();
}

// Paints on the screen itself, not on the surface. Having nothing to paint, or nothing to paint
// with, counts as success.
bool SurveyPage::fillOnScreen(const PixelRect& rect)
{
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* color = screenColor();
    if (display == nullptr || color == nullptr || rect.isEmpty())
        return true;
    return display->fillScreenRect(toQRect(rect), *color);
}

// ---- Presentation ------------------------------------------------------------------------------

bool SurveyPage::createNavigationButtons()
{
    RunContext* context = currentRunContext();
    RunControls* controls = context != nullptr ? context->runControls() : nullptr;
    // Without a run window there is nothing to place them on: the clicks come from elsewhere.
    if (controls == nullptr)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (!m_nextButton)
        m_nextButton = std::make_unique<NavigationButton>(*context);
    // Finish is the Next button with another label and the same id, so a click on either is
    // handled alike.
    if (!m_nextButton->create(isLastPage() ? finishLabel() : nextLabel(), m_nextRect, navigationButtonFont(),
                              NavigationButton::NextId))
        return false;
    if (display != nullptr)
        display->eraseRect(toQRect(m_nextRect));
    if (isBackButtonShown()) {
        if (!m_backButton)
            m_backButton = std::make_unique<NavigationButton>(*context);
        if (!m_backButton->create(backLabel(), m_backRect, navigationButtonFont(), NavigationButton::BackId))
            return false;
        if (display != nullptr)
            display->eraseRect(toQRect(m_backRect));
    } else if (m_backButton) {
        // A button kept from an earlier call is hidden here, not deleted, when this page has no
        // way back.
        m_backButton->hide();
    }
    return true;
}

bool SurveyPage::presentAndRespond()
{
    RunControls* controls = runControls();
    if (controls != nullptr)
        controls->setDialogMode(true);
    // Dialog mode was switched on above, so every early exit goes through here to switch it off
    // again.
    const auto fail = [controls] {
        if (controls != nullptr)
            controls->setDialogMode(false);
        return false;
    };
    if (!ensureSurface())
        return fail();
    drawCaptions();
    // Drawing an item also shows its controls, so it comes before the focus is set and the answers
    // are filled in.
    for (SurveyItem* item : std::as_const(m_presented)) {
        if (!item->draw()) {
            reports::reportEngineError(ItemDrawFailedLine, Source);
            return fail();
        }
    }
    if (!m_presented.isEmpty())
        m_presented.first()->setFocus();
    // The answers of an earlier presentation (a Back move), else the defaults.
    for (SurveyItem* item : std::as_const(m_presented)) {
        for (qint32 k = 0; k < item->answerCount(); ++k) {
            const QString entry = item->columnName(k, this) + ResponseSuffix;
            QString value;
            for (const auto& [name, stored] : m_answers) {
                if (name == entry) {
                    value = stored;
                    break;
                }
            }
            // An answer stored as empty text looks the same as none, so the default response fills
            // it in again on a return to the page.
            if (value.isEmpty() && item->defaultResponse() != nullptr)
                value = item->defaultResponse()->toString();
            // Called even with empty text, which replaces any answer the item still holds from
            // before.
            item->setAnswer(k, value);
        }
    }
    // The buttons are placed before the surface appears, so the page is complete when the frame
    // loop starts.
    if (!createNavigationButtons() || !showSurface())
        return fail();
    // Pages always run the presenter loop.
    const bool result = runFrames(true);
    if (controls != nullptr)
        controls->setDialogMode(false);
    return result;
}

bool SurveyPage::isValidResponse(const ResponseMatch&)
{
    RunContext* context = currentRunContext();
    if (ResponseCollection* collection = context != nullptr ? context->responseCollection() : nullptr)
        m_responseRecord = collection->event();
    // Back is accepted without checking the items, so a participant can leave a page that is
    // incomplete.
    if (m_responseRecord.code == NavigationButton::BackId)
        return true;
    bool valid = true;
    // Stops at the first item that fails. When the second of three fails, the first has its normal
    // colour, the second is red and the third is neither checked nor redrawn.
    for (SurveyItem* item : std::as_const(m_presented)) {
        if (!item->validateAndFlag()) {
            valid = false;
            break;
        }
    }
    // The captions' colours changed: shown at once (simulated runs redraw nothing).
    if (!m_presented.isEmpty() && (context == nullptr || !context->isSimulatedRun()))
        showSurface();
    return valid;
}

// All presented items have to be correct. A page that presents no items counts as correct.
bool SurveyPage::isCorrectResponse(const ResponseMatch&)
{
    for (SurveyItem* item : std::as_const(m_presented)) {
        if (!item->isCorrect())
            return false;
    }
    return true;
}

void SurveyPage::mouseCursorVisible()
{
    RunContext* context = currentRunContext();
    if (context != nullptr && context->mouseModeHandler())
        context->mouseModeHandler()(false, true, false);
}

// Items without a control window, such as captions, have nothing to simulate and are passed over.
void SurveyPage::generateMonkeyResponses()
{
    for (SurveyItem* item : std::as_const(m_presented)) {
        if (item->hasControl())
            item->simulateAnswer();
    }
}

// ---- Answers and data --------------------------------------------------------------------------

void SurveyPage::resetAnswers()
{
    // Runs its work once, so that going back and forth between pages does not wipe the answers
    // already given.
    if (m_answersReset)
        return;
    m_answersReset = true;
    m_answers.clear();
    // Makes entries for all items the page can list, presented or not. storeAnswers only fills
    // entries that exist, so this has to happen before answers are stored.
    for (Element* element : std::as_const(m_pageItems)) {
        SurveyItem* item = surveyItem(element);
        if (item == nullptr)
            continue;
        for (qint32 k = 0; k < item->answerCount(); ++k) {
            const QString column = item->columnName(k, this);
            m_answers.emplace_back(column + ResponseSuffix, QString());
            m_answers.emplace_back(column + LatencySuffix, QString());
        }
    }
}

// Overwrites the two entries of a column in place, so a later visit to the page replaces the
// earlier answer. A column without entries is ignored.
void SurveyPage::storeAnswers(const QString& column, const QString& answer, qint64 latency)
{
    const QString response = column + ResponseSuffix;
    const QString latencyName = column + LatencySuffix;
    for (auto& [name, value] : m_answers) {
        if (name == response)
            value = answer;
        else if (name == latencyName)
            value = QString::number(latency);
    }
}

void SurveyPage::recordData()
{
    Survey* owner = survey();
    // With no items there are no answers to store: a page on its own still writes one trial
    // record, while a page in a survey writes nothing.
    if (m_pageItems.isEmpty()) {
        if (owner == nullptr)
            Trial::recordData();
        return;
    }
    for (Element* element : std::as_const(m_pageItems)) {
        SurveyItem* item = surveyItem(element);
        if (item == nullptr)
            continue;
        for (qint32 k = 0; k < item->answerCount(); ++k) {
            // Set before the record is written because response and trialCode read these two
            // fields to report this answer and not the page as a whole.
            m_currentItem = item;
            m_currentAnswer = k;
            if (owner != nullptr) {
                // The latency is that of the page, so all its answers carry the same value.
                storeAnswers(item->columnName(k, this), item->answer(k), latency());
            } else {
                // A page outside a survey writes one record for each answer: two items with one
                // and two answers give three records.
                setResult(item->isCorrect(), latency(), inWindow(), item->answer(k));
                Trial::recordData();
            }
        }
    }
    // Returns response and trialCode to their values for the whole page.
    m_currentItem = nullptr;
}

QString SurveyPage::response()
{
    if (m_currentItem != nullptr)
        return m_currentItem->answer(m_currentAnswer);
    // Outside recording the page answers with the first answer of the last item it lists. The
    // search runs backwards and passes over members that are not survey items.
    for (qsizetype i = m_pageItems.size() - 1; i >= 0; --i) {
        if (SurveyItem* item = surveyItem(m_pageItems.at(i)))
            return item->answer(0);
    }
    return QString();
}

// While recording, the code is the column name of the current answer. Otherwise it is the trial
// code given, or the page's name when that is empty.
QString SurveyPage::trialCode() const
{
    if (m_currentItem != nullptr)
        return m_currentItem->columnName(m_currentAnswer, this);
    if (!trialCodeText().isEmpty())
        return trialCodeText();
    return name();
}

// ---- Finish ------------------------------------------------------------------------------------

void SurveyPage::finish()
{
    // A page that was never prepared, or is already finished, has nothing to erase.
    if (!isBegun())
        return;
    Trial::finish();
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* color = screenColor();
    // The captions are painted over while their rectangles are still valid; they are set to zero
    // further down.
    if (ensureSurface() && display != nullptr && color != nullptr) {
        if (!m_displayedCaption.isEmpty())
            display->fillRect(m_surface, toQRect(m_captionRect), *color);
        if (!m_displayedSubcaption.isEmpty())
            display->fillRect(m_surface, toQRect(m_subcaptionRect), *color);
    }
    fillOnScreen(m_nextRect);
    if (isBackButtonShown())
        fillOnScreen(m_backRect);
    // The items are erased before destroyControls, which empties the list walked here.
    for (SurveyItem* item : std::as_const(m_presented))
        item->erase();
    destroyControls();
    // Shows the erased surface, so it has to come after the painting and before the surface is
    // released.
    showSurface();
    m_captionRect = PixelRect{0, 0, 0, 0};
    m_subcaptionRect = PixelRect{0, 0, 0, 0};
    m_contentRect = PixelRect{0, 0, 0, 0};
    releaseSurface();
    m_surfaceRect = PixelRect{0, 0, 0, 0};
}

void SurveyPage::destroyControls()
{
    if (RunControls* controls = runControls())
        controls->setDialogMode(false);
    // An item reads its answers back from its controls here before deleting them, so they remain
    // available afterwards.
    for (SurveyItem* item : std::as_const(m_presented))
        item->destroyControls();
    // An empty list is what makes the next layout choose items and take a new question number.
    m_presented.clear();
    eraseNavigationButtons();
    m_currentQuestionNumber = 0;
}

void SurveyPage::eraseNavigationButtons()
{
    // The button goes before its area is painted, so the colour is not laid under a window that
    // still exists.
    m_nextButton.reset();
    if (!fillOnScreen(m_nextRect))
        return;
    m_backButton.reset();
    fillOnScreen(m_backRect);
}

// ---- Properties --------------------------------------------------------------------------------

bool SurveyPage::providesProperty(PropertyCode code, bool& readOnly) const
{
    switch (code) {
    case prop::selectedcount:
    case prop::currentquestionnumber:
        readOnly = true;
        return true;
    case prop::caption:
    case prop::subcaption:
        readOnly = false;
        return true;
    default:
        readOnly = false;
        // readOnly is false for settings, while Trial may change it for its own properties, which
        // is why it is set before the call.
        return SurveySettings::isSettingProperty(code) || Trial::providesProperty(code, readOnly);
    }
}

bool SurveyPage::getProperty(Property& property, ExpressionValue& value)
{
    // Fails when no font was found, leaving value unset.
    const auto extentOf = [&value](ARFont* font) {
        if (font == nullptr)
            return false;
        value.setExtent(font->height());
        return true;
    };
    // Reports only a configured size. When neither page nor survey gives one, the value is the
    // text "undefined" and not the size measured from the labels.
    const auto buttonExtent = [&](std::unique_ptr<ExpressionSetting> SurveySettings::*setting) {
        ExpressionSetting* found = resolved(setting);
        if (found == nullptr)
            value.setString(QStringLiteral("undefined"));
        else
            value.setInt64(found->evaluateInteger());
        return true;
    };
    switch (property.code()) {
    case prop::backlabel:
        value.setQuotedString(backLabel());
        return true;
    case prop::nextlabel:
        value.setQuotedString(nextLabel());
        return true;
    case prop::finishlabel:
        value.setQuotedString(finishLabel());
        return true;
    case prop::caption:
        value.setQuotedString(m_caption);
        return true;
    case prop::subcaption:
        value.setQuotedString(m_subcaption);
        return true;
    case prop::currentquestionnumber:
        // Set by layout and back to 0 once destroyControls has run.
        value.setInt(m_currentQuestionNumber);
        return true;
    case prop::selectedcount: {
        qint64 count = 0;
        // Adds up the counts of the items that have this property: items with 2 and 1 selected and
        // a text box without the property give 3.
        for (Element* element : std::as_const(m_pageItems)) {
            Property* selected = element->propertyOnDemand(QStringLiteral("selectedcount"));
            ExpressionValue itemValue;
            if (selected != nullptr && element->getProperty(*selected, itemValue))
                count += itemValue.resolved().toInteger();
        }
        value.setInt64(count);
        return true;
    }
    case prop::fontheight:
        return extentOf(pageFont());
    case prop::itemfontheight:
        return extentOf(itemFont());
    case prop::responsefontheight:
        return extentOf(responseFont());
    case prop::subcaptionfontheight:
        return extentOf(subcaptionFont());
    case prop::leftmargin:
        value.setInt(leftMargin());
        return true;
    case prop::rightmargin:
        value.setInt(rightMargin());
        return true;
    case prop::topmargin:
        value.setInt(topMargin());
        return true;
    case prop::itemspacing:
        value.setInt(itemSpacing());
        return true;
    case prop::navigationbuttonwidth:
        return buttonExtent(&SurveySettings::buttonWidth);
    case prop::navigationbuttonheight:
        return buttonExtent(&SurveySettings::buttonHeight);
    case prop::showbackbutton:
        // Gives the page's own value, -1 when unset, whereas the two properties below give the
        // value after looking at the survey.
        value.setInt(m_settings.showBackButton);
        return true;
    case prop::showpagenumbers:
        value.setBool(showsPageNumbers());
        return true;
    case prop::showquestionnumbers:
        value.setBool(showsQuestionNumbers());
        return true;
    default:
        return Trial::getProperty(property, value);
    }
}

bool SurveyPage::setProperty(Property& property, const ExpressionValue& value)
{
    bool result = true;
    // The return value tells whether the settings know the property, and result tells whether
    // setting it worked, so a failure there does not fall through to the cases below.
    if (m_settings.setProperty(*this, property.code(), value, result))
        return result;
    switch (property.code()) {
    case prop::fontheight:
        // The page's own font is passed together with the font in effect, because the page may be
        // using one that belongs to its survey or to the defaults.
        return SurveySettings::setFontHeight(*this, m_settings.font, pageFont(), value);
    case prop::itemfontheight:
        return SurveySettings::setFontHeight(*this, m_settings.itemFont, itemFont(), value);
    case prop::responsefontheight:
        return SurveySettings::setFontHeight(*this, m_settings.responseFont, responseFont(), value);
    case prop::subcaptionfontheight:
        return SurveySettings::setFontHeight(*this, m_settings.subcaptionFont, subcaptionFont(), value);
    case prop::caption:
        // Changes only the source text. The caption shown is built from it in prepare, so a page
        // already on screen keeps the old one until its next presentation.
        m_caption = valueToString(value.resolved());
        return true;
    case prop::subcaption:
        m_subcaption = valueToString(value.resolved());
        return true;
    default:
        return Trial::setProperty(property, value);
    }
}

} // namespace arvella
