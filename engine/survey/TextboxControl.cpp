/*
 * Runs the edit box of a survey item: it creates or reshows the window, passes text, focus and
 * enabling on to it, and takes back typing the mask rules out. Calls made before create has
 * succeeded do nothing or give an empty answer.
 */
#include "engine/survey/TextboxControl.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/survey/ARButton.h"
#include "platform/window/RunMessage.h"
#include "platform/window/VirtualKeys.h"

namespace arvella {

namespace {

// Where a failed showing of an existing box is reported.
constexpr qint32 ReshowFailedLine = 76;
const QLatin1String Source{"survey\\win\\TextboxControl"};

} // namespace

TextboxControl::TextboxControl(RunContext& context) : SurveyControl(context) {}

TextboxControl::~TextboxControl() = default;

bool TextboxControl::create(bool multiline, const PixelRect& rect, ARFont* font, const InputMask* mask,
                            ExpressionSetting* maxChars)
{
    // The mask first: a box shown again filters with the one given now.
    m_mask.reset();
    if (mask != nullptr && !mask->pattern().isEmpty())
        m_mask.emplace(*mask);
    // A box that exists is only moved and shown: its font, line mode and typing limit stay those
    // of its creation, and only the mask is renewed.
    if (exists())
        return reshow(rect, ReshowFailedLine, Source);
    m_multiline = multiline;
    RunControls* controls = runControls();
    if (controls == nullptr)
        return false;
    const int id = takeControlId();
    if (!adopt(controls->createEdit(id, rect, multiline, ARButton::scriptIsRightToLeft()), font))
        return false;
    // edit() reaches the box through window(), so the hook can be set only after adopt. It
    // captures this, so the control must outlive the hook.
    edit()->setTypingHook([this](const QString& textBefore, int selectionStart, int selectionEnd) {
        filterTyping(textBefore, selectionStart, selectionEnd);
    });
    // Evaluated once, at creation; a negative result such as -5 becomes a limit of 0.
    if (maxChars != nullptr)
        edit()->setMaxLength(int(std::max<qint64>(0, maxChars->evaluateInteger())));
    setRect(rect);
    return true;
}

void TextboxControl::setText(const QString& text)
{
    if (exists())
        window()->setText(text);
}

QString TextboxControl::text() const
{
    return exists() ? window()->text() : QString();
}

void TextboxControl::setEnabled(bool enabled)
{
    if (exists())
        edit()->setEnabled(enabled);
}

bool TextboxControl::isEnabled() const
{
    return exists() && edit()->isEnabled();
}

void TextboxControl::setFocus()
{
    if (exists())
        window()->setFocus();
}

bool TextboxControl::onKey(const platform::RunMessage& message)
{
    if (message.id == platform::RunMessageId::KeyDown &&
        message.wParam == platform::virtualKeyOfQtKey(Qt::Key_Escape)) {
        if (RunControls* controls = runControls())
            controls->focusRunWindow();
        return true;
    }
    return SurveyControl::onKey(message);
}

void TextboxControl::filterTyping(const QString& textBefore, int selectionStart, int selectionEnd)
{
    // Empty text passes unchecked, so the user can always clear the box.
    const QString typed = edit()->text();
    if (!m_mask || typed.isEmpty() || m_mask->acceptsTyping(typed))
        return;
    // The selection offsets belong to textBefore, so the text has to be put back first.
    edit()->setText(textBefore);
    edit()->setSelection(selectionStart, selectionEnd);
    edit()->setFocus();
    if (RunControls* controls = runControls())
        controls->beep();
}

} // namespace arvella
