#pragma once

// The base of the tests that open a run window offscreen: a private runtime folder for the run
// lock, the simulated counter and prompts installed for the test and put back after it.

#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/window/RunQueue.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace arvella::testsupport {

class SimRunTest : public ::testing::Test
{
protected:
    // Call first in SetUp.
    void installRunEnvironment()
    {
        ASSERT_NE(widgetApplication(), nullptr);
        ASSERT_TRUE(m_runtime.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        platform::setClockForTesting(&clock);
        platform::setPromptsForTesting(&prompts);
    }
    // Call last in TearDown, after the run window and its devices are gone.
    void restoreRunEnvironment()
    {
        platform::runQueue().drain();
        platform::setPromptsForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        if (m_oldRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    // The test's private runtime folder, also a place for the files a test writes.
    QString runtimePath() const { return m_runtime.path(); }

    platform::SimClock clock{1'000'000};
    platform::SimPrompts prompts;

private:
    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
};

} // namespace arvella::testsupport
