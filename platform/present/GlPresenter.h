#pragma once

#include "platform/present/FrameLog.h"
#include "platform/present/IPresenter.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace arvella::platform {

// Presents through OpenGL on X11: a native child window (OpenGL surface, swap interval 1) covers
// the run window's client area, each frame is uploaded into a texture (only its dirty part),
// drawn over the whole window, swapped, and, when the caller waits, finished with glFinish so
// that the call returns when the swap has happened; where the vertical-blank source counts swaps
// (GLX_OML_sync_control) the call also waits, bounded by four refresh periods, until the swap
// count says the frame went to the screen, since a driver that queues swaps (DRI3) lets glFinish
// return before. Each logged frame carries the blanks from its present to its scanout. The vertical blank comes from the first
// working source of GlVBlankSource (the choice and the reasons are in vblankNotes()); the refresh
// rate from QScreen (0 when it reports none: the display then measures it).
//
// GL work runs on a render thread of the presenter's own where the platform allows threaded
// OpenGL (any thread may then present, as animation threads do); otherwise on the thread that
// started the presenter, and presents from other threads fail.
//
// Needs a QGuiApplication on an X11 platform (xcb). start() and attach() run on the GUI thread.
// Without OpenGL (the offscreen platform, no display, no driver) start() fails and says why; it
// never falls back to the simulated presenter.
class GlPresenter final : public IPresenter
{
public:
    explicit GlPresenter(IClock& clock);
    ~GlPresenter() override;

    // ---- IPresenter
    bool start() override;
    bool isStarted() const override;
    void stop() override;
    DisplayFacts displayFacts() const override;
    double refreshRate() const override;
    // window: the run window (a native child surface is made inside it, kept below its other
    // children); null makes a frameless top-level window of size on the primary screen (tools).
    bool attach(QWindow* window, const QSize& size) override;
    void detach() override;
    PresentStatus present(const QImage& frame, const QRect& dirty, bool waitForVBlank) override;
    VBlankStatus waitForVBlank() override;
    // Before attach, the wait makes a 16 x 16 frameless window in the screen's corner to find the
    // vertical blank through (GUI thread only); attach or detach removes it.
    bool hasBlockingVBlankWait() const override;
    QString vblankSourceName() const override;
    // Counted through the vertical-blank source: exactly where it counts swaps
    // (GLX_OML_sync_control: the blank at which each swap completed), else the blanks that passed
    // while the present waited; not measured with swap throttling, which counts no blanks.
    ScanoutMeasurement measurePresentToScanout(int presents) override;
    // True: the OpenGL surface covers the run window's client area.
    bool drawsIntoWindow() const override;
    QString lastError() const override;
    FrameLog& frameLog() override;
    IClock& clock() const override;
    void raiseThreadPriority() override;
    void restoreThreadPriority() override;

    // One line per vertical-blank source passed over and one for the choice; empty before the
    // first attach.
    QStringList vblankNotes() const override;
    // Hash every frame into the frame log (costs a pass over the frame per present); off.
    void setHashFrames(bool hash);
    // The surface the frames go to; null while detached.
    QWindow* surfaceWindow() const;
    // OpenGL errors that presents met (each one's code is in lastError when it came); a frame
    // with an error was still swapped and is not a failed present.
    quint64 glErrorCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace arvella::platform
