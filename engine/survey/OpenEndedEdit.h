#pragma once

#include "engine/attributes/InputMask.h"
#include "engine/display/PixelRect.h"
#include "engine/survey/RunControls.h"

#include <QString>

#include <memory>
#include <optional>

namespace arvella {

class OpenEnded;

// The edit box of an open-ended question (id 5000). Typing is filtered by the question's first
// mask: a character that leaves a text the mask can no longer match is taken back, with a beep,
// the focus staying in the box. Every change of the text stamps the question's keystroke times.
class OpenEndedEdit
{
public:
    static constexpr int ControlId = 5000;

    explicit OpenEndedEdit(OpenEnded& owner);
    ~OpenEndedEdit();
    OpenEndedEdit(const OpenEndedEdit&) = delete;
    OpenEndedEdit& operator=(const OpenEndedEdit&) = delete;

    // Makes the box on the run window's controls; false when it could not be made.
    bool create(RunControls& controls, const PixelRect& rect, bool multiline, bool rightToLeft,
                const InputMask* mask);
    bool exists() const;
    QString text() const;
    void setFocus();
    void setMaxLength(int characters);
    PixelRect rect() const { return m_rect; }
    bool isMultiline() const { return m_multiline; }
    RunEdit* window() const { return m_window.get(); }

private:
    void filterTyping(const QString& textBefore, int selectionStart, int selectionEnd);

    OpenEnded& m_owner;
    RunControls* m_controls = nullptr;
    std::unique_ptr<RunEdit> m_window;
    std::optional<InputMask> m_mask;
    bool m_multiline = false;
    PixelRect m_rect{0, 0, 0, 0};
};

} // namespace arvella
