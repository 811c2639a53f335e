// The experiments in examples/, each run by the built "arvella" program in monkey mode on the
// simulated platform, from a folder of its own, as a researcher would try one: the run ends
// without errors, and the data file it writes beside the script is read back: its header, one row
// per recorded trial with the block and trial numbers the script's structure gives, and values in
// every column that fit the trial (the response one of its keys, correct exactly when the key is
// the trial's, the latency within the time-out, the script's counters adding up).

#include "tests/support/ProgramRun.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

namespace {

using arvella::testsupport::ProgramRun;
using arvella::testsupport::runProgram;

// One row of a data file, by column label.
using Row = QMap<QString, QString>;

QString example(const QString& name)
{
    return QStringLiteral(ARVELLA_SOURCE_DIR "/examples/") + name;
}

// The rows of a data file under its header; the header itself in header.
QList<Row> readRows(const QString& path, QStringList& header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << "every line ends the same way";
    text.chop(2);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    header = lines.takeFirst().split(u'\t');
    QList<Row> rows;
    for (const QString& line : std::as_const(lines)) {
        const QStringList cells = line.split(u'\t');
        EXPECT_EQ(cells.size(), header.size()) << line.toStdString();
        Row row;
        for (qsizetype i = 0; i < header.size() && i < cells.size(); ++i)
            row.insert(header.at(i), cells.at(i));
        rows << row;
    }
    return rows;
}

// "block:trial" for each block of numbers from first to last (inclusive) of trials.
QStringList numbering(int block, int firstTrial, int lastTrial)
{
    QStringList list;
    for (int trial = firstTrial; trial <= lastTrial; ++trial)
        list << QStringLiteral("%1:%2").arg(block).arg(trial);
    return list;
}

// The scan codes of the keys the examples use.
const QMap<QString, QString> ScanCodes = {
    {QStringLiteral("space"), QStringLiteral("57")}, {QStringLiteral("r"), QStringLiteral("19")},
    {QStringLiteral("g"), QStringLiteral("34")},     {QStringLiteral("b"), QStringLiteral("48")},
    {QStringLiteral("e"), QStringLiteral("18")},     {QStringLiteral("i"), QStringLiteral("23")},
    {QStringLiteral("a"), QStringLiteral("30")},     {QStringLiteral("l"), QStringLiteral("38")},
};

// The response of a trial that no key ended: the scan code 0.
const QString NoKey = QStringLiteral("0");

// The response judged: correct is 1 exactly when the response is the expected one (NoKey: no key
// at all); without a key the latency is the whole time to answer, with one from 1 to that time.
void expectJudged(const Row& row, const QString& expectedResponse, const QStringList& validResponses,
                  int timeToAnswer)
{
    const QString response = row.value(QStringLiteral("response"));
    EXPECT_TRUE(response == NoKey || validResponses.contains(response))
        << "response " << response.toStdString();
    EXPECT_EQ(row.value(QStringLiteral("correct")),
              response == expectedResponse ? QStringLiteral("1") : QStringLiteral("0"))
        << row.value(QStringLiteral("trialcode")).toStdString() << " answered " << response.toStdString();
    bool ok = false;
    const int latency = row.value(QStringLiteral("latency")).toInt(&ok);
    EXPECT_TRUE(ok) << row.value(QStringLiteral("latency")).toStdString();
    if (response == NoKey) {
        EXPECT_EQ(latency, timeToAnswer);
    } else {
        EXPECT_GE(latency, 1);
        EXPECT_LE(latency, timeToAnswer);
    }
}

// How often each value of the column comes in the rows.
QMap<QString, int> tally(const QList<Row>& rows, const QString& column)
{
    QMap<QString, int> counts;
    for (const Row& row : rows)
        ++counts[row.value(column)];
    return counts;
}

QList<Row> rowsOfBlock(const QList<Row>& rows, const QString& block)
{
    QList<Row> selected;
    for (const Row& row : rows) {
        if (row.value(QStringLiteral("blocknum")) == block)
            selected << row;
    }
    return selected;
}

struct Example
{
    const char* file;
    QStringList header;
    // "block:trial" of every row, in order.
    QStringList numbers;
    // Checks the rows (numbering and the common columns are checked already).
    std::function<void(const QList<Row>&)> check;
    // Checks the other files the run wrote into the folder, knowing the rows; none when empty.
    std::function<void(const QString& folder, const QList<Row>&)> checkFiles = {};
};

void checkStroop(const QList<Row>& rows)
{
    const QMap<QString, QString> inks = {{QStringLiteral("red"), QStringLiteral("RED")},
                                         {QStringLiteral("green"), QStringLiteral("GREEN")},
                                         {QStringLiteral("blue"), QStringLiteral("BLUE")}};
    const QMap<QString, QString> keys = {{QStringLiteral("red"), ScanCodes.value(QStringLiteral("r"))},
                                         {QStringLiteral("green"), ScanCodes.value(QStringLiteral("g"))},
                                         {QStringLiteral("blue"), ScanCodes.value(QStringLiteral("b"))}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value(QStringLiteral("blocknum")).toStdString() + ":" +
                     row.value(QStringLiteral("trialnum")).toStdString());
        const QStringList code = row.value(QStringLiteral("trialcode")).split(u'_');
        ASSERT_EQ(code.size(), 2) << row.value(QStringLiteral("trialcode")).toStdString();
        const QString ink = code.at(1);
        ASSERT_TRUE(inks.contains(ink)) << ink.toStdString();
        const QString word = row.value(QStringLiteral("stimulusitem1"));
        if (code.at(0) == QLatin1String("congruent"))
            EXPECT_EQ(word.toStdString(), inks.value(ink).toStdString());
        else {
            EXPECT_EQ(code.at(0), QStringLiteral("incongruent"));
            EXPECT_TRUE(inks.values().contains(word) && word != inks.value(ink)) << word.toStdString();
        }
        EXPECT_EQ(row.value(QStringLiteral("blockcode")),
                  row.value(QStringLiteral("blocknum")) == QLatin1String("1") ? QStringLiteral("practice")
                                                                              : QStringLiteral("test"));
        expectJudged(row, keys.value(ink), keys.values(), 3000);
    }
    // The practice shows each of the six trials once; a test block each four times.
    const QMap<QString, int> practice =
        tally(rowsOfBlock(rows, QStringLiteral("1")), QStringLiteral("trialcode"));
    EXPECT_EQ(practice.size(), 6);
    EXPECT_EQ(QSet<int>(practice.begin(), practice.end()), QSet<int>{1});
    for (const char* block : {"2", "3"}) {
        const QMap<QString, int> test =
            tally(rowsOfBlock(rows, QLatin1String(block)), QStringLiteral("trialcode"));
        EXPECT_EQ(test.size(), 6);
        EXPECT_EQ(QSet<int>(test.begin(), test.end()), QSet<int>{4});
    }
}

void checkSimpleRt(const QList<Row>& rows)
{
    const QSet<QString> intervals = {QStringLiteral("800"), QStringLiteral("1000"), QStringLiteral("1200"),
                                     QStringLiteral("1400")};
    QSet<QString> drawn;
    const QString space = ScanCodes.value(QStringLiteral("space"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value(QStringLiteral("blocknum")).toStdString() + ":" +
                     row.value(QStringLiteral("trialnum")).toStdString());
        EXPECT_EQ(row.value(QStringLiteral("blockcode")), QStringLiteral("rt"));
        const QString interval = row.value(QStringLiteral("posttrialpause"));
        EXPECT_TRUE(intervals.contains(interval)) << interval.toStdString();
        drawn.insert(interval);
        const bool isCatch = row.value(QStringLiteral("trialcode")) == QLatin1String("catch");
        expectJudged(row, isCatch ? NoKey : space, {space}, 1500);
    }
    // 40 random draws from four intervals: each comes.
    EXPECT_EQ(drawn, intervals);
    for (const char* block : {"1", "2"}) {
        EXPECT_EQ(tally(rowsOfBlock(rows, QLatin1String(block)), QStringLiteral("trialcode")),
                  (QMap<QString, int>{{QStringLiteral("catch"), 5},
                                      {QStringLiteral("fp1000"), 5},
                                      {QStringLiteral("fp1500"), 5},
                                      {QStringLiteral("fp500"), 5}}));
    }
}

void checkChoiceRt(const QList<Row>& rows)
{
    const QString left = ScanCodes.value(QStringLiteral("e"));
    const QString right = ScanCodes.value(QStringLiteral("i"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value(QStringLiteral("blocknum")).toStdString() + ":" +
                     row.value(QStringLiteral("trialnum")).toStdString());
        const QString side = row.value(QStringLiteral("trialcode"));
        ASSERT_TRUE(side == QLatin1String("left") || side == QLatin1String("right")) << side.toStdString();
        expectJudged(row, side == QLatin1String("left") ? left : right, {left, right}, 2000);
        bool ok = false;
        const double percent = row.value(QStringLiteral("block.practice.percentcorrect")).toDouble(&ok);
        EXPECT_TRUE(ok && percent >= 0 && percent <= 100)
            << row.value(QStringLiteral("block.practice.percentcorrect")).toStdString();
    }
    // The practice changes sides from each trial to the next; a test block has each side 15 times.
    const QList<Row> practice = rowsOfBlock(rows, QStringLiteral("1"));
    for (qsizetype i = 1; i < practice.size(); ++i)
        EXPECT_NE(practice.at(i).value(QStringLiteral("trialcode")),
                  practice.at(i - 1).value(QStringLiteral("trialcode")));
    // Each practice row holds the practice's whole percent correct so far (its own trial
    // included); the test rows hold how the practice ended.
    int practiceCorrect = 0;
    for (qsizetype i = 0; i < practice.size(); ++i) {
        practiceCorrect += practice.at(i).value(QStringLiteral("correct")).toInt();
        EXPECT_EQ(practice.at(i).value(QStringLiteral("block.practice.percentcorrect")),
                  QString::number(practiceCorrect * 100 / (i + 1)));
    }
    for (const char* block : {"2", "3"}) {
        const QList<Row> test = rowsOfBlock(rows, QLatin1String(block));
        EXPECT_EQ(tally(test, QStringLiteral("trialcode")),
                  (QMap<QString, int>{{QStringLiteral("left"), 15}, {QStringLiteral("right"), 15}}));
        for (const Row& row : test)
            EXPECT_EQ(row.value(QStringLiteral("block.practice.percentcorrect")),
                      QString::number(practiceCorrect * 100 / 8));
    }
}

void checkLexicalDecision(const QList<Row>& rows)
{
    const QString wordKey = ScanCodes.value(QStringLiteral("a"));
    const QString nonwordKey = ScanCodes.value(QStringLiteral("l"));
    int score = 0;
    int streak = 0;
    int best = 0;
    QSet<QString> words;
    QSet<QString> nonwords;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        SCOPED_TRACE(row.value(QStringLiteral("trialnum")).toStdString());
        const bool isWord = row.value(QStringLiteral("trialcode")) == QLatin1String("word");
        EXPECT_TRUE(isWord || row.value(QStringLiteral("trialcode")) == QLatin1String("nonword"));
        const QString item = row.value(QStringLiteral("stimulusitem1"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}$")).match(item).hasMatch())
            << item.toStdString();
        (isWord ? words : nonwords).insert(item);
        expectJudged(row, isWord ? wordKey : nonwordKey, {wordKey, nonwordKey}, 2500);
        // The counters include the row's own trial.
        const bool correct = row.value(QStringLiteral("correct")) == QLatin1String("1");
        score += correct ? 1 : 0;
        streak = correct ? streak + 1 : 0;
        best = std::max(best, streak);
        EXPECT_EQ(row.value(QStringLiteral("values.answered")), QString::number(i + 1));
        EXPECT_EQ(row.value(QStringLiteral("values.score")), QString::number(score));
        EXPECT_EQ(row.value(QStringLiteral("values.streak")), QString::number(streak));
        EXPECT_EQ(row.value(QStringLiteral("values.best")), QString::number(best));
    }
    // Each of the 20 words and 20 nonwords once.
    EXPECT_EQ(words.size(), 20);
    EXPECT_EQ(nonwords.size(), 20);
    EXPECT_TRUE((words & nonwords).isEmpty());
}

// The score summary: one row of the counters as the last trial left them.
void checkLexicalScore(const QString& folder, const QList<Row>& rows)
{
    QStringList header;
    const QList<Row> summary = readRows(folder + QStringLiteral("/lexical_decision_score.ardat"), header);
    EXPECT_EQ(header, (QStringList{"values.score", "values.answered", "values.best"}));
    ASSERT_EQ(summary.size(), 1);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString& column : header)
        EXPECT_EQ(summary.first().value(column), rows.last().value(column)) << column.toStdString();
}

void checkRatings(const QList<Row>& rows)
{
    const QSet<QString> statements = {QStringLiteral("enjoy"), QStringLiteral("focus"), QStringLiteral("tired"),
                                      QStringLiteral("again")};
    const QSet<QString> comments = {QStringLiteral("It was fine."), QStringLiteral("Nothing to add."),
                                    QStringLiteral("The session felt a little long.")};
    QSet<QString> rated;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        SCOPED_TRACE(row.value(QStringLiteral("trialnum")).toStdString());
        EXPECT_EQ(row.value(QStringLiteral("blockcode")), QStringLiteral("ratings"));
        bool ok = false;
        EXPECT_GE(row.value(QStringLiteral("latency")).toInt(&ok), 0);
        EXPECT_TRUE(ok) << row.value(QStringLiteral("latency")).toStdString();
        const QString code = row.value(QStringLiteral("trialcode"));
        const QString response = row.value(QStringLiteral("response"));
        if (i == 0) {
            // The welcome page asks nothing.
            EXPECT_EQ(code, QStringLiteral("welcome"));
            EXPECT_EQ(response, QString());
        } else if (i == rows.size() - 1) {
            EXPECT_EQ(code, QStringLiteral("comments"));
            EXPECT_TRUE(comments.contains(response)) << response.toStdString();
        } else {
            // A statement rated with the value of one of its five buttons.
            EXPECT_TRUE(statements.contains(code)) << code.toStdString();
            rated.insert(code);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-5]$")).match(response).hasMatch())
                << response.toStdString();
        }
    }
    // Each statement once, in some order.
    EXPECT_EQ(rated, statements);
}

class ExamplesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr); }

    // Copies the example into folder and runs it there by the monkey, as subject 7 of group 1: the
    // program ends with exit code 1 (completed without errors), nothing red or yellow on the console.
    static void runInMonkeyMode(const QString& name, const QTemporaryDir& folder)
    {
        ASSERT_TRUE(QFile::copy(example(name), folder.filePath(name)));
        const ProgramRun run = runProgram({folder.filePath(name), QStringLiteral("-s"), QStringLiteral("7"),
                                           QStringLiteral("-g"), QStringLiteral("1"), QStringLiteral("-m"),
                                           QStringLiteral("monkey")},
                                          folder.path());
        ASSERT_TRUE(run.finished) << "the program did not end; console:\n" << run.console.toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.console.toStdString();
        EXPECT_FALSE(run.console.contains(QStringLiteral("Error"))) << run.console.toStdString();
        EXPECT_FALSE(run.console.contains(QStringLiteral("Warning"))) << run.console.toStdString();
    }
};

TEST_F(ExamplesTest, EveryExampleRunsInMonkeyModeAndWritesItsData)
{
    const QStringList common = {"date", "time", "subject", "group", "blocknum"};
    const std::vector<Example> examples = {
        {"stroop.arx",
         common + QStringList{"blockcode", "trialnum", "trialcode", "stimulusitem1", "response", "correct",
                              "latency"},
         numbering(1, 1, 6) + numbering(2, 1, 24) + numbering(3, 1, 24), checkStroop},
        {"simple_rt.arx",
         common + QStringList{"blockcode", "trialnum", "trialcode", "posttrialpause", "response", "correct",
                              "latency"},
         numbering(1, 1, 20) + numbering(2, 1, 20), checkSimpleRt},
        {"choice_rt.arx",
         common + QStringList{"blockcode", "trialnum", "trialcode", "response", "correct", "latency",
                              "block.practice.percentcorrect"},
         numbering(1, 1, 8) + numbering(2, 1, 30) + numbering(3, 1, 30), checkChoiceRt},
        {"lexical_decision.arx",
         common + QStringList{"trialnum", "trialcode", "stimulusitem1", "response", "correct", "latency",
                              "values.score", "values.answered", "values.streak", "values.best"},
         numbering(1, 1, 40), checkLexicalDecision, checkLexicalScore},
        {"ratings.arx",
         common + QStringList{"blockcode", "trialnum", "trialcode", "response", "latency"}, numbering(1, 1, 6),
         checkRatings},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.file);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString name = QString::fromLatin1(e.file);
        ASSERT_NO_FATAL_FAILURE(runInMonkeyMode(name, folder));

        QString dataFile = name;
        dataFile.replace(QStringLiteral(".arx"), QStringLiteral(".ardat"));
        QStringList header;
        const QList<Row> rows = readRows(folder.filePath(dataFile), header);
        EXPECT_EQ(header, e.header);
        QStringList numbers;
        for (const Row& row : rows) {
            numbers << row.value(QStringLiteral("blocknum")) + u':' + row.value(QStringLiteral("trialnum"));
            EXPECT_EQ(row.value(QStringLiteral("subject")), QStringLiteral("7"));
            EXPECT_EQ(row.value(QStringLiteral("group")), QStringLiteral("1"));
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$"))
                            .match(row.value(QStringLiteral("date")))
                            .hasMatch())
                << row.value(QStringLiteral("date")).toStdString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"))
                            .match(row.value(QStringLiteral("time")))
                            .hasMatch())
                << row.value(QStringLiteral("time")).toStdString();
        }
        EXPECT_EQ(numbers, e.numbers);
        e.check(rows);
        if (e.checkFiles)
            e.checkFiles(folder.path(), rows);
    }
}

// The background questionnaire writes no main data file, only its survey's: a header and one line
// per run, with an answer and the page's latency for every question, the monkey's answers drawn
// from each question's /monkeyresponse.
TEST_F(ExamplesTest, TheQuestionnaireWritesOneSurveyLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_NO_FATAL_FAILURE(runInMonkeyMode(QStringLiteral("about_you.arx"), folder));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("about_you.ardat"))));
    QStringList header;
    const QList<Row> rows = readRows(folder.filePath(QStringLiteral("about_you_survey.ardat")), header);
    QStringList expected = {"date", "time", "group", "subject", "build"};
    QStringList questions = {"age", "hand"};
    for (int k = 1; k <= 5; ++k)
        questions << QStringLiteral("languagesoption%1").arg(k);
    questions << QStringLiteral("languagesother") << QStringLiteral("country") << QStringLiteral("sleep");
    for (const QString& question : std::as_const(questions))
        expected << question + QStringLiteral("_response") << question + QStringLiteral("_latency");
    // A survey's lines end with a tab.
    expected << QString();
    EXPECT_EQ(header.join(u'|').toStdString(), expected.join(u'|').toStdString());
    ASSERT_EQ(rows.size(), 1);
    const Row& row = rows.first();
    EXPECT_EQ(row.value(QStringLiteral("subject")), QStringLiteral("7"));
    EXPECT_EQ(row.value(QStringLiteral("group")), QStringLiteral("1"));
    EXPECT_TRUE(QSet<QString>({"19", "23", "34", "61"}).contains(row.value(QStringLiteral("age_response"))));
    EXPECT_EQ(row.value(QStringLiteral("hand_response")), QStringLiteral("right"));
    // The monkey ticks only the languages its list names, English or German.
    const QStringList languages = {"English", "French", "German", "Spanish", "Another:"};
    bool ticked = false;
    for (int k = 1; k <= 5; ++k) {
        const QString answer = row.value(QStringLiteral("languagesoption%1_response").arg(k));
        EXPECT_TRUE(answer.isEmpty() || (answer == languages.at(k - 1) && (k == 1 || k == 3))) << answer.toStdString();
        ticked = ticked || !answer.isEmpty();
    }
    EXPECT_TRUE(ticked);
    EXPECT_EQ(row.value(QStringLiteral("languagesother_response")), QString());
    EXPECT_EQ(row.value(QStringLiteral("country_response")), QStringLiteral("DE"));
    EXPECT_EQ(row.value(QStringLiteral("sleep_response")), QStringLiteral("7"));
    for (const QString& question : std::as_const(questions)) {
        bool ok = false;
        EXPECT_GE(row.value(question + QStringLiteral("_latency")).toInt(&ok), 0) << question.toStdString();
        EXPECT_TRUE(ok) << question.toStdString();
    }
}

} // namespace
