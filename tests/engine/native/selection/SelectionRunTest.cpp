// Whole scripts whose counters and lists select while they run, through the engine host on the
// simulated platform: lists and counters of tens of thousands of entries run, are cleared and go
// away with their script without holding up the run's end; a refused write is reported on the
// property written; and a batch's scripts each start from the built-in reset interval, whatever
// the script before them set.

#include "engine/host/RuntimeMessage.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace arvella {
namespace {

using testsupport::lines;

// One trial that shows "A" and takes the space bar, which the monkey presses after 120 ms.
const QString Trial = QStringLiteral(
    "<text a> /items = (\"A\") </text>\n"
    "<monkey> /latencydistribution = constant(120) /percentcorrect = 100 </monkey>\n"
    "<trial t> /stimulusframes = [1 = a] /validresponse = (\" \") /correctresponse = (\" \")\n"
    "  /ontrialbegin = [values.drawn = %1]\n"
    "  /ontrialend = [%2]\n"
    "</trial>\n"
    "<values> /drawn = 0 /count = 0 </values>\n");

// "(1, 2, ..., n)".
QString numbers(int n)
{
    QStringList items;
    items.reserve(n);
    for (int i = 1; i <= n; ++i)
        items << QString::number(i);
    return QStringLiteral("(") + items.join(QStringLiteral(", ")) + QStringLiteral(")");
}

class SelectionRunTest : public testsupport::HostScriptRun
{
protected:
    void SetUp() override
    {
        HostScriptRun::SetUp();
        m_messages.clear();
        onMessage() = [this](const RuntimeMessage& message) { m_messages.push_back(message); };
    }

    // The execution errors of the run as "element /attribute: text".
    QStringList executionErrors() const
    {
        QStringList texts;
        for (const RuntimeMessage& message : m_messages) {
            if (message.kind() == RuntimeMessageKind::ExecutionError)
                texts << message.element() + QStringLiteral(" /") + message.attribute() + QStringLiteral(": ") +
                             message.text();
        }
        return texts;
    }

private:
    std::vector<RuntimeMessage> m_messages;
};

// A selector of 50,000 entries draws in its trial, is cleared at the trial's end (each entry's
// indexed property going away) or lives on to the end of the run, when the script and every
// property with it go. Removing one property once searched the whole bag, so these runs took
// half a minute; the run's watchdog allows one.
TEST_F(SelectionRunTest, SelectorsOfFiftyThousandEntriesEndTheirRunPromptly)
{
    const struct
    {
        const char* name;
        QString element;
        const char* drawn;
        const char* atTrialEnd;
        const char* row; // drawn and count
    } cases[] = {
        {"a pool of 50,000 entries",
         QStringLiteral("<list big> /items = (7, 8) /poolsize = 50000 </list>\n"),
         "list.big.nextvalue", "values.count = list.big.poolsize", "drawn=(7|8) count=50000"},
        {"a list of 50,000 items, cleared",
         QStringLiteral("<list big> /items = %1 </list>\n").arg(numbers(50000)),
         "list.big.nextvalue", "values.count = list.big.itemcount; list.big.clearitems()",
         "drawn=[1-9][0-9]* count=50000"},
        {"a counter of 50,000 items",
         QStringLiteral("<counter big> /select = noreplace /items = %1 </counter>\n").arg(numbers(50000)),
         "counter.big.selectedvalue", "values.count = counter.big.itemcount", "drawn=[1-9][0-9]* count=50000"},
    };
    qsizetype runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(c.element + Trial.arg(QLatin1String(c.drawn), QLatin1String(c.atTrialEnd)) +
                            QStringLiteral("<data> /columns = [trialcode, values.drawn, values.count] </data>\n"),
                        QStringLiteral("fast")))
            << receivedText();
        // Each run adds its row to the same data file.
        const QStringList written = rows({"values.drawn", "values.count"});
        ASSERT_EQ(written.size(), ++runs) << written.join(u'\n').toStdString();
        const QString row = QString(written.last()).replace(QStringLiteral("values."), QString());
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(c.row))).match(row).hasMatch())
            << row.toStdString();
        EXPECT_EQ(lines(executionErrors()), lines(QStringList()));
    }
}

// A write the owner refuses is reported on the property written, not on the one the trial read
// before it.
TEST_F(SelectionRunTest, ARefusedWriteNamesThePropertyWritten)
{
    // c follows lead's one item, so it has no second item to write.
    const QString counters = QStringLiteral(
        "<counter lead> /select = sequence /items = (1) </counter>\n"
        "<counter c> /select = current(lead) /items = (1, 2) </counter>\n");
    // The run goes on to its end and answers that it had an error.
    EXPECT_FALSE(run(counters + Trial.arg(QStringLiteral("counter.c.selectedvalue"),
                                          QStringLiteral("counter.c.item.2 = 5")),
                     QStringLiteral("fast")));
    EXPECT_EQ(rows({"values.drawn"}).size(), 1) << receivedText();
    EXPECT_EQ(lines(executionErrors()),
              lines(QStringList{"counter.c /item.2: Failed to set the value of property 'item.2' on element "
                                "'counter.c'."}));
}

// The reset interval that one script's <defaults> sets does not reach the next script of the
// batch: there counters refill by blocks only as the built-in default says, that is never.
TEST_F(SelectionRunTest, EachScriptOfABatchStartsFromTheBuiltInResetInterval)
{
    // Three blocks of one trial each draw from a sequence: refilled at every block it starts again.
    const QString script =
        QStringLiteral("<counter c> /select = sequence /items = (1, 2, 3) </counter>\n"
                       "<block b> /trials = [1 = t] </block>\n"
                       "<expt e> /blocks = [1-3 = b] </expt>\n"
                       "<data> /columns = [blocknum, values.drawn] </data>\n") +
        Trial.arg(QStringLiteral("counter.c.selectedvalue"), QStringLiteral("values.count = 0"));
    write(QStringLiteral("first.arx"), QStringLiteral("<defaults> /resetinterval = 1 </defaults>\n") + script);
    write(QStringLiteral("second.arx"), script);
    ASSERT_TRUE(run(QStringLiteral("<batch>\n/file = \"first.arx\"\n/file = \"second.arx\"\n</batch>\n"),
                    QStringLiteral("fast")))
        << receivedText();
    EXPECT_EQ(lines(rows({"blocknum", "values.drawn"}, QStringLiteral("first.ardat"))),
              lines(QStringList{"blocknum=1 values.drawn=1", "blocknum=2 values.drawn=1",
                                "blocknum=3 values.drawn=1"}));
    EXPECT_EQ(lines(rows({"blocknum", "values.drawn"}, QStringLiteral("second.ardat"))),
              lines(QStringList{"blocknum=1 values.drawn=1", "blocknum=2 values.drawn=2",
                                "blocknum=3 values.drawn=3"}));
}

} // namespace
} // namespace arvella
