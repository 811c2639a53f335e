// Whole scripts with surveys run through the engine host on the simulated platform by the monkey:
// the survey's own data file beside the script (its header once, a values line per completed run,
// encrypted files kept for the end of the run), the survey's block events, the columns of the
// pages' items in order, the validation of the survey's folder, the backup save of lines the disk
// refused, the main data row of a page on its own in a block, and captions and images, which ask
// nothing.

#include "engine/files/EncryptedDocument.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "platform/core/Platform.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SimFileSystem.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/TestSurveyItem.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cerrno>

namespace arvella {
namespace {

const QString Header = QStringLiteral("date\ttime\tgroup\tsubject\tbuild\t");
// The fixed columns of a values line as the data element writes them: the run's date and time,
// group 4, subject 17, the build.
const QString FixedValues = QStringLiteral("\\d{6}\t\\d\\d:\\d\\d:\\d\\d\t4\t17\t\\d+\\.\\d+\\.\\d+\\.\\d+\t");

// Two pages without items, a survey named like the script that runs them, and its block events
// counted in values.
const QString TwoPages = QStringLiteral(R"(
<values>
/begins = 0
/ends = 0
</values>
<surveypage first>
/caption = "Welcome"
</surveypage>
<surveypage second>
</surveypage>
<survey exp>
/pages = [1 = first; 2 = second]
/onblockbegin = [values.begins = values.begins + 1]
/onblockend = [values.ends = values.ends + 1]
</survey>
)");

// After the survey ran twice, a trial writes the counts to the main data file.
const QString RunTwiceAndCount = QStringLiteral(R"(
<text counts>
/items = ("x")
</text>
<trial check>
/stimulustimes = [0 = counts]
/validresponse = (" ")
</trial>
<block counting>
/trials = [1 = check]
</block>
<expt>
/blocks = [1 = exp; 2 = exp; 3 = counting]
</expt>
)");

// One page with one test item.
const QString OnePageOneItem = QStringLiteral(R"(
<textbox q1>
</textbox>
<surveypage one>
/questions = [1 = q1]
</surveypage>
<survey answers>
/pages = [1 = one]
</survey>
)");

class SurveyRunTest : public testsupport::HostScriptRun
{
protected:
    void SetUp() override
    {
        HostScriptRun::SetUp();
        platform::setFileSystemForTesting(&m_disk);
    }

    void TearDown() override
    {
        platform::setFileSystemForTesting(nullptr);
        HostScriptRun::TearDown();
    }

    // Runs the text as "exp.arx", by the monkey unless the mode says otherwise.
    bool run(const QString& text, const QString& mode = QStringLiteral("monkey"))
    {
        return HostScriptRun::run(text, mode);
    }

    QString path(const QString& name) const { return QDir(folderPath()).filePath(name); }

    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The files beside the script, sorted.
    QStringList files() const
    {
        QStringList names = QDir(folderPath()).entryList(QDir::Files, QDir::Name);
        names.removeAll(QStringLiteral("exp.arx"));
        return names;
    }

    static QStringList linesOf(const QByteArray& bytes)
    {
        QString text = QString::fromUtf8(bytes);
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << text.toStdString();
        text.chop(2);
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }

    static void expectValues(const QString& line, const QString& answers = QString())
    {
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(FixedValues + answers)).match(line).hasMatch())
            << line.toStdString();
    }

    // The simulated participant's clicks on the navigation buttons (5005 Next, 5006 Back), each
    // once the button is there.
    static void clickInOrder(const QList<int>& ids)
    {
        QString script;
        for (int id : ids)
            script += QStringLiteral("click %1\n").arg(id);
        platform::SimParticipant::setNextScript(script);
    }

    platform::SimFileSystem m_disk;
};

TEST_F(SurveyRunTest, ASurveyNamedLikeItsScriptWritesOnlyItsOwnFileBesideIt)
{
    ASSERT_TRUE(run(TwoPages)) << receivedText();
    EXPECT_EQ(files(), QStringList{QStringLiteral("exp_survey.ardat")}) << receivedText();
    const QStringList lines = linesOf(read(QStringLiteral("exp_survey.ardat")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), Header);
    expectValues(lines.at(1));
}

// The survey file lies beside the main data file: under the survey's name ("_survey" added when
// it is the main file's in any case), or the base name of a relative /file.
TEST_F(SurveyRunTest, TheSurveyFileIsNamedBesideTheMainFile)
{
    struct Case
    {
        const char* survey;
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"EXP", "", "EXP_survey.ardat"},
        {"other", "", "other.ardat"},
        {"other", "answers.ardat", "answers.ardat"},
        {"other", "sub/answers.ardat", "answers.ardat"},
    };
    for (const Case& c : cases) {
        QString script = TwoPages;
        script.replace(QStringLiteral("<survey exp>"), QStringLiteral("<survey %1>").arg(QLatin1String(c.survey)));
        if (*c.file != 0)
            script.replace(QStringLiteral("/pages = [1 = first; 2 = second]\n"),
                           QStringLiteral("/pages = [1 = first; 2 = second]\n/file = \"%1\"\n").arg(QLatin1String(c.file)));
        ASSERT_TRUE(run(script)) << c.survey << " " << c.file << receivedText();
        EXPECT_EQ(files(), QStringList{QLatin1String(c.expected)}) << c.survey << " " << c.file;
        for (const QString& name : files())
            QFile::remove(path(name));
    }
}

// Each completed run of the survey adds a values line; only a file without data takes the header
// (and a second program run appends under it).
TEST_F(SurveyRunTest, EveryRunOfTheSurveyAddsOneValuesLineUnderOneHeader)
{
    const QString script = TwoPages + RunTwiceAndCount + QStringLiteral("<data>\n/columns = [values.begins, values.ends]\n</data>\n");
    ASSERT_TRUE(run(script)) << receivedText();
    QStringList lines = linesOf(read(QStringLiteral("exp_survey.ardat")));
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.at(0), Header);
    expectValues(lines.at(1));
    expectValues(lines.at(2));
    // The block events fire once for each run of the survey.
    EXPECT_EQ(QString::fromUtf8(read(QStringLiteral("exp.ardat"))), QStringLiteral("values.begins\tvalues.ends\r\n2\t2\r\n"));

    ASSERT_TRUE(run(script)) << receivedText();
    lines = linesOf(read(QStringLiteral("exp_survey.ardat")));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.count(Header), 1);
}

// What scripts read of a survey and its pages once the survey ran on an 800 x 600 canvas.
TEST_F(SurveyRunTest, SurveyAndPagePropertiesReadTheResolvedSettings)
{
    const QString script = QStringLiteral("<defaults>\n/canvassize = (800px, 600px)\n/windowsize = (800px, 600px)\n</defaults>\n") +
                           TwoPages + RunTwiceAndCount +
                           QStringLiteral("<data>\n/columns = [survey.exp.currentpagenumber, survey.exp.leftmargin, "
                                          "survey.exp.filename, survey.exp.navigationbuttonwidth, "
                                          "surveypage.first.nextlabel, surveypage.first.topmargin, surveypage.second.showbackbutton]\n</data>\n");
    ASSERT_TRUE(run(script)) << receivedText();
    const QStringList lines = linesOf(read(QStringLiteral("exp.ardat")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("2\t80\texp_survey\tundefined\tNext\t48\t-1"));
}

// Writing a font height gives the survey or page a font of its own, copied from the one it used:
// what inherits from it follows, what it inherits from does not change.
TEST_F(SurveyRunTest, WrittenFontHeightsGiveTheirOwnersAFont)
{
    const QString script = TwoPages + QStringLiteral(R"(
<text counts>
/items = ("x")
</text>
<trial check>
/stimulustimes = [0 = counts]
/validresponse = (" ")
</trial>
<block counting>
/trials = [1 = check]
</block>
<expt>
/onexptbegin = [survey.exp.itemfontheight = 30; surveypage.first.fontheight = 25; surveypage.second.subcaptionfontheight = 12]
/blocks = [1 = exp; 2 = counting]
</expt>
<data>
/columns = [survey.exp.itemfontheight, survey.exp.responsefontheight, survey.exp.pagefontheight,
surveypage.first.fontheight, surveypage.first.itemfontheight, surveypage.second.subcaptionfontheight,
surveypage.second.responsefontheight]
</data>
)");
    ASSERT_TRUE(run(script)) << receivedText();
    const QStringList lines = linesOf(read(QStringLiteral("exp.ardat")));
    ASSERT_EQ(lines.size(), 2);
    const QStringList cells = lines.at(1).split(u'\t');
    ASSERT_EQ(cells.size(), 7) << lines.at(1).toStdString();
    EXPECT_EQ(cells.at(0), QStringLiteral("30"));
    EXPECT_EQ(cells.at(1), QStringLiteral("30"));
    EXPECT_NE(cells.at(2), QStringLiteral("30"));
    EXPECT_EQ(cells.at(3), QStringLiteral("25"));
    EXPECT_EQ(cells.at(4), QStringLiteral("30"));
    EXPECT_EQ(cells.at(5), QStringLiteral("12"));
    EXPECT_EQ(cells.at(6), QStringLiteral("30"));
}

TEST_F(SurveyRunTest, WithoutLabelsOnlyValuesLinesAreWritten)
{
    ASSERT_TRUE(run(TwoPages + QStringLiteral("<data>\n/labels = false\n</data>\n"))) << receivedText();
    const QStringList lines = linesOf(read(QStringLiteral("exp_survey.ardat")));
    ASSERT_EQ(lines.size(), 1);
    expectValues(lines.at(0));
}

// An encrypted survey file is one file per program run, written once at its end with every run of
// the survey in it, under the survey's own key, else the data element's (never the upload
// password).
TEST_F(SurveyRunTest, AnEncryptedSurveyFileHoldsTheLinesOfTheWholeRun)
{
    struct Case
    {
        const char* data;
        const char* survey;
        const char* key;
    };
    const Case cases[] = {
        {"/encrypt = true\n", "", ""},
        {"/encrypt = true(\"k3y\")\n/password = \"upload\"\n", "", "k3y"},
        {"", "/encrypt = true(\"own\")\n", "own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + c.survey);
        QString script = TwoPages + RunTwiceAndCount + QStringLiteral("<data>\n%1</data>\n").arg(QLatin1String(c.data));
        script.replace(QStringLiteral("/pages = [1 = first; 2 = second]\n"),
                       QStringLiteral("/pages = [1 = first; 2 = second]\n%1").arg(QLatin1String(c.survey)));
        ASSERT_TRUE(run(script)) << receivedText();
        const QStringList encrypted = QDir(folderPath()).entryList({QStringLiteral("exp_survey_17_*.ardatc")}, QDir::Files);
        ASSERT_EQ(encrypted.size(), 1) << files().join(u' ').toStdString();
        QByteArray document;
        ASSERT_EQ(EncryptedDocument::decrypt(read(encrypted.at(0)), QLatin1String(c.key), PasswordEncoding::Latin1, document),
                  EncryptedDocument::Status::Ok);
        const QStringList lines = linesOf(document);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines.at(0), Header);
        expectValues(lines.at(1));
        expectValues(lines.at(2));
        for (const QString& name : files())
            QFile::remove(path(name));
    }
}

TEST_F(SurveyRunTest, ASurveyThatDoesNotRecordWritesNoFile)
{
    QString script = TwoPages;
    script.replace(QStringLiteral("/pages = [1 = first; 2 = second]\n"),
                   QStringLiteral("/pages = [1 = first; 2 = second]\n/recorddata = false\n"));
    ASSERT_TRUE(run(script)) << receivedText();
    EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
}

// The columns of the pages' items: the member pages in the order /pages first names them, a page
// listed twice once; the monkey's answers and the latencies in them.
TEST_F(SurveyRunTest, TheItemColumnsFollowTheMemberPagesOnce)
{
    testing::TestSurveyItemFactory items;
    const QString script = QStringLiteral(R"(
<textbox q1>
</textbox>
<textbox q2>
</textbox>
<textbox q3>
</textbox>
<surveypage one>
/questions = [1 = q1; 2 = q2]
</surveypage>
<surveypage two>
/questions = [1 = q3]
</surveypage>
<survey answers>
/pages = [1 = two; 2 = one; 3 = two]
</survey>
)");
    ASSERT_TRUE(run(script)) << receivedText();
    const QStringList lines = linesOf(read(QStringLiteral("answers.ardat")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), Header + QStringLiteral("q3_response\tq3_latency\tq1_response\tq1_latency\tq2_response\tq2_latency\t"));
    expectValues(lines.at(1), QStringLiteral("monkey q3\t\\d+\tmonkey q1\t\\d+\tmonkey q2\t\\d+\t"));
    // Questions are numbered across the pages: q3 is question 1 on page 1 and question 4 on page 3.
    QStringList layouts;
    for (const QString& line : items.logs->value(QStringLiteral("q3"))) {
        if (line.startsWith(QStringLiteral("layout ")))
            layouts << line.section(u' ', 1, 2);
    }
    // (The monkey goes Back now and then: pages shown again keep their numbers.)
    layouts.removeDuplicates();
    EXPECT_EQ(layouts, (QStringList{QStringLiteral("1 1"), QStringLiteral("3 4")}));
}

// Back and Next over a single page and over an entry of two pages: the history is walked back and
// forward with the page and question numbers of the first showing and the answers given then, the
// last page says Finish, the first has no Back, and selection goes on after the history.
TEST_F(SurveyRunTest, BackAndNextWalkTheHistoryOfPages)
{
    testing::TestSurveyItemFactory items;
    items.typed = {{QStringLiteral("a"), {QStringLiteral("A1"), QString()}},
                   {QStringLiteral("b"), {QStringLiteral("B1"), QString(), QStringLiteral("B3")}},
                   {QStringLiteral("c"), {QStringLiteral("C1")}},
                   {QStringLiteral("d"), {QStringLiteral("D1")}}};
    const QString script = QStringLiteral(R"(
<textbox a>
</textbox>
<textbox b>
</textbox>
<textbox c>
</textbox>
<textbox d>
</textbox>
<surveypage p1>
/caption = "one"
/questions = [1 = a]
</surveypage>
<surveypage p2>
/caption = "two"
/questions = [1 = b]
</surveypage>
<surveypage p3>
/caption = "three"
/questions = [1 = c]
</surveypage>
<surveypage p4>
/caption = "four"
/questions = [1 = d]
</surveypage>
<survey answers>
/pages = [1 = p1; 2 = p2, p3; 3 = p4]
</survey>
)");
    constexpr int Next = 5005;
    constexpr int Back = 5006;
    clickInOrder({Next, Next, Back, Back, Next, Next, Next, Next});
    ASSERT_TRUE(run(script, QStringLiteral("human"))) << receivedText();

    const auto layouts = [&](const QString& item) {
        QStringList found;
        for (const QString& line : items.logs->value(item)) {
            if (line.startsWith(QStringLiteral("layout ")))
                found << line.section(u' ', 1, -2);
        }
        return found;
    };
    EXPECT_EQ(layouts(QStringLiteral("a")), (QStringList{QStringLiteral("1) one 1 back:0 last:0"),
                                                         QStringLiteral("1) one 1 back:0 last:0")}));
    EXPECT_EQ(layouts(QStringLiteral("b")), (QStringList{QStringLiteral("2) two 2 back:1 last:0"),
                                                         QStringLiteral("2) two 2 back:1 last:0"),
                                                         QStringLiteral("2) two 2 back:1 last:0")}));
    EXPECT_EQ(layouts(QStringLiteral("c")), (QStringList{QStringLiteral("3) three 3 back:1 last:0"),
                                                         QStringLiteral("3) three 3 back:1 last:0")}));
    EXPECT_EQ(layouts(QStringLiteral("d")), QStringList{QStringLiteral("4) four 4 back:1 last:1")});
    // The answers of a page shown again are those given before.
    EXPECT_TRUE(items.logs->value(QStringLiteral("b")).contains(QStringLiteral("set B1")));
    EXPECT_TRUE(items.logs->value(QStringLiteral("a")).contains(QStringLiteral("set A1")));

    const QStringList lines = linesOf(read(QStringLiteral("answers.ardat")));
    ASSERT_EQ(lines.size(), 2);
    expectValues(lines.at(1), QStringLiteral("A1\t\\d+\tB3\t\\d+\tC1\t\\d+\tD1\t\\d+\t"));
}

// An answer with line breaks and tabs reaches the file as one cell of one line.
TEST_F(SurveyRunTest, SurveyCellsKeepTheirLine)
{
    testing::TestSurveyItemFactory items;
    items.typed = {{QStringLiteral("q1"), {QStringLiteral("a\r\nb\tc\rd")}}};
    clickInOrder({5005});
    ASSERT_TRUE(run(OnePageOneItem, QStringLiteral("human"))) << receivedText();
    const QStringList lines = linesOf(read(QStringLiteral("answers.ardat")));
    ASSERT_EQ(lines.size(), 2);
    expectValues(lines.at(1), QStringLiteral("a b c d\t\\d+\t"));
}

// What a page does with a click: Back is taken with an invalid answer, Next is refused and the
// page stays with the item's caption flagged; the simulated run modes take every answer and
// redraw nothing.
TEST_F(SurveyRunTest, ThePageAnswerRules)
{
    constexpr int Next = 5005;
    constexpr int Back = 5006;
    const QString script = QStringLiteral(R"(
<textbox a>
</textbox>
<textbox b>
/required = true
</textbox>
<surveypage p1>
/questions = [1 = a]
</surveypage>
<surveypage p2>
/questions = [1 = b]
</surveypage>
<survey answers>
/pages = [1 = p1; 2 = p2]
</survey>
)");
    {
        testing::TestSurveyItemFactory items;
        // b is empty at its first two showings, answered at the third.
        items.typed = {{QStringLiteral("a"), {QStringLiteral("A")}},
                       {QStringLiteral("b"), {QString(), QString(), QStringLiteral("B")}}};
        clickInOrder({Next, Back, Next, Next, Back, Next, Next});
        ASSERT_TRUE(run(script, QStringLiteral("human"))) << receivedText();
        const QStringList log = items.logs->value(QStringLiteral("b"));
        EXPECT_EQ(log.count(QStringLiteral("draw")), 3) << log.join(u'|').toStdString();
        EXPECT_EQ(log.count(QStringLiteral("flag 0")), 1) << log.join(u'|').toStdString();
        EXPECT_EQ(log.count(QStringLiteral("flag 1")), 1) << log.join(u'|').toStdString();
        const QStringList lines = linesOf(read(QStringLiteral("answers.ardat")));
        ASSERT_EQ(lines.size(), 2);
        expectValues(lines.at(1), QStringLiteral("A\t\\d+\tB\t\\d+\t"));
    }
    for (const QString& mode : {QStringLiteral("monkey"), QStringLiteral("fast")}) {
        testing::TestSurveyItemFactory items;
        items.silent = {QStringLiteral("b")};
        ASSERT_TRUE(run(script, mode)) << mode.toStdString() << receivedText();
        const QStringList log = items.logs->value(QStringLiteral("b"));
        EXPECT_TRUE(log.contains(QStringLiteral("validate"))) << log.join(u'|').toStdString();
        EXPECT_FALSE(log.join(u'|').contains(QStringLiteral("flag"))) << log.join(u'|').toStdString();
    }
}

TEST_F(SurveyRunTest, AFolderThatCannotBeWrittenFailsBeforeAnyPage)
{
    const QString missing = path(QStringLiteral("missing/"));
    QString script = TwoPages;
    script.replace(QStringLiteral("/pages = [1 = first; 2 = second]\n"),
                   QStringLiteral("/pages = [1 = first; 2 = second]\n/file = \"%1\"\n").arg(missing));
    EXPECT_FALSE(run(script));
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError)
                    .contains(QStringLiteral("Unable to access the data file at \"%1\". Verify this is a valid path.").arg(missing)))
        << receivedText();
    EXPECT_TRUE(files().isEmpty());
}

// A disk that fails while the survey writes: the header and the values line go to the backup save
// (a simulated run saves on the simulated machine's desktop).
TEST_F(SurveyRunTest, LinesTheDiskRefusedGoToTheBackupSave)
{
    m_disk.failSyncs(EIO);
    EXPECT_FALSE(run(TwoPages));
    m_disk.reset();
    const QDir desktop(path(QStringLiteral("desktop")));
    const QStringList saved = desktop.entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1) << receivedText();
    QFile file(desktop.filePath(saved.at(0)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = linesOf(file.readAll());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), Header);
    expectValues(lines.at(1));
}

// A trial named in /pages is refused when the script is built.
TEST_F(SurveyRunTest, ATrialInPagesFailsTheBuild)
{
    EXPECT_FALSE(run(QStringLiteral("<trial t>\n/validresponse = (\" \")\n</trial>\n<survey s>\n/pages = [1 = t]\n</survey>\n")));
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).contains(QStringLiteral("Could not add 't' to event list.")))
        << receivedText();
}

// A page on its own in a block writes a main data row: its name and an empty response.
TEST_F(SurveyRunTest, APageInABlockWritesAMainDataRow)
{
    ASSERT_TRUE(run(QStringLiteral(R"(
<surveypage welcome>
/caption = "Welcome"
</surveypage>
<block b>
/trials = [1 = welcome]
</block>
<data>
/columns = [trialcode, response]
</data>
)"))) << receivedText();
    EXPECT_EQ(QString::fromUtf8(read(QStringLiteral("exp.ardat"))), QStringLiteral("trialcode\tresponse\r\nwelcome\t\r\n"));
}

// Where the navigation buttons stand on an 800 x 600 canvas: a lone page shows Finish right of
// the centre, 10 % above the bottom; the second page of a survey also shows Back left of it.
TEST_F(SurveyRunTest, TheNavigationButtonsStandBelowTheCentre)
{
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "the control log belongs to the simulated controls";
    const QString defaults = QStringLiteral("<defaults>\n/canvassize = (800px, 600px)\n/windowsize = (800px, 600px)\n</defaults>\n");
    const auto created = [] {
        QStringList found;
        for (const platform::SimControlRecord& record : platform::simControlLog().records(QStringLiteral("create")))
            found << QStringLiteral("%1 %2 (%3, %4, %5, %6)")
                         .arg(record.id)
                         .arg(record.text)
                         .arg(record.rect.x())
                         .arg(record.rect.y())
                         .arg(record.rect.width())
                         .arg(record.rect.height());
        return found;
    };

    platform::simControlLog().clear();
    platform::SimParticipant::setNextScript(QStringLiteral("click 5005\n"));
    ASSERT_TRUE(run(defaults + QStringLiteral(R"(
<surveypage alone>
/navigationbuttonsize = (100px, 40px)
</surveypage>
<block b>
/trials = [1 = alone]
</block>
)"), QStringLiteral("human"))) << receivedText();
    EXPECT_EQ(created(), QStringList{QStringLiteral("5005 Finish (440, 500, 100, 40)")});

    platform::simControlLog().clear();
    platform::SimParticipant::setNextScript(QStringLiteral("click 5005\nclick 5005\n"));
    ASSERT_TRUE(run(defaults + QStringLiteral(R"(
<surveypage first>
</surveypage>
<surveypage second>
</surveypage>
<survey s>
/pages = [1 = first; 2 = second]
/navigationbuttonsize = (100px, 40px)
</survey>
)"), QStringLiteral("human"))) << receivedText();
    EXPECT_EQ(created(), (QStringList{QStringLiteral("5005 Next (440, 500, 100, 40)"),
                                      QStringLiteral("5005 Finish (440, 500, 100, 40)"),
                                      QStringLiteral("5006 Back (260, 500, 100, 40)")}));
}

// A caption and an image between two questions: the second question keeps number 2, and only
// the questions have columns.
TEST_F(SurveyRunTest, CaptionsAndImagesTakeNoNumberAndNoColumn)
{
    testing::TestSurveyItemFactory items;
    QImage dot(40, 30, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    ASSERT_TRUE(dot.save(path(QStringLiteral("dot.png")), "PNG"));
    ASSERT_TRUE(run(QStringLiteral(R"(
<textbox q1>
</textbox>
<textbox q2>
</textbox>
<caption between>
/caption = "Now <% 1 + 1 %> pictures"
/subcaption = "of dots"
</caption>
<image dot>
/caption = "A dot"
/items = ("dot.png")
</image>
<surveypage p>
/caption = "P"
/questions = [1 = q1; 2 = between; 3 = dot; 4 = q2]
</surveypage>
<survey answers>
/pages = [1 = p]
</survey>
)"))) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).isEmpty()) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
    const QStringList lines = linesOf(read(QStringLiteral("answers.ardat")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), Header + QStringLiteral("q1_response\tq1_latency\tq2_response\tq2_latency\t"));
    QStringList numbers;
    for (const QString& line : items.logs->value(QStringLiteral("q2"))) {
        if (line.startsWith(QStringLiteral("layout ")))
            numbers << line.section(QStringLiteral(" back:"), 0, 0).section(u' ', -1);
    }
    numbers.removeDuplicates();
    EXPECT_EQ(numbers, QStringList{QStringLiteral("2")});
}

// What captions and images refuse, each reported while the script is built (an attribute the
// element does not know is a warning).
TEST_F(SurveyRunTest, RefusedSettingsAreReported)
{
    QFile garbage(path(QStringLiteral("broken.png")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture at all");
    garbage.close();
    // A picture file cut short: its header reads, its pixels do not.
    QImage dot(40, 30, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && dot.save(&buffer, "PNG"));
    QFile cut(path(QStringLiteral("cut.png")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    struct Case
    {
        const char* element;
        const char* attribute;
        const char* message;
    };
    const Case cases[] = {
        {"caption", "/required = true", "/required is not a known attribute."},
        {"caption", "/validresponse = (\"a\")", "/validresponse is not a known attribute."},
        {"caption", "/correctresponse = (\"a\")", "/correctresponse is not a known attribute."},
        {"caption", "/orientation = vertical", "/orientation is not a known attribute."},
        {"caption", "/responsefontstyle = (\"Arial\", 3%)", "/responsefontstyle is not a known attribute."},
        {"image", "/required = false", "/required is not a known attribute."},
        {"image", "/items = (\"broken.png\")", "Unable to load the picture '"},
        {"image", "/items = (\"cut.png\")", "Unable to load the picture '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute);
        clearReceived();
        run(QStringLiteral("<%1 item>\n/caption = \"c\"\n%2\n</%1>\n<surveypage p>\n/questions = [1 = item]\n"
                           "</surveypage>\n")
                .arg(QLatin1String(c.element), QLatin1String(c.attribute)));
        bool found = false;
        for (const QString& text : received(RuntimeMessageKind::ScriptError) + received(RuntimeMessageKind::ScriptWarning))
            found = found || text.contains(QLatin1String(c.message));
        EXPECT_TRUE(found) << receivedText();
    }
}

} // namespace
} // namespace arvella
