/*
 * Lays out, draws and checks one question of a survey page: its caption, its subcaption and the
 * answer controls that the derived kinds supply. layout comes first: it binds the page, measures
 * the parts from the top down in canvas pixels, converts the rectangles to window pixels and sets
 * m_laidOut. draw, flagCaption and erase then work with those rectangles on the page's surface.
 * Fonts and colour come from the item's own settings first and from the page after that.
 * destroyControls ends the cycle by reading the answer and clearing the layout.
 */
#include "engine/survey/SurveyItem.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/InputDevice.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"
#include "engine/model/Property.h"
#include "engine/survey/SurveyPage.h"
#include "engine/survey/SurveySettings.h"

#include <QRect>

#include <exception>
#include <initializer_list>
#include <utility>

namespace arvella {

namespace {

// The factory lives in a function-local static, so it is constructed on first use and can be
// installed from another file's static initialisation without depending on the order of
// construction.
SurveyItemFactory& installedFactory()
{
    static SurveyItemFactory factory;
    return factory;
}

const QLatin1String UnableToParse{"Unable to parse command."};

// Opaque red (alpha, blue, green, red from the high byte down): the caption of a refused answer.
constexpr quint32 RefusedRed = 0xFF0000FFu;
// Opaque black: the text of an item without page.
constexpr quint32 OpaqueBlack = 0xFF000000u;

QRect toQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

using survey::firstFont;
using survey::screenColor;

} // namespace

SurveyItem::SurveyItem(const QString& name, const QString& baseText, ElementTypeCode type)
    : Element(name, baseText, type)
{
}

// An item made for an owner element has the text box type; the other constructor takes the type
// from its caller.
SurveyItem::SurveyItem(Element* owner, const QString& name)
    : Element(owner, name, int(NamedAfterOwner), element::textbox)
{
}

SurveyItem::~SurveyItem() = default;

// ---- Attributes --------------------------------------------------------------------------------

bool SurveyItem::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // -2 stands for a command that no case took, which then goes on to Element. Any other negative
    // result means the text was refused and makes the attribute fail; 0 and above count as
    // accepted.
    int result = -2;
    try {
        switch (command.code) {
        case attr::caption:
            result = parseCaption(text, m_caption);
            break;
        case attr::subcaption:
            result = parseCaption(text, m_subcaption);
            break;
        case attr::correctresponse:
            result = parseCorrectResponses(text, &m_valid, m_correct, InputDeviceSurveyPage);
            break;
        case attr::validresponse:
            result = parseResponseValues(text, m_valid, InputDeviceSurveyPage);
            break;
        case attr::defaultresponse:
            m_defaultResponse = std::make_unique<ExpressionSetting>(this, text.trimmed());
            result = 0;
            break;
        case attr::fontstyle:
            // The earlier font is dropped before parsing, so a second fontstyle replaces the
            // first, and the earlier one is gone even when the new text is refused. The two other
            // font attributes work the same way.
            m_font.reset();
            result = parseFontStyle(text, m_font);
            break;
        case attr::responsefontstyle:
            m_responseFont.reset();
            result = parseFontStyle(text, m_responseFont);
            break;
        case attr::subcaptionfontstyle:
            m_subcaptionFont.reset();
            result = parseFontStyle(text, m_subcaptionFont);
            break;
        case attr::monkeyresponse:
            result = parseMonkeyResponse(text, m_monkeyResponse);
            break;
        case attr::orientation: {
            // Parsed into a local first, so that a refused keyword leaves the orientation as it
            // was. The required attribute below follows the same pattern.
            int index = -1;
            result = parseKeyword(text, 0, OrientationKeywords, index);
            if (result >= 0)
                m_orientation = index;
            break;
        }
        case attr::position:
            result = parsePosition(text, m_hposition, m_vposition);
            break;
        case attr::required: {
            bool required = m_required;
            result = parseBoolean(text, required);
            if (result >= 0)
                m_required = required;
            break;
        }
        case attr::size:
            result = parseSize(text, m_width, m_height, ARExtent::Pct);
            break;
        case attr::txcolor:
            result = parseNewColor(text, m_textColor);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // An exception thrown while a value is parsed ends here as a reported error and a failed
        // attribute, instead of ending the reading of the script.
        return reportUnparsable();
    }
    if (result == -2)
        return Element::setAttribute(command);
    return result >= 0;
}

bool SurveyItem::reportUnparsable()
{
    reportError(UnableToParse);
    return false;
}

// ---- Properties --------------------------------------------------------------------------------

void SurveyItem::registerProperties()
{
    Element::registerProperties();
    // Each code listed here has a case in both getProperty and setProperty; a property added to
    // one of the three places needs the other two.
    for (PropertyCode code : {prop::caption, prop::fontheight, prop::height, prop::hposition, prop::response,
                              prop::responsefontheight, prop::required, prop::subcaption, prop::subcaptionfontheight,
                              prop::vposition, prop::width})
        addProperty(code, false, -1, -1);
}

// The fallback answers both when the setting is absent and when its expression cannot be
// evaluated, so the caller gets a value in either case.
void SurveyItem::readExtent(ExpressionSetting* setting, qint32 fallback, ExpressionValue& value)
{
    if (setting == nullptr || !setting->evaluate(value))
        value.setInt(fallback);
}

// Writing to an extent that the script left unset first creates a pixel setting of 0 on the given
// axis, then stores the value in it. An existing setting is kept and only takes the new value.
bool SurveyItem::writeExtent(std::unique_ptr<ExpressionSetting>& setting, qint32 axis, const ExpressionValue& value)
{
    if (!setting)
        setting = std::make_unique<ExpressionSetting>(this, 0.0, axis, ARExtent::Px);
    return setting->setValue(value.resolved());
}

void SurveyItem::readSetting(ExpressionSetting* setting, ExpressionValue& value)
{
    readExtent(setting, 0, value);
}

// Like writeExtent, but for a plain number that has neither axis nor unit.
bool SurveyItem::writeSetting(std::unique_ptr<ExpressionSetting>& setting, const ExpressionValue& value)
{
    if (!setting)
        setting = std::make_unique<ExpressionSetting>(this, 0.0);
    return setting->setValue(value.resolved());
}

bool SurveyItem::getProperty(Property& property, ExpressionValue& value)
{
    const auto extentOf = [&value](ARFont* font) {
        // Without any font the property still succeeds, with an empty value.
        if (font == nullptr)
            value = ExpressionValue();
        else
            value.setExtent(font->height());
        return true;
    };
    switch (property.code()) {
    case prop::caption:
        value.setQuotedString(m_caption);
        return true;
    case prop::subcaption:
        value.setQuotedString(m_subcaption);
        return true;
    case prop::fontheight:
        return extentOf(captionFont());
    case prop::responsefontheight:
        return extentOf(responseFont());
    case prop::subcaptionfontheight:
        return extentOf(subcaptionFont());
    case prop::height:
        // A size or position that was set answers with its own value. Otherwise the answer is the
        // rectangle of the last layout, in window pixels, which is 0 again once the layout has
        // been reset.
        readExtent(m_height.get(), m_itemRect.height, value);
        return true;
    case prop::width:
        readExtent(m_width.get(), m_itemRect.width, value);
        return true;
    case prop::hposition:
        readExtent(m_hposition.get(), m_itemRect.left, value);
        return true;
    case prop::vposition:
        readExtent(m_vposition.get(), m_itemRect.top, value);
        return true;
    case prop::required:
        value.setInt(m_required ? 1 : 0);
        return true;
    case prop::response:
        // Only the first answer is visible through this property; an item without answers gives an
        // empty string rather than an error.
        value.setQuotedString(answerCount() > 0 ? answer(0) : QString());
        return true;
    default:
        return Element::getProperty(property, value);
    }
}

bool SurveyItem::setProperty(Property& property, const ExpressionValue& value)
{
    const ExpressionValue resolved = value.resolved();
    switch (property.code()) {
    case prop::caption:
        // This changes the source text only. Drawing uses m_displayedCaption, which numberCaption
        // rebuilds from it, so the new caption appears with the next layout.
        m_caption = valueToString(resolved);
        return true;
    case prop::subcaption:
        m_subcaption = valueToString(resolved);
        return true;
    case prop::fontheight:
        return SurveySettings::setFontHeight(*this, m_font, captionFont(), resolved);
    case prop::responsefontheight:
        return SurveySettings::setFontHeight(*this, m_responseFont, responseFont(), resolved);
    case prop::subcaptionfontheight:
        return SurveySettings::setFontHeight(*this, m_subcaptionFont, subcaptionFont(), resolved);
    case prop::height:
        return writeExtent(m_height, ExpressionSetting::Vertical, resolved);
    case prop::width:
        return writeExtent(m_width, ExpressionSetting::Horizontal, resolved);
    case prop::hposition:
        return writeExtent(m_hposition, ExpressionSetting::Horizontal, resolved);
    case prop::vposition:
        return writeExtent(m_vposition, ExpressionSetting::Vertical, resolved);
    case prop::required:
        m_required = resolved.toInteger() != 0;
        return true;
    case prop::response:
        setAnswer(0, valueToString(resolved));
        return true;
    default:
        return Element::setProperty(property, value);
    }
}

// ---- Fonts and colour --------------------------------------------------------------------------

ARFont* SurveyItem::captionFont() const
{
    return firstFont({m_font.get(), m_page != nullptr ? m_page->itemFont() : nullptr});
}

ARFont* SurveyItem::responseFont() const
{
    // The candidates stand in order of preference: the response font, then the item's general
    // font, then the page's response font. An item that sets only fontstyle therefore uses that
    // font for its answers too, ahead of the page's.
    return firstFont({m_responseFont.get(), m_font.get(), m_page != nullptr ? m_page->responseFont() : nullptr});
}

ARFont* SurveyItem::subcaptionFont() const
{
    return firstFont(
        {m_subcaptionFont.get(), m_font.get(), m_page != nullptr ? m_page->subcaptionFont() : nullptr});
}

ColorSetting* SurveyItem::textColor()
{
    if (m_textColor)
        return m_textColor.get();
    if (m_page != nullptr && m_page->textColor() != nullptr)
        return m_page->textColor();
    // Reached without a page and also when the page has no text colour. The black setting is made
    // once and kept by the item, because callers receive a plain pointer to it.
    if (!m_black) {
        m_black = std::make_unique<ColorSetting>(this);
        m_black->setConstantsFromColorRef(OpaqueBlack);
    }
    return m_black.get();
}

// ---- Layout ------------------------------------------------------------------------------------

qint32 SurveyItem::pixels(ExpressionSetting* setting)
{
    // An unset setting counts as 0 pixels, so callers can pass optional gaps and margins without a
    // check.
    return setting != nullptr ? qint32(setting->evaluateInteger()) : 0;
}

// Grows a to take in b, leaving out rectangles without area. An item rectangle that starts as 50,
// 100 with size 0 by 0 becomes exactly the 300 by 20 caption passed first, and later parts extend
// it from there; an empty b changes nothing.
void SurveyItem::uniteNonEmpty(PixelRect& a, const PixelRect& b)
{
    const bool aEmpty = a.width <= 0 || a.height <= 0;
    const bool bEmpty = b.width <= 0 || b.height <= 0;
    if (bEmpty)
        return;
    if (aEmpty) {
        a = b;
        return;
    }
    a.unite(b);
}

// Without a display the rectangle keeps its canvas coordinates.
void SurveyItem::toWindow(PixelRect& rect)
{
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr)
        return;
    QRect converted = toQRect(rect);
    display->canvasToWindow(converted);
    rect = PixelRect{converted.x(), converted.y(), converted.width(), converted.height()};
}

bool SurveyItem::resetLayout()
{
    m_itemRect = m_frame = m_captionRect = m_subcaptionRect = PixelRect{0, 0, 0, 0};
    return true;
}

// Sets the area the parts are measured in. A position counts only when both coordinates are set;
// with just one, the item stays in the page's flow at the left margin and top. Without a width the
// frame runs to the right margin: a canvas of 1000, x at 50 and a right margin of 50 leave 900.
// The item rectangle starts at the same corner with no size and grows as the parts are measured.
void SurveyItem::placeFrame(qint32 top)
{
    qint32 x = m_page != nullptr ? m_page->leftMargin() : 0;
    qint32 y = top;
    if (m_hposition && m_vposition) {
        x = pixels(m_hposition.get());
        y = pixels(m_vposition.get());
    }
    qint32 available = 0;
    if (m_width) {
        available = pixels(m_width.get());
    } else {
        GraphicsBase* display = GraphicsBase::current();
        const qint32 canvas = display != nullptr ? display->canvasWidth() : 0;
        available = canvas - x - (m_page != nullptr ? m_page->rightMargin() : 0);
    }
    m_frame = PixelRect{x, y, available, m_height ? pixels(m_height.get()) : 0};
    m_itemRect = PixelRect{x, y, 0, 0};
}

bool SurveyItem::layout(SurveyPage& page, qint32 questionNumber, qint32 top)
{
    // Cleared first and set again only at the end, so that after a failed layout destroyControls
    // finds nothing to undo.
    m_laidOut = false;
    // The page must be bound before the steps below, since margins, numbering, fonts and text
    // measuring are all taken from it.
    m_page = &page;
    resetLayout();
    placeFrame(top);
    numberCaption(questionNumber);
    updateCaption();
    // The order matters: the subcaption is placed below the measured caption, and the first step
    // that fails skips the rest.
    if (!layoutCaption(m_frame.width) || !layoutSubcaption(m_frame.width) || !sizeControl(false))
        return false;
    // Comes last because the steps above measure in canvas pixels; converting earlier would mix
    // the two coordinate systems.
    adjustRects();
    m_laidOut = true;
    return true;
}

// Rebuilds the caption to show from m_caption, so numbers do not pile up over repeated layouts.
// Question 3 with the caption "Your age?" shows "3). Your age?"; a number of -1, or a page that
// shows no numbers, leaves the caption bare. An empty caption gets no number either.
void SurveyItem::numberCaption(qint32 questionNumber)
{
    m_displayedCaption.clear();
    if (m_caption.isEmpty())
        return;
    if (questionNumber == -1 || m_page == nullptr || !m_page->showsQuestionNumbers())
        m_displayedCaption = m_caption;
    else
        m_displayedCaption = QStringLiteral("%1). %2").arg(questionNumber).arg(m_caption);
}

void SurveyItem::updateCaption()
{
    // Runs after numberCaption and expands the displayed copy, so m_caption keeps its expressions
    // for the next layout.
    if (!m_displayedCaption.isEmpty() && hasEmbeddedExpressions(m_displayedCaption)) {
        QString out;
        expandEmbeddedExpressions(this, m_displayedCaption, out, m_expressions);
        m_displayedCaption = out;
    }
    if (!m_subcaption.isEmpty() && hasEmbeddedExpressions(m_subcaption)) {
        QString out;
        expandEmbeddedExpressions(this, m_subcaption, out, m_expressions);
        m_subcaption = out;
    }
}

bool SurveyItem::layoutCaption(qint32 availableWidth)
{
    // The rectangle is set even when no caption is shown: with height 0 it still gives
    // layoutSubcaption the line to start from.
    m_captionRect = PixelRect{m_frame.left, m_frame.top, availableWidth, 0};
    if (!m_showsCaption || m_displayedCaption.isEmpty())
        return true;
    if (m_page == nullptr || !m_page->measureCaption(m_displayedCaption, captionFont(), m_captionRect))
        return false;
    uniteNonEmpty(m_itemRect, m_captionRect);
    return true;
}

bool SurveyItem::layoutSubcaption(qint32 availableWidth)
{
    // Starts at the caption's lower edge: a caption at 100 with height 20 and a gap of 5 put the
    // subcaption at 125. Without a caption the height is 0, so it starts at the frame's top plus
    // the gap.
    m_subcaptionRect = PixelRect{m_frame.left, m_captionRect.top + m_captionRect.height, availableWidth, 0};
    if (!m_showsCaption || m_subcaption.isEmpty())
        return true;
    m_subcaptionRect.top += pixels(m_subcaptionGap.get());
    if (m_page == nullptr || !m_page->measureCaption(m_subcaption, subcaptionFont(), m_subcaptionRect))
        return false;
    uniteNonEmpty(m_itemRect, m_subcaptionRect);
    return true;
}

// The gap between the texts and the control applies only when there is a text to keep clear of;
// otherwise it is 0.
qint32 SurveyItem::captionSpacing() const
{
    if (m_showsCaption && (!m_caption.isEmpty() || !m_subcaption.isEmpty()))
        return pixels(m_captionGap.get());
    return 0;
}

void SurveyItem::adjustRects()
{
    for (PixelRect* rect : {&m_captionRect, &m_subcaptionRect, &m_itemRect, &m_frame})
        toWindow(*rect);
}

// Gives both coordinates a value, since placeFrame ignores a position with only one of them. The
// new position takes effect with the next layout.
void SurveyItem::setPosition(qint32 x, qint32 y)
{
    if (!m_hposition)
        m_hposition = std::make_unique<ExpressionSetting>(this, double(x), ExpressionSetting::Horizontal, ARExtent::Px);
    else
        m_hposition->setValue(ExpressionValue(double(x)));
    if (!m_vposition)
        m_vposition = std::make_unique<ExpressionSetting>(this, double(y), ExpressionSetting::Vertical, ARExtent::Px);
    else
        m_vposition->setValue(ExpressionValue(double(y)));
}

// Measures the caption text in the response font and adds 6 pixels, so a text 20 high gives 26; a
// failed measurement gives 0. The page is bound only for the call, because responseFont falls back
// to m_page, and the earlier one is put back afterwards.
qint32 SurveyItem::editLineHeight(SurveyPage& page)
{
    SurveyPage* earlier = std::exchange(m_page, &page);
    PixelRect rect{0, 0, 0, 0};
    const bool measured = page.measureCaption(m_caption, responseFont(), rect);
    m_page = earlier;
    return measured ? rect.height + 6 : 0;
}

QString SurveyItem::expandExpressions(const QString& text)
{
    if (!hasEmbeddedExpressions(text))
        return text;
    QString out;
    expandEmbeddedExpressions(this, text, out, m_expressions);
    return out;
}

// False means that no monkeyresponse was set, and value is then left untouched.
bool SurveyItem::drawMonkeyResponse(QString& value)
{
    if (m_monkeyResponse == nullptr)
        return false;
    value = expandExpressions(valueToString(m_monkeyResponse->select(true)));
    return true;
}

// ---- Drawing -----------------------------------------------------------------------------------

bool SurveyItem::draw()
{
    // Both results are taken before they are combined, so the controls are shown even when the
    // caption could not be drawn.
    const bool caption = drawCaption();
    const bool controls = showControls();
    return caption && controls;
}

bool SurveyItem::drawCaption()
{
    if (!m_showsCaption)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* background = screenColor();
    ColorSetting* color = textColor();
    if (display == nullptr || background == nullptr || color == nullptr || m_page == nullptr)
        return false;
    const bool rightToLeft = display->isRightToLeft();
    // The captions are drawn at their rectangles in window pixels, so layout must have succeeded
    // before. An empty text is skipped and does not count as a failure.
    if (!m_displayedCaption.isEmpty()
        && !display->drawText(m_displayedCaption, *color, *background, false, HorizontalLeft, captionFont(),
                              toQRect(m_captionRect), nullptr, rightToLeft, m_page->surface()))
        return false;
    return m_subcaption.isEmpty()
           || display->drawText(m_subcaption, *color, *background, false, HorizontalLeft, subcaptionFont(),
                                toQRect(m_subcaptionRect), nullptr, rightToLeft, m_page->surface());
}

// Redraws the caption in place to show the outcome of a check: red for a refused answer, the
// normal colour for an accepted one, which also takes away an earlier red. An item without a
// visible caption has nothing to flag and succeeds.
bool SurveyItem::flagCaption(bool valid)
{
    if (!m_showsCaption || m_displayedCaption.isEmpty())
        return true;
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* background = screenColor();
    ColorSetting* color = textColor();
    if (!valid) {
        if (!m_red) {
            m_red = std::make_unique<ColorSetting>(this);
            m_red->setConstantsFromColorRef(RefusedRed);
        }
        color = m_red.get();
    }
    if (display == nullptr || background == nullptr || color == nullptr || m_page == nullptr)
        return false;
    return display->drawText(m_displayedCaption, *color, *background, false, HorizontalLeft, captionFont(),
                             toQRect(m_captionRect), nullptr, display->isRightToLeft(), m_page->surface());
}

bool SurveyItem::fillOnSurface(const PixelRect& rect)
{
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* color = screenColor();
    // Having nothing to fill, or nothing to fill it with, counts as success, so that
    // destroyControls can still finish.
    if (display == nullptr || color == nullptr || m_page == nullptr || rect.isEmpty())
        return true;
    return display->fillRect(m_page->surface(), toQRect(rect), *color);
}

bool SurveyItem::erase()
{
    return fillOnSurface(m_itemRect);
}

void SurveyItem::destroyControls()
{
    if (!m_laidOut)
        return;
    // The answer is read first, while the layout still stands, and erasing comes before the reset
    // because erase needs m_itemRect. If erasing fails, m_laidOut stays set and a later call tries
    // again.
    readAnswer();
    const bool erased = erase();
    if (resetLayout() && erased)
        m_laidOut = false;
}

// ---- Answers -----------------------------------------------------------------------------------

const QString& SurveyItem::columnName(qint32, const SurveyPage* page)
{
    // An item used on two or more pages needs the page in its name to keep the columns apart:
    // "age" on the page "intro" becomes "intro_age". The result refers to a member that the next
    // call overwrites, so a caller that keeps the name must copy it.
    m_columnName = m_pageCount < 2 || page == nullptr ? name() : page->name() + QLatin1Char('_') + name();
    return m_columnName;
}

// An optional item may stay empty whatever its lists say. Without valid or correct responses any
// text will do, provided a required item is not empty; otherwise the answer must match the valid
// responses.
bool SurveyItem::validateAnswer()
{
    const QString& text = answer(0);
    if (!m_required && text.isEmpty())
        return true;
    if (!m_valid.hasValues() && !m_correct.hasValues())
        return !m_required || !text.isEmpty();
    ResponseEvent event;
    event.text = text;
    return m_valid.matches(m_page, event, InputDeviceSurveyPage);
}

// Without a list of correct responses every answer counts as correct, an empty one included.
bool SurveyItem::isCorrect()
{
    if (!m_correct.hasValues())
        return true;
    ResponseEvent event;
    event.text = answer(0);
    return m_correct.matches(m_page, event, InputDeviceSurveyPage);
}

QString SurveyItem::normalizeAnswerText(QString text)
{
    // The two-character line break goes first so that it becomes one blank; replacing the line
    // feed first would leave its carriage return behind. "a\r\nb\tc" becomes "a b c".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

bool SurveyItem::validateAndFlag()
{
    const bool valid = validateAnswer();
    Script* script = Script::current();
    // A simulated run accepts the answer whatever the check said and leaves the caption as it is.
    if (script != nullptr && script->runContext().isSimulatedRun())
        return true;
    flagCaption(valid);
    return valid;
}

// Gives null for a null element and for one that is not a survey item, so it also serves as a type
// test.
SurveyItem* surveyItem(Element* element)
{
    return dynamic_cast<SurveyItem*>(element);
}

// A later call replaces the factory installed before it.
void setSurveyItemFactory(SurveyItemFactory factory)
{
    installedFactory() = std::move(factory);
}

// Gives null as long as no factory is installed, so callers must check the result.
std::unique_ptr<Element> createSurveyItem(ElementTypeCode type, const QString& name)
{
    const SurveyItemFactory& factory = installedFactory();
    return factory ? factory(type, name) : nullptr;
}

} // namespace arvella
