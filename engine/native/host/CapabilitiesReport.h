#pragma once

#include "engine/host/RuntimeMessage.h"

#include <QList>
#include <QtGlobal>

namespace arvella {

class GraphicsBase;

// What decides whether this machine can time and present an experiment: the performance
// counter, the display's mode and vertical-blank method, and the Linux conditions that spoil
// frame timing.
struct SystemCapabilities
{
    // Counts per second of the performance counter; 0 when it has none.
    qint64 counterFrequency = 0;
    quint32 colorDepth = 0;
    qint32 screenWidth = 0;
    qint32 screenHeight = 0;
    quint32 refreshRate = 0;
    // One of vblankmode (engine/display/GraphicsBase.h).
    qint32 verticalBlankMode = 0;
    quint32 physicalWidthMm = 0;
    quint32 physicalHeightMm = 0;
    // The program talks to an X11 server; elsewhere vertical-blank waits are guesses.
    bool x11Session = true;
    // A compositing manager owns the screen's _NET_WM_CM_Sn selection: 1 yes, 0 no, -1 unknown
    // (no X11 connection).
    qint32 compositor = -1;
    // The system grants a thread real-time (SCHED_FIFO) priority.
    bool realTimePriority = true;
    // The run is on the simulated platform: frames follow its virtual clock and vertical blank,
    // so the session, the compositor and the thread priority cannot spoil their timing.
    bool simulatedTiming = false;
};

// Whether a compositing manager owns the _NET_WM_CM_Sn selection of the X server's default
// screen: 1 yes, 0 no, -1 when the server does not answer. displayName null: $DISPLAY.
qint32 compositorState(const char* displayName = nullptr);

// The facts of display (the current display when null; without one its fields stay 0) and of this
// machine. Opens a short X11 connection for the compositor check when the session is X11, and
// tries real-time priority on a short-lived thread of its own.
SystemCapabilities probeSystemCapabilities(GraphicsBase* display = nullptr);

// The report's lines, in order, each without element: an empty line, the bold heading, timer
// resolution, colour depth, display mode, refresh rate and vertical-blank method (a line that
// signals a problem is a script warning, the others plain text), then a warning for each Linux
// condition that spoils timing: no X11 session, a compositor, real-time priority refused,
// vertical blank left to swap throttling, an unknown physical screen size.
QList<RuntimeMessage> systemCapabilityMessages(const SystemCapabilities& capabilities);

// Sends systemCapabilityMessages(probeSystemCapabilities()) through the normal dispatch. Every
// build of a script starts with it.
void reportSystemCapabilities();

} // namespace arvella
