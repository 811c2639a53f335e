#pragma once

#include "platform/present/FrameLog.h"

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QImage;
class QWindow;

namespace arvella::platform {

class IClock;

// What the display reports about the screen the run window shows on.
struct DisplayFacts
{
    // The desktop in pixels.
    QRect geometry;
    // Physical size in millimetres; 0 when the system does not know it.
    QSizeF physicalSizeMm;
    // Bits per pixel.
    qint32 colorDepth = 0;
    // Hz as the display mode reports it (59.94 stays 59.94); 0 when unknown.
    double refreshRate = 0.0;
};

// How many vertical blanks pass from a present to the blank at which its frame reaches the
// screen, measured over a few presents (IPresenter::measurePresentToScanout).
struct ScanoutMeasurement
{
    // Presents whose count was measured. 0 when nothing was presented: the presenter answered by
    // its rule (the simulated display), or it cannot count (the figures are then -1).
    int presents = 0;
    qint64 median = -1;
    qint64 minimum = -1;
    qint64 maximum = -1;
    // How the counts were found, or why they could not be.
    QString method;
};

enum class PresentStatus
{
    Ok,
    // The device went away (a GPU reset, a lost context): nothing more is shown until the
    // presenter is attached again.
    DeviceLost,
    Failed,
};

enum class VBlankStatus
{
    Ok,
    // The presenter has no vertical blank to wait for (no refresh, no window).
    Unsupported,
    Failed,
};

// Shows finished frames in the run window and waits for the vertical blank: the stand-in for the
// DXGI output and swap chain. The renderer draws each frame into a retained premultiplied QImage
// (its back buffer) and hands it over whole; a presenter only shows it and keeps time.
//
// Backends: GlPresenter (OpenGL on the run window, swap interval 1) and SimPresenter (a virtual
// vblank grid on the clock with a frame log and injected faults). All calls may come from any
// thread but not concurrently; the renderer serialises them under its lock.
class IPresenter
{
public:
    virtual ~IPresenter();

    // Opens the device. False with a description in lastError() when it cannot; a real backend
    // never falls back to the simulated one.
    virtual bool start() = 0;
    virtual bool isStarted() const = 0;
    // Closes the device and whatever attach made. Safe to call when not started.
    virtual void stop() = 0;

    // Facts of the screen; meaningful once started.
    virtual DisplayFacts displayFacts() const = 0;
    // The display mode's refresh rate in Hz (displayFacts().refreshRate); 0 when unknown.
    virtual double refreshRate() const = 0;

    // Makes frames of size go to window (a window the presenter may draw over; the simulated
    // presenter needs none). Replaces an earlier attachment and ends a lost-device state. False
    // with lastError() when it cannot.
    virtual bool attach(QWindow* window, const QSize& size) = 0;
    virtual void detach() = 0;

    // Shows frame (dirty: the part drawn since the last present, for the log and for uploads).
    // With waitForVBlank the call returns at the vertical blank at which the frame became
    // visible; without, it returns as soon as the frame is queued. A failed wait does not fail
    // the present: the frame was shown.
    virtual PresentStatus present(const QImage& frame, const QRect& dirty, bool waitForVBlank) = 0;
    // Shows frame again as the last present showed it: nothing was drawn into it since. The frame
    // log has it as a present of the whole frame; a presenter may reuse what it found in the last
    // frame instead of reading the pixels again (the simulated one keeps its image hash). By
    // default: present with the whole frame dirty.
    virtual PresentStatus presentAgain(const QImage& frame, bool waitForVBlank);
    // Blocks until the first vertical blank after now. Works before attach too (a presenter that
    // needs a window for it makes a small one of its own until attach or detach).
    virtual VBlankStatus waitForVBlank() = 0;
    // Whether waitForVBlank blocks on a real vertical blank (not merely on a throttled swap).
    virtual bool hasBlockingVBlankWait() const = 0;
    // How vertical blanks are found ("GLX_OML_sync_control", "simulated" ...).
    virtual QString vblankSourceName() const = 0;
    // Why the other ways were passed over, one line each; empty where there was no choice.
    virtual QStringList vblankNotes() const = 0;
    // Shows the current frame again presents times, each waiting for its vertical blank, and
    // counts the blanks from each present to the blank that put it on the screen (1 when a frame
    // shows at the next blank; a compositor or a deeper swap queue adds to it). Attached only;
    // the frames are not logged.
    virtual ScanoutMeasurement measurePresentToScanout(int presents) = 0;
    // Whether frames appear in the attached window by the presenter's own drawing; when not, the
    // window shows the renderer's picture itself (painting it when told the frame changed).
    virtual bool drawsIntoWindow() const = 0;

    // The latest failure, for the engine's error texts.
    virtual QString lastError() const = 0;
    virtual FrameLog& frameLog() = 0;
    // The clock the presenter's waits and frame log run on.
    virtual IClock& clock() const = 0;

    // Real-time scheduling of the calling thread for a refresh-rate measurement, and back.
    // Refused requests are not errors: the measurement is then only less exact.
    virtual void raiseThreadPriority() = 0;
    virtual void restoreThreadPriority() = 0;
};

} // namespace arvella::platform
