#pragma once

#include "engine/display/PixelRect.h"
#include "engine/survey/RunControls.h"

#include <QString>

#include <memory>

namespace arvella {

class RunContext;

// A push button of the engine on the run window (instruction, rating and continue buttons): made
// at a pixel rectangle with a caption and a control id, in the system's font. Subclasses say what
// a click posts.
class ARButton
{
public:
    explicit ARButton(RunContext& context);
    virtual ~ARButton();
    ARButton(const ARButton&) = delete;
    ARButton& operator=(const ARButton&) = delete;

    // Makes the button window (right to left when the script's reading order says so) and stores
    // the rectangle; false when it could not be made. A button made again replaces its window.
    virtual bool create(const QString& caption, const PixelRect& rect, int controlId);
    // Repaints the button now; a failure is reported as an engine error and answers false.
    virtual bool redraw();
    virtual bool exists() const;
    virtual PixelRect rect() const { return m_rect; }
    virtual void setCaption(const QString& caption);
    virtual void show();
    virtual void hide();
    // Removes the window (the object stays, exists() answers false).
    void destroy();

    int controlId() const { return m_controlId; }

    // Whether the engine's buttons read right to left: the script's bidirectional setting, or,
    // when it has none (or there is no script), the system's reading order.
    static bool scriptIsRightToLeft();
    // The click of every engine button: the keyboard focus goes back to the run window, then
    // messageId with wParam is posted to the run thread. Never waits.
    static void postClick(RunContext& context, quint32 messageId, quint64 wParam);
    // The window, or null before create and after destroy.
    RunButton* window() const { return m_window.get(); }

protected:
    // What a click does (from the mouse, the keyboard or RunButton::click); nothing by default.
    virtual void onClicked() {}
    // The button's own handling of key messages addressed to it: true swallows the message.
    virtual bool onKey(const platform::RunMessage& message);

    RunContext& m_context;

private:
    std::unique_ptr<RunButton> m_window;
    PixelRect m_rect{0, 0, 0, 0};
    int m_controlId = 0;
};

} // namespace arvella
