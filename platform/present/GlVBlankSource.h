#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella::platform {

class IClock;

// Where the OpenGL presenter finds the vertical blank. The machine decides which exist; the
// presenter takes the first that works in this order and logs why it passed over the others:
// - GLX_OML_sync_control: glXWaitForMscOML on the window's drawable (the media stream counter);
// - DRM: drmWaitVBlank on /dev/dri/card* (needs the user in the "video" group);
// - GLX_SGI_video_sync: glXWaitVideoSyncSGI;
// - swap throttling: showing the last frame again with swap interval 1 and waiting for the swap
//   to finish, which only blocks where the driver honours the interval (Xvfb's Mesa does not).
// Every source is used on the presenter's render thread with its GL context current.
class GlVBlankSource
{
public:
    enum class Kind
    {
        GlxOml,
        Drm,
        SgiVideoSync,
        SwapThrottle,
    };

    virtual ~GlVBlankSource();

    virtual Kind kind() const = 0;
    // "GLX_OML_sync_control", "DRM drmWaitVBlank (/dev/dri/card0)", "GLX_SGI_video_sync",
    // "swap throttling".
    virtual QString name() const = 0;
    // Blocks until the next vertical blank. False with a description in error.
    virtual bool wait(QString& error) = 0;
    // The vertical-blank counter now; -1 when the source has none.
    virtual qint64 counter() = 0;

    // The counters now: the vertical-blank count and, where the source also counts the swaps the
    // window completed (GLX_OML_sync_control), the swap count; -1 for what the source lacks.
    struct Counts
    {
        qint64 blanks = -1;
        qint64 swaps = -1;
    };
    virtual Counts counts() { return Counts{counter(), -1}; }

    // True for the sources that block on a real vertical blank.
    bool isBlocking() const { return kind() != Kind::SwapThrottle; }
};

// The X11 handles of the presenter's window, as the GLX functions take them.
struct GlxTarget
{
    void* display = nullptr;      // Display*
    unsigned long drawable = 0;   // the window's XID
    bool hasGlx = false;          // the GL context is a GLX one (not EGL)
};

// Chooses the first working source for target (see the class comment). swapWait shows the last
// frame again and waits for its swap: the swap-throttling source, which always works. notes
// receives one line per source passed over and one for the choice. The clock times the check
// that a counter really advances (a source whose counter stands still is passed over).
std::unique_ptr<GlVBlankSource> chooseGlVBlankSource(const GlxTarget& target, IClock& clock,
                                                     std::function<bool(QString&)> swapWait,
                                                     QStringList& notes);

} // namespace arvella::platform
