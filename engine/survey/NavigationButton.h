#pragma once

#include "engine/display/PixelRect.h"
#include "engine/survey/RunControls.h"

#include <QString>

#include <memory>

namespace arvella {

class ARFont;
class RunContext;

// The Next (or Finish) and Back buttons of survey pages, ids 5005 and 5006. A click gives the
// focus back to the run window and posts 1128 with the control id to the run thread; Esc on the
// button is swallowed, and a hot key the run consumes goes no further.
class NavigationButton
{
public:
    static constexpr int NextId = 5005;
    static constexpr int BackId = 5006;

    explicit NavigationButton(RunContext& context);
    ~NavigationButton();
    NavigationButton(const NavigationButton&) = delete;
    NavigationButton& operator=(const NavigationButton&) = delete;

    bool exists() const;
    // True when there is no window; otherwise hides it and answers whether it was visible.
    bool hide();
    PixelRect rect() const { return m_rect; }
    // An existing window moves to rect (below its siblings, shown) and takes the caption; a missing
    // one is made. With a font, the button takes it. False when the window could not be made or
    // moved (a failed move is reported as an engine error).
    bool create(const QString& caption, const PixelRect& rect, ARFont* font, int controlId);
    void setCaption(const QString& caption);
    void onClicked();

    RunButton* window() const { return m_window.get(); }

private:
    bool onKey(const platform::RunMessage& message);

    RunContext& m_context;
    std::unique_ptr<RunButton> m_window;
    PixelRect m_rect{0, 0, 0, 0};
    int m_controlId = 0;
};

} // namespace arvella
