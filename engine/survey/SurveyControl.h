#pragma once

#include "engine/display/PixelRect.h"
#include "engine/survey/RunControls.h"

#include <QString>

#include <memory>

namespace arvella {

class ARFont;
class RunContext;

namespace platform {
struct RunMessage;
}

// What every survey item's control shares: the window (a child of the run window, owned: deleting
// the control removes it), the rectangle it was last made or shown at, hide and exists, the
// showing again of a window that exists, and the keys every control handles itself (the run's hot
// keys keep working while it has the focus; Esc is swallowed).
//
// A kind's create makes its window when there is none (taking the next item control id of the run;
// a window that cannot be made fails the create without a message) and otherwise shows the one it
// has at the new rectangle (reshow); either way the rectangle is kept.
class SurveyControl
{
public:
    explicit SurveyControl(RunContext& context);
    virtual ~SurveyControl();
    SurveyControl(const SurveyControl&) = delete;
    SurveyControl& operator=(const SurveyControl&) = delete;

    // Whether the window exists.
    bool exists() const;
    void hide();
    const PixelRect& rect() const { return m_rect; }
    // The window's control id (0 before it was made).
    int controlId() const;

protected:
    // The run window's controls, or null without a run window.
    RunControls* runControls() const;
    // The next item control id of the run (0 without a run window).
    int takeControlId() const;
    // Takes a newly made window (null: it could not be made) and sets its font; installs the key
    // handling shared by all controls. False for a null window.
    bool adopt(std::unique_ptr<RunControl> window, ARFont* font);
    // Moves the existing window to rect, below its siblings, shown; a failure is reported as a system
    // error with the control's source line and file, and answers false.
    bool reshow(const PixelRect& rect, qint32 failureLine, const QString& source);
    void setRect(const PixelRect& rect) { m_rect = rect; }

    // The key handling of every control: a hot key the run handles is consumed; Esc is swallowed.
    // Kinds that do more on a key override it and call it.
    virtual bool onKey(const platform::RunMessage& message);

    RunControl* window() const { return m_window.get(); }
    RunContext& context() const { return m_context; }

private:
    RunContext& m_context;
    std::unique_ptr<RunControl> m_window;
    PixelRect m_rect{0, 0, 0, 0};
};

} // namespace arvella
