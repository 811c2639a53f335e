#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace arvella::platform {

// Watches a descriptor in the event loop of the thread that makes the watch, ahead of Qt's own
// event sources: when the descriptor turns readable, the callback runs in a round of the loop of
// its own, and that round ends with it. The run thread reads the X server's keys this way, so a
// key ends the idle wait before Qt spends its own time on its copy of the same key (delivering it
// to the window costs a tenth of a millisecond or more, which would otherwise fall between the
// key's arrival and the moment the response is taken).
//
// On Qt's glib event loop (the default where glib is present) the watch is a glib source of high
// priority: glib dispatches only the most urgent of the sources ready in a round. On any other
// loop it is a socket notifier, which the loop activates with its other notifiers. Make, enable
// and destroy the watch on the thread whose loop it watches.
class PriorityWatch
{
public:
    PriorityWatch(int descriptor, std::function<void()> onReadable);
    ~PriorityWatch();
    PriorityWatch(const PriorityWatch&) = delete;
    PriorityWatch& operator=(const PriorityWatch&) = delete;

    // A descriptor that stays readable for ever (a broken connection) is watched no more.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // Whether the watch runs ahead of Qt's sources (the glib loop), or among them.
    bool isAhead() const { return m_source != nullptr; }

    // Runs the callback; the loop calls it.
    void activate();

    // The glib source of the watch (on the glib loop).
    struct Source;

private:
    int m_descriptor = -1;
    std::function<void()> m_onReadable;
    bool m_enabled = true;
    Source* m_source = nullptr;
    void* m_tag = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace arvella::platform
