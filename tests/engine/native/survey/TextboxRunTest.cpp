// Whole scripts with text boxes run through the engine host on the simulated platform, answered by
// the simulated participant or the monkey: what the survey's data file records, the answers a page
// refuses until they are mended, what the masks and limits let through the keys, where the boxes
// go and how they are numbered, and the answers a page shown again (Back) puts back.

#include "engine/host/RuntimeMessage.h"
#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "tests/support/SurveyItemRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace arvella {
namespace {

constexpr int Next = 5005;
constexpr int Back = 5006;

// The fixed columns of a values line: date, time, group 4, subject 17, the build.
const QString FixedValues = QStringLiteral("\\d{6}\t\\d\\d:\\d\\d:\\d\\d\t4\t17\t\\d+\\.\\d+\\.\\d+\\.\\d+\t");

const QString Canvas = QStringLiteral(
    "<defaults>\n/canvassize = (800px, 600px)\n/windowsize = (800px, 600px)\n</defaults>\n");

// A text box q with settings alone on the page of the survey "answers".
QString onePage(const QString& settings)
{
    return Canvas + QStringLiteral("<textbox q>\n%1\n</textbox>\n<surveypage p>\n/questions = [1 = q]\n</surveypage>\n"
                                   "<survey answers>\n/pages = [1 = p]\n</survey>\n")
                        .arg(settings);
}

class TextboxRunTest : public testsupport::SurveyItemRun
{
protected:
    // The values lines of the survey's file (the header dropped), and the file removed.
    QStringList takeValues(const QString& name = QStringLiteral("answers.ardat"))
    {
        const QString path = QDir(folderPath()).filePath(name);
        QFile file(path);
        QStringList lines;
        if (file.open(QIODevice::ReadOnly)) {
            QString text = QString::fromUtf8(file.readAll());
            text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 0);
            lines = text.split(QStringLiteral("\r\n"));
            lines.removeFirst();
            file.close();
        }
        QFile::remove(path);
        return lines;
    }

    // Whether the line holds the fixed columns and then the cells (answer and latency each).
    static bool holds(const QString& line, const QStringList& answers)
    {
        QString pattern = FixedValues;
        for (const QString& answer : answers)
            pattern += QRegularExpression::escape(answer) + QStringLiteral("\t\\d+\t");
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(line).hasMatch();
    }

    // Runs the script with the participant acting out the actions; the survey's file must hold one
    // values line with the answers.
    void expectRecorded(const QString& script, const QString& actions, const QStringList& answers)
    {
        ASSERT_TRUE(runAs(script, actions)) << receivedText();
        const QStringList values = takeValues();
        ASSERT_EQ(values.size(), 1);
        EXPECT_TRUE(holds(values.at(0), answers)) << values.at(0).toStdString();
    }

    static int beeps() { return int(platform::simControlLog().records(QStringLiteral("beep")).size()); }

};

// The participant types, clicks Next and, where the page refuses, mends the answer and clicks Next
// again: the file holds what was finally taken.
TEST_F(TextboxRunTest, ARefusedAnswerKeepsThePageUntilItIsMended)
{
    const QString next = QStringLiteral("click %1\n").arg(Next);
    const QString again = next + QStringLiteral("click 5555\n");
    struct Case
    {
        const char* settings;
        QString actions;
        const char* recorded;
    };
    const Case cases[] = {
        // Required by default: empty is refused.
        {"", again + "type x\n", "x"},
        {"/required = false /range = (1, 10)", "type abc\n", "abc"},
        {"/range = (1, 10)", "type 11\n" + again + "key Backspace\n", "1"},
        {"/range = (1, 10)", "type abc\n" + again + "key Backspace\nkey Backspace\nkey Backspace\ntype 7\n", "7"},
        {"/mask = integer", "type 1,234\n", "1,234"},
        {"/mask = integer", "type -56\n", "-56"},
        {"/mask = integer", "type 1,23\n" + again + "type 4\n", "1,234"},
        {"/minchars = 3", "type ab\n" + again + "type c\n", "abc"},
        // The 6th key is not typed.
        {"/maxchars = 5", "type abcdef\n", "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " | " + c.actions.toStdString());
        expectRecorded(onePage(QLatin1String(c.settings)), "click 5555\n" + c.actions + next, {QLatin1String(c.recorded)});
    }
}

// What the keys put into a box that takes any answer: a masked box refuses a key after which its
// text can no longer become a match, with one beep; Esc types nothing and leaves the box.
TEST_F(TextboxRunTest, KeysTheMaskOrTheLimitRefuseBeepAndTypeNothing)
{
    struct Case
    {
        const char* settings;
        const char* actions;
        const char* recorded;
        int beeps;
    };
    const Case cases[] = {
        {"/mask = integer", "type a\n", "", 1},
        {"/mask = integer", "type -\n", "-", 0},
        {"/mask = integer", "type 1,23\n", "1,23", 0},
        {"/mask = socialsecuritynumber", "type 12\n", "12", 0},
        {"/mask = socialsecuritynumber", "type 12a\n", "12", 1},
        {"/mask = emailaddress", "type jo\n", "jo", 0},
        {"/mask = emailaddress", "type jo\nkey Space\n", "jo", 1},
        {"/maxchars = 2", "type abc\n", "ab", 1},
        // Esc gives the run window the focus: the next key goes to no box.
        {"", "type ab\nkey Escape\ntype c\n", "ab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " | " + c.actions);
        const QString actions = QStringLiteral("click 5555\n%1click %2\n").arg(QLatin1String(c.actions)).arg(Next);
        expectRecorded(onePage(QStringLiteral("/required = false\n") + QLatin1String(c.settings)), actions,
                       {QLatin1String(c.recorded)});
        EXPECT_EQ(beeps(), c.beeps);
    }
}

// The run's hot keys work while a box has the focus: Ctrl+Q ends the run at once, with the answer
// typed so far, and types nothing.
TEST_F(TextboxRunTest, CtrlQInABoxEndsTheRun)
{
    runAs(onePage(QString()), QStringLiteral("click 5555\ntype ab\nkey Ctrl+q\ntype cd\nclick %1\n").arg(Next));
    const QStringList values = takeValues();
    ASSERT_EQ(values.size(), 1) << receivedText();
    EXPECT_TRUE(holds(values.at(0), {QStringLiteral("ab")})) << values.at(0).toStdString();
    QStringList texts;
    for (const platform::SimControlRecord& record : platform::simControlLog().records(QStringLiteral("text")))
        texts << record.text;
    EXPECT_EQ(texts.value(texts.size() - 1), QStringLiteral("ab")) << texts.join(u'|').toStdString();
}

// A box of several lines keeps Enter and Tab; its answer has spaces for them.
TEST_F(TextboxRunTest, ABoxOfSeveralLinesKeepsEnterAndTab)
{
    expectRecorded(onePage(QStringLiteral("/multiline = true")),
                   QStringLiteral("click 5555\ntype a\nkey Return\ntype b\nkey Tab\ntype c\nclick %1\n").arg(Next),
                   {QStringLiteral("a b c")});
}

// The monkey answers every box: from /monkeyresponse (embedded expressions substituted), else
// "monkey". The boxes are numbered from 5555 on each page in the order they are made, 120 px wide
// by default.
TEST_F(TextboxRunTest, TheMonkeyFillsEveryBoxAndEachPageNumbersItsBoxesFrom5555)
{
    const QString script = Canvas + QStringLiteral(R"(
<textbox a>
/caption = "First"
</textbox>
<textbox b>
/monkeyresponse = ("seven")
/multiline = true
</textbox>
<textbox c>
/monkeyresponse = ("x<% 1 + 1 %>")
/textboxsize = (200px, 40px)
</textbox>
<surveypage one>
/questions = [1 = a; 2 = b]
</surveypage>
<surveypage two>
/questions = [1 = c]
</surveypage>
<survey answers>
/pages = [1 = one; 2 = two]
</survey>
)");
    ASSERT_TRUE(run(script, QStringLiteral("monkey"))) << receivedText();
    const QStringList values = takeValues();
    ASSERT_EQ(values.size(), 1);
    EXPECT_TRUE(holds(values.at(0), {QStringLiteral("monkey"), QStringLiteral("seven"), QStringLiteral("x2")}))
        << values.at(0).toStdString();
    QStringList created;
    for (const platform::SimControlRecord& record : platform::simControlLog().records(QStringLiteral("create"))) {
        if (record.kind == QLatin1String("edit") || record.kind == QLatin1String("multiline"))
            created << QStringLiteral("%1 %2 %3x%4").arg(record.id).arg(record.kind).arg(record.rect.width()).arg(record.rect.height());
    }
    // The monkey goes back now and then: each page made its boxes again.
    ASSERT_GE(created.size(), 3) << created.join(u'|').toStdString();
    const QString first = created.at(0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("5555 edit 120x"))) << first.toStdString();
    const QString firstPage[] = {first, QStringLiteral("5556 multiline 120x") + first.section(u'x', 1)};
    for (qsizetype i = 0; i < created.size(); ++i) {
        if (created.at(i) == QLatin1String("5555 edit 200x40"))
            continue;
        ASSERT_EQ(created.at(i), firstPage[0]) << created.join(u'|').toStdString();
        ASSERT_LT(i + 1, created.size());
        EXPECT_EQ(created.at(++i), firstPage[1]) << created.join(u'|').toStdString();
    }
    EXPECT_EQ(created.last(), QStringLiteral("5555 edit 200x40"));
}

// A page shown again after Back puts the answers given before into its boxes.
TEST_F(TextboxRunTest, AfterBackTheBoxShowsItsAnswer)
{
    const QString script = Canvas + QStringLiteral(R"(
<textbox a>
</textbox>
<textbox b>
</textbox>
<surveypage one>
/questions = [1 = a]
</surveypage>
<surveypage two>
/questions = [1 = b]
</surveypage>
<survey answers>
/pages = [1 = one; 2 = two]
</survey>
)");
    // Back on the second page, then Next twice without typing: the required boxes hold their
    // answers again.
    const QString actions = QStringLiteral("click 5555\ntype hi\nclick %1\nclick 5555\ntype yo\nclick %2\n"
                                           "click %1\nclick %1\n")
                                .arg(Next)
                                .arg(Back);
    expectRecorded(script, actions, {QStringLiteral("hi"), QStringLiteral("yo")});
}

TEST_F(TextboxRunTest, AMaskThatDoesNotCompileIsReportedAtTheBuild)
{
    run(onePage(QStringLiteral("/mask = ([a-z]")));
    bool found = false;
    for (const QString& text : received(RuntimeMessageKind::ScriptError))
        found = found || text.contains(QLatin1String("Invalid regular expression: unexpected end."));
    EXPECT_TRUE(found) << receivedText();
}

} // namespace
} // namespace arvella
