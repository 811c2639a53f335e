#pragma once

#include "platform/flash/IFlashPage.h"

namespace arvella::platform {

// The simulated platform's twin of the player page: it shows nothing and answers at once from the
// movie file's header (size, frame rate and count), so a movie plays on the simulated clock of
// whoever watches it. Like the real page it needs the player package in its folder. Faults: a page
// that never gets ready, and a player that never tells the movie's size.
class SimFlashPage final : public IFlashPage
{
public:
    struct Faults
    {
        bool neverReady = false;
        bool noMovieInfo = false;
    };

    SimFlashPage() = default;
    explicit SimFlashPage(Faults faults) : m_faults(faults) {}

    void open(QWidget* parent, const QString& packageFolder) override;
    // A file that cannot be read fails the page; a file without a readable header loads without
    // movie information.
    void load(const QString& moviePath) override;
    void resume() override { m_suspended = false; }
    void suspend() override { m_suspended = true; }

    State state() const override { return m_state; }
    QString errorText() const override { return m_error; }
    bool movieInfo(FlashMovieInfo& info) const override;

    void setGeometry(const QRect& rect) override { m_geometry = rect; }
    QRect geometry() const override { return m_geometry; }
    void setVisible(bool visible) override { m_visible = visible; }
    bool isVisible() const override { return m_visible; }

    // What the twin was asked: whether the movie is suspended, and the movie path.
    bool isSuspended() const { return m_suspended; }
    QString moviePath() const { return m_moviePath; }

private:
    Faults m_faults;
    State m_state = State::Opening;
    QString m_error;
    QString m_moviePath;
    bool m_hasInfo = false;
    FlashMovieInfo m_info;
    bool m_suspended = true;
    QRect m_geometry;
    bool m_visible = false;
};

} // namespace arvella::platform
