/*
 * Implements the survey item that takes a typed answer: it parses the item's limits, places the
 * box by its caption, shows it and checks what was entered. layout makes a control object without
 * a window, sizeControl works out its rectangle, and showControls creates the window there. While
 * that window exists it holds the current answer, and readAnswer copies it into m_answerText,
 * which serves when there is no window. Codes the item does not know go on to SurveyItem.
 */
#include "engine/survey/TextboxItem.h"

#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "engine/survey/SurveyPage.h"
#include "engine/survey/SurveySettings.h"
#include "engine/survey/TextboxControl.h"

#include <QRect>

#include <exception>

namespace arvella {

namespace {

// Measured in the response font for the height of a line of the box.
const QLatin1String LineSample{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"};

// QRect's four-number constructor takes a width and height, not a right and bottom edge, so the
// fields pass over unchanged.
QRect toQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

// Evaluates the expression at each call, so a range bound that depends on changing values is
// current whenever an answer is checked.
double numberOf(ExpressionSetting& setting)
{
    ExpressionValue value;
    setting.evaluate(value);
    return value.resolved().toDouble();
}

} // namespace

TextboxItem::TextboxItem(const QString& name) : SurveyItem(name, QString(), element::textbox) {}

TextboxItem::TextboxItem(Element* owner, const QString& name) : SurveyItem(owner, name) {}

TextboxItem::~TextboxItem() = default;

// ---- Attributes and properties -----------------------------------------------------------------

bool TextboxItem::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // Starts as -2, not handled, so codes without a case reach SurveyItem below. Other negative
    // results mean failure and end as false.
    int result = -2;
    try {
        switch (command.code) {
        case attr::mask:
            result = parseMask(text, m_masks);
            break;
        case attr::maxchars:
            // The new setting is built before it replaces the old one, so an expression that
            // throws leaves the earlier limit in place and ends in reportUnparsable.
            m_maxChars = std::make_unique<ExpressionSetting>(this, text.trimmed());
            result = 0;
            break;
        case attr::minchars:
            m_minChars = std::make_unique<ExpressionSetting>(this, text.trimmed());
            result = 0;
            break;
        case attr::multiline: {
            bool multiline = m_multiline;
            result = parseBoolean(text, multiline);
            if (result >= 0)
                m_multiline = multiline;
            break;
        }
        case attr::range:
            result = parseRange(text, m_rangeMinimum, m_rangeMaximum);
            break;
        case attr::textboxsize:
            result = parseSize(text, m_boxWidth, m_boxHeight, ARExtent::Pct);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        return reportUnparsable();
    }
    if (result == -2)
        return SurveyItem::setAttribute(command);
    return result >= 0;
}

void TextboxItem::registerProperties()
{
    SurveyItem::registerProperties();
    // Each of these codes has a case in both getProperty and setProperty; a code added here alone
    // would be passed to SurveyItem.
    for (PropertyCode code : {prop::textboxheight, prop::textboxwidth, prop::maxvalue, prop::minvalue,
                              prop::maxchars, prop::minchars})
        addProperty(code, false, -1, -1);
}

bool TextboxItem::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::maxchars:
        readSetting(m_maxChars.get(), value);
        return true;
    case prop::minchars:
        readSetting(m_minChars.get(), value);
        return true;
    case prop::maxvalue:
        readSetting(m_rangeMaximum.get(), value);
        return true;
    case prop::minvalue:
        readSetting(m_rangeMinimum.get(), value);
        return true;
    case prop::textboxwidth:
        // The laid-out width goes along with the setting; it is 0 after resetLayout.
        readExtent(m_boxWidth.get(), m_controlRect.width, value);
        return true;
    case prop::textboxheight:
        readExtent(m_boxHeight.get(), m_controlRect.height, value);
        return true;
    default:
        return SurveyItem::getProperty(property, value);
    }
}

bool TextboxItem::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::maxchars:
        return writeSetting(m_maxChars, value);
    case prop::minchars:
        return writeSetting(m_minChars, value);
    case prop::maxvalue:
        return writeSetting(m_rangeMaximum, value);
    case prop::minvalue:
        return writeSetting(m_rangeMinimum, value);
    case prop::textboxwidth:
        return writeExtent(m_boxWidth, ExpressionSetting::Horizontal, value);
    case prop::textboxheight:
        return writeExtent(m_boxHeight, ExpressionSetting::Vertical, value);
    default:
        return SurveyItem::setProperty(property, value);
    }
}

// ---- Layout ------------------------------------------------------------------------------------

bool TextboxItem::layout(SurveyPage& page, qint32 questionNumber, qint32 top)
{
    Script* script = Script::current();
    if (script == nullptr)
        return false;
    // Each layout starts with a fresh control object and destroys the previous one. It has no
    // window until showControls, which fails if layout has not run.
    m_control = std::make_unique<TextboxControl>(script->runContext());
    return SurveyItem::layout(page, questionNumber, top);
}

// Needs m_itemRect to cover the captions only, since the box is placed from its edges; the box is
// united into it at the end. reentry marks the second pass, made after the captions were narrowed,
// and keeps the recursion to one level.
bool TextboxItem::sizeControl(bool reentry)
{
    SurveyPage* onPage = page();
    PixelRect line{0, 0, 0, 0};
    if (onPage == nullptr || !onPage->measureCaption(LineSample, responseFont(), line))
        return false;
    // Only the default width is capped by the frame: with a frame of 300 a default of 400 becomes
    // 300, while a set width of 400 stays 400.
    const qint32 width = m_boxWidth ? pixels(m_boxWidth.get())
                                    : std::min(m_frame.width, qint32(pixels(m_defaultBoxWidth.get())));
    // Without a set height the box gets one text line plus 6 pixels, so a measured line of 20
    // gives 26.
    const qint32 height = m_boxHeight ? pixels(m_boxHeight.get()) : line.height + 6;
    const qint32 spacing = captionSpacing();
    if (orientation() != 0) {
        m_controlRect = PixelRect{m_itemRect.left, m_itemRect.top + m_itemRect.height + spacing, width, height};
    } else {
        // Beside the caption block, its bottom on the block's bottom unless the box is the taller.
        const qint32 block = subcaptionRect().top + subcaptionRect().height - captionRect().top;
        // With captions from 100 to 140 and a box 26 high, the box starts at 114 and ends level
        // with them at 140. A box 60 high starts at 100 and reaches below them.
        const qint32 top = height > block ? m_itemRect.top : m_itemRect.top + m_itemRect.height - height;
        m_controlRect = PixelRect{m_itemRect.left + m_itemRect.width + spacing, top, width + spacing, height};
        const qint32 frameRight = m_frame.left + m_frame.width;
        // The second condition keeps the width left for the captions above zero. With a frame of
        // 600, a box of 200 and spacing of 10, the captions are laid out again in 390.
        if (m_controlRect.left + m_controlRect.width > frameRight && m_frame.width > width + spacing) {
            // Too wide: the captions give up the box's room and wrap the narrower.
            m_itemRect.width -= width + spacing;
            const qint32 narrower = m_frame.width - (width + spacing);
            if (!layoutCaption(narrower) || !layoutSubcaption(narrower))
                return false;
            // The new caption layout can change the sizes the box was placed from, so its place is
            // worked out again.
            if (!reentry && !sizeControl(true))
                return false;
        }
    }
    uniteNonEmpty(m_itemRect, m_controlRect);
    return true;
}

bool TextboxItem::resetLayout()
{
    m_controlRect = PixelRect{0, 0, 0, 0};
    return SurveyItem::resetLayout();
}

void TextboxItem::adjustRects()
{
    SurveyItem::adjustRects();
    toWindow(m_controlRect);
}

// ---- Controls ----------------------------------------------------------------------------------

bool TextboxItem::showControls()
{
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr || !m_control)
        return false;
    // The area is cleared and presented before the window appears over it.
    if (!display->eraseRect(toQRect(m_controlRect)) || !display->present(false, false))
        return false;
    // Has to be asked before create, after which a box exists in either case. Filling a reshown
    // box from m_answerText could overwrite newer typing that has not been read yet.
    const bool made = !m_control->exists();
    if (!m_control->create(m_multiline, m_controlRect, responseFont(), m_masks.isEmpty() ? nullptr : &m_masks.at(0),
                           m_maxChars.get()))
        return false;
    // A new box shows the answer kept so far (an option's other box shown after Back holds the
    // text given before; a page puts its own answers in afterwards).
    if (made && !m_answerText.isEmpty())
        m_control->setText(m_answerText);
    return true;
}

bool TextboxItem::showEditControl(bool enabled)
{
    if (!showControls())
        return false;
    forwardToControl(enabled);
    return true;
}

void TextboxItem::forwardToControl(bool enabled)
{
    if (m_control)
        m_control->setEnabled(enabled);
}

bool TextboxItem::erase()
{
    // The window is hidden first, then the item's area is filled on the surface and the box's area
    // on the screen. Without a display or a screen colour the screen fill is skipped and the
    // result is still true.
    if (m_control)
        m_control->hide();
    if (!fillOnSurface(m_itemRect))
        return false;
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* color = survey::screenColor();
    if (display != nullptr && color != nullptr && !m_controlRect.isEmpty())
        display->fillScreenRect(toQRect(m_controlRect), *color);
    return true;
}

void TextboxItem::destroyControls()
{
    if (!isLaidOut())
        return;
    SurveyItem::destroyControls();
    m_control.reset();
}

void TextboxItem::setFocus()
{
    if (m_control)
        m_control->setFocus();
}

bool TextboxItem::hasControl() const
{
    return m_control && m_control->exists();
}

// ---- Answers -----------------------------------------------------------------------------------

void TextboxItem::readAnswer()
{
    // Without a window the stored text is left alone, so an answer outlives its box.
    if (hasControl())
        m_answerText = normalizeAnswerText(m_control->text());
}

// The index is ignored, as the item has one answer. The reference is to m_answerText and changes
// with the next read, so take a copy to keep the value.
const QString& TextboxItem::answer(qint32)
{
    readAnswer();
    return m_answerText;
}

void TextboxItem::setAnswer(qint32, const QString& text)
{
    // With a window the text goes to the box alone; m_answerText follows at the next readAnswer.
    if (hasControl())
        m_control->setText(text);
    else
        m_answerText = text;
}

void TextboxItem::simulateAnswer()
{
    QString value;
    // When no response can be drawn, a fixed word is entered instead, through the same path as
    // other answers.
    if (!drawMonkeyResponse(value))
        value = QStringLiteral("monkey");
    setAnswer(0, value);
}

bool TextboxItem::matchesMask(const QString& text) const
{
    return m_masks.matchesAny(text);
}

bool TextboxItem::inRange(const QString& text) const
{
    if (!m_rangeMinimum || !m_rangeMaximum)
        return true;
    bool number = false;
    const double value = text.toDouble(&number);
    return number && value >= numberOf(*m_rangeMinimum) && value <= numberOf(*m_rangeMaximum);
}

bool TextboxItem::lengthInBounds(const QString& text) const
{
    // Counts UTF-16 units, so a character outside the basic plane counts as two. Both limits are
    // inclusive and evaluated at each check: with 3 and 5, lengths 3 to 5 pass.
    const qint64 length = text.size();
    if (m_minChars && length < m_minChars->evaluateInteger())
        return false;
    return !m_maxChars || length <= m_maxChars->evaluateInteger();
}

bool TextboxItem::validateAnswer()
{
    // An item that is not required passes without its mask, range or length being looked at.
    if (!isRequired())
        return true;
    if (validValues().hasValues() && validValues().acceptsNoResponse())
        return true;
    // Reads the box once and keeps a copy, so the checks here judge the same text. They stop at
    // the first failure, and SurveyItem's own check runs last.
    const QString text = answer(0);
    return matchesMask(text) && inRange(text) && lengthInBounds(text) && SurveyItem::validateAnswer();
}

} // namespace arvella
