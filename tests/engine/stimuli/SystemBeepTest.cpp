// The built-in system beep: one per script, implicit, 750 Hz for 250 ms until its properties say
// otherwise; without a run's beep player it starts without sounding.

#include "engine/stimuli/SystemBeep.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

namespace arvella {
namespace {

using testing::StimulusScript;

TEST(SystemBeepStimulus, IsTheScriptsOwnWithItsDefaultsAndProperties)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<values> /f = 440 </values>\n")));
    auto* beep = dynamic_cast<SystemBeep*>(s.script->systemBeep());
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep, s.stimulus<SystemBeep>("systembeep"));
    EXPECT_TRUE(beep->isImplicit());
    EXPECT_EQ(s.integer(QStringLiteral("systembeep.frequency")), 750);
    EXPECT_EQ(s.integer(QStringLiteral("systembeep.duration")), 250);
    s.run(QStringLiteral("systembeep.frequency = values.f; systembeep.duration = 1000"));
    EXPECT_EQ(beep->frequency().evaluateInteger(), 440);
    EXPECT_EQ(beep->duration().evaluateInteger(), 1000);
    EXPECT_TRUE(beep->start()) << "no beep player: nothing sounds, nothing fails";
    EXPECT_TRUE(beep->erase());
}

} // namespace
} // namespace arvella
