// Radio buttons and check boxes in whole surveys run on the simulated platform (800 x 600), by the
// simulated participant or the monkey: what the survey's data file holds, which answers a page
// refuses, the other option's text box, answers shown again after Back, and where the buttons go.

#include "engine/host/RuntimeMessage.h"
#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "platform/core/Platform.h"
#include "tests/support/SimControlsCreated.h"
#include "tests/support/SurveyItemRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace arvella {
namespace {

const QString Screen = QStringLiteral("<defaults>\n/canvassize = (800px, 600px)\n/windowsize = (800px, 600px)\n</defaults>\n");
const QString FixedColumns = QStringLiteral("date\ttime\tgroup\tsubject\tbuild\t");

// Ids of the navigation buttons.
constexpr int Next = 5005;
constexpr int Back = 5006;

class OptionItemRunTest : public testsupport::SurveyItemRun
{
protected:
    // Runs items and pages with the survey s over pages, the participant acting from actions;
    // without actions, by the monkey.
    bool runSurvey(const QString& items, const QString& pages, const QString& actions = QString())
    {
        const QString script = Screen + items + QStringLiteral("<survey s>\n/pages = [%1]\n</survey>\n").arg(pages);
        if (actions.isEmpty())
            return run(script, QStringLiteral("monkey"));
        platform::SimParticipant::setNextScript(actions);
        return run(script, QStringLiteral("human"));
    }

    // The survey file's header behind the fixed columns, and its values line behind them with the
    // latencies as "L"; empty when the file does not hold exactly those two lines.
    std::pair<QString, QString> surveyFile() const
    {
        QFile file(QDir(folderPath()).filePath(QStringLiteral("s.ardat")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (lines.size() != 2 || !lines.at(0).startsWith(FixedColumns))
            return {};
        QStringList cells = lines.at(1).split(u'\t').mid(5);
        const QStringList columns = lines.at(0).mid(FixedColumns.size()).split(u'\t');
        for (int i = 0; i < cells.size() && i < columns.size(); ++i) {
            if (columns.at(i).endsWith(QStringLiteral("_latency")) && QRegularExpression(QStringLiteral("^\\d+$")).match(cells.at(i)).hasMatch())
                cells[i] = QStringLiteral("L");
        }
        return {lines.at(0).mid(FixedColumns.size()), cells.join(u'\t')};
    }

    // "id kind x,y wxh text" of each control made, in order.
    static QStringList created() { return testsupport::createdControls(); }
};

// The answers a participant's clicks and typing give, and those a page refuses: a refused Next
// leaves the page up, so the line written holds what the last Next took.
TEST_F(OptionItemRunTest, TheParticipantsChoicesReachTheSurveyFile)
{
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "the participant acts on the simulated controls";
    struct Case
    {
        const char* name;
        const char* item;
        // The radio buttons of q are 5555 on; the first box shown takes the next id.
        const char* actions;
        const char* header;
        const char* values;
    };
    const Case cases[] = {
        {"radio other refused while its box is empty, then taken with its text",
         "<radiobuttons q>\n/options = (\"red\", \"green\")\n/other = \"Other:\"\n</radiobuttons>\n",
         "click 5557\nclick 5005\nclick 5558\ntype blue\nclick 5005\n",
         "q_response\tq_latency\tqother_response\tqother_latency\t", "Other:\tL\tblue\tL\t"},
        {"radio other text dropped when another option is chosen (after Next refused the other)",
         "<radiobuttons q>\n/options = (\"red\", \"green\")\n/other = \"Other:\"\n/validresponse = (\"red\")\n</radiobuttons>\n",
         "click 5557\nclick 5558\ntype blue\nclick 5005\nclick 5555\nclick 5005\n",
         "q_response\tq_latency\tqother_response\tqother_latency\t", "red\tL\t\tL\t"},
        {"values for the listed options alone: the other option answers its text",
         "<radiobuttons q>\n/options = (\"red\", \"green\")\n/optionvalues = (\"1\", \"2\")\n/other = \"Other:\"\n</radiobuttons>\n",
         "click 5557\nclick 5558\ntype blue\nclick 5005\n",
         "q_response\tq_latency\tqother_response\tqother_latency\t", "Other:\tL\tblue\tL\t"},
        {"radio answers are values when given",
         "<radiobuttons q>\n/options = (\"red\", \"green\")\n/optionvalues = (\"1\", \"2\")\n</radiobuttons>\n",
         "click 5556\nclick 5005\n", "q_response\tq_latency\t", "2\tL\t"},
        {"check boxes: none and three refused by the range, two taken",
         "<checkboxes q>\n/options = (\"a\", \"b\", \"c\")\n/range = (1, 2)\n/required = false\n</checkboxes>\n",
         "click 5005\nclick 5555\nclick 5556\nclick 5557\nclick 5005\nclick 5556\nclick 5005\n",
         "qoption1_response\tqoption1_latency\tqoption2_response\tqoption2_latency\tqoption3_response\tqoption3_latency\t",
         "a\tL\t\tL\tc\tL\t"},
        {"check boxes: valid values judge only what is checked",
         "<checkboxes q>\n/options = (\"a\", \"b\", \"c\")\n/validresponse = (\"a\", \"b\")\n</checkboxes>\n",
         "click 5557\nclick 5005\nclick 5557\nclick 5555\nclick 5005\n",
         "qoption1_response\tqoption1_latency\tqoption2_response\tqoption2_latency\tqoption3_response\tqoption3_latency\t",
         "a\tL\t\tL\t\tL\t"},
        {"check boxes with an other box: a column per option, the other's too, then the text",
         "<checkboxes q>\n/options = (\"a\", \"b\")\n/other = \"More:\"\n/validresponse = (\"b\", \"More:\", \"x\")\n</checkboxes>\n",
         "click 5556\nclick 5557\nclick 5558\ntype y\nclick 5005\nclick 5558\nkey Backspace\ntype x\nclick 5005\n",
         "qoption1_response\tqoption1_latency\tqoption2_response\tqoption2_latency\tqoption3_response\tqoption3_latency\t"
         "qother_response\tqother_latency\t",
         "\tL\tb\tL\tMore:\tL\tx\tL\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runSurvey(QLatin1String(c.item) + QStringLiteral("<surveypage p>\n/questions = [1 = q]\n</surveypage>\n"),
                              QStringLiteral("1 = p"), QLatin1String(c.actions)))
            << receivedText();
        const auto [header, values] = surveyFile();
        EXPECT_EQ(header, QLatin1String(c.header));
        EXPECT_EQ(values, QLatin1String(c.values));
        QFile::remove(QDir(folderPath()).filePath(QStringLiteral("s.ardat")));
    }
}

// Back to a page: every option shows the answer given, and a chosen other option its box with its
// text, which a click on the option keeps.
TEST_F(OptionItemRunTest, AfterBackThePageShowsItsAnswersAndOtherTexts)
{
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "the participant acts on the simulated controls";
    const QString items = QStringLiteral(R"(
<radiobuttons r>
/options = ("red", "green")
/other = "Other:"
</radiobuttons>
<checkboxes c>
/options = ("a", "b")
/other = "More:"
</checkboxes>
<surveypage one>
/questions = [1 = r; 2 = c]
</surveypage>
<surveypage two>
</surveypage>
)");
    // r: 5555-5557, c: 5558-5560; the boxes as clicked: r's 5561, c's 5562. Shown again, the boxes
    // come with the restored answers: r's 5561, c's 5562 again.
    const QString actions = QStringLiteral("click 5557\nclick 5561\ntype blue\nclick 5558\nclick 5560\nclick 5562\ntype x\n"
                                           "click 5005\nclick 5006\nclick 5557\nclick 5005\nclick 5005\n");
    ASSERT_TRUE(runSurvey(items, QStringLiteral("1 = one; 2 = two"), actions)) << receivedText();
    const auto [header, values] = surveyFile();
    EXPECT_EQ(header, QStringLiteral("r_response\tr_latency\trother_response\trother_latency\t"
                                     "coption1_response\tcoption1_latency\tcoption2_response\tcoption2_latency\t"
                                     "coption3_response\tcoption3_latency\tcother_response\tcother_latency\t"));
    EXPECT_EQ(values, QStringLiteral("Other:\tL\tblue\tL\ta\tL\t\tL\tMore:\tL\tx\tL\t"));

    // What the controls showed after Back: the options checked as answered, the boxes with their
    // texts.
    const QList<platform::SimControlRecord> records = platform::simControlLog().records();
    qsizetype back = -1;
    for (qsizetype i = 0; i < records.size() && back < 0; ++i) {
        if (records.at(i).event == QLatin1String("click") && records.at(i).id == Back)
            back = i;
    }
    ASSERT_GE(back, 0);
    QStringList after;
    for (qsizetype i = back; i < records.size(); ++i) {
        const platform::SimControlRecord& record = records.at(i);
        if (record.event == QLatin1String("check") || (record.event == QLatin1String("text") && record.kind == QLatin1String("edit")))
            after << QStringLiteral("%1 %2 %3").arg(record.event).arg(record.id).arg(record.text);
    }
    for (const char* expected : {"check 5557", "text 5561 blue", "check 5558", "check 5560", "text 5562 x"}) {
        bool found = false;
        for (const QString& line : after)
            found = found || line.startsWith(QLatin1String(expected));
        EXPECT_TRUE(found) << expected << "\n" << after.join(u'\n').toStdString();
    }
}

// Control ids count from 5555 on every page in creation order; the radio buttons of one item
// are a group of their own, so choosing in one item leaves another's choice alone.
TEST_F(OptionItemRunTest, EveryItemChoosesApartAndIdsStartAgainOnEveryPage)
{
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "the participant acts on the simulated controls";
    const QString items = QStringLiteral(R"(
<textbox t>
</textbox>
<radiobuttons a>
/options = ("x", "y", "z")
</radiobuttons>
<radiobuttons b>
/options = ("u", "v")
</radiobuttons>
<radiobuttons c>
/options = ("p", "q")
</radiobuttons>
<surveypage one>
/questions = [1 = t; 2 = a; 3 = b]
</surveypage>
<surveypage two>
/questions = [1 = c]
</surveypage>
)");
    ASSERT_TRUE(runSurvey(items, QStringLiteral("1 = one; 2 = two"),
                          QStringLiteral("click 5555\ntype hi\nclick 5557\nclick 5560\nclick 5005\nclick 5556\nclick 5005\n")))
        << receivedText();
    QStringList ids;
    for (const QString& line : created())
        ids << line.section(u' ', 0, 1);
    ids.removeAll(QStringLiteral("5005 button"));
    ids.removeAll(QStringLiteral("5006 button"));
    EXPECT_EQ(ids, (QStringList{"5555 edit", "5556 radio", "5557 radio", "5558 radio", "5559 radio", "5560 radio",
                                "5555 radio", "5556 radio"}));
    const auto [header, values] = surveyFile();
    EXPECT_EQ(header, QStringLiteral("t_response\tt_latency\ta_response\ta_latency\tb_response\tb_latency\tc_response\tc_latency\t"));
    EXPECT_EQ(values, QStringLiteral("hi\tL\ty\tL\tv\tL\tq\tL\t"));
}

// The monkey answers every kind from its /monkeyresponse, and a chosen other option's box too.
TEST_F(OptionItemRunTest, TheMonkeyAnswersFromItsResponses)
{
    const QString items = QStringLiteral(R"(
<radiobuttons colour>
/options = ("red", "green", "blue")
/optionvalues = ("r", "g", "b")
/monkeyresponse = ("green")
</radiobuttons>
<radiobuttons pet>
/options = ("cat", "dog")
/other = "Other:"
/monkeyresponse = ("Other:")
</radiobuttons>
<checkboxes langs>
/options = ("en", "fr", "de")
/monkeyresponse = ("de")
</checkboxes>
<surveypage one>
/questions = [1 = colour; 2 = pet]
</surveypage>
<surveypage two>
/questions = [1 = langs]
</surveypage>
)");
    ASSERT_TRUE(runSurvey(items, QStringLiteral("1 = one; 2 = two"))) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).isEmpty()) << receivedText();
    const auto [header, values] = surveyFile();
    EXPECT_EQ(header, QStringLiteral("colour_response\tcolour_latency\tpet_response\tpet_latency\tpetother_response\tpetother_latency\t"
                                     "langsoption1_response\tlangsoption1_latency\tlangsoption2_response\tlangsoption2_latency\t"
                                     "langsoption3_response\tlangsoption3_latency\t"));
    EXPECT_EQ(values, QStringLiteral("g\tL\tOther:\tL\tmonkey\tL\t\tL\t\tL\tde\tL\t"));
}

// Options stack at least 16 px high and 5 px apart, each button titled with its text and a space;
// a random order is drawn once (the page shown again after Back keeps it) and keeps the other
// option last, where its box goes.
TEST_F(OptionItemRunTest, ButtonsStackInTheirOrderWithTheOtherOptionLast)
{
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "the control log belongs to the simulated controls";
    const QString items = QStringLiteral(R"(
<radiobuttons q>
/options = ("one", "two", "three", "four", "five", "six")
/other = "Other:"
/order = random
/responsefontstyle = ("Arial", 1%)
</radiobuttons>
<surveypage one>
/questions = [1 = q]
</surveypage>
<surveypage two>
</surveypage>
)");
    ASSERT_TRUE(runSurvey(items, QStringLiteral("1 = one; 2 = two"),
                          QStringLiteral("click 5561\nclick 5562\ntype x\nclick 5005\nclick 5006\nclick 5005\nclick 5005\n")))
        << receivedText();
    const QList<platform::SimControlRecord> made = platform::simControlLog().records(QStringLiteral("create"));
    QList<platform::SimControlRecord> first;
    QList<platform::SimControlRecord> again;
    for (const platform::SimControlRecord& record : made) {
        if (record.kind == QLatin1String("radio"))
            (first.size() < 7 ? first : again) << record;
    }
    ASSERT_EQ(first.size(), 7);
    ASSERT_EQ(again.size(), 7);
    QStringList texts;
    for (int i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect& rect = first.at(i).rect;
        EXPECT_EQ(first.at(i).id, 5555 + i);
        // Lines of the small font are lower: the least height holds.
        EXPECT_EQ(rect.height(), 16);
        if (i > 0)
            EXPECT_EQ(rect.top(), first.at(i - 1).rect.bottom() + 1 + 5);
        EXPECT_TRUE(first.at(i).text.endsWith(u' '));
        EXPECT_EQ(again.at(i).text, first.at(i).text);
        texts << first.at(i).text.trimmed();
    }
    EXPECT_EQ(texts.last(), QStringLiteral("Other:"));
    QStringList sorted = texts.mid(0, 6);
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"five", "four", "one", "six", "three", "two"}));
    // The box stands on the other option's row, right of its text.
    QRect box;
    for (const platform::SimControlRecord& record : made) {
        if (record.kind == QLatin1String("edit") && box.isNull())
            box = record.rect;
    }
    const QRect& other = first.last().rect;
    EXPECT_GE(box.left(), other.left() + 25);
    EXPECT_LT(box.top(), other.bottom());
    EXPECT_GT(box.bottom(), other.top());
    const auto [header, values] = surveyFile();
    EXPECT_EQ(header, QStringLiteral("q_response\tq_latency\tqother_response\tqother_latency\t"));
    EXPECT_EQ(values, QStringLiteral("Other:\tL\tx\tL\t"));
}

// What scripts read of option items once answered; an option emptied by a script shows a button
// without text (no character to average over), one added is shown after the others.
TEST_F(OptionItemRunTest, ScriptsReadTheChoicesThroughProperties)
{
    const QString script = Screen + QStringLiteral(R"(
<radiobuttons q>
/options = ("red", "green", "blue")
/optionvalues = ("r", "g", "b")
/monkeyresponse = ("green")
</radiobuttons>
<checkboxes c>
/options = ("a", "b", "c")
/monkeyresponse = ("c")
</checkboxes>
<surveypage p>
/questions = [1 = q; 2 = c]
</surveypage>
<survey s>
/pages = [1 = p]
</survey>
<text t>
/items = ("x")
</text>
<trial check>
/stimulustimes = [0 = t]
/validresponse = (" ")
</trial>
<block after>
/trials = [1 = check]
</block>
<expt>
/onexptbegin = [radiobuttons.q.option.3 = ""; radiobuttons.q.option = "extra"]
/blocks = [1 = s; 2 = after]
</expt>
<data>
/columns = [radiobuttons.q.selectedcaption, radiobuttons.q.selectedvalue, radiobuttons.q.option.2,
radiobuttons.q.optionvalue.2, radiobuttons.q.checked.2, radiobuttons.q.selectedcount, checkboxes.c.response,
checkboxes.c.response.1, checkboxes.c.response.3, checkboxes.c.selectedcount, radiobuttons.q.option.4]
</data>
)");
    ASSERT_TRUE(run(script, QStringLiteral("monkey"))) << receivedText();
    QFile file(QDir(folderPath()).filePath(QStringLiteral("exp.ardat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("green\tg\tgreen\tg\t1\t1\tc\t\tc\t1\textra"));
    if (platform::selectedBackend() == platform::Backend::Sim) {
        // The emptied option: its button holds the glyph alone.
        QList<platform::SimControlRecord> radios;
        for (const platform::SimControlRecord& record : platform::simControlLog().records(QStringLiteral("create"))) {
            if (record.kind == QLatin1String("radio"))
                radios << record;
        }
        // (The monkey may go back to the page: it shows the same buttons again.)
        ASSERT_GE(radios.size(), 4) << created().join(u'\n').toStdString();
        EXPECT_EQ(radios.at(2).rect.width(), 25);
        EXPECT_EQ(radios.at(3).id, 5558);
        EXPECT_EQ(radios.at(3).text, QStringLiteral("extra "));
    }
}

// What the build refuses in option items.
TEST_F(OptionItemRunTest, OptionSettingsThatDoNotFitAreReported)
{
    struct Case
    {
        const char* item;
        const char* message;
    };
    const Case cases[] = {
        {"<radiobuttons q>\n/options = (\"a\", \"b\", \"c\")\n/optionvalues = (\"1\", \"2\")\n</radiobuttons>\n",
         "The number of option values must be equal to the number of options."},
        {"<radiobuttons q>\n/options = (\"a\", \"b\")\n/other = \"Other:\"\n/optionvalues = (\"1\")\n</radiobuttons>\n",
         "The number of option values must be equal to the number of options."},
        {"<checkboxes q>\n/caption = \"c\"\n</checkboxes>\n", "Mandatory attribute is not defined."},
        {"<radiobuttons q>\n/options = (\"a\")\n/other = nobox\n</radiobuttons>\n", "Could not locate element 'nobox'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        clearReceived();
        EXPECT_FALSE(runSurvey(QLatin1String(c.item) + QStringLiteral("<surveypage p>\n/questions = [1 = q]\n</surveypage>\n"),
                               QStringLiteral("1 = p")));
        EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).join(u'\n').contains(QLatin1String(c.message))) << receivedText();
        EXPECT_EQ(received(RuntimeMessageKind::ScriptError).join(u'\n').count(QLatin1String(c.message)), 1) << receivedText();
    }
}

} // namespace
} // namespace arvella
