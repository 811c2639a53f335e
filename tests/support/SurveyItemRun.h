#pragma once

// The base of the tests that run whole surveys of items through the engine host on the simulated
// platform: the files go through the simulated file system (the real files, read back by the
// test), the simulated controls' log starts empty, and the simulated participant's actions are
// dropped after each test.

#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SimFileSystem.h"
#include "tests/support/HostScriptRun.h"

#include <optional>

namespace arvella::testsupport {

class SurveyItemRun : public HostScriptRun
{
protected:
    void SetUp() override
    {
        HostScriptRun::SetUp();
        platform::setFileSystemForTesting(&m_disk);
        platform::simControlLog().clear();
    }

    void TearDown() override
    {
        platform::SimParticipant::setNextScript(std::nullopt);
        platform::setFileSystemForTesting(nullptr);
        HostScriptRun::TearDown();
    }

    // Runs the script as a human acting out the lines of actions, the controls' log emptied first.
    bool runAs(const QString& script, const QString& actions)
    {
        platform::simControlLog().clear();
        platform::SimParticipant::setNextScript(actions);
        return run(script, QStringLiteral("human"));
    }

    platform::SimFileSystem m_disk;
};

} // namespace arvella::testsupport
