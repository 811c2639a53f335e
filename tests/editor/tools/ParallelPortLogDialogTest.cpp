/*
 * Exercises the dialog that records a parallel port to files, from the choice of bits and trigger
 * to the written logs. The fixture supplies a simulated port, a temporary folder and a clock that
 * counts readings; open() builds a ready dialog and record() runs one capture to its end. The
 * capture works on a thread, so tests wait for the dialog's state before they read files. When a
 * capture ends, the dialog puts a new name in its file field, so the path has to be taken
 * beforehand.
 */
#include "editor/documents/DocumentOpening.h"
#include "editor/tools/CaptureLog.h"
#include "editor/tools/ParallelPortLogDialog.h"
#include "editor/tools/ParallelPortLogThread.h"
#include "editor/tools/ToolParallelPort.h"
#include "platform/ports/PortIo.h"
#include "platform/ports/SimPortIo.h"
#include "tests/editor/tools/PortToolTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/resource.h>

namespace {

using arvella::RuntimeMessageKind;
namespace MessageAnswer = arvella::platform::MessageAnswer;
using porttooltest::asMessage;
using porttooltest::FileOpenEvents;
using porttooltest::ToolMessages;

constexpr quint16 Base = 0x378;

// Pass k of a capture reads k ms; a clock made with a null step never moves (the capture then
// runs until stopped).
CaptureClock steppedClock(double step = 1.0)
{
    // The count must outlive this function, and a copied clock must go on with the same count,
    // hence the shared pointer. It is atomic because the capture runs on its own thread.
    auto reads = std::make_shared<std::atomic<int>>(0);
    return [reads, step] { return step * reads->fetch_add(1); };
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A missing file gives the same empty array as an empty one; a test that has to tell them
    // apart asks QFile::exists().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The href of the first link in a label's rich text.
QString firstHref(const QString& html)
{
    // Parsing the HTML undoes its escaping, so the result can be compared with a plain path.
    QTextDocument document;
    document.setHtml(html);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().isAnchor())
                return fragment.fragment().charFormat().anchorHref();
        }
    }
    return QString();
}

class ParallelPortLogDialogTest : public porttooltest::PortToolTest
{
protected:
    void SetUp() override
    {
        PortToolTest::SetUp();
        // simPortIo() is shared between tests, so scripts, injected failures and the log of the
        // previous one are dropped here.
        arvella::platform::simPortIo().reset();
        ASSERT_TRUE(folder.isValid());
        port.reset(new ToolParallelPort);
    }
    void TearDown() override
    {
        dialog.reset();
        port.reset();
        PortToolTest::TearDown();
    }

    // The dialog as the monitor opens it, for LPT1 at 0x378, logging to name in the folder.
    ParallelPortLogDialog& open(const QString& name = QStringLiteral("Parallel_1_20240307T0915.ardat"))
    {
        // In a second call the new dialog is built before the assignment destroys the old one, so
        // settings meant for the new one must have been stored by close() already.
        dialog = std::make_unique<ParallelPortLogDialog>();
        dialog->setPort(port);
        dialog->setPortNumber(1);
        dialog->setBaseAddress(Base);
        dialog->setCaptureClock(steppedClock());
        // With 1 ms per reading this ends a capture at pass 10. It also overrides a timeout loaded
        // from the settings.
        child<QSpinBox>("timeoutSpinBox")->setValue(10);
        field()->setText(folder.filePath(name));
        dialog->updateUI();
        return *dialog;
    }

    template<typename T>
    T* child(const char* name) const
    {
        return porttooltest::namedChild<T>(*dialog, name);
    }
    QLineEdit* field() const { return child<QLineEdit>("logFileLineEdit"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QTableWidget* table() const { return child<QTableWidget>("tableWidget"); }
    QString rawPath() const { return field()->text(); }
    QString eventPath() const { return eventPath(rawPath()); }
    static QString eventPath(const QString& rawPath)
    {
        // completeBaseName() drops just what follows the last dot, so Parallel_1.ardat becomes
        // Parallel_1_events.ardat.
        const QFileInfo raw(rawPath);
        return raw.dir().filePath(raw.completeBaseName() + QStringLiteral("_events.") + raw.suffix());
    }

    // Records until the capture has completed; the raw log's path.
    QString record()
    {
        const QString path = rawPath();
        dialog->startRecording();
        // isHidden() asks for the group box's own flag; isVisible() would stay false while the
        // dialog itself is not shown, and open() does not show it. The thread is waited for
        // separately, since the results can appear before it is let go.
        EXPECT_TRUE(waitFor([&] { return !child<QGroupBox>("resultsGroupBox")->isHidden(); }));
        EXPECT_TRUE(waitFor([&] { return dialog->captureThread() == nullptr; }));
        return path;
    }

    // The checked cells of a table row as a mask.
    quint8 checkedCells(int row) const
    {
        quint8 mask = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // Column n is bit n, and the item is used without a null check, so the status row too
            // needs items for bits 0 to 2, which have no pins.
            if (table()->item(row, bit)->checkState() == Qt::Checked)
                mask |= quint8(1u << bit);
        }
        return mask;
    }

    QTemporaryDir folder;
    QSharedPointer<arvella::ParallelPort> port;
    std::unique_ptr<ParallelPortLogDialog> dialog;
};

TEST_F(ParallelPortLogDialogTest, HeadersAndTriggersSetTheMasks)
{
    open();
    QHeaderView* rows = table()->verticalHeader();
    QComboBox* trigger = child<QComboBox>("triggerComboBox");
    // Index 0 is None, 1 to 8 are d0 to d7 and 9 to 13 are s3 to s7. Index n therefore means bit n
    // - 1 for data and bit n - 6 for status: 3 is d2 (0x04), 13 is s7 (0x80).
    ASSERT_EQ(trigger->count(), 14);
    struct Step
    {
        const char* name;
        std::function<void()> act;
        quint8 data, status, dataTrigger, statusTrigger;
    };
    // The steps share one dialog, so each starts from the masks the previous one left. A header
    // click clears a full mask and fills one that is not full: status 0x80 becomes 0xF8, not 0.
    // Choosing a trigger adds its bit to the captured ones and replaces a trigger on the other
    // register; None removes the trigger but keeps the captured bit, so the data mask stays 0x04.
    const Step steps[] = {
        {"start", [] {}, 0xFF, 0xF8, 0, 0},
        {"data header clears", [&] { emit rows->sectionClicked(0); }, 0x00, 0xF8, 0, 0},
        {"data header fills", [&] { emit rows->sectionClicked(0); }, 0xFF, 0xF8, 0, 0},
        {"status header clears", [&] { emit rows->sectionClicked(1); }, 0xFF, 0x00, 0, 0},
        {"trigger s7 adds its bit", [&] { trigger->setCurrentIndex(13); }, 0xFF, 0x80, 0, 0x80},
        {"status header fills, not clears", [&] { emit rows->sectionClicked(1); }, 0xFF, 0xF8, 0, 0x80},
        {"status trigger on a full mask stays 248", [&] { trigger->setCurrentIndex(12); }, 0xFF, 0xF8, 0, 0x40},
        {"data header clears again", [&] { emit rows->sectionClicked(0); }, 0x00, 0xF8, 0, 0x40},
        {"trigger d2 adds its bit", [&] { trigger->setCurrentIndex(3); }, 0x04, 0xF8, 0x04, 0},
        {"None clears only the trigger", [&] { trigger->setCurrentIndex(0); }, 0x04, 0xF8, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(dialog->dataMask(), step.data);
        EXPECT_EQ(dialog->statusMask(), step.status);
        EXPECT_EQ(dialog->dataTriggerMask(), step.dataTrigger);
        EXPECT_EQ(dialog->statusTriggerMask(), step.statusTrigger);
        EXPECT_EQ(checkedCells(0), step.data);
        EXPECT_EQ(checkedCells(1), step.status);
    }
}

TEST_F(ParallelPortLogDialogTest, NamesStayDistinctWithinAMinute)
{
    QDateTime now(QDate(2024, 3, 7), QTime(9, 15, 10));
    ParallelPortLogDialog& log = open();
    // Captured by reference, so that changing now later moves the dialog's time without a new
    // source.
    log.setNowSource([&] { return now; });
    const QString stampedFolder = folder.filePath(QStringLiteral("20240307T0915 run"));
    // A fresh name lies in the folder the shell used last.
    const QDir previous = lastDirectory();
    lastDirectory() = QDir(folder.path());
    field()->clear();
    log.prepareNextLogFileName();
    lastDirectory() = previous;
    EXPECT_EQ(field()->text(), folder.filePath(QStringLiteral("Parallel_1_20240307T0915.ardat")));
    // The stamp is replaced in the file's name only.
    field()->setText(stampedFolder + QStringLiteral("/Parallel_1_20240307T0915.ardat"));
    // Within the same minute the stamp is replaced by itself and a count, 0 and then 1. The count
    // goes directly behind the stamp and pushes earlier ones back: 0915_0 becomes 0915_1_0.
    const char* const expected[] = {"Parallel_1_20240307T0915_0.ardat", "Parallel_1_20240307T0915_1_0.ardat"};
    for (const char* name : expected) {
        log.prepareNextLogFileName();
        EXPECT_EQ(field()->text(), stampedFolder + QLatin1Char('/') + QLatin1String(name));
    }
    // A new minute makes the stamp differ on its own, so it is swapped without a further count,
    // and the old _1_0 stays.
    now = now.addSecs(60);
    log.prepareNextLogFileName();
    EXPECT_EQ(field()->text(), stampedFolder + QStringLiteral("/Parallel_1_20240307T0916_1_0.ardat"));
    // A name without the stamp is left alone.
    field()->setText(folder.filePath(QStringLiteral("mine.ardat")));
    log.prepareNextLogFileName();
    EXPECT_EQ(field()->text(), folder.filePath(QStringLiteral("mine.ardat")));
}

TEST_F(ParallelPortLogDialogTest, BrowseReplacesTheNameOnlyWhenOneIsChosen)
{
    open();
    const QString before = rawPath();
    // Answers are used in the order queued: the empty list stands for a cancelled dialog, the
    // second one for a chosen name without a folder.
    prompts.sim.queueFileDialogAnswer({});
    prompts.sim.queueFileDialogAnswer({QStringLiteral("other.ardat")});
    button("browsePushButton")->click();
    EXPECT_EQ(rawPath(), before) << "cancelled";
    button("browsePushButton")->click();
    EXPECT_EQ(rawPath(), folder.filePath(QStringLiteral("other.ardat")));
    const auto asked = prompts.sim.askedFileDialogs();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].question.caption, QStringLiteral("Log File Name"));
    EXPECT_EQ(asked[0].question.start, before);
    EXPECT_EQ(asked[0].question.filters, QStringLiteral("Arvella 4 Data File (*.ardat)"));
    EXPECT_EQ(asked[0].question.parent, dialog.get());
}

TEST_F(ParallelPortLogDialogTest, SettingsLiveAtTheTopOfTheStore)
{
    open();
    child<QSpinBox>("timeoutSpinBox")->setValue(2500);
    // Index 9 is s3, whose bit is already in the full status mask, so 248 is stored unchanged; the
    // header click then clears the data mask to 0.
    child<QComboBox>("triggerComboBox")->setCurrentIndex(9);
    emit table()->verticalHeader()->sectionClicked(0);
    dialog->close();
    {
        // Lives in this block alone: destroying it writes the edited mask out before the next
        // dialog loads the settings.
        const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
        EXPECT_EQ(settings->value(QStringLiteral("/parallelportlog/mask/data")).toUInt(), 0u);
        EXPECT_EQ(settings->value(QStringLiteral("/parallelportlog/mask/status")).toUInt(), 248u);
        EXPECT_EQ(settings->value(QStringLiteral("/parallelportlog/timeout")).toInt(), 2500);
        EXPECT_EQ(settings->value(QStringLiteral("/parallelportlog/trigger")).toInt(), 9);
        EXPECT_TRUE(settings->childGroups().contains(QStringLiteral("parallelportlog")));
        // Status bits 0 to 2 have no pins: a hand-edited mask does not bring them back.
        settings->setValue(QStringLiteral("/parallelportlog/mask/status"), 255);
    }
    open();
    EXPECT_EQ(dialog->dataMask(), 0);
    EXPECT_EQ(dialog->statusMask(), 0xF8);
    EXPECT_EQ(dialog->statusTriggerMask(), 0x08);
    // open() has set its dialog's timeout to 10, so the stored 2500 has to be looked for in a
    // dialog built without it.
    const ParallelPortLogDialog fresh;
    EXPECT_EQ(fresh.findChild<QSpinBox*>(QStringLiteral("timeoutSpinBox"))->value(), 2500);
}

TEST_F(ParallelPortLogDialogTest, DeclinedOverwriteTouchesNothing)
{
    open();
    struct Case
    {
        const char* name;
        bool rawExists;
        bool eventsExist;
    };
    const Case cases[] = {{"raw log exists", true, false}, {"event log exists", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either file alone has to bring up the question, so what the previous case left is
        // removed first.
        QFile::remove(rawPath());
        QFile::remove(eventPath());
        for (const auto& [exists, path] : {std::pair{c.rawExists, rawPath()}, std::pair{c.eventsExist, eventPath()}}) {
            if (exists) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("keep");
            }
        }
        arvella::platform::simPortIo().clearLog();
        prompts.sim.queueAnswer(MessageAnswer::No);
        dialog->startRecording();
        EXPECT_EQ(dialog->captureThread(), nullptr);
        EXPECT_EQ(prompts.boxTexts().last(),
                  QStringLiteral("Are you sure you wish to overwrite '%1'?")
                      .arg(QFileInfo(c.rawExists ? rawPath() : eventPath()).fileName()));
        EXPECT_EQ(fileBytes(c.rawExists ? rawPath() : eventPath()), "keep");
        EXPECT_FALSE(QFile::exists(c.rawExists ? eventPath() : rawPath()));
        // An empty log means that the question comes before the port is touched, so declining
        // leaves nothing to undo there.
        EXPECT_TRUE(arvella::platform::simPortIo().log().isEmpty());
        for (const QString& line : ToolMessages::lines())
            EXPECT_TRUE(line.startsWith(QStringLiteral("ScriptWarning: "))) << line.toStdString();
        EXPECT_TRUE(button("recordPushButton")->isEnabled());
    }
}

TEST_F(ParallelPortLogDialogTest, CaptureWritesBothLogsAndOpensThem)
{
    // Pass 1 reads 0, passes 2 to 4 read d0 set, pass 5 reads it clear. That gives samples at 1, 2
    // and 5 ms and the closing one at 10 ms, and one pulse lasting 5 - 2 = 3 ms.
    arvella::platform::simPortIo().scriptReads(Base, {0x00, 0x01, 0x01, 0x01, 0x00});
    open();
    const QString raw = record();
    const QByteArray rawBytes = fileBytes(raw);
    const QList<QByteArray> rawLines = rawBytes.split('\n');
    // Six pieces: the header, four samples and the empty piece behind the last line break.
    ASSERT_EQ(rawLines.size(), 6) << rawBytes.toStdString();
    EXPECT_TRUE(rawLines[0].startsWith("time\td0 (p2)\td1 (p3)"));
    EXPECT_EQ(rawLines[1], "1.0000\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r");
    EXPECT_EQ(rawLines[2], "2.0000\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r");
    EXPECT_EQ(rawLines[3], "5.0000\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r");
    EXPECT_EQ(rawLines[4], "10.0000\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r") << "the closing sample";
    const QString events = eventPath(raw);
    const QList<QByteArray> eventLines = fileBytes(events).split('\n');
    ASSERT_EQ(eventLines.size(), 3);
    EXPECT_TRUE(eventLines[0].startsWith("Event\td0 (p2) Onset\td0 (p2) Offset\td0 (p2) Duration\td1 (p3) Onset"));
    EXPECT_TRUE(eventLines[1].startsWith("1\t2.0000\t5.0000\t3.0000\t\t\t\t"));

    EXPECT_EQ(ToolMessages::lines(),
              (QStringList{QStringLiteral("Text: ") + asMessage(QStringLiteral("Capture completed successfully. Log file: %1\n").arg(raw)),
                           QStringLiteral("Data: ") + raw,
                           QStringLiteral("Text: ") + asMessage(QStringLiteral("Event log file: %1\n").arg(events)),
                           QStringLiteral("Data: ") + events}))
        << ToolMessages::dump();
    EXPECT_EQ(firstHref(child<QLabel>("logFileLabel")->text()), raw);
    EXPECT_EQ(firstHref(child<QLabel>("eventLogFileLabel")->text()), events);
    EXPECT_FALSE(child<QLabel>("eventLogFileLabel")->isHidden());
    EXPECT_TRUE(button("openLogPushButton")->isEnabled());
    EXPECT_TRUE(button("recordPushButton")->isEnabled());
    EXPECT_NE(rawPath(), raw) << "a fresh name for the next capture";

    // Stop, Close and Open after a capture leave the port alone: it was closed already.
    arvella::platform::simPortIo().clearLog();
    dialog->stopRecording();
    FileOpenEvents opened;
    button("openLogPushButton")->click();
    // The files are opened through posted events; no event loop is running at this point, so this
    // call delivers them.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened.files, (QStringList{raw, events}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(arvella::platform::simPortIo().log().isEmpty());
    EXPECT_TRUE(ToolMessages::linesOfKind(RuntimeMessageKind::ExecutionError).isEmpty());
}

TEST_F(ParallelPortLogDialogTest, FailedReadWritesTheSamplesAndNoEventLog)
{
    // Passes 1 and 2 are changes, pass 3 brings nothing new and the read of pass 4 fails, so the
    // closing sample repeats pass 3.
    arvella::platform::simPortIo().scriptReads(Base, {0x00, 0x01});
    arvella::platform::simPortIo().failReadAt(Base, 4, EIO);
    open();
    const QString raw = record();
    EXPECT_EQ(fileBytes(raw).count('\n'), 4) << "header, two changes and the closing sample";
    EXPECT_EQ(fileBytes(eventPath(raw)), QByteArray());
    EXPECT_TRUE(child<QLabel>("logFileLabel")->text().startsWith(QStringLiteral("Error: <a href=")));
    EXPECT_TRUE(child<QLabel>("eventLogFileLabel")->isHidden());
    EXPECT_FALSE(button("openLogPushButton")->isEnabled());
    const QStringList texts = ToolMessages::linesOfKind(RuntimeMessageKind::Text);
    EXPECT_EQ(texts, QStringList{asMessage(QStringLiteral("Capture completed with error. Log file: %1\n").arg(raw))})
        << ToolMessages::dump();
    EXPECT_EQ(ToolMessages::linesOfKind(RuntimeMessageKind::Data), QStringList{raw});
    // Open posts only what was written.
    FileOpenEvents opened;
    dialog->openLog();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(opened.files.isEmpty());
}

TEST_F(ParallelPortLogDialogTest, LogsKeepTheMasksTheCaptureStartedWith)
{
    open();
    // Replaces the clock that open() set. Time stays at 0, so the 10 ms are never reached and the
    // capture lasts until Stop, which leaves room to change the trigger meanwhile.
    dialog->setCaptureClock(steppedClock(0.0));
    emit table()->verticalHeader()->sectionClicked(0);
    dialog->startRecording();
    ASSERT_NE(dialog->captureThread(), nullptr);
    EXPECT_TRUE(button("stopPushButton")->isEnabled());
    // The trigger list stays usable while recording.
    child<QComboBox>("triggerComboBox")->setCurrentIndex(1);
    // The dialog now includes d0, but the running capture began with a data mask of 0, so the log
    // below must have no d0 column.
    EXPECT_EQ(dialog->dataMask(), 0x01);
    const QString raw = rawPath();
    button("stopPushButton")->click();
    ASSERT_TRUE(waitFor([&] { return !child<QGroupBox>("resultsGroupBox")->isHidden(); }));
    const QList<QByteArray> lines = fileBytes(raw).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "time\ts3 (p15)\ts4 (p13)\ts5 (p12)\ts6 (p10)\ts7 (~p11)\r");
    // The last piece is the empty one after the final line break and is left out; five tabs stand
    // for the five status columns.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].count('\t'), 5) << lines[i].toStdString();
    EXPECT_TRUE(fileBytes(eventPath(raw)).startsWith("Event\ts3 (p15) Onset"));
}

TEST_F(ParallelPortLogDialogTest, FullDiskTurnsTheCaptureIntoAnError)
{
    open();
    // The header fits; the first sample line does not.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default; with the
    // signal ignored, the write fails instead and the dialog can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Just the soft limit is lowered, so it can be raised again without privileges. The first
    // sample line takes 34 bytes (a time of 6 characters, 13 pairs of tab and digit, CR LF) and
    // does not fit into the 10 left.
    limited.rlim_cur = rlim_t(CaptureLog::rawHeader(0xFF, 0xF8).size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString raw = record();
    // The limit holds for the whole process, so it is lifted before the assertions below, which
    // could leave the test early.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    const QStringList warnings = ToolMessages::linesOfKind(RuntimeMessageKind::ScriptWarning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Failed to write line to log. Error: "))) << warnings[0].toStdString();
    EXPECT_EQ(ToolMessages::linesOfKind(RuntimeMessageKind::Text),
              QStringList{asMessage(QStringLiteral("Capture completed with error. Log file: %1\n").arg(raw))});
    EXPECT_FALSE(button("openLogPushButton")->isEnabled());
}

TEST_F(ParallelPortLogDialogTest, LinksEscapeThePath)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Anna's <data> & more")));
    open(QStringLiteral("Anna's <data> & more/Parallel_1.ardat"));
    const QString raw = record();
    EXPECT_EQ(firstHref(child<QLabel>("logFileLabel")->text()), raw);
    EXPECT_EQ(firstHref(child<QLabel>("eventLogFileLabel")->text()), eventPath(raw));
    FileOpenEvents opened;
    // Stands in for a click on the link: the label passes on the href, and the file it names is
    // opened alone, without the event log.
    emit child<QLabel>("logFileLabel")->linkActivated(firstHref(child<QLabel>("logFileLabel")->text()));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened.files, QStringList{raw});
}

TEST_F(ParallelPortLogDialogTest, PortThatDoesNotOpenIsReported)
{
    arvella::platform::simPortIo().failOpen(EACCES);
    open();
    dialog->startRecording();
    EXPECT_EQ(dialog->captureThread(), nullptr);
    EXPECT_TRUE(prompts.boxTexts().contains(QStringLiteral("Failed to initialize parallel port 1.")));
    const QStringList warnings = ToolMessages::linesOfKind(RuntimeMessageKind::ScriptWarning);
    EXPECT_TRUE(warnings.contains(QStringLiteral("Failed to initialize parallel port 1.")));
    EXPECT_EQ(warnings.last(), QStringLiteral("Failed to start recording from parallel port. Stopping!"));
    // The files were opened after the port: a later recording may use them.
    arvella::platform::simPortIo().failOpen(0);
    // No answer to an overwrite question is queued here: the failed attempt must not have left a
    // log file that would bring one up.
    const QString raw = record();
    EXPECT_TRUE(QFile::exists(raw));
}

} // namespace
