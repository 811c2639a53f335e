#pragma once

#include <QString>

namespace arvella::platform {

// The buttons of a message box; the numbers are the engine's style values.
enum class MessageButtons
{
    Ok = 0,
    OkCancel = 1,
    RetryCancel = 2,
    YesNo = 3,
    YesNoCancel = 4
};

// The icon of a message box; the numbers are the engine's style values (shifted out of place).
enum class MessageIcon
{
    None = 0,
    Information = 1,
    Warning = 2,
    Error = 3
};

// The answers of a message box, as the engine compares them: the button pressed, or None when
// the box could not be shown.
namespace MessageAnswer {
inline constexpr int None = 0;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Retry = 3;
inline constexpr int Yes = 4;
inline constexpr int No = 5;
} // namespace MessageAnswer

// Questions the engine asks the person at the machine. Every one goes through here so that tests
// and scripted runs can answer without a modal window ever blocking them.
class IPrompts
{
public:
    virtual ~IPrompts() = default;

    // Shows a modal box with text and caption (both plain text), waits for a button and returns
    // its MessageAnswer; MessageAnswer::None when no box could be shown. Buttons or icons outside
    // the enumerations show an OK box and no icon.
    virtual int messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                           MessageIcon icon) = 0;
};

} // namespace arvella::platform
