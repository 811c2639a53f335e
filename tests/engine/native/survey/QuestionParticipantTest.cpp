// Question trials answered by the simulated participant on the run window's simulated controls,
// as a script run on the simulated platform is: keys go the way real keys go (the run's filters,
// the trial, then the focused control), clicks find their controls by id. The control log says
// where the controls went and what happened to them.

#include "engine/survey/Likert.h"
#include "engine/survey/OpenEnded.h"
#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "tests/support/QuestionRunTest.h"
#include "tests/support/SimControlsCreated.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace arvella::testsupport {
namespace {

class QuestionParticipantTest : public QuestionRunTest
{
protected:
    void TearDown() override
    {
        platform::SimParticipant::setNextScript(std::nullopt);
        QuestionRunTest::TearDown();
    }

    // A fresh run on an 800x600 screen whose participant acts from actions, with the script of
    // text; the trial t, run from now. False when the build or the run failed.
    bool runWith(const QString& text, const char* actions)
    {
        platform::simControlLog().clear();
        platform::SimParticipant::setNextScript(QString::fromLatin1(actions));
        openRun(false);
        if (!build(text) || trial() == nullptr)
            return false;
        startTrialTime();
        return runTrial(*trial());
    }
    // "event id" of each record of the log with one of the events.
    static QStringList events(const QStringList& kinds)
    {
        QStringList lines;
        for (const platform::SimControlRecord& record : platform::simControlLog().records()) {
            if (kinds.contains(record.event))
                lines << QStringLiteral("%1 %2").arg(record.event).arg(record.id);
        }
        return lines;
    }
};

// Five points without anchors on an 800x600 canvas: 30-pixel buttons side by side, centred, the
// focus on the middle one.
TEST_F(QuestionParticipantTest, TheScaleGoesWhereTheLayoutPutsIt)
{
    ASSERT_TRUE(runWith(QStringLiteral("<likert t> </likert>\n"), "click 4004\n")) << sent();
    EXPECT_EQ(createdControls(), QStringList({"4001 button 325,290 30x30 1", "4002 button 355,290 30x30 2",
                                              "4003 button 385,290 30x30 3", "4004 button 415,290 30x30 4",
                                              "4005 button 445,290 30x30 5"}));
    const QStringList focus = events({QStringLiteral("focus")});
    ASSERT_FALSE(focus.isEmpty());
    EXPECT_EQ(focus.front(), QStringLiteral("focus 4003"));
    auto* likert = dynamic_cast<Likert*>(trial());
    ASSERT_NE(likert, nullptr);
    EXPECT_EQ(likert->lineRect(), QRect(355, 303, 90, 4));
    EXPECT_EQ(likert->response(), QStringLiteral("4"));
    EXPECT_EQ(events({QStringLiteral("destroy")}).size(), 5);
}

// The answer rules, as the participant meets them: each case ends with the answer taken.
TEST_F(QuestionParticipantTest, AnswersFollowTheRules)
{
    struct Case
    {
        const char* name;
        const char* script;
        const char* actions;
        const char* response;
        int beeps;
    };
    const std::vector<Case> cases = {
        {"likert: a digit, then Enter", "<likert t> /buttonvalues = [3=\"three\"] </likert>", "key 3\nkey Return\n",
         "three", 0},
        {"likert: Right from the last wraps", "<likert t> /numpoints = 3 </likert>", "key 3\nkey Right\nkey Return\n",
         "1", 0},
        {"likert: the first key moves from the middle", "<likert t> </likert>", "key Left\nkey Return\n", "2", 0},
        {"likert: a digit beyond the scale", "<likert t> /numpoints = 2 </likert>",
         "key 3\nkey Return\nkey 2\nkey Return\n", "2", 0},
        {"openended: required", "<openended t> /required = true </openended>", "click 6000\ntype ok\nclick 6000\n",
         "ok", 1},
        {"openended: range", "<openended t> /range = (1, 10) </openended>",
         "type 11\nclick 6000\nkey Backspace\nkey Backspace\ntype x\nclick 6000\nkey Backspace\ntype 7\nclick 6000\n",
         "7", 2},
        {"openended: integer mask", "<openended t> /mask = integer </openended>",
         "type a\ntype 1,23\nclick 6000\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype -12\nclick 6000\n",
         "-12", 2},
        {"openended: Enter alone, then Ctrl+Enter", "<openended t> </openended>", "type hi\nkey Return\nkey Ctrl+Return\n",
         "hi", 0},
        {"openended: Enter without the mouse", "<openended t> /mouse = false </openended>", "type hi\nkey Return\n", "hi",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runWith(QLatin1String(c.script), c.actions)) << sent();
        EXPECT_EQ(trial()->response(), QLatin1String(c.response)) << sent();
        EXPECT_EQ(events({QStringLiteral("beep")}).size(), c.beeps) << events({"beep", "focus", "click"}).join(u' ').toStdString();
        // Each refusal leaves the focus in the box (the log notes the focus where it changes).
        const QStringList focusAndBeeps = events({QStringLiteral("beep"), QStringLiteral("focus")});
        for (qsizetype i = 0; i < focusAndBeeps.size(); ++i) {
            if (!focusAndBeeps[i].startsWith(QLatin1String("beep")))
                continue;
            QString focused;
            for (qsizetype j = 0; j <= i + 1 && j < focusAndBeeps.size(); ++j) {
                if (focusAndBeeps[j].startsWith(QLatin1String("focus")))
                    focused = focusAndBeeps[j];
            }
            EXPECT_EQ(focused, QStringLiteral("focus 5000")) << i;
        }
    }
}

} // namespace
} // namespace arvella::testsupport
