#include "platform/input/QtReaderThreads.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sched.h>

#include <utility>

namespace arvella::platform {

namespace {

constexpr char ReaderName[] = "QXcbEventQueue";

bool setPolicy(pid_t thread, int policy)
{
    sched_param parameters{};
    return sched_setscheduler(thread, policy, &parameters) == 0;
}

} // namespace

QList<pid_t> QtReaderThreads::find()
{
    QList<pid_t> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t thread = pid_t(entry.toInt(&ok));
        if (!ok)
            continue;
        QFile name(tasks.filePath(entry + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == ReaderName)
            threads.append(thread);
    }
    return threads;
}

int QtReaderThreads::yieldToServer()
{
    int changed = 0;
    for (pid_t thread : find()) {
        // Only a thread running the normal policy changes: one a user set otherwise stays so.
        if (m_yielded.contains(thread) || sched_getscheduler(thread) != SCHED_OTHER)
            continue;
        if (setPolicy(thread, SCHED_BATCH)) {
            m_yielded.append(thread);
            ++changed;
        }
    }
    return changed;
}

void QtReaderThreads::restore()
{
    // A thread number names the same thread until the thread ends, and Qt's reader ends with the
    // application, after any key source has stopped.
    for (pid_t thread : std::as_const(m_yielded)) {
        if (sched_getscheduler(thread) == SCHED_BATCH)
            setPolicy(thread, SCHED_OTHER);
    }
    m_yielded.clear();
}

} // namespace arvella::platform
