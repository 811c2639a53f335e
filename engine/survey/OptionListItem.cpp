/*
 * Runs an option item through a single list control whose rows follow the display order. Layout
 * makes a control without a window, the options are measured and stacked to size its rectangle,
 * and showControls then fills the window with texts and values. Since a row index equals a display
 * position, script indexes are converted before selecting. Answers set while there is no window
 * are kept as text instead. The control lives until destroyControls or until a new layout replaces
 * it.
 */
#include "engine/survey/OptionListItem.h"

#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/survey/OptionControl.h"
#include "engine/survey/OptionListControl.h"
#include "engine/survey/SurveySettings.h"

#include <QRect>

#include <algorithm>
#include <exception>

namespace arvella {

namespace {

QRect toQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

// Shrinks rect by by on every side: a width (or height) that would go below 0 becomes 0 at the
// rectangle's middle.
void deflate(PixelRect& rect, qint32 by)
{
    // With by 3, a width of 10 moves left by 3 and becomes 4; a width of 5 moves left by 2 and
    // becomes 0.
    if (rect.width >= 2 * by) {
        rect.left += by;
        rect.width -= 2 * by;
    } else {
        rect.left += rect.width / 2;
        rect.width = 0;
    }
    if (rect.height >= 2 * by) {
        rect.top += by;
        rect.height -= 2 * by;
    } else {
        rect.top += rect.height / 2;
        rect.height = 0;
    }
}

} // namespace

OptionListItem::OptionListItem(const QString& name, ElementTypeCode type) : OptionItem(name, type)
{
    // Virtual calls made while the base is being constructed do not reach this class, so the list
    // properties are added here directly.
    registerListProperties();
}

OptionListItem::~OptionListItem() = default;

// ---- Attributes and properties -----------------------------------------------------------------

bool OptionListItem::setAttribute(AttributeCommand& command)
{
    switch (command.code) {
    case attr::listsize:
        try {
            // A negative parse result is returned as false, while a thrown exception goes through
            // reportUnparsable.
            return parseSize(command.value, m_listWidth, m_listHeight, ARExtent::Pct) >= 0;
        } catch (const std::exception&) {
            return reportUnparsable();
        }
    case attr::other:
        // No other choice here.
        return refuseAttribute(*this, command.code);
    default:
        return OptionItem::setAttribute(command);
    }
}

void OptionListItem::registerProperties()
{
    OptionItem::registerProperties();
    registerListProperties();
}

void OptionListItem::registerListProperties()
{
    addProperty(prop::listheight, false, -1, -1);
    addProperty(prop::listwidth, false, -1, -1);
}

bool OptionListItem::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::listheight:
        readExtent(m_listHeight.get(), m_optionsRect.height, value);
        return true;
    case prop::listwidth:
        readExtent(m_listWidth.get(), m_optionsRect.width, value);
        return true;
    default:
        return OptionItem::getProperty(property, value);
    }
}

bool OptionListItem::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::listheight:
        return writeExtent(m_listHeight, ExpressionSetting::Vertical, value.resolved());
    case prop::listwidth:
        return writeExtent(m_listWidth, ExpressionSetting::Horizontal, value.resolved());
    default:
        return OptionItem::setProperty(property, value);
    }
}

// ---- Layout ------------------------------------------------------------------------------------

bool OptionListItem::layout(SurveyPage& page, qint32 questionNumber, qint32 top)
{
    // A shown control stays while the item is laid out.
    if (!isLaidOut())
        m_control = makeControl();
    // The control has to exist before it can be shown: showControls fails without one.
    return OptionItem::layout(page, questionNumber, top);
}

bool OptionListItem::stackOptions(bool limitToScreen)
{
    if (displayOrder().empty())
        fillOptionValues();
    // The options rectangle is the union of the options stacked now (a second pass starts anew).
    m_optionsRect = PixelRect{0, 0, 0, 0};
    if (!measureOptions() || !layoutOptions())
        return false;
    // Both extents must be set for this branch. With only one of listwidth and listheight, the
    // stacked size stays. A given size is not cut to the screen.
    if (hasListSize()) {
        m_optionsRect.width = pixels(m_listWidth.get());
        m_optionsRect.height = pixels(m_listHeight.get());
    } else if (limitToScreen) {
        const GraphicsBase* display = GraphicsBase::current();
        const qint32 screenHeight = display != nullptr ? display->screenRect().height() : 0;
        // On a screen 768 high, a list 900 high starting at 100 is cut to 668. A top below the
        // screen gives 0, not a negative height.
        if (display != nullptr && m_optionsRect.height > screenHeight)
            m_optionsRect.height = std::max(0, screenHeight - m_optionsRect.top);
    }
    return true;
}

bool OptionListItem::placeBeside(qint32 controlHeight, bool reentry)
{
    // Measured from the caption's top to the subcaption's bottom, so any gap between them counts.
    const qint32 blockHeight = subcaptionRect().top + subcaptionRect().height - captionRect().top;
    m_optionsRect.left = m_itemRect.left + m_itemRect.width + captionSpacing();
    // With the item at top 100 and both it and the block 40 high, a control 60 high starts at 100,
    // while one 30 high starts at 110 and ends level at 140.
    m_optionsRect.top = controlHeight > blockHeight ? m_itemRect.top : m_itemRect.top + m_itemRect.height - controlHeight;
    const qint32 room = m_optionsRect.width + captionSpacing();
    // In a frame at 0, 800 wide, an item 700 wide with spacing 10 and options 200 wide would end
    // at 910. Room is then 210 and the caption is laid out again in 590. If the frame is no wider
    // than room, nothing is left for a caption and the control keeps its place. Passing true to
    // sizeControl marks the second pass, which must not narrow again.
    if (!reentry && m_optionsRect.left + m_optionsRect.width > m_frame.left + m_frame.width && m_frame.width > room) {
        // Too wide beside the caption: the caption gives up the room and the control goes again.
        deflate(m_itemRect, room);
        return layoutCaption(m_frame.width - room) && layoutSubcaption(m_frame.width - room) && sizeControl(true);
    }
    uniteNonEmpty(m_itemRect, m_optionsRect);
    return true;
}

// ---- Controls ----------------------------------------------------------------------------------

std::unique_ptr<OptionControl> OptionListItem::createOptionControl()
{
    return nullptr;
}

bool OptionListItem::showControls()
{
    if (!m_control)
        return false;
    QStringList texts;
    QStringList values;
    // Both lists are built by display position, which keeps a row, its value and its position on
    // one index. A single failed lookup ends the method before the control is touched.
    for (qint32 position = 0; position < optionCount(); ++position) {
        QString text;
        QString value;
        if (!optionText(position, text) || !optionValue(position, value))
            return false;
        texts << text;
        values << value;
    }
    // The result is held back because the screen area is erased whether or not create succeeded.
    const bool shown = m_control->create(m_optionsRect, responseFont(), texts, values);
    // The child window shows through the cleared screen.
    if (GraphicsBase* display = GraphicsBase::current())
        display->eraseRect(toQRect(m_control->rect()));
    return shown;
}

void OptionListItem::setFocus()
{
    if (m_control)
        m_control->setFocus();
}

bool OptionListItem::erase()
{
    if (m_control)
        m_control->hide();
    // Calls SurveyItem directly, bypassing OptionItem's erase. The control is hidden first and its
    // rectangle painted over last, in the screen colour; the control object itself is kept.
    const bool erased = SurveyItem::erase();
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* color = survey::screenColor();
    if (m_control && display != nullptr && color != nullptr && !m_control->rect().isEmpty())
        display->fillScreenRect(toQRect(m_control->rect()), *color);
    return erased;
}

void OptionListItem::destroyControls()
{
    // An item that is not laid out keeps any control it has, and the next layout replaces it.
    if (!isLaidOut())
        return;
    OptionItem::destroyControls();
    m_control.reset();
}

bool OptionListItem::hasControl() const
{
    // A control fresh from makeControl has no window yet, so the pointer alone is not enough.
    return m_control && m_control->exists();
}

// ---- Answers -----------------------------------------------------------------------------------

const QString& OptionListItem::answer(qint32 index)
{
    // Each call reads again and returns a reference to m_answerText, so a caller keeping the
    // reference sees later changes.
    Q_UNUSED(index)
    readAnswer();
    return m_answerText;
}

void OptionListItem::setAnswer(qint32 index, const QString& text)
{
    if (index != 0)
        return;
    // Text that matches no option leaves both the selection and the stored answer unchanged.
    const qint32 found = indexOfAnswer(text);
    if (found < 0)
        return;
    // The text is stored as given, even when it matched an option's text and not its value.
    if (!hasControl()) {
        m_answerText = text;
        return;
    }
    // With display order 2, 0, 1, script index 0 is selected as row 1.
    const qint32 position = displayPosition(found);
    if (position < optionCount())
        m_control->select(position);
}

void OptionListItem::simulateAnswer()
{
    const qint32 count = optionCount();
    if (!m_control || count == 0)
        return;
    // The drawn display position is already a row index, so it needs no conversion.
    m_control->select(simulatedPosition(count));
}

} // namespace arvella
