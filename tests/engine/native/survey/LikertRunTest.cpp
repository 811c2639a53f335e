// A rating scale run whole on the simulated platform, its buttons on recording run controls: where
// the buttons and the line go, how clicks and the keyboard answer, and what the trial records.

#include "engine/survey/Likert.h"
#include "engine/survey/LikertButton.h"
#include "tests/support/QuestionRunTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace arvella::testsupport {
namespace {

using LikertRunTest = QuestionRunTest;

TEST_F(LikertRunTest, FivePointsSitOnTheLineAtTheCentreWithTheFocusOnTheMiddle)
{
    Likert* likert = buildQuestion<Likert>(QStringLiteral("<likert t> </likert>"));
    ASSERT_NE(likert, nullptr) << sent();
    ASSERT_TRUE(run(*likert, {clickAt(100, 4002)})) << sent();
    EXPECT_EQ(controls.logOf({QStringLiteral("create"), QStringLiteral("focus")}),
              QStringList({"create 4001 325,290 30x30 \"1\"", "create 4002 355,290 30x30 \"2\"",
                           "create 4003 385,290 30x30 \"3\"", "create 4004 415,290 30x30 \"4\"",
                           "create 4005 445,290 30x30 \"5\"", "focus 4003", "focus 4002", "focus 0"}));
    EXPECT_EQ(likert->lineRect(), QRect(355, 303, 90, 4));
    EXPECT_EQ(likert->response(), QStringLiteral("2"));
    // The buttons go when the window closes.
    EXPECT_EQ(controls.logOf({QStringLiteral("destroy")}).size(), 5);
    EXPECT_TRUE(controls.controls.empty());
}

// Layouts at the limits stay on the canvas, every size 0 or more.
TEST_F(LikertRunTest, ScalesAtTheLimitsStayOnTheCanvas)
{
    struct Case
    {
        const char* attributes;
        QRect first;      // empty: only checked to lie on the canvas
        int lineWidth;    // -1: only checked to be 0 or more
        int buttonWidth;
    };
    const Case cases[] = {
        {"/numpoints = 1", QRect(385, 290, 30, 30), 0, 30},
        {"/numpoints = 2", QRect(370, 290, 30, 30), 0, 30},
        {"/numpoints = 100", QRect(), -1, 30},
        {"/numpoints = 3 /anchorwidth = 2147483647", QRect(), -1, 30},
        {"/numpoints = 3 /anchorwidth = 10 /anchors = [1=\"a rather long anchor\"]", QRect(), -1, 10},
        {"/position = (-2147483647px, 2147483647px)", QRect(), -1, 30},
    };
    const QRect canvas(0, 0, 800, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Likert* likert = buildQuestion<Likert>(QStringLiteral("<likert t> %1 </likert>").arg(QLatin1String(c.attributes)));
        ASSERT_NE(likert, nullptr) << sent();
        likert->layout();
        const QList<QRect>& buttons = likert->buttonRects();
        ASSERT_EQ(buttons.size(), likert->numberOfPoints());
        if (!c.first.isNull())
            EXPECT_EQ(buttons.front(), c.first);
        for (const QRect& rect : buttons) {
            EXPECT_TRUE(canvas.contains(rect)) << rect.x() << "," << rect.y();
            EXPECT_EQ(rect.width(), c.buttonWidth);
        }
        for (const QRect& rect : {likert->lineRect(), likert->scaleRect()}) {
            EXPECT_GE(rect.width(), 0);
            EXPECT_GE(rect.height(), 0);
            EXPECT_TRUE(rect.isEmpty() || canvas.contains(rect)) << rect.x() << "," << rect.y();
        }
        if (c.lineWidth >= 0)
            EXPECT_EQ(likert->lineRect().width(), c.lineWidth);
    }
}

// Answers by mouse and keyboard: the recorded response is the value of the button answered.
TEST_F(LikertRunTest, ClicksDigitsAndEnterAnswerWithTheButtonValue)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        std::vector<Act> acts;
        const char* response;
    };
    const std::vector<Case> cases = {
        {"click", "/buttonvalues = [1=\"never\"; 4=\"often\"]", {clickAt(100, 4004)}, "often"},
        {"digit then Enter", "/numpoints = 7 /buttonvalues = [6=\"six\"]",
         {{100, Qt::Key_6}, {200, Qt::Key_Return}}, "six"},
        {"Right from the last wraps to the first", "/numpoints = 3",
         {{100, Qt::Key_3}, {200, Qt::Key_Right}, {300, Qt::Key_Return}}, "1"},
        {"the first key moves from the middle", "", {{100, Qt::Key_Left}, {200, Qt::Key_Return}}, "2"},
        {"Tab and Backspace", "",
         {{100, Qt::Key_1}, {150, Qt::Key_Tab}, {200, Qt::Key_Tab}, {250, Qt::Key_Backspace}, {300, Qt::Key_Return}},
         "2"},
        {"a digit beyond the scale selects nothing", "/numpoints = 2",
         {{100, Qt::Key_3}, {150, Qt::Key_Return}, {200, Qt::Key_2}, {300, Qt::Key_Return}}, "2"},
        {"keypad digits", "", {{100, Qt::Key_4, 0, Qt::KeypadModifier}, {200, Qt::Key_Enter}}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Likert* likert = buildQuestion<Likert>(QStringLiteral("<likert t> %1 </likert>").arg(QLatin1String(c.attributes)));
        ASSERT_NE(likert, nullptr) << sent();
        ASSERT_TRUE(run(*likert, c.acts)) << sent();
        EXPECT_EQ(likert->response(), QLatin1String(c.response)) << sent();
    }
}

// The keyboard of the scale as the trial sees it: which keys it consumes and what they select.
TEST_F(LikertRunTest, KeysMoveTheSelectionInARing)
{
    Likert* likert = buildQuestion<Likert>(QStringLiteral("<likert t> /numpoints = 4 </likert>"));
    ASSERT_NE(likert, nullptr) << sent();
    likert->layout();
    likert->createControls();
    const auto press = [likert](quint64 key) {
        platform::RunMessage down;
        down.id = platform::RunMessageId::KeyDown;
        down.wParam = key;
        const bool consumed = likert->handleMessage(down);
        platform::RunMessage up;
        up.id = platform::RunMessageId::KeyUp;
        up.wParam = key;
        EXPECT_EQ(likert->handleMessage(up), consumed) << key;
        return consumed;
    };
    struct Step
    {
        quint64 key;
        bool consumed;
        qint32 selected;
    };
    const Step steps[] = {
        {0x27, true, 3},  // Right: from the middle (index 2) on
        {0x27, true, 0},  // Right from the last wraps
        {0x25, true, 3},  // Left from the first wraps back
        {0x26, true, 2},  // Up
        {0x28, true, 3},  // Down
        {0x20, true, 0},  // Space
        {0x32, true, 1},  // '2'
        {0x62, true, 1},  // keypad 2... is index 1
        {0x35, false, 1}, // '5' on a 4-point scale
        {0x30, false, 1}, // '0' is not a point
        {0x41, false, 1}, // 'A'
    };
    for (const Step& step : steps) {
        EXPECT_EQ(press(step.key), step.consumed) << step.key;
        EXPECT_EQ(likert->currentIndex(), step.selected) << step.key;
    }
    // Only the selected button shows pushed, and it has the focus.
    EXPECT_TRUE(controls.button(4002)->isPushed());
    EXPECT_EQ(controls.focused, 4002);
    for (int id : {4001, 4003, 4004})
        EXPECT_FALSE(controls.button(id)->isPushed()) << id;
    // Esc gives the focus back to the run window.
    EXPECT_TRUE(press(0x1B));
    EXPECT_EQ(controls.focused, 0);
    // A pending stop clicks the selected button, whatever the message: its point goes to the run.
    platform::runQueue().remove(platform::RunMessageId::LikertButton, platform::RunMessageId::LikertButton);
    context.stopFlags().quitRequested = true;
    platform::RunMessage mouse;
    mouse.id = platform::RunMessageId::MouseMove;
    EXPECT_FALSE(likert->handleMessage(mouse));
    context.stopFlags().clear();
    EXPECT_EQ(controls.log.mid(controls.log.size() - 3), QStringList({"click 4002", "released 4002", "focus 0"}));
    std::optional<platform::RunMessage> posted =
        platform::runQueue().take(platform::RunMessageId::LikertButton, platform::RunMessageId::LikertButton);
    ASSERT_TRUE(posted.has_value());
    EXPECT_EQ(posted->wParam, 2u);
    likert->destroyControls();
}

// Answers of controls posted before the response window opened (a stop clicks the selected rating
// button so that its trial ends; a double click on Next posts twice) answer nothing after it.
TEST_F(LikertRunTest, AnAnswerLeftFromBeforeTheWindowIsDropped)
{
    Likert* likert = buildQuestion<Likert>(QStringLiteral("<likert t> </likert>"));
    ASSERT_NE(likert, nullptr) << sent();
    // A rating click and a second navigation click from before (a double click on Next).
    platform::runQueue().post(platform::RunMessageId::LikertButton, 1, 0);
    platform::runQueue().post(platform::RunMessageId::SurveyButton, 5005, 0);
    ASSERT_TRUE(run(*likert, {clickAt(100, 4005)})) << sent();
    EXPECT_EQ(likert->response(), QStringLiteral("5"));
    EXPECT_EQ(likert->latency(), 100 - WindowOpensMs);
    EXPECT_FALSE(platform::runQueue().contains(platform::RunMessageId::SurveyButton, platform::RunMessageId::SurveyButton));
}

} // namespace
} // namespace arvella::testsupport
