#pragma once

#include <atomic>

namespace arvella {

// The run's three stop flags. Every loop of the run thread tests them between its steps; the run
// manager clears all three when it prepares a run. Set on the GUI thread (hot keys, the run
// window's close box, the abort function), read anywhere.
class RunStopFlags
{
public:
    // The script's quit command, the abort function (without argument or with true), a trial's
    // /quit condition, or the close box of a run in a window.
    std::atomic<bool> quitCommandRequested{false};
    // Ctrl+Q, or the abort function with false.
    std::atomic<bool> quitRequested{false};
    // Ctrl+B.
    std::atomic<bool> skipBlockRequested{false};

    // True when any of the three is set: the run is stopping.
    bool anyRequested() const
    {
        return quitCommandRequested.load() || quitRequested.load() || skipBlockRequested.load();
    }

    void clear()
    {
        quitCommandRequested = false;
        quitRequested = false;
        skipBlockRequested = false;
    }
};

} // namespace arvella
