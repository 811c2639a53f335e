#pragma once

#include "platform/present/FrameHasher.h"
#include "platform/present/FrameLog.h"
#include "platform/present/IPresenter.h"
#include "platform/present/SimVBlank.h"

#include <QString>

#include <mutex>

namespace arvella::platform {

// The simulated display: a vertical-blank grid on the clock (SimVBlank, 60 Hz unless told
// otherwise) and a frame log of every frame shown. Deterministic, needs no window and no
// OpenGL; the only presenter of the offscreen Qt platform.
//
// Exact rules, on which onset and latency tests rely:
// - a frame presented at time t becomes visible at the first blank strictly after t (a blank
//   that has just begun already scans out the frame before), but never at the blank of the frame
//   presented before it: like a flip queue, each frame shows for at least one refresh, so a frame
//   presented behind one still queued waits for the blank after (its scanout count says so);
// - a present that waits returns exactly at that blank's instant;
// - waitForVBlank returns exactly at the first blank strictly after now;
// - each frame's image hash is that of the whole frame as the screen shows it: like a screen, the
//   display takes from a present only what its dirty rect covers (the rest is as the frames
//   before left it; all of it after attach), and from presentAgain nothing.
//
// Faults, each for the next count operations (-1: until cleared with 0):
// - dropFrames: a present misses its blank and shows one blank later (logged as missed);
// - loseDevice: a present reports DeviceLost and the device stays lost until attach;
// - failVBlankWaits: waitForVBlank fails (presents still show, unwaited);
// - setStartFailure: start fails with the given text, as a real backend without a device does;
// - a refresh of 0 (setRefreshRate(0)): no blank at all; the display mode may also report a rate
//   other than the grid's (setReportedRefreshRate), as a display that reports 0 Hz does.
class SimPresenter final : public IPresenter
{
public:
    // The screen of a fresh simulated display: 1920 x 1080 at 0, 0, 510 x 287 mm, 32 bits.
    static DisplayFacts defaultDisplayFacts();

    explicit SimPresenter(IClock& clock, double refreshRate = 60.0, qint64 phase = 0);
    ~SimPresenter() override;

    // ---- IPresenter
    bool start() override;
    bool isStarted() const override;
    void stop() override;
    DisplayFacts displayFacts() const override;
    double refreshRate() const override;
    bool attach(QWindow* window, const QSize& size) override;
    void detach() override;
    // The frame log's image hash reads only what the dirty rect covers (FrameHasher).
    PresentStatus present(const QImage& frame, const QRect& dirty, bool waitForVBlank) override;
    // The last frame's image hash again, without reading the frame.
    PresentStatus presentAgain(const QImage& frame, bool waitForVBlank) override;
    VBlankStatus waitForVBlank() override;
    // True while the grid has a rate: the simulated wait always blocks to a blank.
    bool hasBlockingVBlankWait() const override;
    QString vblankSourceName() const override;
    QStringList vblankNotes() const override;
    // The rule, without presenting (presents 0): one blank, as a frame shows at the next blank;
    // unknown (-1) without a vertical blank.
    ScanoutMeasurement measurePresentToScanout(int presents) override;
    // False: the run window paints the renderer's picture.
    bool drawsIntoWindow() const override;
    QString lastError() const override;
    FrameLog& frameLog() override { return m_frameLog; }
    IClock& clock() const override { return m_vblank.clock(); }
    void raiseThreadPriority() override;
    void restoreThreadPriority() override;

    // ---- The simulated display
    // Sets the grid's rate and the rate the display mode reports.
    void setRefreshRate(double hz);
    // Only the rate the display mode reports; the grid keeps its own.
    void setReportedRefreshRate(double hz);
    // The screen facts (their refresh rate becomes the reported rate).
    void setDisplayFacts(const DisplayFacts& facts);
    void setPhase(qint64 phase);
    const SimVBlank& vblank() const { return m_vblank; }

    // ---- Faults
    void dropFrames(int count);
    void loseDevice(int count);
    void failVBlankWaits(int count);
    // An empty text lets start succeed again.
    void setStartFailure(const QString& text);

    // ---- What happened
    bool isAttached() const;
    bool isDeviceLost() const;
    QSize attachedSize() const;
    int attachCount() const;
    int vblankWaitCount() const;
    // How often raiseThreadPriority was called without its restore since.
    int priorityDepth() const;
    // Lines of frames read for their image hashes since construction.
    quint64 linesHashed() const;

private:
    // Takes one from a fault counter (-1 never runs out); true when the fault applies now.
    static bool takeFault(int& counter);
    // The image hash of a frame drawn into inside *dirty, or (null) not drawn into since the last.
    quint64 hashOf(const QImage& frame, const QRect* dirty);
    // Logs the frame with its hash and, when asked, waits for the blank that shows it.
    PresentStatus show(const QImage& frame, const QRect& dirty, bool waitForVBlank, quint64 hash);

    mutable std::mutex m_mutex;
    // Guards m_hasher alone: frames are hashed outside m_mutex.
    mutable std::mutex m_hashMutex;
    FrameHasher m_hasher;
    SimVBlank m_vblank;
    FrameLog m_frameLog;
    DisplayFacts m_facts;
    QString m_startFailure;
    QString m_lastError;
    QSize m_size;
    bool m_started = false;
    bool m_attached = false;
    // The blank at which the latest frame shows: a later frame never shows before the one after it.
    qint64 m_lastOnsetIndex = -1;
    bool m_deviceLost = false;
    int m_dropFrames = 0;
    int m_loseDevice = 0;
    int m_failVBlankWaits = 0;
    int m_attachCount = 0;
    int m_vblankWaits = 0;
    int m_priorityDepth = 0;
};

} // namespace arvella::platform
