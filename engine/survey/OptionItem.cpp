/*
 * Runs the shared part of an item that offers a list of options: parsing them, drawing their
 * order, placing and showing their buttons, and turning the checked ones into answers. Two
 * numberings run through the code: an index counts m_options as listed, a position counts the
 * options as displayed, and m_displayOrder maps position to index. m_controls, m_optionRects and
 * m_checked go by position. layout() makes the control objects, sizeControl() settles the order
 * and the rectangles, adjustRects() moves these to window pixels, and showControls() needs the
 * results of all of them. The other option's text box is laid out, shown, checked and erased along
 * with the item.
 */
#include "engine/survey/OptionItem.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "engine/selection/List.h"
#include "engine/survey/OptionControl.h"
#include "engine/survey/SurveyPage.h"
#include "engine/survey/TextboxItem.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace arvella {

namespace {

const QLatin1String MandatoryAttribute{"Mandatory attribute is not defined."};
const QLatin1String ValueCountMismatch{"The number of option values must be equal to the number of options."};

// The width of a button's glyph beside its text.
constexpr qint32 ButtonGlyphWidth = 25;
// The least height of an option stacked below another.
constexpr qint32 LeastOptionHeight = 16;

// Rounds to the nearest whole pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
qint32 roundedHalf(double value)
{
    return qint32(std::lround(value));
}

} // namespace

OptionItem::OptionItem(const QString& name, ElementTypeCode type) : SurveyItem(name, QString(), type) {}

OptionItem::~OptionItem() = default;

TextboxItem* OptionItem::otherBox() const
{
    // Null when there is no box or the element is not a TextboxItem; the callers take null to mean
    // that the item has no other box.
    return dynamic_cast<TextboxItem*>(m_other.textbox);
}

// ---- Attributes --------------------------------------------------------------------------------

bool OptionItem::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // The value -2 stands for an attribute not handled here and sends the command on to SurveyItem
    // below. Other negative results make the method return false.
    int result = -2;
    try {
        switch (command.code) {
        case attr::options:
            // Set before parsing, so validate() can tell an empty list from a missing attribute.
            m_optionsGiven = true;
            m_options.clear();
            result = parseLabelList(text, m_options);
            registerOptions();
            break;
        case attr::optionvalues:
            m_values.clear();
            result = parseLabelList(text, m_values);
            break;
        case attr::order: {
            int index = -1;
            result = parseKeyword(text, 0, SelectionModeKeywords, index);
            // The mode changes only after a successful parse, so an unknown keyword leaves the
            // earlier order mode in force.
            if (result >= 0)
                m_orderMode = index;
            break;
        }
        case attr::other:
            result = parseOtherOption(text, m_other, m_options);
            if (result >= 0 && m_other.ownTextbox) {
                // The parser's stand-in gives way to a text box item of this item's own.
                m_other.ownTextbox.reset();
                auto box = makeElement<TextboxItem>(this, QStringLiteral("textbox"));
                box->setCaption(m_other.caption);
                m_other.textbox = box.get();
                m_other.ownTextbox = std::move(box);
            }
            // The parser was handed m_options, so the numbered properties are registered again to
            // cover the list as it is now.
            if (result >= 0)
                registerOptions();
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

// Checks the option list and the number of values. With three listed options and an other option,
// m_options holds four entries: four values pass, and so do three, but two are reported. No values
// at all is also accepted, since fillOptionValues() then uses the captions.
void OptionItem::validate()
{
    SurveyItem::validate();
    // A missing /options the build has reported already; an empty one is reported here.
    if (m_options.isEmpty() && m_optionsGiven) {
        setCurrentAttribute(QStringLiteral("options"));
        reportError(MandatoryAttribute);
    } else if (!m_values.isEmpty() && m_values.size() != m_options.size()
               && (m_other.index < 0 || m_values.size() != m_options.size() - 1)) {
        // Values for the listed options alone leave the other choice its text as its value.
        setCurrentAttribute(QStringLiteral("optionvalues"));
        reportError(ValueCountMismatch);
    }
    setCurrentAttribute(QString());
}

// ---- Properties --------------------------------------------------------------------------------

void OptionItem::registerProperties()
{
    // Registers the forms without a number; the numbered ones follow in registerOptions(), once
    // the count of options is known.
    SurveyItem::registerProperties();
    addProperty(prop::selectedcount, true, -1, -1);
    addProperty(prop::selectedvalue, false, -1, -1);
    addProperty(prop::selectedcaption, false, -1, -1);
    addProperty(prop::selected, true, -1, -1);
    addProperty(prop::checked, true, -1, -1);
    addProperty(prop::option, false, -1, -1);
    addProperty(prop::optionvalue, false, -1, -1);
}

// Replaces empty options by a single space and registers the numbered properties from 1 to the
// count; three options give selected 1 to 3, for example. An empty list registers nothing.
void OptionItem::registerOptions()
{
    for (QString& option : m_options) {
        if (option.isEmpty())
            option = QStringLiteral(" ");
    }
    const int count = int(m_options.size());
    if (count == 0)
        return;
    addIndexedProperties(prop::selected, true, 1, count, -1);
    addIndexedProperties(prop::checked, true, 1, count, -1);
    addIndexedProperties(prop::option, false, 1, count, -1);
    addIndexedProperties(prop::optionvalue, false, 1, count, -1);
}

bool OptionItem::getProperty(Property& property, ExpressionValue& value)
{
    // Property numbers start at 1 and positions at 0, so number 1 reads the option displayed
    // first. Without a number these properties give an empty value and succeed; a number past the
    // last option fails.
    const int index = property.index();
    const bool indexed = index >= 1;
    const bool inRange = indexed && index <= optionCount();
    switch (property.code()) {
    case prop::checked:
    case prop::selected:
        if (!indexed) {
            value = ExpressionValue();
            return true;
        }
        if (!inRange)
            return false;
        value.setInt(isChecked(index - 1) ? 1 : 0);
        return true;
    case prop::option:
    case prop::optionvalue: {
        if (!indexed) {
            value = ExpressionValue();
            return true;
        }
        QString text;
        if (!inRange)
            return false;
        if (property.code() == prop::option) {
            optionText(index - 1, text);
            value.setQuotedString(text);
        } else {
            optionValue(index - 1, text);
            value.setString(text);
        }
        return true;
    }
    case prop::selectedcaption:
    case prop::selectedvalue: {
        // The caption and the value are looked up from the stored answer, not from the buttons.
        // With an empty answer, the other option's text stands in for both. An answer that matches
        // no option gives an empty value, still with success.
        const QString& chosen = answer(0);
        if (chosen.isEmpty() && !m_otherText.isEmpty()) {
            value.setQuotedString(m_otherText);
            return true;
        }
        const qint32 at = indexOfAnswer(chosen);
        QString text;
        if (at < 0)
            value = ExpressionValue();
        else if (property.code() == prop::selectedcaption && rawOptionText(at, text))
            value.setQuotedString(text);
        else if (property.code() == prop::selectedvalue && rawOptionValue(at, text))
            value.setQuotedString(text);
        else
            value = ExpressionValue();
        return true;
    }
    case prop::selectedcount:
        value.setInt(checkedCount());
        return true;
    default:
        return SurveyItem::getProperty(property, value);
    }
}

bool OptionItem::setProperty(Property& property, const ExpressionValue& value)
{
    const int index = property.index();
    const QString text = valueToString(value.resolved());
    switch (property.code()) {
    case prop::option:
        // Without a number the text is appended as a new option and its numbered properties are
        // added. If the display order has been drawn already, sizeControl() puts the new option at
        // its end.
        if (index < 1) {
            m_options.append(text);
            const int number = int(m_options.size());
            addProperty(prop::option, false, number, -1);
            addProperty(prop::selected, true, number, -1);
            addProperty(prop::checked, true, number, -1);
            return true;
        }
        if (index > optionCount())
            return false;
        m_options[index - 1] = text;
        return true;
    case prop::optionvalue:
        if (index < 1) {
            m_values.append(text);
            return true;
        }
        if (index > qint32(m_values.size()))
            return false;
        m_values[index - 1] = text;
        return true;
    case prop::selectedcaption:
    case prop::selectedvalue:
    case prop::selectedcount:
    case prop::selected:
    case prop::checked:
        return false;
    default:
        return SurveyItem::setProperty(property, value);
    }
}

// ---- Options and their order -------------------------------------------------------------------

bool OptionItem::rawOptionText(qint32 index, QString& text)
{
    if (index < 0 || index >= optionCount())
        return false;
    // Expressions are expanded at each call, so the text can differ from one call to the next
    // while the stored option stays as written.
    text = expandExpressions(m_options.at(index));
    return true;
}

QString OptionItem::optionTextCopy(qint32 index)
{
    QString text;
    rawOptionText(index, text);
    return text;
}

bool OptionItem::rawOptionValue(qint32 index, QString& text)
{
    // An option beyond the end of the values has its caption as its value. With values 1, 2, 3 and
    // a fourth option captioned Other, index 3 gives Other.
    if (index >= 0 && index < qint32(m_values.size())) {
        text = expandExpressions(m_values.at(index));
        return true;
    }
    return rawOptionText(index, text);
}

QString OptionItem::optionValueCopy(qint32 index)
{
    QString text;
    rawOptionValue(index, text);
    return text;
}

// Takes a display position, where rawOptionText() takes an index. Before an order is drawn the two
// are the same. The text is cleared first, so a failed call leaves it empty.
bool OptionItem::optionText(qint32 position, QString& text)
{
    text.clear();
    if (m_displayOrder.empty())
        return rawOptionText(position, text);
    if (position < 0 || position >= qint32(m_displayOrder.size()) || m_displayOrder[std::size_t(position)] < 0)
        return false;
    return rawOptionText(m_displayOrder[std::size_t(position)], text);
}

bool OptionItem::optionValue(qint32 position, QString& text)
{
    text.clear();
    if (m_displayOrder.empty())
        return rawOptionValue(position, text);
    if (position < 0 || position >= qint32(m_displayOrder.size()) || m_displayOrder[std::size_t(position)] < 0)
        return false;
    return rawOptionValue(m_displayOrder[std::size_t(position)], text);
}

// The inverse of optionAtPosition(). With the order 2, 0, 1, index 0 is at position 1, and
// position 0 holds index 2. An index not in the order is returned unchanged.
qint32 OptionItem::displayPosition(qint32 index) const
{
    const auto found = std::find(m_displayOrder.begin(), m_displayOrder.end(), index);
    return found == m_displayOrder.end() ? index : qint32(found - m_displayOrder.begin());
}

qint32 OptionItem::optionAtPosition(qint32 position) const
{
    if (position < 0 || position >= qint32(m_displayOrder.size()))
        return position;
    return m_displayOrder[std::size_t(position)];
}

// Searches all values before any caption, so a value wins over an equal caption. With captions 1,
// 2 and values 2, 1, the answer 2 finds index 0. Among equal values the first listed wins, and -1
// means no match.
qint32 OptionItem::indexOfAnswer(const QString& text)
{
    for (qint32 i = 0; i < optionCount(); ++i) {
        if (optionValueCopy(i) == text)
            return i;
    }
    for (qint32 i = 0; i < optionCount(); ++i) {
        if (optionTextCopy(i) == text)
            return i;
    }
    return -1;
}

void OptionItem::fillOptionValues()
{
    // The captions are copied unexpanded; rawOptionValue() expands them when they are read.
    if (m_values.isEmpty())
        m_values = m_options;
    const qint32 count = optionCount();
    m_displayOrder.clear();
    if (m_orderMode != SelectionModeRandom) {
        for (qint32 i = 0; i < count; ++i)
            m_displayOrder.push_back(i);
        return;
    }
    // The other option stays last, beside its box; the others are drawn without replacement.
    const qint32 shuffled = m_other.index >= 0 ? count - 1 : count;
    // The counter belongs to the script like every element; without a script, to the item.
    Counter* counter = nullptr;
    if (Script* script = Script::current()) {
        counter = script->createElement<Counter>(this, QStringLiteral("temp"), int(Element::NamedAfterOwner));
    } else {
        m_orderCounter = makeElement<Counter>(this, QStringLiteral("temp"), int(Element::NamedAfterOwner));
        counter = m_orderCounter.get();
    }
    // Without replacement each index comes up once in as many draws as there are items, which
    // makes the result a permutation.
    counter->setSelectionMode(SelectionModeNoReplace);
    counter->setSelectionRate(SelectionRateAlways);
    for (qint32 i = 0; i < shuffled; ++i) {
        ExpressionValue item;
        item.setInt(i);
        counter->appendItem(item);
    }
    // With four options, the last of them the other one, indices 0 to 2 are drawn and 3 is
    // appended by the next loop: 2, 0, 1, 3 is a possible order.
    for (qint32 i = 0; i < shuffled; ++i)
        m_displayOrder.push_back(qint32(counter->select(true).toInteger()));
    for (qint32 i = shuffled; i < count; ++i)
        m_displayOrder.push_back(i);
}

// ---- Answers -----------------------------------------------------------------------------------

OptionControl* OptionItem::controlAt(qint32 position) const
{
    if (position < 0 || position >= qint32(m_controls.size()))
        return nullptr;
    return m_controls[std::size_t(position)].get();
}

OptionControl* OptionItem::otherControl() const
{
    // m_other.index counts the listed options while the controls go by position, hence the
    // translation.
    return m_other.index >= 0 ? controlAt(displayPosition(m_other.index)) : nullptr;
}

bool OptionItem::isOtherChecked() const
{
    OptionControl* control = otherControl();
    return control != nullptr && control->isChecked();
}

void OptionItem::showOtherBox()
{
    if (TextboxItem* box = otherBox(); box != nullptr && isLaidOut()) {
        // Showing the box may make a new, empty window, so its text is read first and put back
        // afterwards.
        const QString kept = box->answer(0);
        box->showEditControl(true);
        box->setAnswer(0, kept);
    }
}

bool OptionItem::isChecked(qint32 position)
{
    // The answer is read first so that m_checked is current. A position outside the flags counts
    // as unchecked.
    readAnswer();
    return position >= 0 && position < qint32(m_checked.size()) && m_checked.at(position);
}

qint32 OptionItem::checkedCount()
{
    readAnswer();
    return qint32(m_checked.count(true));
}

qint32 OptionItem::answerCount() const
{
    // The second answer is the free text of the other box; columnName() has to name as many
    // columns as are counted here.
    return otherBox() != nullptr ? 2 : 1;
}

const QString& OptionItem::columnName(qint32 index, const SurveyPage* page)
{
    static const QString none;
    const QString& base = SurveyItem::columnName(index, page);
    if (index == 0)
        return base;
    if (index == 1 && otherBox() != nullptr) {
        // The name is returned by reference, so it is kept in a member that outlives the call; the
        // next call for this column rewrites it. A base name of q1 gives q1other.
        m_columnSuffixed = base + QStringLiteral("other");
        return m_columnSuffixed;
    }
    return none;
}

bool OptionItem::validateAnswer()
{
    bool valid = SurveyItem::validateAnswer();
    // The box is checked only while the other option is. Its check stands first in the expression,
    // so it runs even when the item itself has already failed.
    if (TextboxItem* box = otherBox(); box != nullptr && isOtherChecked())
        valid = box->validateAnswer() && valid;
    return valid;
}

// ---- Layout ------------------------------------------------------------------------------------

bool OptionItem::layout(SurveyPage& page, qint32 questionNumber, qint32 top)
{
    if (isLaidOut())
        return true;
    // The control at place i serves display position i. Only the objects are made here;
    // showControls() later gives them text and rectangle.
    m_controls.clear();
    for (qint32 i = 0; i < optionCount(); ++i) {
        if (std::unique_ptr<OptionControl> control = createOptionControl())
            m_controls.push_back(std::move(control));
    }
    if (TextboxItem* box = otherBox(); box != nullptr && !box->layout(page, questionNumber, top))
        return false;
    return SurveyItem::layout(page, questionNumber, top);
}

qint32 OptionItem::averageCharacterWidth(qint32 width, const QString& text)
{
    // A text 50 pixels wide with 7 characters averages 7. The test for an empty text also avoids
    // dividing by zero.
    return text.isEmpty() ? 0 : roundedHalf(double(width) / double(text.size()));
}

bool OptionItem::measureOptions()
{
    m_optionRects.clear();
    SurveyPage* surveyPage = page();
    if (surveyPage == nullptr)
        return false;
    // Rectangles are collected by position with left and top at 0, to be placed later by
    // sizeControl() or layoutOptions(). A caption 50 pixels wide with 7 characters gives 50 + 7 +
    // 25 = 82; an empty one leaves 25 for the glyph.
    for (qint32 position = 0; position < optionCount(); ++position) {
        QString text;
        optionText(position, text);
        PixelRect measured{0, 0, m_frame.width, 0};
        qint32 width = 0;
        qint32 height = 0;
        if (!text.isEmpty()) {
            if (!surveyPage->measureCaption(text, responseFont(), measured))
                return false;
            width = measured.width;
            height = measured.height;
        }
        m_optionRects.append(PixelRect{0, 0, width + averageCharacterWidth(width, text) + ButtonGlyphWidth, height});
    }
    if (orientation() != 0) {
        for (PixelRect& rect : m_optionRects)
            rect.height = std::max(rect.height, LeastOptionHeight);
    }
    return true;
}

bool OptionItem::sizeControl(bool)
{
    TextboxItem* box = otherBox();
    // The box's caption becomes the option's text. This comes before the values are filled and the
    // options measured, since both use that text.
    if (box != nullptr)
        m_options[m_other.index] = box->caption();
    // The order is drawn only when there is none, so sizing the item again does not reshuffle
    // options already drawn.
    if (m_displayOrder.empty())
        fillOptionValues();
    // Options a script added since the order was drawn follow it.
    for (qint32 index = qint32(m_displayOrder.size()); index < optionCount(); ++index)
        m_displayOrder.push_back(index);
    if (!measureOptions())
        return false;
    if (orientation() != 0) {
        if (!layoutOptions())
            return false;
    } else {
        // Places the options in a row, starting at the frame's left edge. An option at 10 with
        // width 82 and spacing 5 puts the next one at 97. -1 matches no position when there is no
        // other box.
        const qint32 otherPosition = box != nullptr ? displayPosition(m_other.index) : -1;
        qint32 x = m_frame.left;
        const qint32 y = m_itemRect.top + m_itemRect.height + captionSpacing();
        for (qint32 position = 0; position < qint32(m_optionRects.size()); ++position) {
            PixelRect& rect = m_optionRects[position];
            rect.left = x;
            rect.top = y;
            uniteNonEmpty(m_optionsRect, rect);
            x = rect.left + rect.width + optionSpacing();
            if (position == otherPosition) {
                // The option's left and top must be set by now, because placeOtherBox() reads them
                // from m_optionRects. The next option then starts to the right of the box instead
                // of the button.
                if (!placeOtherBox(position))
                    return false;
                uniteNonEmpty(m_optionsRect, m_otherRect);
                x = m_otherRect.left + m_otherRect.width + optionSpacing();
            }
        }
    }
    uniteNonEmpty(m_itemRect, m_optionsRect);
    return true;
}

// Stacks the options below the caption. The next one starts below the lower of button and box: an
// option at 100 with height 16, a box at 100 with height 22 and a spacing of 4 put it at 126.
bool OptionItem::layoutOptions()
{
    const qint32 otherPosition = otherBox() != nullptr ? displayPosition(m_other.index) : -1;
    qint32 y = m_itemRect.top + m_itemRect.height + captionSpacing();
    for (qint32 position = 0; position < qint32(m_optionRects.size()); ++position) {
        PixelRect& rect = m_optionRects[position];
        rect.left = m_itemRect.left;
        rect.top = y;
        uniteNonEmpty(m_optionsRect, rect);
        qint32 bottom = rect.top + rect.height;
        if (position == otherPosition) {
            if (!placeOtherBox(position))
                return false;
            uniteNonEmpty(m_optionsRect, m_otherRect);
            bottom = std::max(bottom, m_otherRect.top + m_otherRect.height);
        }
        y = bottom + optionSpacing();
    }
    return true;
}

bool OptionItem::placeOtherBox(qint32 position)
{
    TextboxItem* box = otherBox();
    SurveyPage* surveyPage = page();
    if (box == nullptr || surveyPage == nullptr)
        return false;
    const PixelRect& option = m_optionRects.at(position);
    QString text;
    optionText(position, text);
    // The caption is measured again because the stored rectangle also includes the glyph and the
    // extra character. An empty caption counts as having no size.
    PixelRect label = option;
    if (!text.isEmpty() && !surveyPage->measureCaption(text, responseFont(), label))
        return false;
    if (text.isEmpty())
        label.width = label.height = 0;
    const qint32 average = averageCharacterWidth(label.width, text);
    const qint32 boxHeight = box->editLineHeight(*surveyPage);
    // A box lower than the caption is centred on it: heights 15 and 20 move it down by 2.5,
    // rounded to 3. A box of the same height or taller starts at the option's top.
    const qint32 top = boxHeight < label.height ? option.top + roundedHalf((label.height - boxHeight) / 2.0)
                                                : option.top;
    // This is the button's right edge plus the spacing. With left 10, caption 50, average 7,
    // spacing 5 and glyph 25, the box starts at 97.
    const qint32 x = option.left + label.width + average + optionSpacing() + ButtonGlyphWidth;
    // The button already shows the caption, so the box leaves it out. This and the position are
    // set before the box is laid out.
    box->setShowsCaption(false);
    box->setPosition(x, top);
    if (!box->layout(*surveyPage, -1, top))
        return false;
    // The box's own rectangle is in window pixels by now; this item's are still on the canvas.
    m_otherRect = PixelRect{x, top, box->rect().width, box->rect().height};
    return true;
}

bool OptionItem::resetLayout()
{
    // Drops the rectangles, which uniteNonEmpty() would otherwise go on enlarging at the next
    // sizing. m_displayOrder is left alone here, so the options keep their order.
    m_optionsRect = m_otherRect = PixelRect{0, 0, 0, 0};
    m_optionRects.clear();
    return SurveyItem::resetLayout();
}

void OptionItem::adjustRects()
{
    SurveyItem::adjustRects();
    // Moves this item's rectangles from the canvas to the window, the other box's copy included.
    // It must happen once per layout and before showControls(), which passes m_optionRects to the
    // buttons.
    toWindow(m_optionsRect);
    toWindow(m_otherRect);
    for (PixelRect& rect : m_optionRects)
        toWindow(rect);
}

// ---- Controls ----------------------------------------------------------------------------------

bool OptionItem::showControls()
{
    TextboxItem* box = otherBox();
    const qint32 otherPosition = box != nullptr ? displayPosition(m_other.index) : -1;
    for (qint32 position = 0; position < qint32(m_controls.size()); ++position) {
        QString text;
        QString value;
        // Stops when a position has no option or no measured rectangle, so a control is not shown
        // with stale or missing data.
        if (!optionText(position, text) || !optionValue(position, value) || position >= qint32(m_optionRects.size()))
            return false;
        // Each control gets the box, but only the one at otherPosition is marked as the other
        // option and reacts to clicks by showing it. Position 0 starts the button group, whichever
        // option was drawn there.
        if (!m_controls[std::size_t(position)]->showOption(text, value, m_optionRects.at(position), responseFont(),
                                                           box, position == otherPosition, position == 0))
            return false;
    }
    // A checked other option shows its box (it appears otherwise on the click).
    if (isOtherChecked())
        showOtherBox();
    return true;
}

bool OptionItem::hasControl() const
{
    // Tested separately because all_of is true for an empty list, and an item without controls has
    // none to show.
    if (m_controls.empty())
        return false;
    return std::all_of(m_controls.begin(), m_controls.end(),
                       [](const std::unique_ptr<OptionControl>& control) { return control->exists(); });
}

bool OptionItem::erase()
{
    const bool erased = SurveyItem::erase();
    // The buttons are hidden but kept, even when the base class reports a failure; that result is
    // still what the caller gets.
    for (const std::unique_ptr<OptionControl>& control : m_controls)
        control->hide();
    if (TextboxItem* box = otherBox())
        box->erase();
    return erased;
}

void OptionItem::destroyControls()
{
    if (!isLaidOut())
        return;
    SurveyItem::destroyControls();
    // Unlike erase(), this drops the control objects themselves; layout() is where m_controls is
    // filled again.
    m_controls.clear();
    if (TextboxItem* box = otherBox())
        box->destroyControls();
}

// Picks a position for a simulated answer. Without a monkey response it is random, and count must
// be at least 1, being the divisor: a uniform draw of 0.5 gives 16384, and with three options the
// remainder is 1.
qint32 OptionItem::simulatedPosition(qint32 count)
{
    if (monkeyResponse() == nullptr) {
        RandomGenerator generator;
        return qint32(std::lround(generator.uniform() * 32767.0) % count);
    }
    QString drawn;
    drawMonkeyResponse(drawn);
    // The drawn text is compared with the captions, not the values. The index found is translated
    // to a position, and a text that matches no option falls back to position 0.
    for (qint32 index = 0; index < optionCount(); ++index) {
        if (optionTextCopy(index) == drawn)
            return displayPosition(index);
    }
    return 0;
}

// Rebuilds the answers, the flags and the joined text from scratch, with one entry per position
// even for options not chosen. If the options show values a, b, c and the first and third are
// chosen, answers becomes a, an empty text, c, and m_answerText becomes a & c, provided
// normalizing leaves the values as they are. checkedCount() then counts two flags.
void OptionItem::readChosen(qint32 count, const std::function<bool(qint32)>& chosen, QStringList& answers)
{
    m_answerText.clear();
    m_checked.clear();
    answers.clear();
    for (qint32 position = 0; position < count; ++position) {
        const bool isChosen = chosen(position);
        QString value;
        if (isChosen) {
            optionValue(position, value);
            value = normalizeAnswerText(value);
            if (!m_answerText.isEmpty())
                m_answerText += QStringLiteral(" & ");
            m_answerText += value;
        }
        answers.append(value);
        m_checked.append(isChosen);
    }
}

} // namespace arvella
