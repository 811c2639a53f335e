// Whole scripts with instruction pages run by the monkey through the engine host on the simulated
// platform: an expt's and its blocks' pre- and post-instructions and the blocks' feedback around
// recorded trials. The pages change nothing of the data, and each page sequence leaves its start
// in the audit file.

#include "tests/support/HostScriptRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace arvella {
namespace {

const QString Trials = QStringLiteral(R"(
<values>
/n = 0
</values>
<text x>
/items = ("x")
</text>
<trial t>
/stimulustimes = [0 = x]
/validresponse = (" ")
/timeout = 1000
/ontrialend = [values.n = values.n + 1]
</trial>
<data>
/audit = true
/columns = [blocknum, trialnum, trialcode, values.n]
</data>
)");

const QString Plain = QStringLiteral(R"(
<block b>
/trials = [1-3 = t]
</block>
<expt>
/blocks = [1-2 = b]
</expt>
)");

const QString WithPages = QStringLiteral(R"(
<page intro>
Welcome.^Press Enter.
</page>
<page more>
Second page of the welcome.
</page>
<page before>
A block of trials comes.
</page>
<page after>
So far <% values.n %> trials.
</page>
<page bye>
Thank you.
</page>
<block b>
/trials = [1-3 = t]
/preinstructions = (before)
/postinstructions = (after)
/blockfeedback = (correct, latency)
</block>
<expt>
/preinstructions = (intro, more)
/blocks = [1-2 = b]
/postinstructions = (bye)
</expt>
)");

class InstructScriptTest : public testsupport::HostScriptRun
{
protected:
    // The lines of the run's audit file.
    QStringList auditLines() const
    {
        const QStringList logs = QDir(folderPath()).entryList({QStringLiteral("*.log")}, QDir::Files);
        if (logs.size() != 1)
            return {QStringLiteral("%1 audit files").arg(logs.size())};
        QFile file(QDir(folderPath()).filePath(logs.first()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 0);
        return text.split(QStringLiteral("\r\n"));
    }
};

TEST_F(InstructScriptTest, PagesAroundRecordedTrialsLeaveTheRowsAsTheyAreAndAreAudited)
{
    const QStringList columns = {QStringLiteral("blocknum"), QStringLiteral("trialnum"), QStringLiteral("trialcode"),
                                 QStringLiteral("values.n")};
    ASSERT_TRUE(run(Trials + Plain, QStringLiteral("monkey"))) << receivedText();
    const QStringList plainRows = rows(columns);
    ASSERT_EQ(plainRows.size(), 6) << plainRows.join(u'\n').toStdString();
    for (const QString& name : QDir(folderPath()).entryList({QStringLiteral("exp*.*")}, QDir::Files)) {
        if (name != QLatin1String("exp.arx"))
            QFile::remove(QDir(folderPath()).filePath(name));
    }
    clearReceived();

    ASSERT_TRUE(run(Trials + WithPages, QStringLiteral("monkey"))) << receivedText();
    EXPECT_EQ(rows(columns), plainRows);
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();

    // One line per page sequence: the expt's two, and before, feedback and after of each block.
    QStringList sequences;
    int lastStart = -1;
    static const QRegularExpression instructLine(QStringLiteral("^instruct (\\d+)$"));
    for (const QString& line : auditLines()) {
        const QRegularExpressionMatch match = instructLine.match(line);
        if (!match.hasMatch())
            continue;
        const int start = match.captured(1).toInt();
        EXPECT_GE(start, lastStart) << line.toStdString();
        lastStart = start;
        sequences << line;
    }
    EXPECT_EQ(sequences.size(), 8) << auditLines().join(u'\n').toStdString();
}

} // namespace
} // namespace arvella
