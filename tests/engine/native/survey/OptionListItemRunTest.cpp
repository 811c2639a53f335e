// Drop-down and list box items in whole scripts on the simulated platform: the monkey's
// /monkeyresponse, the simulated participant who must choose before Next goes on, the answers
// shown again after Back, and the drop-down's close-up redraw on an old system. The survey's own
// data file holds the answers.

#include "engine/host/ComputerBase.h"
#include "engine/native/host/Computer.h"
#include "platform/controls/SimControlLog.h"
#include "platform/controls/SimParticipant.h"
#include "tests/support/SurveyItemRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace arvella {
namespace {

// Two pages: a drop-down with values and a list box without, then a caption.
const QString TwoPages = QStringLiteral(R"(
<dropdown country>
/caption = "Country"
/options = ("France", "Spain", "Italy")
/optionvalues = ("fr", "es", "it")
/monkeyresponse = ("Italy")
</dropdown>
<listbox colour>
/caption = "Colour"
/options = ("red", "green", "blue")
/monkeyresponse = ("green")
</listbox>
<caption thanks>
/caption = "Thank you"
</caption>
<surveypage first>
/questions = [1 = country; 2 = colour]
</surveypage>
<surveypage second>
/questions = [1 = thanks]
</surveypage>
<survey answers>
/pages = [1 = first; 2 = second]
</survey>
)");

constexpr int Next = 5005;
constexpr int Back = 5006;

// The system code of the process's computer while it lives (the computer gathers it from the
// machine, which is never an old one here).
class OsCodeOverride
{
public:
    explicit OsCodeOverride(qint32 code) : m_computer(&Computer::instance())
    {
        m_saved = m_computer->*codeField();
        m_computer->*codeField() = code;
    }
    ~OsCodeOverride() { m_computer->*codeField() = m_saved; }
    OsCodeOverride(const OsCodeOverride&) = delete;
    OsCodeOverride& operator=(const OsCodeOverride&) = delete;

private:
    // The field as a member of every computer.
    struct Access : ComputerBase
    {
        static qint32 ComputerBase::*field() { return &Access::m_osCode; }
    };
    static qint32 ComputerBase::*codeField() { return Access::field(); }

    ComputerBase* m_computer;
    qint32 m_saved = oscode::None;
};

class OptionListItemRunTest : public testsupport::SurveyItemRun
{
protected:
    void TearDown() override
    {
        qunsetenv("ARVELLA_FRAMELOG");
        SurveyItemRun::TearDown();
    }

    // The survey file's lines (header first), each split at its tabs.
    QList<QStringList> surveyLines() const
    {
        QFile file(QDir(folderPath()).filePath(QStringLiteral("answers.ardat")));
        QList<QStringList> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.split(u'\t');
        return lines;
    }
    // The cells of the columns in the survey file's last line.
    QStringList answers(const QStringList& columns) const
    {
        const QList<QStringList> lines = surveyLines();
        QStringList cells;
        if (lines.size() < 2)
            return cells;
        for (const QString& column : columns)
            cells << lines.last().value(lines.first().indexOf(column), QStringLiteral("(none)"));
        return cells;
    }
    static QStringList columns() { return {QStringLiteral("country_response"), QStringLiteral("colour_response")}; }
};

// The monkey picks the one /monkeyresponse of each; the answer is the option's value, else its
// text.
TEST_F(OptionListItemRunTest, TheMonkeyPicksItsResponseAndTheValueIsRecorded)
{
    ASSERT_TRUE(run(TwoPages, QStringLiteral("monkey"))) << receivedText();
    const QList<QStringList> lines = surveyLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().join(u'\t').endsWith(
        QStringLiteral("country_response\tcountry_latency\tcolour_response\tcolour_latency\t")))
        << lines.first().join(u'\t').toStdString();
    EXPECT_EQ(answers(columns()), (QStringList{QStringLiteral("it"), QStringLiteral("green")}));
}

// Next refuses the page while a list is untouched or only has the focus; once both are chosen it
// goes on.
TEST_F(OptionListItemRunTest, NextWaitsUntilBothAreChosen)
{
    const QString actions = QStringLiteral("click %1\nclick 5555\nkey Tab\nclick %1\nchoose 5555 1\nclick %1\n"
                                           "choose 5556 2\nclick %1\nclick %1\n")
                                .arg(Next);
    ASSERT_TRUE(runAs(TwoPages, actions)) << receivedText();
    EXPECT_EQ(answers(columns()), (QStringList{QStringLiteral("es"), QStringLiteral("blue")}));
}

// Back to the first page shows the answers given there.
TEST_F(OptionListItemRunTest, AfterBackEachShowsItsStoredAnswer)
{
    const QString actions =
        QStringLiteral("choose 5555 2\nchoose 5556 0\nclick %1\nclick %2\nclick %1\nclick %1\n").arg(Next).arg(Back);
    ASSERT_TRUE(runAs(TwoPages, actions)) << receivedText();
    EXPECT_EQ(answers(columns()), (QStringList{QStringLiteral("it"), QStringLiteral("red")}));
    // Each list was made twice; the second time the page selected the stored answer itself.
    QStringList selected;
    int made = 0;
    for (const platform::SimControlRecord& record : platform::simControlLog().records()) {
        if (record.event == QLatin1String("create") && record.id == 5555)
            ++made;
        if (made == 2 && record.event == QLatin1String("select") && (record.id == 5555 || record.id == 5556))
            selected << QStringLiteral("%1 %2").arg(record.id).arg(record.text);
    }
    EXPECT_EQ(made, 2);
    EXPECT_EQ(selected, (QStringList{QStringLiteral("5555 Italy"), QStringLiteral("5556 red")}));
}

// The drop-down's close-up presents the frame again (waiting for the vertical blank) only where
// the computer is as old as Windows XP.
TEST_F(OptionListItemRunTest, TheCloseUpPresentsAgainOnAnOldSystemOnly)
{
    const QString actions = QStringLiteral("choose 5555 1\nchoose 5556 1\nclick %1\nclick %1\n").arg(Next);
    const auto framesOfRun = [&](qint32 osCode) {
        const OsCodeOverride system(osCode);
        const QString path = QDir(folderPath()).filePath(QStringLiteral("frames-%1.log").arg(osCode));
        qputenv("ARVELLA_FRAMELOG", QFile::encodeName(path));
        EXPECT_TRUE(runAs(TwoPages, actions)) << receivedText();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> frames;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("frame\t"))
                frames << line;
        }
        return frames;
    };
    const QList<QByteArray> today = framesOfRun(oscode::Linux);
    const QList<QByteArray> old = framesOfRun(oscode::WinXp);
    ASSERT_FALSE(today.isEmpty());
    EXPECT_EQ(old.size(), today.size() + 1);
    EXPECT_EQ(platform::simControlLog().records(QStringLiteral("closeup")).size(), 1);
    EXPECT_EQ(answers(columns()), (QStringList{QStringLiteral("es"), QStringLiteral("green")}));
}

} // namespace
} // namespace arvella
