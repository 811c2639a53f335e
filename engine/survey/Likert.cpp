/*
 * Runs a rating scale: a row of points, each with a value, an optional anchor label and a button.
 * setNumPoints() sets the count and rebuilds buttons, response sets and rectangles together.
 * prepare() fills the rectangles through layout(), and placeControls() uses them to draw the
 * labels and open the button windows, so the layout has to come first. While the scale is shown,
 * handleMessage() moves m_current from button to button and clicks it. m_current points into
 * m_buttons and must be cleared before the buttons are freed.
 */
#include "engine/survey/Likert.h"

#include "engine/devices/InputDevice.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/survey/LikertButton.h"
#include "platform/window/RunMessage.h"

#include <QList>

#include <algorithm>
#include <exception>

namespace arvella {

namespace {

const QLatin1String MissingPoint{"A quote, number, or label is missing."};
const QLatin1String PointOutOfScale{"Illegal reference to selection %1. Likert has only %2 selections."};
const QLatin1String AnchorRedefined{"Illegal redefinition of selection %2."};

// Virtual keys of the scale's keyboard.
namespace vk {
constexpr quint64 Backspace = 0x08;
constexpr quint64 Tab = 0x09;
constexpr quint64 Return = 0x0D;
constexpr quint64 Escape = 0x1B;
constexpr quint64 Space = 0x20;
constexpr quint64 Left = 0x25;
constexpr quint64 Up = 0x26;
constexpr quint64 Right = 0x27;
constexpr quint64 Down = 0x28;
constexpr quint64 Digit1 = 0x31;
constexpr quint64 Digit9 = 0x39;
constexpr quint64 Keypad1 = 0x61;
constexpr quint64 Keypad9 = 0x69;
} // namespace vk

} // namespace

Likert::Likert(const QString& name, const QString& baseText)
    : Question(name, baseText, element::likert),
      m_anchorWidth(std::make_unique<ExpressionSetting>(this, 0.0, ExpressionSetting::Horizontal, ARExtent::Px))
{
    setNumPoints(DefaultPoints);
}

Likert::~Likert()
{
    destroyButtons();
}

// ---- The scale ---------------------------------------------------------------------------------

void Likert::setNumPoints(qint32 count, bool keepValues)
{
    // The clamp keeps at least one point, which layout() relies on when it takes the first and
    // last positions.
    count = std::clamp(count, 1, MaximumPoints);
    // Closes the windows and drops m_current while the buttons it may point to still exist.
    destroyButtons();
    m_buttons.clear();
    m_current = nullptr;

    // New valid and correct sets: the points 1 to count.
    newResponseValues();
    // With four stored values and a count of 7, keepValues leaves the first four alone and points
    // 5 to 7 get their own numbers as values; without it every point is renumbered.
    const qint32 kept = keepValues ? std::min<qint32>(qint32(m_buttonValues.size()), count) : 0;
    m_numPoints = count;
    // The two lists grow here but are not cut, so texts beyond a smaller count stay stored; layout
    // and drawing go by m_numPoints instead of the list size.
    while (m_anchors.size() < count)
        m_anchors.append(QString());
    while (m_buttonValues.size() < count)
        m_buttonValues.append(QString());
    // The rectangles are empty until layout() fills them again.
    m_buttonRects = QList<QRect>(count);

    RunContext* run = context();
    for (qint32 point = 1; point <= count; ++point) {
        if (point > kept)
            m_buttonValues[point - 1] = QString::number(point);
        // The valid responses are the point numbers, whatever values the buttons carry.
        validValues()->addTextValue(QString::number(point), InputDeviceLikert, false);
        // Without a run context the scale has points but no buttons, so code that uses m_buttons
        // has to allow for an empty list.
        if (run != nullptr) {
            auto button = std::make_unique<LikertButton>(*run, *this);
            if (!m_buttons.empty()) {
                button->setPrevious(m_buttons.back().get());
                m_buttons.back()->setNext(button.get());
            }
            m_buttons.push_back(std::move(button));
        }
    }
    if (!m_buttons.empty()) {
        // Closes the ring, so that a step past the last point comes to the first; a single button
        // is its own neighbour.
        m_buttons.back()->setNext(m_buttons.front().get());
        m_buttons.front()->setPrevious(m_buttons.back().get());
    }
}

// Points count from 1. The error is reported here, so the setters need only return false.
bool Likert::checkPoint(qint32 point)
{
    if (point <= 0) {
        reportError(QString(MissingPoint));
        return false;
    }
    if (point > m_numPoints) {
        reportError(QString(PointOutOfScale).arg(point).arg(m_numPoints));
        return false;
    }
    return true;
}

bool Likert::setAnchor(const QString& text, qint32 point)
{
    if (!checkPoint(point))
        return false;
    // A label can be set once per point; a second one is refused and the first stays.
    if (!m_anchors[point - 1].isEmpty()) {
        // QString::arg() fills the lowest numbered marker present, so the point goes into %2
        // although there is no %1.
        reportError(QString(AnchorRedefined).arg(point));
        return false;
    }
    m_anchors[point - 1] = text;
    return true;
}

bool Likert::setButtonValue(const QString& text, qint32 point)
{
    if (!checkPoint(point))
        return false;
    // Replaces without complaint, since each point holds its number as a value from the start.
    m_buttonValues[point - 1] = text;
    return true;
}

QString Likert::answerText(qint32 answer)
{
    // A point with a stored value gives that value; any other answer is given as its number, so 0
    // becomes "0".
    if (answer >= 1 && answer <= m_buttonValues.size())
        return m_buttonValues[answer - 1];
    return QString::number(answer);
}

// ---- Element -----------------------------------------------------------------------------------

void Likert::applyDefaults()
{
    Trial::applyDefaults();
    // Set after the defaults, so that the scale's own device wins over one they may name.
    InputDeviceSetting device;
    device.kind = InputDeviceLikert;
    device.portNumber = 0;
    setInputDevice(device);
}

void Likert::build()
{
    // Runs before the base class builds, because it replaces the response sets and the buttons and
    // would discard what had been put there.
    setNumPoints(DefaultPoints);
    Question::build();
}

bool Likert::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // -2 means that no case below took the attribute and the base class is asked; -1 is a failure,
    // 0 or more a success.
    int result = -2;
    try {
        switch (command.code) {
        case attr::anchors:
        case attr::buttonvalues: {
            QList<std::pair<int, QString>> points;
            const bool anchors = command.code == attr::anchors;
            result = parseScalePoints(text, points);
            if (result < 0)
                break;
            for (const auto& [point, label] : points) {
                const bool stored = anchors ? setAnchor(label, point) : setButtonValue(label, point);
                // Stops at the first point refused; the points before it keep what they were just
                // given.
                if (!stored) {
                    result = -1;
                    break;
                }
            }
            break;
        }
        case attr::anchorwidth:
            result = m_anchorWidth->setText(text.trimmed()) ? int(text.size()) : -1;
            break;
        case attr::numpoints: {
            ScalarAttributeValue value;
            result = parseScalarAttribute(command.code, text, value);
            // A count outside the scale's limits was reported and changes nothing.
            if (value.integer < 1 || value.integer > MaximumPoints)
                result = -1;
            else if (result >= 0)
                setNumPoints(value.integer);
            break;
        }
        // These two go straight to Element, past Question, as the scale's valid responses are its
        // point numbers.
        case attr::validkeys:
        case attr::validresponse:
            return Element::setAttribute(command);
        default:
            break;
        }
    } catch (const std::exception&) {
        reportParseFailure();
        return false;
    }
    if (result == -2)
        return Question::setAttribute(command);
    return result >= 0;
}

// ---- Properties --------------------------------------------------------------------------------

bool Likert::providesProperty(PropertyCode code, bool& readOnly) const
{
    switch (code) {
    case prop::anchorlabel:
    case prop::anchorvalue:
    case prop::anchorwidth:
    case prop::numpoints:
        readOnly = false;
        return true;
    // Derived by layout(), so it can be read but not set.
    case prop::scalewidth:
        readOnly = true;
        return true;
    default:
        return Question::providesProperty(code, readOnly);
    }
}

bool Likert::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::anchorlabel:
    case prop::anchorvalue: {
        const QStringList& texts = property.code() == prop::anchorlabel ? m_anchors : m_buttonValues;
        const int index = property.index();
        // Outside the scale there is nothing to read.
        if (index >= 1 && index <= texts.size())
            value.setString(texts[index - 1]);
        else
            value = ExpressionValue();
        return true;
    }
    case prop::anchorwidth:
        value.setInt64(m_anchorWidth->evaluateInteger());
        return true;
    case prop::numpoints:
        value.setInt(m_numPoints);
        return true;
    case prop::scalewidth:
        // The width is that of the line between the outer buttons, not of the whole scale
        // rectangle, and it is known only after layout().
        value.setInt(m_lineRect.width());
        return true;
    default:
        return Question::getProperty(property, value);
    }
}

bool Likert::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::anchorlabel:
    case prop::anchorvalue: {
        QStringList& texts = property.code() == prop::anchorlabel ? m_anchors : m_buttonValues;
        const QString text = valueToString(value.resolved());
        const int index = property.index();
        // An index of -1 appends after the last stored text, whatever the number of points.
        if (index == -1) {
            texts.append(text);
            return true;
        }
        if (index < 1 || index > MaximumPoints)
            return false;
        // Fills the places between with empty texts: with five stored, index 8 adds three and then
        // sets the eighth. The number of points does not change.
        while (texts.size() < index)
            texts.append(QString());
        texts[index - 1] = text;
        return true;
    }
    case prop::anchorwidth:
        return m_anchorWidth->setValue(value);
    case prop::numpoints: {
        // The count changes; what the scale holds for the points that remain stays.
        const qint64 count = value.resolved().toInteger();
        if (count < 1 || count > MaximumPoints)
            return false;
        setNumPoints(qint32(count), true);
        return true;
    }
    default:
        return Question::setProperty(property, value);
    }
}

// ---- Layout ------------------------------------------------------------------------------------

bool Likert::prepare()
{
    // Once the trial has begun the rectangles are left alone, so that they keep matching the
    // windows placed from them.
    if (isBegun())
        return true;
    if (!Trial::prepare())
        return false;
    // The result is not passed on: a label that could not be measured does not fail the
    // preparation.
    layout();
    return true;
}

// Centres the columns on the trial's position, 30 pixels apart with a button in the middle of
// each, and derives the scale and line rectangles from the same numbers. It works in 64 bits and
// clamps to the canvas only when a rectangle is stored.
bool Likert::layout()
{
    const qint64 cx = centerX();
    const qint64 cy = centerY();
    const qint64 anchorWidth = std::max<qint64>(0, m_anchorWidth->evaluateInteger());
    qint64 margin = 10;

    qint64 widest = 0;
    qint64 tallest = 0;
    GraphicsBase* display = GraphicsBase::current();
    bool measured = true;
    for (qint32 i = 0; i < m_numPoints; ++i) {
        if (m_anchors[i].isEmpty() || display == nullptr)
            continue;
        qint32 width = 0;
        qint32 height = 0;
        // A label that cannot be measured counts as having no size; the others are still laid out,
        // and the result is false.
        if (!display->measureText(m_anchors[i], font(), 0, width, height)) {
            measured = false;
            continue;
        }
        widest = std::max<qint64>(widest, width);
        tallest = std::max<qint64>(tallest, height);
    }

    qint64 column = widest;
    qint64 buttonWidth = m_buttonWidth;
    if (anchorWidth != 0) {
        column = anchorWidth;
        // Labels wider than the set column stick out by half the excess on either side. A widest
        // label of 100 in a column of 60 gives a margin of 20 + 10 = 30.
        if (widest > anchorWidth)
            margin = (widest - anchorWidth) / 2 + 10;
        // A button is not allowed to be wider than its column.
        buttonWidth = std::min<qint64>(buttonWidth, anchorWidth);
    }
    const qint64 buttonHeight = m_buttonHeight;
    // The last column has no gap after it: five columns of 60 take 5 * 90 - 30 = 420 pixels.
    const qint64 total = qint64(m_numPoints) * (column + 30) - 30;

    QList<qint64> xs;
    // With cy at 300 and both the tallest label and the button 20 high, the buttons' top is at
    // 305.
    const qint64 buttonY = cy + (tallest - buttonHeight + 10) / 2;
    for (qint32 i = 0; i < m_numPoints; ++i) {
        // With cx at 400, a total of 420, columns of 60 and buttons 30 wide, the first button is
        // at 400 - 210 + 30 - 15 = 205 and the next at 295.
        const qint64 x = cx - total / 2 + column / 2 + qint64(i) * (column + 30) - buttonWidth / 2;
        xs.append(x);
        m_buttonRects[i] = clampedToCanvas(x, buttonY, buttonWidth, buttonHeight);
    }

    const qint64 scaleWidth = total + 2 * margin;
    const qint64 scaleHeight = buttonHeight + tallest + 30;
    m_scaleRect = clampedToCanvas(cx - scaleWidth / 2, cy - scaleHeight / 2, scaleWidth, scaleHeight);

    // From the right edge of the first button to the left edge of the last; nothing for one point.
    const qint64 lineX = xs.front() + buttonWidth;
    // Buttons 30 wide at 205 and 565 leave a line of 330 starting at 235. A single point would
    // give -30, which is raised to 0.
    const qint64 lineWidth = std::max<qint64>(0, xs.back() - xs.front() - buttonWidth);
    m_lineRect = clampedToCanvas(lineX, buttonY + buttonHeight / 2 - 2, lineWidth, 4);
    return measured;
}

// ---- Controls ----------------------------------------------------------------------------------

void Likert::createControls()
{
    placeControls();
}

void Likert::destroyControls()
{
    removeControls();
}

bool Likert::placeControls()
{
    m_current = nullptr;
    // A simulated run shows nothing and needs no windows, so this counts as success.
    if (simulatedRun() || controls() == nullptr)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr)
        return false;
    // mid() leaves out labels stored beyond the current number of points.
    if (!display->drawLabels(m_scaleRect, m_lineRect, font(), m_buttonRects, m_anchors.mid(0, m_numPoints)))
        return false;
    if (!createButtons())
        return false;
    if (!display->present(false, true) && !display->primaryRecreated())
        return false;
    // The focus goes to the point that step() also starts from: index 2, the third, on scales of
    // four and of five points.
    if (!m_buttons.empty()) {
        if (RunButton* middle = m_buttons[std::size_t(m_numPoints / 2)]->window())
            middle->setFocus();
    }
    return true;
}

bool Likert::createButtons()
{
    if (qint32(m_buttons.size()) != m_numPoints)
        setNumPoints(m_numPoints, true);
    GraphicsBase* display = GraphicsBase::current();
    // A failure returns at once and leaves the windows already made, which destroyButtons() closes
    // later.
    for (qint32 i = 0; i < qint32(m_buttons.size()); ++i) {
        LikertButton& button = *m_buttons[std::size_t(i)];
        const QRect& rect = m_buttonRects[i];
        if (!button.create(m_buttonValues[i], PixelRect{rect.x(), rect.y(), rect.width(), rect.height()},
                           LikertButton::FirstId + i))
            return false;
        if (!button.redraw())
            return false;
        if (display != nullptr && !display->eraseRect(rect))
            return false;
    }
    return true;
}

void Likert::destroyButtons()
{
    // Only the windows end here; the button objects and their ring stay, so createButtons() can
    // open them again.
    for (const std::unique_ptr<LikertButton>& button : m_buttons)
        button->destroy();
    m_current = nullptr;
}

bool Likert::removeControls()
{
    // Asked before the windows are destroyed, since afterwards it could no longer tell whether the
    // scale had been on the screen and needs painting over.
    const bool placed = std::any_of(m_buttons.begin(), m_buttons.end(),
                                    [](const std::unique_ptr<LikertButton>& button) { return button->exists(); });
    destroyButtons();
    if (!placed)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    const Script* script = Script::current();
    ColorSetting* screen = script != nullptr ? script->currentScreenColor() : nullptr;
    if (display == nullptr || screen == nullptr)
        return true;
    // The scale rectangle is the one the labels were drawn with, so it is painted over as a whole,
    // not button by button.
    return display->fillScreenRect(m_scaleRect, *screen);
}

// ---- Keyboard ----------------------------------------------------------------------------------

qint32 Likert::currentIndex() const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].get() == m_current)
            return qint32(i);
    }
    return -1;
}

void Likert::makeCurrent(LikertButton* button)
{
    // The old button is released before the new one is selected, so that two points do not stand
    // selected together; null only clears the selection.
    if (m_current != nullptr)
        m_current->release();
    m_current = button;
    if (m_current != nullptr)
        m_current->select();
}

// The index counts from 0, unlike the points. It is checked against the buttons too, as these may
// be missing.
bool Likert::selectPoint(qint32 index)
{
    if (index < 0 || index >= m_numPoints || index >= qint32(m_buttons.size()))
        return false;
    makeCurrent(m_buttons[std::size_t(index)].get());
    return true;
}

void Likert::step(bool forward)
{
    if (m_buttons.empty())
        return;
    // With nothing selected the step starts from the middle: on five points a step forward selects
    // the fourth and a step back the second.
    LikertButton* from = m_current != nullptr ? m_current : m_buttons[std::size_t(m_numPoints / 2)].get();
    makeCurrent(forward ? from->next() : from->previous());
}

// Returns true for a message the scale has used and false for one left to others.
bool Likert::handleMessage(const platform::RunMessage& message)
{
    using namespace platform;
    // Tested before the kind of message, so that while a stop is pending any message clicks the
    // selected point.
    if (stopPending()) {
        // So that the trial ends.
        if (m_current != nullptr)
            m_current->click();
        return false;
    }
    if (message.id != RunMessageId::KeyDown && message.id != RunMessageId::KeyUp)
        return false;
    // The release of a key used here is also reported as used, though only the press acts.
    const bool down = message.id == RunMessageId::KeyDown;
    const quint64 key = message.wParam;
    switch (key) {
    case vk::Backspace:
    case vk::Left:
    case vk::Up:
        if (down)
            step(false);
        return true;
    case vk::Tab:
    case vk::Space:
    case vk::Right:
    case vk::Down:
        if (down)
            step(true);
        return true;
    case vk::Return:
        if (down && m_current != nullptr) {
            LikertButton* chosen = m_current;
            // Cleared before the click, so that whatever the click sets off no longer finds a
            // current button; the local pointer keeps the one to click.
            m_current = nullptr;
            chosen->click();
        }
        return true;
    case vk::Escape:
        if (down) {
            if (RunControls* run = controls())
                run->focusRunWindow();
        }
        return true;
    default:
        break;
    }
    // Digit 3 gives index 2 from either part of the keyboard, so only the first nine points have a
    // key of their own.
    qint32 index = -1;
    if (key >= vk::Digit1 && key <= vk::Digit9)
        index = qint32(key - vk::Digit1);
    else if (key >= vk::Keypad1 && key <= vk::Keypad9)
        index = qint32(key - vk::Keypad1);
    if (index < 0)
        return false;
    // The same test as in selectPoint() without the selection: on a scale of five points the
    // release of 8 is left unused, just as its press is.
    if (!down)
        return index < m_numPoints && index < qint32(m_buttons.size());
    return selectPoint(index);
}

} // namespace arvella
