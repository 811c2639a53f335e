/*
 * Turns a click on the continue button into a posted answer: click() goes through the window's
 * button, while onClicked() reads the edit box and posts its text, doing nothing unless both
 * button and box exist.
 */
#include "engine/survey/OpenEndedButton.h"

#include "engine/survey/OpenEnded.h"
#include "engine/survey/OpenEndedEdit.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

namespace arvella {

OpenEndedButton::OpenEndedButton(RunContext& context, OpenEnded& owner) : ARButton(context), m_owner(owner)
{
}

void OpenEndedButton::click()
{
    if (RunButton* button = window())
        button->click();
}

void OpenEndedButton::onClicked()
{
    OpenEndedEdit* edit = m_owner.edit();
    if (!exists() || edit == nullptr || !edit->exists())
        return;
    m_text = edit->text();
    platform::runQueue().post(platform::RunMessageId::OpenEndedAnswer, 0, 0, platform::makePayload(m_text));
}

} // namespace arvella
