// The buttons of instruction pages on a run window with the simulated controls, worked by the
// simulated participant the way a page waiting for its buttons sees them: clicks arrive as 1127
// with the button's id, and Esc on a focused button hands the keyboard back to the run.

#include "engine/host/RunContext.h"
#include "engine/native/window/RunWindow.h"
#include "engine/survey/InstructButton.h"
#include "platform/controls/Controls.h"
#include "platform/controls/SimParticipant.h"
#include "platform/core/Platform.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SimRunTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace arvella;
namespace RunMessageId = arvella::platform::RunMessageId;
using platform::RunMessage;

namespace {

class InstructionButtonsTest : public testsupport::SimRunTest
{
protected:
    void SetUp() override
    {
        installRunEnvironment();
        if (platform::selectedBackend() != platform::Backend::Sim)
            GTEST_SKIP() << "the simulated participant belongs to the simulated controls";
    }
    void TearDown() override
    {
        context.setDispatchObserver(nullptr);
        window.reset();
        restoreRunEnvironment();
    }

    // A run window whose participant acts out script; the clicks and key presses that reach the
    // run are noted.
    void openWindow(const QString& script)
    {
        platform::SimParticipant::setNextScript(script);
        window = std::make_unique<RunWindow>(context);
        ASSERT_TRUE(window->create());
        context.setDispatchObserver([this](const RunMessage& message) {
            if (message.id == RunMessageId::InstructButton)
                clicks.push_back(message.wParam);
            else if (message.id == RunMessageId::KeyDown)
                keys.push_back(message.wParam);
            return false;
        });
    }

    arvella::testing::MessageCapture run;
    RunContext& context = run.context;
    std::unique_ptr<RunWindow> window;
    std::vector<quint64> clicks;
    std::vector<quint64> keys;
};

} // namespace

TEST_F(InstructionButtonsTest, ClicksArriveAsTheirIdsAndEscGivesTheKeysBackToTheRun)
{
    openWindow(QStringLiteral("click 5004\nclick 5003\nwait 100\nkey Escape\nkey Space\n"));
    InstructButton back(context);
    InstructButton next(context);
    ASSERT_TRUE(back.create(QStringLiteral("Press [Enter] for previous page"), {100, 500, 300, 30},
                            InstructButton::PreviousId));
    ASSERT_TRUE(next.create(QStringLiteral("Press [Enter] for next page"), {500, 500, 300, 30}, InstructButton::NextId));

    // Both clicks, in order; each leaves the keyboard with the run window.
    waitMsPumping(250);
    EXPECT_EQ(clicks, (std::vector<quint64>{InstructButton::PreviousId, InstructButton::NextId}));
    EXPECT_EQ(window->controlHost().focusedControl(), nullptr);

    // Esc on a focused button moves the keyboard to the run window: the Space after it reaches the
    // run alone and clicks nothing.
    next.window()->setFocus();
    clicks.clear();
    keys.clear();
    waitMsPumping(1000);
    EXPECT_EQ(window->controlHost().focusedControl(), nullptr);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(keys,
              (std::vector<quint64>{quint64(platform::virtualKeyOfQtKey(Qt::Key_Escape)),
                                    quint64(platform::virtualKeyOfQtKey(Qt::Key_Space))}));
}
