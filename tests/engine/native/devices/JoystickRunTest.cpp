// Whole scripts that take responses from the game controller, run through the engine host on the
// simulated platform: a script that asks for the joystick anywhere opens the controller as its
// run starts, and does not start at all on a machine without one; with a controller the
// participant's move answers the trial at its time.

#include "engine/native/devices/DeviceInput.h"
#include "platform/input/SimJoystickDevice.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

namespace arvella {
namespace {

using testsupport::lines;

const QString Columns = QStringLiteral("<data> /columns = [trialcode, response, latency, correct] </data>\n");
const QStringList RowColumns = {"trialcode", "response", "latency", "correct"};

const QString MoveTrial = QStringLiteral(
    "<trial move>\n/inputdevice = joystick\n/validresponse = (left, right)\n/correctresponse = (right)\n"
    "</trial>\n");

class JoystickRunTest : public testsupport::HostScriptRun
{
protected:
    void TearDown() override
    {
        qunsetenv("ARVELLA_SIM_JOYSTICK");
        HostScriptRun::TearDown();
    }

    // The run's controller; null outside a run or before one was opened.
    static platform::SimJoystickDevice* controller()
    {
        DeviceInput* input = DeviceInput::current();
        return input != nullptr ? dynamic_cast<platform::SimJoystickDevice*>(input->joystickDevice()) : nullptr;
    }
};

TEST_F(JoystickRunTest, AScriptThatAsksForTheJoystickDoesNotStartWithoutOne)
{
    qputenv("ARVELLA_SIM_JOYSTICK", "none");
    struct Case
    {
        const char* name;
        QString script;
    };
    const Case cases[] = {
        {"a trial's input device", MoveTrial},
        {"the defaults' input device",
         QStringLiteral("<defaults>\n/inputdevice = joystick\n</defaults>\n"
                        "<trial move>\n/validresponse = (left, right)\n</trial>\n")},
        // The script uses the joystick even where the run would never reach it.
        {"a trial the run leaves out",
         MoveTrial + QStringLiteral("<trial keys>\n/validresponse = (\" \")\n/timeout = 100\n</trial>\n"
                                    "<block main>\n/trials = [1 = keys]\n</block>\n")},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"human", "fast"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            clearReceived();
            EXPECT_FALSE(run(Columns + c.script, QString::fromLatin1(mode))) << receivedText();
            const QStringList errors = received(RuntimeMessageKind::ExecutionError);
            ASSERT_FALSE(errors.isEmpty()) << receivedText();
            EXPECT_EQ(lines(errors.first()), "Unable to detect Joystick device");
            EXPECT_EQ(lines(dataLines()), lines(QStringList())) << "no trial ran";
        }
    }

    // A script that takes no joystick responses runs without a controller.
    clearReceived();
    EXPECT_TRUE(run(Columns + QStringLiteral("<trial keys>\n/validresponse = (\" \")\n/timeout = 100\n</trial>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=keys response=0 latency=100 correct=0"}));
}

TEST_F(JoystickRunTest, TheControllerOpensWithTheRunAndAMoveAnswersTheTrial)
{
    bool openAtFirstWindow = false;
    afterWindowOpens(0, [&openAtFirstWindow](int window) {
        if (window == 1)
            openAtFirstWindow = controller() != nullptr && controller()->isOpen();
    });
    afterWindowOpens(250, [](int) {
        platform::JoystickState state;
        state.axes[0] = 1000; // pushed right
        if (controller() != nullptr)
            controller()->setState(state);
    });
    ASSERT_TRUE(run(Columns + MoveTrial)) << receivedText();
    EXPECT_TRUE(openAtFirstWindow);
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=move response=right latency=250 correct=1"}));
    EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)), lines(QStringList()));
}

} // namespace
} // namespace arvella
