#pragma once

#include "engine/survey/SurveyButton.h"

#include <QString>

#include <functional>
#include <memory>

namespace arvella {

class RunOptionButton;
class TextboxItem;

// The button of one option of a radio-button or check-box item. It knows the option's value and,
// for the "other" option, the text box that takes the free answer: a click on that button shows
// the box, enabled while the button is checked and disabled when a click unchecked it, with the
// text it held.
class OptionControl : public SurveyButton
{
public:
    using SurveyButton::SurveyButton;
    ~OptionControl() override;

    // Stores the option's value and other box, then makes or shows the button with the option's
    // text followed by a space; the first option's button starts the item's group.
    bool showOption(const QString& text, const QString& value, const PixelRect& rect, ARFont* font,
                    TextboxItem* otherBox, bool isOther, bool first);

    const QString& value() const { return m_value; }
    bool isOther() const { return m_isOther; }
    bool isChecked() const;
    // The program's check: nothing runs as on a click.
    void setChecked(bool checked);
    // What a click does after the button's check changed.
    void onClicked();

protected:
    // Makes the button (make: the run's controls, the id, right to left) at rect when there is
    // none, its clicks reaching onClicked, or shows the one there is at rect again (a failure is
    // reported). False when it could not be made or shown.
    using MakeButton = std::function<std::unique_ptr<RunOptionButton>(RunControls& controls, int id, bool rightToLeft)>;
    bool makeOrShow(const PixelRect& rect, const MakeButton& make);
    RunOptionButton* button() const;

private:
    QString m_value;
    TextboxItem* m_otherBox = nullptr;
    bool m_isOther = false;
    // The item's response font, for a button made.
    ARFont* m_font = nullptr;
};

} // namespace arvella
