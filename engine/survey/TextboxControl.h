#pragma once

#include "engine/attributes/InputMask.h"
#include "engine/survey/SurveyControl.h"

#include <QString>

#include <optional>

namespace arvella {

class ExpressionSetting;

// The edit box of a text box item: one line (its text never scrolls past the box's width) or
// several (wrapped; Enter and Tab type into it). Typing is filtered by the item's first mask: a
// character after which the text can no longer grow into a match is taken back, the text and the
// selection as they were, with a beep. Esc types nothing and gives the run window the focus; the
// run's hot keys keep working while the box has the focus.
class TextboxControl final : public SurveyControl
{
public:
    explicit TextboxControl(RunContext& context);
    ~TextboxControl() override;

    // Makes the box, empty, at rect with font when there is none, limited to maxChars characters
    // of typing when given; else shows the one there is at rect. The mask (null: none) is kept
    // either way. False when the box could not be made or shown.
    bool create(bool multiline, const PixelRect& rect, ARFont* font, const InputMask* mask,
                ExpressionSetting* maxChars);
    // The box's text; nothing without a window.
    void setText(const QString& text);
    // The box's text, empty without a window.
    QString text() const;
    // A disabled box takes neither the focus nor typing.
    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setFocus();
    bool isMultiline() const { return m_multiline; }
    const InputMask* mask() const { return m_mask ? &*m_mask : nullptr; }

protected:
    bool onKey(const platform::RunMessage& message) override;

private:
    RunEdit* edit() const { return static_cast<RunEdit*>(window()); }
    void filterTyping(const QString& textBefore, int selectionStart, int selectionEnd);

    std::optional<InputMask> m_mask;
    bool m_multiline = false;
};

} // namespace arvella
