/*
 * Turns the script settings of a slider item into a track bar with labels, and the thumb's
 * position into the answer text. layout makes the SliderControl, sizeControl computes the
 * rectangles of track and labels, adjustRects converts them, and showControls draws the labels and
 * creates the window from the results, so sizing has to come first. While the window exists,
 * readAnswer, setAnswer and simulateAnswer work on its thumb; without it, m_answerText holds the
 * answer. The settings are kept as expressions and evaluated when they are needed.
 */
#include "engine/survey/SliderItem.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"
#include "engine/survey/SliderControl.h"
#include "engine/survey/SurveyPage.h"
#include "engine/survey/SurveySettings.h"

#include <QDebug>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <exception>

namespace arvella {

namespace {

QRect toQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

// Halves away from zero.
qint32 rounded(double value)
{
    return qint32(std::lround(value));
}

qint32 bottomOf(const PixelRect& rect)
{
    return rect.top + rect.height;
}

} // namespace

// The increment has a setting from the start, so increment() needs no null test. The range
// settings stay null until the script gives them, and minimum() and maximum() supply defaults.
SliderItem::SliderItem(const QString& name)
    : SurveyItem(name, QString(), element::slider),
      m_increment(std::make_unique<ExpressionSetting>(this, ExpressionValue(qint64(1))))
{
    setRequired(false);
}

SliderItem::~SliderItem() = default;

// ---- Attributes and properties -----------------------------------------------------------------

bool SliderItem::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // -2 stands for an attribute not handled here: the default case leaves it, and the command
    // then goes to SurveyItem. Another negative result makes the method return false, 0 or more
    // true.
    int result = -2;
    try {
        switch (command.code) {
        case attr::increment:
            m_increment->setText(text.trimmed());
            result = 0;
            break;
        case attr::labels: {
            // The count before parsing tells which label properties are new. With 2 labels before
            // and 5 after, the indices 3 to 5 are registered; a list that has not grown registers
            // none.
            const qint32 before = qint32(m_labels.size());
            result = parseLabelList(text, m_labels);
            if (m_labels.size() > before)
                addIndexedProperties(prop::label, false, before + 1, qint32(m_labels.size()), -1);
            break;
        }
        case attr::range:
            result = parseRange(text, m_minimum, m_maximum);
            break;
        case attr::showticks:
        case attr::showtooltips: {
            bool flag = false;
            result = parseBoolean(text, flag);
            // The switch is written only after a successful parse, so a value that cannot be read
            // leaves the earlier state, -1 included.
            if (result >= 0)
                (command.code == attr::showticks ? m_showTicks : m_showToolTips) = flag ? 1 : 0;
            break;
        }
        case attr::slidersize:
            result = parseSize(text, m_sliderWidth, m_sliderHeight, ARExtent::Pct);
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

void SliderItem::registerProperties()
{
    SurveyItem::registerProperties();
    for (PropertyCode code : {prop::increment, prop::maxvalue, prop::minvalue, prop::showticks, prop::showtooltips,
                              prop::sliderheight, prop::sliderwidth, prop::label})
        addProperty(code, false, -1, -1);
}

bool SliderItem::getProperty(Property& property, ExpressionValue& value)
{
    // Orientation decides which of width and height is the length along the track. Without sizes
    // and with ticks, a vertical slider reports 38 by 200 and a horizontal one 200 by 38.
    const bool vertical = orientation() == 1;
    switch (property.code()) {
    case prop::increment:
        return m_increment->evaluate(value);
    case prop::maxvalue:
        value.setInt(maximum());
        return true;
    case prop::minvalue:
        value.setInt(minimum());
        return true;
    case prop::showticks:
        value.setInt(m_showTicks);
        return true;
    case prop::showtooltips:
        value.setInt(m_showToolTips);
        return true;
    case prop::sliderwidth:
        value.setInt(pixelsOr(m_sliderWidth.get(), vertical ? defaultThickness() : DefaultLength));
        return true;
    case prop::sliderheight:
        value.setInt(pixelsOr(m_sliderHeight.get(), vertical ? DefaultLength : defaultThickness()));
        return true;
    case prop::label: {
        // Script indices start at 1 and m_labels at 0, hence index - 1 below. An index under 1
        // names no single label: reading gives a default value and succeeds, while an index past
        // the last label fails.
        const qint32 index = property.index();
        if (index < 1) {
            value = ExpressionValue();
            return true;
        }
        if (index > m_labels.size())
            return false;
        value.setQuotedString(labelText(index - 1));
        return true;
    }
    default:
        return SurveyItem::getProperty(property, value);
    }
}

bool SliderItem::setProperty(Property& property, const ExpressionValue& value)
{
    const ExpressionValue resolved = value.resolved();
    switch (property.code()) {
    case prop::increment:
        return m_increment->setValue(resolved);
    case prop::maxvalue:
        return writeSetting(m_maximum, resolved);
    case prop::minvalue:
        return writeSetting(m_minimum, resolved);
    case prop::showticks:
        // The number is stored as given. Where ticks are decided, in defaultThickness and
        // SliderControl::create, it is compared with 0, so 2 or -1 shows them just as 1 does.
        m_showTicks = qint32(resolved.toInteger());
        return true;
    case prop::showtooltips:
        m_showToolTips = qint32(resolved.toInteger());
        return true;
    case prop::sliderwidth:
        return writeExtent(m_sliderWidth, ExpressionSetting::Horizontal, resolved);
    case prop::sliderheight:
        return writeExtent(m_sliderHeight, ExpressionSetting::Vertical, resolved);
    case prop::label: {
        const qint32 index = property.index();
        // Writing without a valid index appends: with 3 labels the text becomes label 4, and index
        // 4 is registered as a property. An index from 1 to the count replaces that label.
        if (index < 1) {
            m_labels.append(valueToString(resolved));
            addIndexedProperties(prop::label, false, qint32(m_labels.size()), qint32(m_labels.size()), -1);
            return true;
        }
        if (index > m_labels.size())
            return false;
        m_labels[index - 1] = valueToString(resolved);
        return true;
    }
    default:
        return SurveyItem::setProperty(property, value);
    }
}

qint32 SliderItem::pixelsOr(ExpressionSetting* setting, qint32 fallback)
{
    return setting != nullptr ? pixels(setting) : fallback;
}

qint32 SliderItem::minimum() const
{
    // Without a range setting the scale runs from 0 to 100. The expression is evaluated at each
    // call and its value is not stored.
    return m_minimum ? qint32(m_minimum->evaluateInteger()) : 0;
}

qint32 SliderItem::maximum() const
{
    return m_maximum ? qint32(m_maximum->evaluateInteger()) : 100;
}

qint32 SliderItem::increment() const
{
    return qint32(m_increment->evaluateInteger());
}

qint32 SliderItem::defaultThickness() const
{
    // Only an explicit 0 gives the thin track; the unset state -1 counts as ticks shown.
    return m_showTicks == 0 ? ThicknessWithoutTicks : Thickness;
}

QString SliderItem::labelText(qint32 index)
{
    // The index starts at 0 and must lie within m_labels, which the callers see to. Embedded
    // expressions are expanded at each call, so measuring and drawing both evaluate them.
    const QString& label = m_labels.at(index);
    if (!hasEmbeddedExpressions(label))
        return label;
    QString out;
    expandEmbeddedExpressions(this, label, out, m_expressions);
    return out;
}

// ---- Layout ------------------------------------------------------------------------------------

bool SliderItem::layout(SurveyPage& page, qint32 questionNumber, qint32 top)
{
    Script* script = Script::current();
    if (script == nullptr)
        return false;
    // A new control replaces the one of an earlier layout. Its window is made later, in
    // showControls, which fails when no control has been set here.
    m_control = std::make_unique<SliderControl>(script->runContext());
    return SurveyItem::layout(page, questionNumber, top);
}

bool SliderItem::resetLayout()
{
    SurveyItem::resetLayout();
    // Clearing matters because placeLabels appends to m_labelRects and then shifts its entries
    // from index 0. Rectangles left from an earlier layout would be shifted in place of the new
    // ones, and would still enlarge m_labelsRect.
    m_sliderRect = m_labelsRect = PixelRect{0, 0, 0, 0};
    m_labelRects.clear();
    return true;
}

void SliderItem::adjustRects()
{
    // The base class does not know the rectangles kept here, so they are converted after its own.
    // One left out would be drawn or erased at its layout position.
    SurveyItem::adjustRects();
    toWindow(m_sliderRect);
    toWindow(m_labelsRect);
    for (PixelRect& rect : m_labelRects)
        toWindow(rect);
}

bool SliderItem::sizeControl(bool)
{
    return orientation() == 1 ? layoutVertical() : layoutHorizontal();
}

template <class RectAt> bool SliderItem::placeLabels(qint32 usable, bool vertical, RectAt labelRect, qint32& e)
{
    e = 0;
    const qint32 count = qint32(m_labels.size());
    // The first and last label stand at the two ends, so n labels make n - 1 gaps. A usable length
    // of 170 with 3 labels gives a step of 85 and the positions 0, 85 and 170. A single label has
    // step 0 and stands at the start. The product is rounded and not the step, so rounding errors
    // do not add up.
    const double step = count > 1 ? double(usable) / double(count - 1) : 0.0;
    QList<qint32> halves;
    for (qint32 i = 0; i < count; ++i) {
        PixelRect rect = labelRect(rounded(i * step));
        if (page() == nullptr || !page()->measureCaption(labelText(i), responseFont(), rect))
            return false;
        // Read after measureCaption, which has put the measured size into rect; before that the
        // height is 0.
        halves << rounded((vertical ? rect.height : rect.width) / 2.0);
        m_labelRects << rect;
    }
    if (count == 0)
        return true;
    // The track will start at e and its first tick LabelInset further on. Take a horizontal row
    // with labels 40 and 60 wide, the second at 85: e is 20, the second label's left becomes 85 +
    // 20 - 30 + 15 = 90 and its centre 120. The tick is there too: 20 + 15 + 85 = 120.
    e = halves.at(0);
    for (qint32 i = 0; i < count; ++i) {
        PixelRect& rect = m_labelRects[i];
        (vertical ? rect.top : rect.left) += e - halves.at(i) + LabelInset;
        uniteNonEmpty(m_labelsRect, rect);
    }
    return true;
}

bool SliderItem::layoutVertical()
{
    const qint32 length = pixelsOr(m_sliderHeight.get(), DefaultLength);
    const qint32 thickness = pixelsOr(m_sliderWidth.get(), defaultThickness());
    const qint32 across = std::min(m_frame.width, thickness);
    const qint32 y0 = bottomOf(m_itemRect) + captionSpacing();
    // The labels start one pixel to the right of the track and get the width that the frame has
    // left.
    const qint32 labelX = m_frame.left + across + 1;
    const qint32 labelWidth = m_frame.width - across - 1;
    qint32 e = 0;
    if (!placeLabels(length - 2 * LabelInset, true,
                     [&](qint32 at) { return PixelRect{labelX, y0 + at, labelWidth, 0}; }, e))
        return false;
    // Starting e below y0 puts the first tick level with the centre of the first label; without
    // labels e is 0. The window is no thicker than the default, while the item's rectangle takes
    // the full thickness set: with ticks and a width of 60 in a wide frame, the window is 38 wide
    // and the rectangle 60.
    m_sliderRect = PixelRect{m_frame.left, y0 + e, std::min(across, defaultThickness()), length};
    // The labels to the right are not part of the item's rectangle.
    uniteNonEmpty(m_itemRect, PixelRect{m_frame.left, y0 + e, across, length});
    return true;
}

bool SliderItem::layoutHorizontal()
{
    const qint32 length = pixelsOr(m_sliderWidth.get(), DefaultLength);
    // The frame limits the length, and the labels are spread over this shortened length so that
    // they still match the ticks. They are placed first because the track's top depends on the
    // bottom of their united rectangle.
    const qint32 along = std::min(m_frame.width, length);
    const qint32 thickness = pixelsOr(m_sliderHeight.get(), defaultThickness());
    const qint32 y0 = bottomOf(m_itemRect) + captionSpacing();
    qint32 e = 0;
    if (!placeLabels(along - 2 * LabelInset, false,
                     [&](qint32 at) { return PixelRect{m_frame.left + at, y0, m_frame.width - at, 0}; }, e))
        return false;
    // Without labels the track takes the labels' place, one caption gap below the caption block.
    const qint32 trackTop = m_labels.isEmpty() ? y0 : bottomOf(m_labelsRect) + captionSpacing();
    m_sliderRect = PixelRect{m_frame.left + e, trackTop, along, std::min(defaultThickness(), thickness)};
    uniteNonEmpty(m_itemRect, PixelRect{m_frame.left + e, trackTop, along, thickness});
    // Unlike in the vertical layout, the labels count towards the item's rectangle here.
    uniteNonEmpty(m_itemRect, m_labelsRect);
    return true;
}

// ---- Drawing and the control -------------------------------------------------------------------

bool SliderItem::showControls()
{
    GraphicsBase* display = GraphicsBase::current();
    Script* script = Script::current();
    ColorSetting* background = survey::screenColor();
    if (display == nullptr || script == nullptr || script->defaults() == nullptr || background == nullptr
        || page() == nullptr || !m_control)
        return false;
    ColorSetting& color = script->defaults()->textColor();
    // Both bounds are needed: setProperty can append a label after the rectangles were measured.
    // Such a label has no rectangle and is not drawn until the next layout.
    for (qint32 i = 0; i < m_labels.size() && i < m_labelRects.size(); ++i) {
        if (!display->drawText(labelText(i), color, *background, false, HorizontalCenter, responseFont(),
                               toQRect(m_labelRects.at(i)), nullptr, display->isRightToLeft(), page()->surface()))
            return false;
    }
    if (!m_control->create(m_sliderRect, responseFont(), orientation(), m_showTicks, m_showToolTips, minimum(),
                           maximum(), increment()))
        return false;
    return display->eraseRect(toQRect(m_sliderRect));
}

void SliderItem::setFocus()
{
    if (m_control)
        m_control->setFocus();
}

bool SliderItem::hasControl() const
{
    return m_control && m_control->exists();
}

bool SliderItem::erase()
{
    if (m_control)
        m_control->hide();
    // The labels of a vertical slider stand outside the item's rectangle: they go too.
    if (!SurveyItem::erase() || !fillOnSurface(m_labelsRect))
        return false;
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* color = survey::screenColor();
    // An empty track rectangle, as after resetLayout, leaves nothing more to fill, which counts as
    // success.
    if (display == nullptr || color == nullptr || m_sliderRect.isEmpty())
        return true;
    return display->fillScreenRect(toQRect(m_sliderRect), *color);
}

void SliderItem::destroyControls()
{
    SurveyItem::destroyControls();
    m_control.reset();
}

// ---- Answers -----------------------------------------------------------------------------------

void SliderItem::readAnswer()
{
    // Without a window m_answerText stays as it is, so answer() gives the text last read or set.
    if (!hasControl())
        return;
    m_answerText.clear();
    const bool moved = m_control->userChanged();
    qDebug().noquote() << QStringLiteral("SliderItem::cacheResponses() _fRequired=%1 hasUserChangedValue=%2")
                              .arg(isRequired() ? QStringLiteral("true") : QStringLiteral("false"),
                                   moved ? QStringLiteral("true") : QStringLiteral("false"));
    // The text was cleared above, so a required slider that was not moved has an empty answer. One
    // that is not required reports its starting position instead, 50 for a range of 0 to 100.
    if (isRequired() && !moved)
        return;
    m_answerText = QString::number(m_control->position());
    qDebug().noquote() << QStringLiteral("\tposition=%1 _cachedResponse=\"%2\"")
                              .arg(m_control->position())
                              .arg(m_answerText);
}

const QString& SliderItem::answer(qint32)
{
    readAnswer();
    return m_answerText;
}

void SliderItem::setAnswer(qint32 index, const QString& text)
{
    // Before the window exists the text is just stored, unchecked.
    if (!hasControl()) {
        m_answerText = text;
        return;
    }
    bool number = false;
    const qint32 position = text.toInt(&number, 10);
    // With index 0 the text 70 puts the thumb at 70. Text that is no whole number, or another
    // index, puts it in the middle of the range. Since this goes through setPosition, it does not
    // count as a move by the participant.
    m_control->setPosition(index == 0 && number ? position : SliderControl::middle(minimum(), maximum()));
}

void SliderItem::simulateAnswer()
{
    if (!hasControl())
        return;
    qint32 position = 0;
    if (List* list = monkeyResponse()) {
        QString value = valueToString(list->select(true));
        if (hasEmbeddedExpressions(value)) {
            QString out;
            expandEmbeddedExpressions(this, value, out, m_expressions);
            value = out;
        }
        bool number = false;
        position = value.trimmed().toInt(&number, 10);
        if (!number)
            position = 0;
    } else {
        // Any position of the range, each as likely.
        RandomGenerator generator;
        const qint32 low = minimum();
        // A range given the wrong way round collapses to its minimum, which keeps the span at 1 or
        // more.
        const qint32 high = std::max(low, maximum());
        // Double arithmetic keeps a very wide range from overflowing, and the 1 added makes both
        // ends reachable. For 0 to 100 the span is 101, and a draw of 0.5 gives floor(50.5), so
        // 50. The min below holds the result at 100 should the draw be 1.0.
        const double span = double(high) - double(low) + 1.0;
        position = qint32(std::min(double(high), double(low) + std::floor(generator.uniform() * span)));
    }
    // The simulated participant moved the thumb: a required slider takes the answer.
    m_control->simulateMove(position);
}

} // namespace arvella
