#pragma once

#include "engine/survey/ARButton.h"

#include <QString>

namespace arvella {

class OpenEnded;

// The continue button of an open-ended question (id 6000). A click copies the text of the
// question's edit box and posts it with 1126 to the run window.
class OpenEndedButton final : public ARButton
{
public:
    static constexpr int ControlId = 6000;

    OpenEndedButton(RunContext& context, OpenEnded& owner);

    // The text handed over by the last click.
    const QString& text() const { return m_text; }
    // A click as the mouse gives it (nothing while the window does not exist).
    void click();

protected:
    void onClicked() override;

private:
    OpenEnded& m_owner;
    QString m_text;
};

} // namespace arvella
