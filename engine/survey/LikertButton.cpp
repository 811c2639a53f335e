/*
 * Gives a rating scale's point button its pushed look and turns a click into a run message; window
 * calls are skipped while there is no window.
 */
#include "engine/survey/LikertButton.h"

#include "engine/host/RunContext.h"
#include "engine/survey/Likert.h"
#include "platform/window/RunMessage.h"

namespace arvella {

LikertButton::LikertButton(RunContext& context, Likert& owner) : ARButton(context), m_owner(owner)
{
}

void LikertButton::select()
{
    if (RunButton* button = window()) {
        button->setPushed(true);
        button->setFocus();
    }
}

void LikertButton::release()
{
    if (RunButton* button = window())
        button->setPushed(false);
}

void LikertButton::click()
{
    if (RunButton* button = window())
        button->click();
}

void LikertButton::onClicked()
{
    if (!exists())
        return;
    release();
    // Ids count from 4001, so button 4001 posts point 1 and 4005 posts point 5.
    postClick(m_context, platform::RunMessageId::LikertButton, quint64(controlId() - (FirstId - 1)));
}

} // namespace arvella
