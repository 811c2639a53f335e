#pragma once

#include "engine/attributes/InputMask.h"
#include "engine/survey/SurveyItem.h"

#include <memory>

namespace arvella {

class TextboxControl;

// The <textbox> item: a typed answer in an edit box below (or, horizontal, beside) its caption.
// The box is 15 percent of the canvas wide unless /textboxsize says otherwise, one line of the
// response font high; /multiline makes it wrap and take Enter and Tab. The first /mask filters the
// typing; a required box checks its answer against the masks, /range, /minchars and /maxchars
// (which also limits the typing) and the valid values. The box of an option item's "other" choice
// is one too, made by its owner and shown without caption.
class TextboxItem : public SurveyItem
{
public:
    explicit TextboxItem(const QString& name);
    // The box of owner's "other" choice.
    TextboxItem(Element* owner, const QString& name);
    ~TextboxItem() override;

    bool setAttribute(AttributeCommand& command) override;
    void registerProperties() override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    bool layout(SurveyPage& page, qint32 questionNumber, qint32 top) override;
    void destroyControls() override;
    bool erase() override;
    void setFocus() override;
    bool hasControl() const override;
    void simulateAnswer() override;
    // The box's text (whatever the index).
    const QString& answer(qint32 index) override;
    void setAnswer(qint32 index, const QString& text) override;
    bool validateAnswer() override;

    // Shows the box (made when there is none), enabled or not: how an "other" option's button
    // shows its box. False when it could not be shown.
    virtual bool showEditControl(bool enabled);
    // Enables or disables the box.
    virtual void forwardToControl(bool enabled);

    bool isMultiline() const { return m_multiline; }
    const InputMaskList& masks() const { return m_masks; }
    // Where the box is shown (window pixels once laid out).
    const PixelRect& controlRect() const { return m_controlRect; }
    // The box, between layout and destroyControls; else null.
    TextboxControl* control() const { return m_control.get(); }

protected:
    bool sizeControl(bool reentry) override;
    bool showControls() override;
    void readAnswer() override;
    bool resetLayout() override;
    void adjustRects() override;

private:
    bool matchesMask(const QString& text) const;
    bool inRange(const QString& text) const;
    bool lengthInBounds(const QString& text) const;

    bool m_multiline = false;
    std::unique_ptr<ExpressionSetting> m_boxWidth;
    std::unique_ptr<ExpressionSetting> m_boxHeight;
    std::unique_ptr<ExpressionSetting> m_defaultBoxWidth =
        std::make_unique<ExpressionSetting>(this, 15.0, ExpressionSetting::Horizontal, ARExtent::Pct);
    std::unique_ptr<ExpressionSetting> m_rangeMinimum;
    std::unique_ptr<ExpressionSetting> m_rangeMaximum;
    std::unique_ptr<ExpressionSetting> m_minChars;
    std::unique_ptr<ExpressionSetting> m_maxChars;
    InputMaskList m_masks;
    std::unique_ptr<TextboxControl> m_control;
    PixelRect m_controlRect{0, 0, 0, 0};
};

} // namespace arvella
