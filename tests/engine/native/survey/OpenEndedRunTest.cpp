// Open-ended questions run whole on the simulated platform, the edit box and the continue button
// on recording run controls: which answers are taken and which are refused (with a beep, the
// focus back in the box), how Enter submits, and what the trial records.

#include "engine/survey/Likert.h"
#include "engine/survey/OpenEnded.h"
#include "tests/support/QuestionRunTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace arvella::testsupport {
namespace {

using OpenEndedRunTest = QuestionRunTest;

constexpr int Next = 6000;

// The answer rules: every case ends with the answer that is taken; beeps counts the refusals
// (at Next or while typing).
TEST_F(OpenEndedRunTest, AnswersAreTakenOrRefusedByTheirRules)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        std::vector<Act> acts;
        const char* response;
        qint64 latency; // in trial time
        int beeps;
    };
    const std::vector<Case> cases = {
        {"required refuses an empty box", "/required = true",
         {clickAt(100, Next), typeAt(200, "ok"), clickAt(300, Next)}, "ok", 300, 1},
        {"an empty box is an answer otherwise", "", {clickAt(100, Next)}, "", 100, 0},
        {"range refuses a number above it and a word", "/range = (1, 10)",
         {typeAt(100, "11"), clickAt(150, Next), typeAt(200, "x", true), clickAt(250, Next), typeAt(300, "7", true),
          clickAt(350, Next)},
         "7", 350, 2},
        {"the range's ends are inside it", "/range = (1, 10)", {typeAt(100, "10"), clickAt(150, Next)}, "10", 150, 0},
        {"a mask refuses a letter while typing and a partial number at Next", "/mask = integer",
         {typeAt(100, "a"), typeAt(150, "1,23"), clickAt(200, Next), typeAt(250, "-12", true), clickAt(300, Next)},
         "-12", 300, 2},
        {"valid responses", "/validresponse = (\"yes\", \"no\")",
         {typeAt(100, "maybe"), clickAt(150, Next), typeAt(200, "no", true), clickAt(250, Next)}, "no", 250, 1},
        {"the character limit", "/charlimit = 3", {typeAt(100, "abcdef"), clickAt(150, Next)}, "abc", 150, 0},
        {"Enter alone does not submit, Ctrl+Enter does", "",
         {typeAt(100, "hi"), {150, Qt::Key_Return}, {200, Qt::Key_Return, 0, Qt::ControlModifier}}, "hi", 200, 0},
        {"Enter submits a one-line box without the mouse", "/mouse = false",
         {typeAt(100, "hi"), {150, Qt::Key_Return}}, "hi", 150, 0},
        {"Enter does not submit a box of several lines", "/mouse = false /numlines = 2",
         {typeAt(100, "hi"), {150, Qt::Key_Return}, clickAt(200, Next)}, "hi", 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenEnded* question =
            buildQuestion<OpenEnded>(QStringLiteral("<openended t> %1 </openended>").arg(QLatin1String(c.attributes)));
        ASSERT_NE(question, nullptr) << sent();
        ASSERT_TRUE(run(*question, c.acts)) << sent();
        EXPECT_EQ(question->response(), QLatin1String(c.response)) << sent();
        // A key reaches the trial through the run window's input a pump step or two after it
        // was pressed.
        const bool byKey = std::any_of(c.acts.begin(), c.acts.end(), [](const Act& act) { return act.key != Qt::Key_unknown; });
        EXPECT_GE(question->latency(), c.latency - WindowOpensMs);
        EXPECT_LE(question->latency(), c.latency - WindowOpensMs + (byKey ? 5 : 0));
        EXPECT_EQ(controls.log.count(QStringLiteral("beep")), c.beeps) << controls.log.join(u'\n').toStdString();
        // After each refusal the focus goes back to the box.
        const QStringList lines = controls.log;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i] == QLatin1String("beep")) {
                EXPECT_TRUE(lines.mid(i).contains(QStringLiteral("focus %1").arg(EditId))) << i;
            }
        }
        EXPECT_TRUE(controls.controls.empty()) << "the controls go when the window closes";
    }
}

// The box and the continue button are centred on the question's position, the box's bottom 5
// pixels above it and the button's top 5 pixels below; the focus starts in the box.
TEST_F(OpenEndedRunTest, TheBoxSitsAboveTheButtonAtThePosition)
{
    struct Case
    {
        const char* attributes;
        int centreX;
        int centreY;
        const char* editSize; // empty: the size from the default font
        bool multiline;
    };
    const Case cases[] = {
        {"", 400, 300, "", false},
        {"/position = (25%, 75%) /size = (200, 40)", 200, 450, "200x40", true},
        // Sizes beyond the canvas stay on it.
        {"/size = (100000, 2147483647)", 400, 300, "800x600", true},
        {"/linelength = 2147483647 /numlines = 2147483647", 400, 300, "800x600", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        OpenEnded* question =
            buildQuestion<OpenEnded>(QStringLiteral("<openended t> %1 </openended>").arg(QLatin1String(c.attributes)));
        ASSERT_NE(question, nullptr) << sent();
        ASSERT_TRUE(run(*question, {clickAt(100, Next)})) << sent();
        const QRect edit = question->editRect();
        const QRect button = question->buttonRect();
        const QRect canvas(0, 0, 800, 600);
        EXPECT_TRUE(canvas.contains(edit)) << edit.x() << "," << edit.y() << " " << edit.width() << "x" << edit.height();
        EXPECT_TRUE(canvas.contains(button));
        EXPECT_GE(edit.width(), 0);
        EXPECT_GE(edit.height(), 0);
        if (edit.height() < 600) {
            EXPECT_EQ(edit.y() + edit.height(), c.centreY - 5);
            EXPECT_EQ(button.y(), c.centreY + 5);
        }
        if (edit.width() < 800) {
            EXPECT_LE(std::abs(edit.x() + edit.width() / 2 - c.centreX), 1);
        }
        EXPECT_LE(std::abs(button.x() + button.width() / 2 - c.centreX), 1);
        if (*c.editSize != 0) {
            EXPECT_EQ(QStringLiteral("%1x%2").arg(edit.width()).arg(edit.height()), QLatin1String(c.editSize));
        }
        const QStringList created = controls.logOf({QStringLiteral("create"), QStringLiteral("focus")});
        ASSERT_GE(created.size(), 3);
        EXPECT_EQ(created[0], QStringLiteral("create 5000 %1 edit%2")
                                  .arg(RecordingRunControls::rectText(PixelRect{edit.x(), edit.y(), edit.width(), edit.height()}),
                                       c.multiline ? QStringLiteral(" multiline") : QString()));
        EXPECT_EQ(created[1], QStringLiteral("create 6000 %1 \"Next >>\"")
                                  .arg(RecordingRunControls::rectText(
                                      PixelRect{button.x(), button.y(), button.width(), button.height()})));
        EXPECT_EQ(created[2], QStringLiteral("focus 5000"));
    }
}

TEST_F(OpenEndedRunTest, TheDefaultBoxHoldsTwentyAverageCharacters)
{
    OpenEnded* question = buildQuestion<OpenEnded>(QStringLiteral("<openended t> /buttonlabel = \"Go\" </openended>"));
    ASSERT_NE(question, nullptr) << sent();
    ASSERT_TRUE(run(*question, {clickAt(100, Next)})) << sent();
    qint32 width = 0;
    qint32 height = 0;
    ASSERT_TRUE(display->measureText(QString::fromLatin1(OpenEnded::SampleText), nullptr, 0, width, height));
    EXPECT_EQ(question->editRect().width(), qRound(width / 82.0) * 20 + 4);
    EXPECT_EQ(question->editRect().height(), height + 1);
    qint32 labelWidth = 0;
    qint32 labelHeight = 0;
    ASSERT_TRUE(display->measureText(QStringLiteral("Go"), nullptr, 0, labelWidth, labelHeight));
    EXPECT_EQ(question->buttonRect().size(), QSize(labelWidth + 20, labelHeight + 10));
    EXPECT_TRUE(controls.logOf({QStringLiteral("create 6000")}).value(0).endsWith(QStringLiteral("\"Go\"")));
}

// The keystroke times: the first and the last change of the text, from the window's opening.
TEST_F(OpenEndedRunTest, KeystrokeTimesAreThoseOfTheFirstAndLastChange)
{
    OpenEnded* question = buildQuestion<OpenEnded>(QStringLiteral("<openended t> </openended>"));
    ASSERT_NE(question, nullptr) << sent();
    ASSERT_TRUE(run(*question, {typeAt(120, "a"), typeAt(250, "b"), clickAt(400, Next)})) << sent();
    EXPECT_EQ(question->response(), QStringLiteral("ab"));
    EXPECT_EQ(question->firstKeystroke(), 120 - WindowOpensMs);
    EXPECT_EQ(question->lastKeystroke(), 250 - WindowOpensMs);
}

// In a monkey run the questions show no controls and take what the monkey answers, even where
// a participant would be refused.
TEST_F(OpenEndedRunTest, AMonkeyIsAlwaysAcceptedAndNothingIsShown)
{
    struct Case
    {
        const char* script;
        QStringList answers;
    };
    const Case cases[] = {
        {"<openended t> /required = true /monkeyresponse = (\"\") </openended>", {""}},
        {"<openended t> /range = (1, 10) /monkeyresponse = (\"abc\") </openended>", {"abc"}},
        {"<likert t> /buttonvalues = [1=\"a\"; 2=\"b\"; 3=\"c\"; 4=\"d\"; 5=\"e\"] </likert>", {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Trial* question = buildQuestion<Trial>(QLatin1String(c.script), true);
        ASSERT_NE(question, nullptr) << sent();
        ASSERT_TRUE(run(*question, {})) << sent();
        EXPECT_TRUE(c.answers.contains(question->response())) << question->response().toStdString();
        EXPECT_TRUE(controls.log.isEmpty()) << controls.log.join(u'\n').toStdString();
    }
}

// The data rows: a rating trial records the value of the button clicked, an open-ended trial the
// text typed.
TEST_F(OpenEndedRunTest, DataRowsHoldTheButtonValueAndTheTypedText)
{
    const QString dataPath = QDir(runtimePath()).filePath(QStringLiteral("trial.ardat"));
    QFile::remove(dataPath);
    ASSERT_NE(buildQuestion<Trial>(QStringLiteral(
                  "<data> /columns = [trialcode, response] </data>\n"
                  "<likert rate> /numpoints = 3 /buttonvalues = [1=\"low\"; 2=\"mid\"; 3=\"high\"] </likert>\n"
                  "<openended t> </openended>\n")),
              nullptr)
        << sent();
    auto* likert = dynamic_cast<Likert*>(trial("rate"));
    ASSERT_NE(likert, nullptr);
    ASSERT_TRUE(run(*likert, {clickAt(100, 4002)})) << sent();
    ASSERT_TRUE(run(*trial(), {typeAt(100, "two words\tand a tab"), clickAt(200, Next)})) << sent();
    QFile file(dataPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("trialcode\tresponse\r\nrate\tmid\r\nt\ttwo words and a tab\r\n"));
}

} // namespace
} // namespace arvella::testsupport
