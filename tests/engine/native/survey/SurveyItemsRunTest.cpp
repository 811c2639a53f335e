// Whole surveys with every kind of item, run through the engine host on the simulated platform:
// the survey file's header and values line in monkey runs, and the build messages of items and
// pages.

#include "engine/host/RuntimeMessage.h"
#include "tests/support/SurveyItemRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace arvella {
namespace {

// Two pages on an 800 x 600 canvas, without a Back button: a caption, a text box, radio buttons
// and a drop-down with values on the first; check boxes, a list box and a slider on the second;
// the slider on both. Every question answers its one /monkeyresponse.
const QString EveryKind = QStringLiteral(R"(
<defaults>
/canvassize = (800px, 600px)
/windowsize = (800px, 600px)
</defaults>
<caption intro>
/caption = "Some questions"
</caption>
<textbox name>
/caption = "Your name?"
/monkeyresponse = ("Ada")
</textbox>
<radiobuttons colour>
/caption = "A colour?"
/options = ("red", "green", "blue")
/optionvalues = ("1", "2", "3")
/monkeyresponse = ("green")
</radiobuttons>
<dropdown size>
/caption = "A size?"
/options = ("small", "large")
/optionvalues = ("10", "20")
/monkeyresponse = ("large")
</dropdown>
<checkboxes fruit>
/caption = "Fruit you like?"
/options = ("apples", "pears", "plums")
/monkeyresponse = ("pears")
</checkboxes>
<listbox day>
/caption = "A day?"
/options = ("Monday", "Tuesday")
/monkeyresponse = ("Tuesday")
</listbox>
<slider mood>
/caption = "Your mood?"
/range = (0, 10)
/monkeyresponse = ("7")
</slider>
<surveypage one>
/questions = [1 = intro; 2 = name; 3 = colour; 4 = size; 5 = mood]
/showbackbutton = false
</surveypage>
<surveypage two>
/questions = [1 = fruit; 2 = day; 3 = mood]
/showbackbutton = false
</surveypage>
<survey exp>
/pages = [1 = one; 2 = two]
</survey>
)");

class SurveyItemsRunTest : public testsupport::SurveyItemRun
{
protected:
    QStringList lines(const QString& name) const
    {
        QFile file(QDir(folderPath()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << text.toStdString();
        text.chop(2);
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }

    // Whether a script error or warning of the last run contains text.
    static bool reported(const QString& text)
    {
        for (const QString& message :
             received(RuntimeMessageKind::ScriptError) + received(RuntimeMessageKind::ScriptWarning))
            if (message.contains(text))
                return true;
        return false;
    }
};

TEST_F(SurveyItemsRunTest, EveryKindWritesItsColumnsAndTheMonkeysAnswers)
{
    ASSERT_TRUE(run(EveryKind, QStringLiteral("monkey"))) << receivedText();
    QStringList written = lines(QStringLiteral("exp_survey.ardat"));
    ASSERT_EQ(written.size(), 2) << written.join(u'\n').toStdString();
    EXPECT_EQ(written.at(0).toStdString(),
              "date\ttime\tgroup\tsubject\tbuild\t"
              "name_response\tname_latency\tcolour_response\tcolour_latency\tsize_response\tsize_latency\t"
              "one_mood_response\tone_mood_latency\t"
              "fruitoption1_response\tfruitoption1_latency\tfruitoption2_response\tfruitoption2_latency\t"
              "fruitoption3_response\tfruitoption3_latency\tday_response\tday_latency\t"
              "two_mood_response\ttwo_mood_latency\t");
    // Each page's latency stands beside each of its answers.
    const QString values = QStringLiteral(
        "\\d{6}\t\\d\\d:\\d\\d:\\d\\d\t4\t17\t\\d+\\.\\d+\\.\\d+\\.\\d+\t"
        "Ada\t(\\d+)\t2\t\\1\t20\t\\1\t7\t\\1\t"
        "\t(\\d+)\tpears\t\\2\t\t\\2\tTuesday\t\\2\t7\t\\2\t");
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(values)).match(written.at(1)).hasMatch())
        << written.at(1).toStdString();
    EXPECT_TRUE(lines(QStringLiteral("exp.ardat")).isEmpty());

    // A second run adds one values line under the same header.
    ASSERT_TRUE(run(EveryKind, QStringLiteral("monkey"))) << receivedText();
    written = lines(QStringLiteral("exp_survey.ardat"));
    ASSERT_EQ(written.size(), 3);
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(values)).match(written.at(2)).hasMatch())
        << written.at(2).toStdString();
}

// What items and pages refuse while the script is built.
TEST_F(SurveyItemsRunTest, BuildMessages)
{
    struct Case
    {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"<radiobuttons q>\n/options = (\"a\", \"b\", \"c\")\n/optionvalues = (\"1\", \"2\")\n</radiobuttons>\n",
         "The number of option values must be equal to the number of options."},
        {"<checkboxes q>\n/caption = \"c\"\n</checkboxes>\n", "Mandatory attribute is not defined."},
        {"<dropdown q>\n/options = (\"a\")\n/other = \"else\"\n</dropdown>\n", "/other is not a known attribute."},
        {"<listbox q>\n/options = (\"a\")\n/other = \"else\"\n</listbox>\n", "/other is not a known attribute."},
        {"<caption q>\n/caption = \"c\"\n/required = true\n</caption>\n", "/required is not a known attribute."},
        {"<textbox q>\n/mask = \"[a-\"\n</textbox>\n", "Invalid regular expression:"},
        {"<image q>\n/caption = \"c\"\n/items = (\"bad.png\")\n</image>\n", "Unable to load the picture"},
    };
    // A picture file that holds no picture.
    QFile bad(QDir(folderPath()).filePath(QStringLiteral("bad.png")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        clearReceived();
        run(QString::fromUtf8(c.script) +
            QStringLiteral("<surveypage p>\n/questions = [1 = q]\n</surveypage>\n<survey exp>\n/pages = [1 = p]\n</survey>\n"));
        EXPECT_TRUE(reported(QString::fromUtf8(c.message))) << receivedText();
    }
    clearReceived();
    run(QStringLiteral("<textbox q>\n</textbox>\n<surveypage p>\n/questions = [1 = q; 3 = q]\n</surveypage>\n"
                       "<survey exp>\n/pages = [1 = p]\n</survey>\n"));
    EXPECT_TRUE(reported(QStringLiteral("surveypage 2 is unassigned."))) << receivedText();
}

// Texts a script writes into survey and page properties read back as written, into values and the data file.
TEST_F(SurveyItemsRunTest, WrittenTextsReadBackAsWritten)
{
    const QString script = QStringLiteral(R"(
<values>
/caption = ""
/subcaption = ""
/userid = ""
</values>
<surveypage p>
/ontrialbegin = [surveypage.p.caption = "Hello"; surveypage.p.subcaption = "there"; survey.exp.userid = "ada"]
</surveypage>
<survey exp>
/pages = [1 = p]
</survey>
<trial check>
/ontrialbegin = [values.caption = surveypage.p.caption; values.subcaption = surveypage.p.subcaption]
/ontrialbegin = [values.userid = survey.exp.userid]
/validresponse = (" ")
/timeout = 10
</trial>
<block counting>
/trials = [1 = check]
</block>
<expt>
/blocks = [1 = exp; 2 = counting]
</expt>
<data>
/columns = [values.caption, values.subcaption, values.userid]
</data>
)");
    ASSERT_TRUE(run(script, QStringLiteral("monkey"))) << receivedText();
    EXPECT_EQ(lines(QStringLiteral("exp.ardat")).join(u'\n').toStdString(),
              "values.caption\tvalues.subcaption\tvalues.userid\nHello\tthere\tada");
}

} // namespace
} // namespace arvella
