#pragma once

#include "engine/survey/OptionItem.h"

#include <memory>

namespace arvella {

class ExpressionSetting;
class OptionListControl;

// What drop-down and list box items share: option items whose options are all shown in one
// window control (a drop-down list or a list box) of the size of the stacked options, or of
// /listsize. The participant picks one option; the answer is its value. There is no "other"
// choice: /other is no attribute of theirs.
class OptionListItem : public OptionItem
{
public:
    ~OptionListItem() override;

    // ---- Element
    bool setAttribute(AttributeCommand& command) override;
    // listheight and listwidth besides the option item's.
    void registerProperties() override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- SurveyItem
    // A fresh control for the presentation, then the option item's layout.
    bool layout(SurveyPage& page, qint32 questionNumber, qint32 top) override;
    void setFocus() override;
    bool erase() override;
    void destroyControls() override;
    bool hasControl() const override;
    // The answer read from the control, whatever index is asked for.
    const QString& answer(qint32 index) override;
    // Selects the option whose value (else text) is text; answer 0 only.
    void setAnswer(qint32 index, const QString& text) override;
    // Selects a /monkeyresponse option, else one at random.
    void simulateAnswer() override;

    // ---- OptionItem
    qint32 optionSpacing() const override { return 1; }
    // None: the one control shows every option.
    std::unique_ptr<OptionControl> createOptionControl() override;

    // The control of the presentation, or null.
    OptionListControl* control() const { return m_control.get(); }

protected:
    OptionListItem(const QString& name, ElementTypeCode type);

    bool showControls() override;
    // The control of the kind, without a window.
    virtual std::unique_ptr<OptionListControl> makeControl() = 0;

    // The options measured and stacked below the caption block (the display order made first when
    // there is none), then the options rectangle sized to /listsize when it is given, else, when
    // limitToScreen, cut to end at the screen's bottom edge; false when measuring failed.
    bool stackOptions(bool limitToScreen);
    // The horizontal placement: the options rectangle beside the caption block, level with its top
    // when controlHeight is more than the block's height, else ending level with the item's bottom;
    // a control passing the frame's right edge narrows the caption once (reentry: the second
    // pass) and is placed again. Then the options rectangle joins the item rectangle.
    bool placeBeside(qint32 controlHeight, bool reentry);
    bool hasListSize() const { return m_listWidth && m_listHeight; }

private:
    void registerListProperties();

    std::unique_ptr<ExpressionSetting> m_listWidth;
    std::unique_ptr<ExpressionSetting> m_listHeight;
    std::unique_ptr<OptionListControl> m_control;
};

} // namespace arvella
