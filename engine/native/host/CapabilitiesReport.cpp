/*
 * Gathers facts about the counter, the display, the session and thread priority into a
 * SystemCapabilities, then words them as report lines and dispatches those. Only the probe touches
 * the system; the message builder reads nothing but the struct it is given, so equal facts give
 * equal lines. Facts the probe could not fill keep their defaults, which the builder mostly words
 * as unavailable or unknown.
 */
#include "engine/native/host/CapabilitiesReport.h"

#include "engine/display/GraphicsBase.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"
#include "platform/window/WindowFacts.h"

#include <QByteArray>
#include <QString>

#include <pthread.h>
#include <sched.h>

#include <thread>

// Xlib defines macros (None, Bool, Status...) that collide with Qt's names: it comes last.
#include <X11/Xlib.h>

namespace arvella {

namespace {

using Kind = RuntimeMessageKind;

// Tries the lowest real-time priority on a thread of its own, so that no thread of the program
// changes its scheduling.
bool probeRealTimePriority()
{
    bool granted = false;
    std::thread probe([&granted] {
        sched_param parameter{};
        // SCHED_FIFO accepts only priorities within its own range, and on Linux the 0 left by the
        // initialiser lies outside it.
        parameter.sched_priority = sched_get_priority_min(SCHED_FIFO);
        // The call returns an error number and does not set errno, so 0 is the only success.
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
    });
    // The join must come before granted is read: the thread writes it by reference, and the join
    // makes that write complete and visible. Destroying a thread that is still joinable would also
    // end the program.
    probe.join();
    return granted;
}

} // namespace

qint32 compositorState(const char* displayName)
{
    Display* connection = XOpenDisplay(displayName);
    if (!connection)
        return -1;
    // Each screen has its own selection; for screen 0 the name is _NET_WM_CM_S0.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(connection));
    // False lets the server create the atom when no client has used the name yet. The owner lookup
    // then simply finds no owner, and the result is 0.
    const Atom atom = XInternAtom(connection, selection.constData(), False);
    const bool owned = atom != 0 && XGetSelectionOwner(connection, atom) != 0;
    XCloseDisplay(connection);
    return owned ? 1 : 0;
}

SystemCapabilities probeSystemCapabilities(GraphicsBase* display)
{
    SystemCapabilities facts;
    facts.counterFrequency = platform::performanceFrequency();
    // The current display may be null too; the display fields then keep their zeros.
    if (!display)
        display = GraphicsBase::current();
    if (display) {
        const QRect screen = display->screenRect();
        facts.colorDepth = display->colorDepth();
        facts.screenWidth = screen.width();
        facts.screenHeight = screen.height();
        facts.refreshRate = display->refreshRate();
        facts.verticalBlankMode = display->verticalBlankMode();
        facts.physicalWidthMm = display->physicalWidthMm();
        facts.physicalHeightMm = display->physicalHeightMm();
    }
    facts.x11Session = platform::isX11Session();
    // Outside an X11 session no connection is tried, and -1 stands for unknown.
    facts.compositor = facts.x11Session ? compositorState() : -1;
    facts.realTimePriority = probeRealTimePriority();
    facts.simulatedTiming = platform::selectedBackend() == platform::Backend::Sim;
    return facts;
}

QList<RuntimeMessage> systemCapabilityMessages(const SystemCapabilities& facts)
{
    QList<RuntimeMessage> lines;
    // Puts each line in the list at once, so the order of the calls below is the order of the
    // report.
    const auto add = [&lines](Kind kind, const QString& text) { lines.append(RuntimeMessage(kind, text)); };

    add(Kind::Text, QString());
    add(Kind::ScriptBold, QStringLiteral("Checking system capabilities...\n"));

    if (facts.counterFrequency > 0) {
        // Milliseconds per count: 10,000,000 counts per second give 0.0001. Below 1,000 counts per
        // second the result exceeds 1 and the line becomes a warning.
        const double resolution = 1000.0 / double(facts.counterFrequency);
        // Always "." as decimal point: the line is compared across machines.
        add(resolution <= 1.0 ? Kind::Text : Kind::ScriptWarning,
            QStringLiteral("Timer resolution: %1 milliseconds\n").arg(QString::number(resolution, 'f', 19)));
    } else {
        // A counter without a frequency cannot time anything; 1000 / 0 is no resolution.
        add(Kind::ScriptWarning, QStringLiteral("Timer resolution not available\n"));
    }

    // A depth of 0, as left when there is no display, is below 8 and so also warns.
    add(facts.colorDepth >= 8 ? Kind::Text : Kind::ScriptWarning,
        QStringLiteral("Color resolution: %1 bits per pixel\n").arg(facts.colorDepth));

    if (facts.screenWidth != 0 && facts.screenHeight != 0)
        add(Kind::Text, QStringLiteral("Display mode: %1 x %2\n").arg(facts.screenWidth).arg(facts.screenHeight));
    else
        add(Kind::ScriptWarning, QStringLiteral("Display mode not available\n"));

    if (facts.refreshRate != 0)
        add(Kind::Text, QStringLiteral("Refresh Rate: %1 Hz\n").arg(facts.refreshRate));
    else
        add(Kind::ScriptWarning, QStringLiteral("Refresh Rate is unknown. Use 'refreshrate' command.\n"));

    // A mode outside these four adds no line.
    switch (facts.verticalBlankMode) {
    case vblankmode::NotSupported:
        add(Kind::ScriptWarning, QStringLiteral("Videosync not supported.\n"));
        break;
    case vblankmode::WaitForVerticalBlank:
        add(Kind::Text, QStringLiteral("Videosync support: WaitForVerticalBlank mode.\n"));
        break;
    case vblankmode::GetVerticalBlankStatus:
        add(Kind::Text, QStringLiteral("Videosync support: GetVerticalBlankStatus mode.\n"));
        break;
    case vblankmode::DxgiWaitForVBlank:
        add(Kind::Text, QStringLiteral("Videosync support: DXGIWaitForVBlankMode.\n"));
        break;
    default:
        break;
    }

    // The conditions of this platform that spoil frame timing; none spoils the simulated one.
    if (facts.simulatedTiming)
        add(Kind::Text, QStringLiteral("Simulated platform: frames follow a virtual clock and vertical blank.\n"));
    // The session, compositor and priority warnings are each held back on simulated timing, where
    // real conditions have no effect on the frames.
    if (!facts.x11Session && !facts.simulatedTiming)
        add(Kind::ScriptWarning,
            QStringLiteral("Not an X11 session: vertical blanks cannot be waited for reliably.\n"));
    // Only a certain 1 warns; the unknown state, -1, stays silent.
    if (facts.compositor == 1 && !facts.simulatedTiming)
        add(Kind::ScriptWarning,
            QStringLiteral("A compositor is running: frames may be shown one refresh or more late.\n"));
    if (!facts.realTimePriority && !facts.simulatedTiming)
        add(Kind::ScriptWarning,
            QStringLiteral("Real-time priority was refused: other programs may delay the run.\n"));
    // Not tied to simulated timing, and added on top of the "not supported" line from the switch
    // above.
    if (facts.verticalBlankMode == vblankmode::NotSupported)
        add(Kind::ScriptWarning,
            QStringLiteral("Vertical blank falls back to swap throttling.\n"));
    // One unknown side is enough for the warning.
    if (facts.physicalWidthMm == 0 || facts.physicalHeightMm == 0)
        add(Kind::ScriptWarning,
            QStringLiteral("Physical screen size is unknown: lengths in cm, in and mm give 0 pixels.\n"));
    return lines;
}

void reportSystemCapabilities()
{
    // The list is complete before the first line is sent, so dispatching a message cannot change
    // the facts that later lines report.
    for (const RuntimeMessage& line : systemCapabilityMessages(probeSystemCapabilities()))
        dispatchMessage(line);
}

} // namespace arvella
