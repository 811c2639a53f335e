#include "platform/core/PriorityWatch.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

#include <fcntl.h>
#include <unistd.h>

namespace arvella::platform {
namespace {

QCoreApplication& coreApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_platform_core";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* application = new QCoreApplication(argc, argv);
        Q_UNUSED(application);
    }
    return *QCoreApplication::instance();
}

class Pipe
{
public:
    Pipe()
    {
        if (::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~Pipe()
    {
        for (int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    bool isValid() const { return m_fds[0] >= 0; }
    int readEnd() const { return m_fds[0]; }
    bool put() const { return ::write(m_fds[1], "k", 1) == 1; }
    void drain() const
    {
        char buffer[64];
        while (::read(m_fds[0], buffer, sizeof buffer) > 0) {
        }
    }

private:
    int m_fds[2] = {-1, -1};
};

// One round of the thread's event loop, without waiting.
void oneRound()
{
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
}

// A descriptor that turns readable together with Qt's own work (a posted call) runs its callback
// in a round of its own: the rest waits for the next round. That is what lets a key end the run
// thread's wait before Qt delivers its own copy of it.
TEST(PriorityWatch, AReadyDescriptorRunsAheadOfQtsOwnSources)
{
    coreApplication();
    Pipe pipe;
    ASSERT_TRUE(pipe.isValid());
    int runs = 0;
    PriorityWatch watch(pipe.readEnd(), [&] {
        ++runs;
        pipe.drain();
    });
    // Qt's glib loop is the default on this system; QT_NO_GLIB picks Qt's own loop, where the
    // watch is an ordinary notifier.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        EXPECT_TRUE(watch.isAhead());

    QObject target;
    bool posted = false;
    QMetaObject::invokeMethod(&target, [&] { posted = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(pipe.put());
    oneRound();
    EXPECT_EQ(runs, 1);
    if (watch.isAhead())
        EXPECT_FALSE(posted) << "the posted call came in the same round as the descriptor";
    for (int round = 0; round < 10 && !posted; ++round)
        oneRound();
    EXPECT_TRUE(posted);
    EXPECT_EQ(runs, 1) << "a drained descriptor runs nothing more";

    // Disabled, a readable descriptor runs nothing (a broken connection stays readable for ever);
    // enabled again, it runs at the next round.
    watch.setEnabled(false);
    EXPECT_FALSE(watch.isEnabled());
    ASSERT_TRUE(pipe.put());
    for (int round = 0; round < 3; ++round)
        oneRound();
    EXPECT_EQ(runs, 1);
    watch.setEnabled(true);
    oneRound();
    EXPECT_EQ(runs, 2);
}

// A watch that is gone runs nothing, however readable its descriptor stays.
TEST(PriorityWatch, ADestroyedWatchRunsNothing)
{
    coreApplication();
    Pipe pipe;
    ASSERT_TRUE(pipe.isValid());
    int runs = 0;
    {
        PriorityWatch watch(pipe.readEnd(), [&] { ++runs; });
        ASSERT_TRUE(pipe.put());
        oneRound();
        EXPECT_EQ(runs, 1);
    }
    for (int round = 0; round < 3; ++round)
        oneRound();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace arvella::platform
