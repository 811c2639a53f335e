#pragma once

#include "engine/attributes/OtherOption.h"
#include "engine/survey/SurveyItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace arvella {

class Counter;
class OptionControl;
class TextboxItem;

// The base of the items that offer a list of options: radio buttons and check boxes (a button per
// option) and the drop-down and list box (one control for all). Options are texts in script order
// with optional values (the answers: a chosen option's value, its text when no values are given);
// they are shown in script order, or in a random order drawn once, at the first layout. The last
// option may be an "other" choice whose button carries a text box for a free answer; a random
// order keeps it last, beside its box.
//
// Positions below are display positions (the order on the page); indexes are script indexes.
class OptionItem : public SurveyItem
{
public:
    OptionItem(const QString& name, ElementTypeCode type);
    ~OptionItem() override;

    // ---- Element
    bool setAttribute(AttributeCommand& command) override;
    void registerProperties() override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // No options; values that do not pair with the options.
    void validate() override;

    // ---- SurveyItem
    // Makes the option controls, lays the other box out, then the item.
    bool layout(SurveyPage& page, qint32 questionNumber, qint32 top) override;
    // Option items take no focus.
    void setFocus() override {}
    bool erase() override;
    void destroyControls() override;
    // True when there are option controls and every one has its window.
    bool hasControl() const override;
    // The chosen value, and with an other box its text.
    qint32 answerCount() const override;
    // The item's name, then its name followed by "other".
    const QString& columnName(qint32 index, const SurveyPage* page) override;
    // The item's checks; a checked other option also needs its box's answer.
    bool validateAnswer() override;

    // ---- Options
    // Whether the option at position is chosen (answers read first).
    virtual bool isChecked(qint32 position);
    // Empty option texts become a space; the per-option properties of every option number.
    virtual void registerOptions();
    // The values (the options themselves when none were given) and the display order.
    virtual void fillOptionValues();
    // The option rectangles stacked below the caption block.
    virtual bool layoutOptions();
    // Pixels between two options.
    virtual qint32 optionSpacing() const { return 5; }
    virtual void afterLayout() {}
    // The control of one option, or null for the kinds without one per option.
    virtual std::unique_ptr<OptionControl> createOptionControl() = 0;
    // The text and value at a display position; false (and empty) beyond the options.
    virtual bool optionText(qint32 position, QString& text);
    virtual bool optionValue(qint32 position, QString& text);
    // The display position of a script index (the index itself when it is not in the order).
    virtual qint32 displayPosition(qint32 index) const;
    // The script index at a display position (the position itself beyond the order).
    virtual qint32 optionAtPosition(qint32 position) const;
    virtual QString optionTextCopy(qint32 index);
    // The option text with its embedded expressions substituted; false beyond the options.
    virtual bool rawOptionText(qint32 index, QString& text);
    virtual QString optionValueCopy(qint32 index);
    // The value (the text without one), substituted; false beyond both.
    virtual bool rawOptionValue(qint32 index, QString& text);

    // The first script index whose value, else whose text, is text; -1 for none.
    qint32 indexOfAnswer(const QString& text);
    // The number of options chosen (answers read first).
    qint32 checkedCount();

    const QStringList& options() const { return m_options; }
    const QStringList& optionValues() const { return m_values; }
    qint32 optionCount() const { return qint32(m_options.size()); }
    // Script indexes by display position (empty before the first layout).
    const std::vector<qint32>& displayOrder() const { return m_displayOrder; }
    // The other option's script index, -1 without one.
    qint32 otherIndex() const { return m_other.index; }
    // The text box of the other option, or null.
    TextboxItem* otherBox() const;
    const PixelRect& optionsRect() const { return m_optionsRect; }
    const QList<PixelRect>& optionRects() const { return m_optionRects; }
    const PixelRect& otherRect() const { return m_otherRect; }

protected:
    bool sizeControl(bool reentry) override;
    bool showControls() override;
    bool resetLayout() override;
    void adjustRects() override;

    // One rectangle per option, measured in the response font (wrapped at the frame's width), with
    // room for the button's glyph; at least 16 high unless horizontal.
    bool measureOptions();
    // Puts the other box right of the option's text at position, centred on it.
    bool placeOtherBox(qint32 position);
    // The control at a display position, or null.
    OptionControl* controlAt(qint32 position) const;
    // The other option's control, or null.
    OptionControl* otherControl() const;
    // Whether the other option's button is checked.
    bool isOtherChecked() const;
    // Shows the other box enabled, with the text it holds.
    void showOtherBox();
    // The display position a simulated answer picks among count: that of the option whose text is
    // drawn from /monkeyresponse (0 when none has it), else one at random.
    qint32 simulatedPosition(qint32 count);
    // Reads the answers of count options, chosen(position) telling whether the one at a display
    // position is chosen: the answer is the chosen ones' values joined by " & "; answers gets each
    // option's value (empty when not chosen) and m_checked whether it is chosen.
    void readChosen(qint32 count, const std::function<bool(qint32)>& chosen, QStringList& answers);

    const std::vector<std::unique_ptr<OptionControl>>& controls() const { return m_controls; }

    // Chosen flags by display position, and the other box's text, as last read.
    QList<bool> m_checked;
    QString m_otherText;
    // The last column name built with a suffix.
    QString m_columnSuffixed;
    PixelRect m_optionsRect{0, 0, 0, 0};
    QList<PixelRect> m_optionRects;

private:
    // The average character width of a measured text: 0 for no characters.
    static qint32 averageCharacterWidth(qint32 width, const QString& text);

    QStringList m_options;
    bool m_optionsGiven = false;
    QStringList m_values;
    std::vector<qint32> m_displayOrder;
    qint32 m_orderMode = -1;
    OtherOption m_other;
    PixelRect m_otherRect{0, 0, 0, 0};
    std::vector<std::unique_ptr<OptionControl>> m_controls;
    std::unique_ptr<Counter> m_orderCounter;
};

} // namespace arvella
