// Whole scripts run through the engine host in the monkey and fast run modes, on the simulated
// clock and a simulated display at 100 Hz: the run's own monkey answers every trial and the data
// file beside the script is read back. Each case checks the rows a run writes: block and trial
// numbers, the trials each kind of /trials entry selects, the response window that adapts after
// every block, the monkey's latencies, and Ctrl+B and Ctrl+Q pressed during a trial.

#include "engine/expressions/RandomGenerator.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/EngineHost.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/present/Presenter.h"
#include "platform/present/SimPresenter.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/web/SimWebTransport.h"
#include "platform/web/WebTransport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <vector>

namespace arvella {
namespace {

std::vector<RuntimeMessage> g_received;

void receive(const RuntimeMessage& message)
{
    g_received.push_back(message);
}

const QStringList Modes = {QStringLiteral("monkey"), QStringLiteral("fast")};

// Trials t1 to t4: each shows "A" and takes the space bar (correct) or "b". The monkey answers
// every one right after 120 ms unless a case says otherwise.
QString trials(const QString& extraOnT1 = QString())
{
    QString text = QStringLiteral("<text a> /items = (\"A\") </text>\n"
                                  "<text hit> /items = (\"+\") /position = (50%, 10%) </text>\n");
    for (int n = 1; n <= 4; ++n)
        text += QStringLiteral("<trial t%1> /stimulusframes = [1 = a] /validresponse = (\" \", \"b\")\n"
                               "  /correctresponse = (\" \") %2 </trial>\n")
                    .arg(n)
                    .arg(n == 1 ? extraOnT1 : QString());
    return text;
}

const QString Monkey =
    QStringLiteral("<monkey> /latencydistribution = constant(120) /percentcorrect = 100 </monkey>\n");

class ExperimentRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))));
        platform::setPromptsForTesting(&m_prompts);
        platform::setClockForTesting(&m_clock);
        platform::setWebTransportForTesting(&m_web);
        platform::setPresenterFactoryForTesting(
            [this] { return std::make_unique<platform::SimPresenter>(m_clock, 100.0, m_clock.counts()); });
        g_received.clear();
        ASSERT_TRUE(initializeEngine(QByteArray(), &receive, nullptr));
    }

    void TearDown() override
    {
        platform::setPresenterFactoryForTesting({});
        platform::setWebTransportForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        platform::setPromptsForTesting(nullptr);
        restore("XDG_DATA_HOME", m_savedDataHome);
        restore("XDG_RUNTIME_DIR", m_savedRuntimeDir);
    }

    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Runs the text as "exp.arx" for subject 7 of group 1 in the mode, with a data file of its
    // own and the seed generator in a known state; the rows of the data file, each "cell cell ...",
    // without the header (which must be the columns). False when the run failed.
    bool run(const QString& text, const QString& mode, const QString& columns, QStringList& rows,
             qint64 seed = 4711)
    {
        QFile::remove(m_dir.filePath(QStringLiteral("exp.ardat")));
        const QString script = text + QStringLiteral("<data> /columns = [%1] </data>\n").arg(columns);
        const QString path = m_dir.filePath(QStringLiteral("exp.arx"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script.toUtf8());
        file.close();
        g_received.clear();
        setSeedGeneratorStatesForTesting(seed, 815);
        const bool ran = runScript(path, script, QString(), QStringLiteral("1"), QStringLiteral("7"), mode,
                                   QString(), QString());
        rows.clear();
        QFile data(m_dir.filePath(QStringLiteral("exp.ardat")));
        if (!data.open(QIODevice::ReadOnly))
            return ran;
        QString content = QString::fromUtf8(data.readAll());
        EXPECT_TRUE(content.endsWith(QStringLiteral("\r\n")));
        content.chop(2);
        QStringList lines = content.split(QStringLiteral("\r\n"));
        QString header = columns;
        header.replace(QStringLiteral(", "), QStringLiteral("\t"));
        EXPECT_EQ(lines.takeFirst().toStdString(), header.toStdString());
        for (const QString& line : std::as_const(lines))
            rows << QString(line).replace(u'\t', u' ');
        return ran;
    }

    // Errors the host received, for failure output.
    static std::string errors()
    {
        QString text;
        for (const RuntimeMessage& message : g_received) {
            if (message.kind() == RuntimeMessageKind::ScriptError ||
                message.kind() == RuntimeMessageKind::ExecutionError)
                text += message.kindName() + QStringLiteral(": ") + message.text() + QLatin1Char('\n');
        }
        return text.toStdString();
    }

    // Presses Ctrl with the key 50 ms into the first run of trial in block (by name), as the
    // window system delivers it to the run window.
    void pressCtrlDuring(const QString& block, const QString& trial, Qt::Key key)
    {
        m_pressed = false;
        watchFor(block, trial, key);
    }

    QTemporaryDir m_dir;
    platform::SimClock m_clock{1'000'000};
    platform::SimPrompts m_prompts;
    platform::SimWebTransport m_web;
    QByteArray m_savedDataHome;
    QByteArray m_savedRuntimeDir;

private:
    void watchFor(const QString& block, const QString& trial, Qt::Key key)
    {
        m_clock.schedule(m_clock.counts() + m_clock.frequency() / 100, [this, block, trial, key] {
            Script* script = Script::current();
            const Element* current = script ? script->currentTrial() : nullptr;
            const Element* currentBlock = script ? script->currentBlock() : nullptr;
            if (m_pressed)
                return;
            if (current && currentBlock && current->name() == trial && currentBlock->name() == block) {
                m_pressed = true;
                m_clock.schedule(m_clock.counts() + m_clock.frequency() / 20, [key] {
                    RunWindow* window = RunWindow::current();
                    if (window == nullptr || window->windowHandle() == nullptr)
                        return;
                    QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier);
                    QCoreApplication::sendEvent(window->windowHandle(), &down);
                    QKeyEvent up(QEvent::KeyRelease, key, Qt::ControlModifier);
                    QCoreApplication::sendEvent(window->windowHandle(), &up);
                });
                return;
            }
            watchFor(block, trial, key);
        });
    }

    bool m_pressed = false;
};

// Every kind of /trials entry, in a block run on its own and in an experiment: the trials it
// selects, in order, each row numbered within its block. Orders that are drawn at random are
// checked by what the kind promises (seeded runs: the same every time).
TEST_F(ExperimentRunTest, EveryKindOfTrialsEntrySelectsItsTrials)
{
    const auto balanced = [](int times) {
        return [times](const QStringList& names) {
            for (const char* name : {"t1", "t2", "t3", "t4"}) {
                if (names.count(QLatin1String(name)) != times)
                    return false;
            }
            return true;
        };
    };
    const auto onlyOf = [](QStringList members, bool norepeat) {
        return [members, norepeat](const QStringList& names) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (!members.contains(names.at(i)) || (norepeat && i > 0 && names.at(i) == names.at(i - 1)))
                    return false;
            }
            // Every member comes at least once in the dozen draws of these cases.
            for (const QString& member : members) {
                if (!names.contains(member))
                    return false;
            }
            return true;
        };
    };
    const auto alternating = [](const QStringList& names) {
        for (qsizetype i = 1; i < names.size(); ++i) {
            if (names.at(i) == names.at(i - 1))
                return false;
        }
        return names.count(QStringLiteral("t1")) == names.count(QStringLiteral("t2"));
    };
    struct Case
    {
        const char* entry;
        const char* extra; // more script
        const char* order; // the trial codes, in order; "" when rule judges them
        int rows;
        std::function<bool(const QStringList&)> rule = {};
    };
    const Case cases[] = {
        {"[1 = t1; 2 = t2; 3 = t3]", "", "t1 t2 t3", 3},
        {"[1-3 = t2; 4 = t1]", "", "t2 t2 t2 t1", 4},
        // Several names at one position, by commas or blanks, run in turn before the next position.
        {"[1 = t1, t2, t3; 2 = t4]", "", "t1 t2 t3 t4", 4},
        {"[1 = t3 t1; 2 = t2]", "", "t3 t1 t2", 3},
        {"[1 = sequence(t3, t1, t2)]", "", "t3 t1 t2", 3},
        {"[1 = serial(t4, t2)]", "", "t4 t2", 2},
        // A list element chooses the trial at each position.
        {"[1-5 = list.order]",
         "<list order> /items = (trial.t3, trial.t1, trial.t2) /selectionmode = sequence /selectionrate = "
         "always </list>\n",
         "t3 t1 t2 t3 t1", 5},
        {"[1-8 = noreplace(t1, t2, t3, t4)]", "", "", 8, balanced(2)},
        {"[1-4 = random(t1, t2, t3, t4)]", "", "", 4, balanced(1)},
        {"[1-8 = noreplacenorepeat(t1, t2)]", "", "", 8, alternating},
        {"[1-12 = replace(t1, t2, t3)]", "", "", 12, onlyOf({"t1", "t2", "t3"}, false)},
        {"[1-12 = replacenorepeat(t1, t2, t3)]", "", "", 12, onlyOf({"t1", "t2", "t3"}, true)},
    };
    for (const QString& mode : Modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(mode.toStdString() + " " + c.entry);
            const QString text =
                trials() + Monkey + QLatin1String(c.extra) +
                QStringLiteral("<block b> /trials = %1 </block>\n").arg(QLatin1String(c.entry));
            QStringList rows;
            ASSERT_TRUE(run(text, mode,
                            QStringLiteral("blocknum, trialnum, trialcode, response, correct, latency"),
                            rows))
                << errors();
            ASSERT_EQ(rows.size(), c.rows) << rows.join(u'\n').toStdString();
            QStringList names;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const QStringList cells = rows.at(i).split(u' ');
                ASSERT_EQ(cells.size(), 6);
                // Block 1; the trials numbered from 1 in the order they ran; every one answered
                // right (the space bar) after the monkey's 120 ms.
                EXPECT_EQ(cells.at(0), QStringLiteral("1"));
                EXPECT_EQ(cells.at(1), QString::number(i + 1));
                EXPECT_EQ(cells.mid(3).join(u' '), QStringLiteral("57 1 120")) << rows.at(i).toStdString();
                names << cells.at(2);
            }
            if (c.rule)
                EXPECT_TRUE(c.rule(names)) << names.join(u' ').toStdString();
            else
                EXPECT_EQ(names.join(u' ').toStdString(), std::string(c.order));
        }
    }
}

// A seeded run repeats its random orders and its monkey's choices exactly; another seed draws
// another order.
TEST_F(ExperimentRunTest, ASeededRunRepeatsItsOrdersAndAnswers)
{
    const QString text =
        trials() +
        QStringLiteral("<monkey> /latencydistribution = uniform(100, 400) /percentcorrect = 50 </monkey>\n"
                       "<block b> /trials = [1-12 = noreplace(t1, t2, t3, t4)] </block>\n");
    const QString columns = QStringLiteral("trialnum, trialcode, response, latency");
    QStringList first;
    QStringList again;
    QStringList other;
    ASSERT_TRUE(run(text, QStringLiteral("monkey"), columns, first, 99)) << errors();
    ASSERT_TRUE(run(text, QStringLiteral("monkey"), columns, again, 99)) << errors();
    ASSERT_TRUE(run(text, QStringLiteral("monkey"), columns, other, 100)) << errors();
    ASSERT_EQ(first.size(), 12);
    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);
}

// An experiment numbers its blocks from 1 and each block its trials from 1; a block's branch runs
// its target next, a skipped block is neither numbered nor run, a block that stops ends after the
// trial that stopped it.
TEST_F(ExperimentRunTest, BlocksAndTrialsAreNumberedInTheExperiment)
{
    const QString text =
        trials() + Monkey +
        QStringLiteral("<block b1> /trials = [1 = t1; 2 = t2] /branch = [block.b4] </block>\n"
                       "<block b2> /trials = [1 = t3] /skip = [true] </block>\n"
                       "<block b3> /trials = [1-4 = t3] /stop = [block.b3.currenttrialnumber >= 2] </block>\n"
                       "<block b4> /trials = [1 = t4; 2 = t1] </block>\n"
                       "<expt e> /blocks = [1 = b1; 2 = b2; 3 = b3] </expt>\n");
    for (const QString& mode : Modes) {
        SCOPED_TRACE(mode.toStdString());
        QStringList rows;
        ASSERT_TRUE(run(text, mode, QStringLiteral("blocknum, blockcode, trialnum, trialcode"), rows))
            << errors();
        EXPECT_EQ(rows.join(u'|').toStdString(),
                  std::string("1 b1 1 t1|1 b1 2 t2|2 b4 1 t4|2 b4 2 t1|3 b3 1 t3|3 b3 2 t3"));
    }
}

// A block in window mode: the response window's centre, written in every row, moves after each
// block by the block's accuracy and latency; the trials of the next block are judged against the
// new centre (in the window or not).
TEST_F(ExperimentRunTest, TheResponseWindowAdaptsAfterEachBlock)
{
    struct Case
    {
        const char* monkey;
        const char* rows; // windowcenter inwindow latency, per row
    };
    const Case cases[] = {
        // Right and as fast as the window: 33 ms narrower after each block; 560 ms falls outside
        // the window once its centre is 534 (434 to 634 ms is still in; 467 to 667 too).
        {"constant(560)", "600 1 560|600 1 560|567 1 560|567 1 560|534 1 560|534 1 560"},
        // Right but far too slow (beyond the centre by more than 100 ms): the window stays.
        {"constant(900)", "600 0 900|600 0 900|600 0 900|600 0 900|600 0 900|600 0 900"},
    };
    for (const QString& mode : Modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(mode.toStdString() + " " + c.monkey);
            const QString text =
                trials() +
                QStringLiteral("<monkey> /latencydistribution = %1 /percentcorrect = 100 </monkey>\n"
                               "<response rw> /mode = window /rwcenter = 600 /rwwidth = 200 /rwstimulus = a "
                               "/rwhitstimulus = hit\n"
                               "</response>\n"
                               "<block b> /trials = [1-2 = t1] /response = rw </block>\n"
                               "<expt e> /blocks = [1-3 = b] </expt>\n")
                    .arg(QLatin1String(c.monkey));
            QStringList rows;
            ASSERT_TRUE(run(text, mode, QStringLiteral("windowcenter, inwindow, latency"), rows)) << errors();
            EXPECT_EQ(rows.join(u'|').toStdString(), std::string(c.rows));
        }
    }
}

// The monkey's latencies, as the data file records them, follow its /latencydistribution; without
// one they come from the trial's response mode (free: normal around 40 ms, sd 10).
TEST_F(ExperimentRunTest, RecordedLatenciesFollowTheMonkeysDistribution)
{
    struct Case
    {
        const char* distribution;
        qint64 minimum;
        qint64 maximum;
        double mean;
        double tolerance;
    };
    const Case cases[] = {
        {"constant(250)", 250, 250, 250, 0},
        {"uniform(300, 400)", 300, 400, 350, 15},
        {"normal(500, 50)", 300, 700, 500, 25},
        {"", 1, 100, 40, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distribution);
        const QString monkey = *c.distribution == '\0'
                                   ? QString()
                                   : QStringLiteral("<monkey> /latencydistribution = %1 </monkey>\n")
                                         .arg(QLatin1String(c.distribution));
        const QString text = trials() + monkey + QStringLiteral("<block b> /trials = [1-40 = t1] </block>\n");
        QStringList rows;
        ASSERT_TRUE(run(text, QStringLiteral("monkey"), QStringLiteral("latency"), rows)) << errors();
        ASSERT_EQ(rows.size(), 40);
        double sum = 0;
        QSet<qint64> distinct;
        for (const QString& row : std::as_const(rows)) {
            const qint64 latency = row.toLongLong();
            EXPECT_GE(latency, c.minimum) << row.toStdString();
            EXPECT_LE(latency, c.maximum) << row.toStdString();
            sum += double(latency);
            distinct.insert(latency);
        }
        EXPECT_NEAR(sum / 40.0, c.mean, c.tolerance);
        // A distribution that spreads gives latencies that differ.
        EXPECT_EQ(distinct.size() == 1, c.minimum == c.maximum);
    }
}

// Ctrl+B during a trial ends that trial (its response names the key; an aborted response counts
// as correct) and its block at once; the next block runs. Ctrl+Q ends the run: the rows so far
// are stored.
TEST_F(ExperimentRunTest, CtrlBSkipsTheBlockAndCtrlQEndsTheRun)
{
    const QString text =
        trials() +
        QStringLiteral("<monkey> /latencydistribution = constant(300) /percentcorrect = 100 </monkey>\n"
                       "<block b1> /trials = [1 = t1; 2 = t2; 3 = t3] </block>\n"
                       "<block b2> /trials = [1 = t1; 2 = t2] </block>\n"
                       "<expt e> /blocks = [1 = b1; 2 = b2] </expt>\n");
    struct Case
    {
        Qt::Key key;
        const char* rows;
    };
    const Case cases[] = {
        {Qt::Key_B, "1 1 t1 57 1|1 2 t2 Ctrl+'B' 1|2 1 t1 57 1|2 2 t2 57 1"},
        {Qt::Key_Q, "1 1 t1 57 1|1 2 t2 Ctrl+'Q' 1"},
    };
    for (const QString& mode : Modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(mode.toStdString() + (c.key == Qt::Key_B ? " Ctrl+B" : " Ctrl+Q"));
            pressCtrlDuring(QStringLiteral("b1"), QStringLiteral("t2"), c.key);
            QStringList rows;
            ASSERT_TRUE(
                run(text, mode, QStringLiteral("blocknum, trialnum, trialcode, response, correct"), rows))
                << errors();
            EXPECT_EQ(rows.join(u'|').toStdString(), std::string(c.rows));
        }
    }
}

} // namespace
} // namespace arvella
