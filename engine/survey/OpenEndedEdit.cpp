/*
 * Wraps the run window's edit control and takes back typing that the box or its mask cannot
 * accept. Until create() has succeeded, text() is empty and setFocus() and setMaxLength() do
 * nothing. create() also connects the window's hooks: filterTyping() may restore the earlier text,
 * and a reported change goes to the owner's stampKeystroke().
 */
#include "engine/survey/OpenEndedEdit.h"

#include "engine/survey/OpenEnded.h"

namespace arvella {

OpenEndedEdit::OpenEndedEdit(OpenEnded& owner) : m_owner(owner)
{
}

OpenEndedEdit::~OpenEndedEdit() = default;

bool OpenEndedEdit::create(RunControls& controls, const PixelRect& rect, bool multiline, bool rightToLeft,
                           const InputMask* mask)
{
    m_controls = &controls;
    m_multiline = multiline;
    m_rect = rect;
    m_mask.reset();
    // The box keeps its own copy, so the caller's mask need not outlive this call.
    if (mask != nullptr)
        m_mask.emplace(*mask);
    m_window = controls.createEdit(ControlId, rect, multiline, rightToLeft);
    if (!m_window)
        return false;
    m_window->setTypingHook([this](const QString& textBefore, int selectionStart, int selectionEnd) {
        filterTyping(textBefore, selectionStart, selectionEnd);
    });
    m_window->setChangeHandler([this] { m_owner.stampKeystroke(); });
    return true;
}

bool OpenEndedEdit::exists() const
{
    return m_window && m_window->exists();
}

QString OpenEndedEdit::text() const
{
    return exists() ? m_window->text() : QString();
}

void OpenEndedEdit::setFocus()
{
    if (exists())
        m_window->setFocus();
}

void OpenEndedEdit::setMaxLength(int characters)
{
    if (exists())
        m_window->setMaxLength(characters);
}

void OpenEndedEdit::filterTyping(const QString& textBefore, int selectionStart, int selectionEnd)
{
    QString typed = m_window->text();
    // A one-line box takes no line breaks.
    if (!m_multiline && (typed.contains(u'\r') || typed.contains(u'\n'))) {
        m_window->setText(textBefore);
        m_window->setSelection(selectionStart, selectionEnd);
        return;
    }
    // An empty text passes whatever the mask says, so the box can be cleared.
    if (!m_mask || typed.isEmpty() || m_mask->acceptsTyping(typed))
        return;
    // The text goes back first because the selection's positions refer to textBefore.
    m_window->setText(textBefore);
    m_window->setSelection(selectionStart, selectionEnd);
    m_window->setFocus();
    if (m_controls != nullptr)
        m_controls->beep();
}

} // namespace arvella
