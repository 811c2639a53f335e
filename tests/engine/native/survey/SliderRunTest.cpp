// Whole scripts with slider items run through the engine host on the simulated platform: the
// answers the survey file gets from a participant's keys and drags, from the monkey and from
// default responses, the track bar the page makes, and what a slider shows after Back.

#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "tests/support/SurveyItemRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <vector>

namespace arvella {
namespace {

constexpr int Next = 5005;
constexpr int Back = 5006;
constexpr int Slider = 5555;

// The fixed columns of a values line: date, time, group, subject, build.
const QString FixedValues = QStringLiteral("\\d{6}\t\\d\\d:\\d\\d:\\d\\d\t\\d+\t17\t\\d+\\.\\d+\\.\\d+\\.\\d+\t");

class SliderRunTest : public testsupport::SurveyItemRun
{
protected:
    // One page with the slider s of settings, in the survey "answers".
    static QString onePage(const QString& settings)
    {
        return QStringLiteral("<slider s>\n%1\n</slider>\n<surveypage p>\n/questions = [1 = s]\n</surveypage>\n"
                              "<survey answers>\n/pages = [1 = p]\n</survey>\n")
            .arg(settings);
    }

    // The answer cells of the values lines of the survey file (the fixed columns and the
    // latencies left out), one list per line; empty when the file is not as expected.
    QList<QStringList> answers() const
    {
        QFile file(QDir(folderPath()).filePath(QStringLiteral("answers.ardat")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (lines.isEmpty())
            return {};
        const QStringList header = lines.takeFirst().split(u'\t');
        QList<QStringList> result;
        static const QRegularExpression fixed(QStringLiteral("^") + FixedValues);
        for (const QString& line : std::as_const(lines)) {
            const QRegularExpressionMatch match = fixed.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            const QStringList cells = line.mid(match.capturedLength()).split(u'\t');
            QStringList answers;
            for (qsizetype i = 0; i + 1 < cells.size(); i += 2)
                answers << cells.at(i);
            result << answers;
        }
        EXPECT_TRUE(header.join(u'\t').contains(QStringLiteral("s_response\ts_latency")))
            << header.join(u' ').toStdString();
        return result;
    }

    // "event text" of the simulated slider's records of the events, in order.
    static QStringList sliderEvents(const QStringList& events)
    {
        QStringList lines;
        for (const platform::SimControlRecord& record : platform::simControlLog().records()) {
            if (record.id == Slider && record.kind.startsWith(QLatin1String("slider")) && events.contains(record.event))
                lines << record.event + u' ' + record.text;
        }
        return lines;
    }
};

// What the participant does to an untouched, keyed or dragged slider, and what the file gets.
// A required slider that was not moved refuses Next (the participant then clicks the slider, which
// only gives it the focus, and moves it with a key).
TEST_F(SliderRunTest, TheAnswerIsThePositionTheParticipantLeft)
{
    struct Case
    {
        const char* settings;
        const char* actions;
        const char* answer;
    };
    const Case cases[] = {
        {"", "", "50"},
        {"/range = (1, 10)", "", "6"},
        {"/range = (-10, -1)", "", "-6"},
        {"/required = true", "click 5005\nclick 5555\nkey Right\n", "51"},
        {"/required = true /range = (1, 10)", "click 5005\nclick 5555\nkey Left\n", "5"},
        {"", "key Up\n", "49"},
        {"", "key Down\n", "51"},
        {"/increment = 10", "key PgDown\n", "60"},
        {"/increment = 5", "key PgUp\nkey PgUp\n", "40"},
        {"/range = (3, 9)", "key Home\n", "3"},
        {"/range = (3, 9)", "key End\nkey Right\n", "9"},
        {"/orientation = vertical", "key Down\nkey Down\n", "52"},
        {"/required = true", "choose 5555 17\n", "17"},
        {"/defaultresponse = 30", "", "30"},
        {"/defaultresponse = \"abc\" /range = (0, 10)", "", "5"},
        {"/required = true /defaultresponse = 30", "click 5005\nclick 5555\nkey Right\n", "31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " | " + c.actions);
        QFile::remove(QDir(folderPath()).filePath(QStringLiteral("answers.ardat")));
        platform::SimParticipant::setNextScript(QLatin1String(c.actions) + QStringLiteral("click %1\n").arg(Next));
        ASSERT_TRUE(run(onePage(QLatin1String(c.settings)))) << receivedText();
        EXPECT_EQ(answers(), (QList<QStringList>{{QLatin1String(c.answer)}})) << receivedText();
    }
}

// The page makes the track bar: 200 x 38 with ticks, 26 thick without them, standing for a
// vertical slider; its thumb starts in the middle of the range.
TEST_F(SliderRunTest, TheTrackBarStartsInTheMiddle)
{
    struct Case
    {
        const char* settings;
        const char* kind;
        QSize size;
        const char* position;
    };
    const Case cases[] = {
        {"/range = (1, 10)", "slider/horizontal", {200, 38}, "6"},
        {"/showticks = false", "slider/horizontal", {200, 26}, "50"},
        {"/orientation = vertical /range = (0, 7)", "slider/vertical", {38, 200}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        platform::simControlLog().clear();
        ASSERT_TRUE(run(onePage(QLatin1String(c.settings)), QStringLiteral("monkey"))) << receivedText();
        const QList<platform::SimControlRecord> created = platform::simControlLog().records(QStringLiteral("create"));
        ASSERT_FALSE(created.isEmpty());
        EXPECT_EQ(created.front().id, Slider);
        EXPECT_EQ(created.front().kind, QLatin1String(c.kind));
        EXPECT_EQ(created.front().rect.size(), c.size);
        const QStringList positions = sliderEvents({QStringLiteral("position")});
        ASSERT_FALSE(positions.isEmpty());
        EXPECT_EQ(positions.front(), QStringLiteral("position ") + QLatin1String(c.position));
    }
}

// The monkey moves every slider: a required one is answered too, from /monkeyresponse (expressions
// worked out, a value that is no number taken as 0 and held in the range) or anywhere in the range.
TEST_F(SliderRunTest, TheMonkeyMovesTheThumb)
{
    struct Case
    {
        const char* settings;
        int low;
        int high;
    };
    const Case cases[] = {
        {"/required = true", 0, 100},
        {"/required = true /range = (3, 5)", 3, 5},
        {"/required = true /range = (-4, -4)", -4, -4},
        {"/required = true /monkeyresponse = (\"7\")", 7, 7},
        {"/monkeyresponse = (\"<% 2 + 3 %>\")", 5, 5},
        {"/required = true /monkeyresponse = (\"many\")", 0, 0},
        {"/required = true /range = (5, 9) /monkeyresponse = (\"many\")", 5, 5},
        {"/required = true /range = (5, 9) /monkeyresponse = (\"12\")", 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        QFile::remove(QDir(folderPath()).filePath(QStringLiteral("answers.ardat")));
        ASSERT_TRUE(run(onePage(QLatin1String(c.settings)), QStringLiteral("monkey"))) << receivedText();
        const QList<QStringList> lines = answers();
        ASSERT_EQ(lines.size(), 1) << receivedText();
        bool number = false;
        const int value = lines.front().value(0).toInt(&number);
        EXPECT_TRUE(number) << lines.front().join(u'|').toStdString();
        EXPECT_GE(value, c.low);
        EXPECT_LE(value, c.high);
    }
}

// Back shows each slider at its stored answer; a required one must be moved again before the page
// takes it, an optional one keeps its answer.
TEST_F(SliderRunTest, BackShowsTheStoredAnswer)
{
    const QString script = QStringLiteral(R"(
<slider s>
/required = true
</slider>
<slider t>
/range = (0, 10)
</slider>
<slider u>
</slider>
<surveypage p1>
/questions = [1 = s; 2 = t]
</surveypage>
<surveypage p2>
/questions = [1 = u]
</surveypage>
<survey answers>
/pages = [1 = p1; 2 = p2]
</survey>
)");
    // s to 100 and t to 3 on the first showing; back from p2; on the second showing s is moved
    // from 100 to 99 only after a refused Next, t is left alone.
    platform::SimParticipant::setNextScript(QStringLiteral("key End\nchoose 5556 3\nclick %1\nclick %2\n"
                                                           "click %1\nchoose 5555 99\nclick %1\nclick %1\n")
                                                .arg(Next)
                                                .arg(Back));
    ASSERT_TRUE(run(script)) << receivedText();
    QStringList positions;
    for (const platform::SimControlRecord& record : platform::simControlLog().records()) {
        if (record.event == QLatin1String("position") && record.kind.startsWith(QLatin1String("slider")))
            positions << QStringLiteral("%1 %2").arg(record.id).arg(record.text);
    }
    // Made in the middle, then the stored (or default) answers; on p1 again the stored 100 and 3.
    EXPECT_TRUE(positions.join(u',').contains(QStringLiteral("5555 100,5556 3"))) << positions.join(u',').toStdString();
    const QList<QStringList> lines = answers();
    ASSERT_EQ(lines.size(), 1) << receivedText();
    EXPECT_EQ(lines.front(), (QStringList{QStringLiteral("99"), QStringLiteral("3"), QStringLiteral("50")}));
}

} // namespace
} // namespace arvella
