#include "platform/core/PriorityWatch.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

#include <glib.h>

namespace arvella::platform {

struct PriorityWatch::Source
{
    GSource base;
    PriorityWatch* owner;
};

namespace {

gboolean dispatchWatch(GSource* source, GSourceFunc, gpointer)
{
    // The glib source ends with the watch (which destroys it first), so the owner is alive here.
    auto* watch = reinterpret_cast<PriorityWatch::Source*>(source)->owner;
    if (watch != nullptr)
        watch->activate();
    return G_SOURCE_CONTINUE;
}

// No prepare or check: glib counts the source ready when its descriptor polls ready.
GSourceFuncs g_watchFuncs = {nullptr, nullptr, dispatchWatch, nullptr, nullptr, nullptr};

// Qt's glib dispatcher (and the window system's, derived from it) iterates the thread's default
// glib context; any other dispatcher does not look at glib at all.
bool threadRunsGlib()
{
    const QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    return dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

PriorityWatch::PriorityWatch(int descriptor, std::function<void()> onReadable)
    : m_descriptor(descriptor), m_onReadable(std::move(onReadable))
{
    if (threadRunsGlib()) {
        GMainContext* context = g_main_context_ref_thread_default();
        GSource* source = g_source_new(&g_watchFuncs, sizeof(Source));
        reinterpret_cast<Source*>(source)->owner = this;
        m_tag = g_source_add_unix_fd(source, descriptor, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
        g_source_set_priority(source, G_PRIORITY_HIGH);
        g_source_set_can_recurse(source, FALSE);
        g_source_attach(source, context);
        g_main_context_unref(context);
        m_source = reinterpret_cast<Source*>(source);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(descriptor), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { activate(); });
}

PriorityWatch::~PriorityWatch()
{
    if (m_source != nullptr) {
        GSource* source = &m_source->base;
        m_source->owner = nullptr;
        g_source_destroy(source);
        g_source_unref(source);
    }
}

void PriorityWatch::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_source != nullptr)
        g_source_modify_unix_fd(&m_source->base, m_tag,
                                enabled ? GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR) : GIOCondition(0));
    else if (m_notifier)
        m_notifier->setEnabled(enabled);
}

void PriorityWatch::activate()
{
    if (m_enabled && m_onReadable)
        m_onReadable();
}

} // namespace arvella::platform
