#include "platform/core/SimClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/FrameLogFile.h"
#include "platform/present/FrameLogReader.h"
#include "platform/present/SimPresenter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <limits>

using namespace arvella::platform;

namespace {

class ScopedFrameLogVariable
{
public:
    explicit ScopedFrameLogVariable(const QByteArray& value)
        : m_had(qEnvironmentVariableIsSet(FrameLogFileVariable)), m_old(qgetenv(FrameLogFileVariable))
    {
        qputenv(FrameLogFileVariable, value);
    }
    ~ScopedFrameLogVariable()
    {
        if (m_had)
            qputenv(FrameLogFileVariable, m_old);
        else
            qunsetenv(FrameLogFileVariable);
    }

private:
    bool m_had;
    QByteArray m_old;
};

QList<FrameLogEntry> readAll(const QString& path)
{
    FrameLogReader reader(path);
    QList<FrameLogEntry> entries;
    EXPECT_TRUE(reader.readNew(entries)) << qPrintable(reader.error());
    return entries;
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

QImage frame(QRgb colour)
{
    QImage image(QSize(32, 24), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

void expectSameFrame(const FrameRecord& read, const FrameRecord& written)
{
    EXPECT_EQ(read.sequence, written.sequence);
    EXPECT_EQ(read.vblankIndex, written.vblankIndex);
    EXPECT_EQ(read.presentTime, written.presentTime);
    EXPECT_EQ(read.onsetTime, written.onsetTime);
    EXPECT_EQ(read.scanoutFrames, written.scanoutFrames);
    EXPECT_EQ(read.waited, written.waited);
    EXPECT_EQ(read.missed, written.missed);
    EXPECT_EQ(read.imageHash, written.imageHash);
}

} // namespace

// Every field of every kind of line comes back as it went in, extremes and unknowns included, in
// the order logged; frames and inputs are numbered per kind and an input names the frame before it.
TEST(FrameLogFile, RecordsComeBackFromTheFileAsTheyWereLogged)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("frames.log"));

    FrameRecord frames[4];
    frames[0].vblankIndex = 0;
    frames[0].presentTime = 1;
    frames[0].onsetTime = 166'666;
    frames[0].scanoutFrames = 1;
    frames[0].waited = true;
    frames[0].imageHash = 0x00000000000000abull;
    frames[1].vblankIndex = -1; // a presenter that knows no blank
    frames[1].presentTime = 200'000;
    frames[1].onsetTime = 200'000;
    frames[1].scanoutFrames = -1;
    frames[2].vblankIndex = std::numeric_limits<qint64>::max();
    frames[2].presentTime = std::numeric_limits<qint64>::max() - 1;
    frames[2].onsetTime = std::numeric_limits<qint64>::max();
    frames[2].scanoutFrames = 2;
    frames[2].waited = true;
    frames[2].missed = true;
    frames[2].imageHash = std::numeric_limits<quint64>::max();
    frames[3].presentTime = -5; // a clock before its epoch still round-trips
    frames[3].onsetTime = -4;
    frames[3].missed = true;

    FrameLog log;
    QString error;
    ASSERT_TRUE(log.openFile(path, 10'000'000, QStringLiteral("OpenGL"), error)) << qPrintable(error);
    EXPECT_TRUE(log.hasFile());
    EXPECT_EQ(log.filePath(), path);
    EXPECT_EQ(log.appendInput(17), 1u); // before any frame
    for (FrameRecord& record : frames)
        record.sequence = log.append(record);
    EXPECT_EQ(log.appendInput(std::numeric_limits<qint64>::max()), 2u);
    log.closeFile();
    EXPECT_FALSE(log.hasFile());

    const QList<FrameLogEntry> entries = readAll(path);
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries[0].kind, FrameLogEntry::Kind::Start);
    EXPECT_EQ(entries[0].version, FrameLogFile::FormatVersion);
    EXPECT_EQ(entries[0].frequency, 10'000'000);
    EXPECT_EQ(entries[0].presenter, QStringLiteral("OpenGL"));

    ASSERT_EQ(entries[1].kind, FrameLogEntry::Kind::Input);
    EXPECT_EQ(entries[1].input.sequence, 1u);
    EXPECT_EQ(entries[1].input.stamp, 17);
    EXPECT_EQ(entries[1].input.frameSequence, 0u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(entries[2 + i].kind, FrameLogEntry::Kind::Frame);
        expectSameFrame(entries[2 + i].frame, frames[i]);
        EXPECT_EQ(entries[2 + i].frame.sequence, quint64(i + 1));
    }
    ASSERT_EQ(entries[6].kind, FrameLogEntry::Kind::Input);
    EXPECT_EQ(entries[6].input.sequence, 2u);
    EXPECT_EQ(entries[6].input.stamp, std::numeric_limits<qint64>::max());
    EXPECT_EQ(entries[6].input.frameSequence, 4u);
    ASSERT_EQ(entries[7].kind, FrameLogEntry::Kind::Stop);
    EXPECT_EQ(entries[7].frames, 4u);
    EXPECT_EQ(entries[7].inputs, 2u);

    // The in-memory log keeps the inputs too, for tests that read them without a file.
    const QList<InputRecord> inputs = log.inputRecords();
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[1].stamp, std::numeric_limits<qint64>::max());
    EXPECT_EQ(inputs[1].frameSequence, 4u);
    EXPECT_EQ(log.totalInputs(), 2u);
    EXPECT_EQ(log.fileWriteFailures(), 0u);
}

// The lines as a reader outside Arvella sees them: tab-separated fields, the hash in 16 hex
// digits, a presenter name that cannot break its line.
TEST(FrameLogFile, LinesHaveTheDocumentedText)
{
    FrameRecord record;
    record.sequence = 3;
    record.vblankIndex = 12;
    record.presentTime = 1'999'000;
    record.onsetTime = 2'000'000;
    record.scanoutFrames = 1;
    record.waited = true;
    record.imageHash = 0xbeef;
    EXPECT_EQ(FrameLogFile::frameLine(record), QByteArray("frame\t3\t12\t1999000\t2000000\t1\t1\t0\t000000000000beef\n"));
    InputRecord input;
    input.sequence = 1;
    input.stamp = 2'500'000;
    input.frameSequence = 3;
    EXPECT_EQ(FrameLogFile::inputLine(input), QByteArray("input\t1\t2500000\t3\n"));
    EXPECT_EQ(FrameLogFile::startLine(10'000'000, QStringLiteral("sim\tulated\n")),
              QByteArray("start\t1\t10000000\tsim?ulated?\n"));
    EXPECT_EQ(FrameLogFile::stopLine(7, 2), QByteArray("stop\t7\t2\n"));
}

// A media player's first picture: in memory and in the file, with the frame logged before it.
TEST(FrameLogFile, PicturesComeBackWithTheFrameBeforeThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("frames.log"));
    FrameLog log;
    QString error;
    ASSERT_TRUE(log.openFile(path, 10'000'000, QStringLiteral("simulated"), error)) << qPrintable(error);
    log.appendPicture(5); // before any frame
    FrameRecord frame;
    frame.onsetTime = 166'666;
    log.append(frame);
    log.appendPicture(-7); // a stamp before the clock's epoch still round-trips
    log.closeFile();
    EXPECT_EQ(FrameLogFile::pictureLine(PictureRecord{2'000'000, 3}), QByteArray("picture\t2000000\t3\n"));

    const QList<FrameLogEntry> entries = readAll(path);
    ASSERT_EQ(entries.size(), 5);
    const QList<PictureRecord> kept = log.pictureRecords();
    ASSERT_EQ(kept.size(), 2);
    const FrameLogEntry* pictures[] = {&entries[1], &entries[3]};
    const PictureRecord expected[] = {{5, 0}, {-7, 1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(pictures[i]->kind, FrameLogEntry::Kind::Picture);
        EXPECT_EQ(pictures[i]->picture.stamp, expected[i].stamp);
        EXPECT_EQ(pictures[i]->picture.frameSequence, expected[i].frameSequence);
        EXPECT_EQ(kept[i].stamp, expected[i].stamp);
        EXPECT_EQ(kept[i].frameSequence, expected[i].frameSequence);
    }
    log.clear();
    EXPECT_TRUE(log.pictureRecords().isEmpty());
    for (const QByteArray& bad : {QByteArray("picture\t5"), QByteArray("picture\tnow\t0"), QByteArray("picture\t5\t-1")}) {
        FrameLogEntry entry;
        EXPECT_FALSE(FrameLogReader::parseLine(bad, entry, error)) << bad.constData();
    }
}

// Each record is in the file as soon as it is logged (nothing waits in a buffer a crash would
// lose), and a reader following the file takes whole lines only, leaving a half-written one for
// its next look.
TEST(FrameLogFile, AReaderFollowsTheFileLineByLineWhileItIsWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("live.log"));

    FrameLogReader reader(path);
    QList<FrameLogEntry> entries;
    EXPECT_TRUE(reader.readNew(entries)); // no file yet: no lines
    EXPECT_TRUE(entries.isEmpty());

    FrameLog log;
    QString error;
    ASSERT_TRUE(log.openFile(path, 1'000'000'000, QStringLiteral("simulated"), error)) << qPrintable(error);
    FrameRecord record;
    record.onsetTime = 42;
    log.append(record);
    ASSERT_TRUE(reader.readNew(entries)) << qPrintable(reader.error());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].frame.onsetTime, 42);

    log.appendInput(99);
    entries.clear();
    ASSERT_TRUE(reader.readNew(entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].kind, FrameLogEntry::Kind::Input);
    EXPECT_EQ(entries[0].input.frameSequence, 1u);

    // A line cut in two by the writer's schedule.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("input\t2\t12");
    file.flush();
    entries.clear();
    ASSERT_TRUE(reader.readNew(entries));
    EXPECT_TRUE(entries.isEmpty());
    file.write("3\t1\n");
    file.flush();
    ASSERT_TRUE(reader.readNew(entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].input.stamp, 123);
    EXPECT_EQ(reader.linesRead(), 4);
}

// Lines that are not of the format stop the reader with the line's number and what is wrong.
TEST(FrameLogFile, ReaderRejectsLinesOfNoKnownForm)
{
    const QByteArray bad[] = {
        "",
        "frames\t1\t2",
        "frame\t1\t2\t3\t4\t5\t1\t0",                     // a field short
        "frame\t1\t2\t3\t4\t5\t2\t0\t0000000000000000",  // waited is 0 or 1
        "frame\t-1\t2\t3\t4\t5\t1\t0\t0000000000000000", // sequences are not negative
        "frame\t1\t2\t3\t4\t5\t1\t0\tbeef",              // the hash has 16 digits
        "input\t1\tsoon\t0",
        "start\t1\t0\tOpenGL", // a counter needs a frequency
        "stop\t1",
    };
    for (const QByteArray& line : bad) {
        FrameLogEntry entry;
        QString error;
        EXPECT_FALSE(FrameLogReader::parseLine(line, entry, error)) << line.constData();
        EXPECT_FALSE(error.isEmpty()) << line.constData();
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bad.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("start\t1\t10000000\tOpenGL\ninput\t1\t5\t0\ninput\tone\t5\t0\ninput\t3\t5\t0\n");
    file.close();
    FrameLogReader reader(path);
    QList<FrameLogEntry> entries;
    EXPECT_FALSE(reader.readNew(entries));
    EXPECT_EQ(entries.size(), 2);
    EXPECT_TRUE(reader.error().contains(QStringLiteral("line 3"))) << qPrintable(reader.error());
}

// A frame log that cannot be written is an error the presenter reports as it starts, naming the
// file and the variable; it never runs on without its log.
TEST(FrameLogFile, APresenterWhoseFileCannotBeOpenedDoesNotStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString unopenable[] = {
        folder.filePath(QStringLiteral("missing/frames.log")), // no such folder
        folder.path(),                                         // a folder
    };
    for (const QString& path : unopenable) {
        SCOPED_TRACE(qPrintable(path));
        FrameLog log;
        QString error;
        EXPECT_FALSE(log.openFile(path, 10'000'000, QStringLiteral("simulated"), error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(log.hasFile());

        ScopedFrameLogVariable variable(QFile::encodeName(path));
        SimClock clock;
        SimPresenter presenter(clock);
        EXPECT_FALSE(presenter.start());
        EXPECT_FALSE(presenter.isStarted());
        EXPECT_TRUE(presenter.lastError().contains(path)) << qPrintable(presenter.lastError());
        EXPECT_TRUE(presenter.lastError().contains(QStringLiteral("ARVELLA_FRAMELOG")))
            << qPrintable(presenter.lastError());
    }
}

// With ARVELLA_FRAMELOG set, the simulated presenter writes every frame it shows and every input
// noted, stamped on its clock, and each start appends a session to the same file; unset, it writes
// none.
TEST(FrameLogFile, SimulatedPresenterWritesTheFileTheVariableNames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("run.log"));
    SimClock clock;
    {
        ScopedFrameLogVariable variable(QFile::encodeName(path));
        SimPresenter presenter(clock);
        ASSERT_TRUE(presenter.start()) << qPrintable(presenter.lastError());
        ASSERT_TRUE(presenter.attach(nullptr, QSize(32, 24)));
        presenter.dropFrames(1);
        ASSERT_EQ(presenter.present(frame(qRgb(255, 255, 255)), QRect(), true), PresentStatus::Ok);
        ASSERT_EQ(presenter.present(frame(qRgb(0, 0, 0)), QRect(0, 0, 8, 8), true), PresentStatus::Ok);
        clock.advance(12'345);
        presenter.frameLog().appendInput(clock.counts());
        ASSERT_EQ(presenter.present(frame(qRgb(0, 0, 0)), QRect(), false), PresentStatus::Ok);
        presenter.stop();
        // A second session of the same file, as a second run of one process makes.
        ASSERT_TRUE(presenter.start());
        ASSERT_TRUE(presenter.attach(nullptr, QSize(32, 24)));
        ASSERT_EQ(presenter.present(frame(qRgb(9, 9, 9)), QRect(), true), PresentStatus::Ok);

        const QList<FrameRecord> memory = presenter.frameLog().records();
        QList<FrameLogEntry> entries = readAll(path);
        ASSERT_EQ(entries.size(), 8);
        EXPECT_EQ(entries[0].kind, FrameLogEntry::Kind::Start);
        EXPECT_EQ(entries[0].frequency, clock.frequency());
        EXPECT_EQ(entries[0].presenter, QStringLiteral("simulated"));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(entries[1 + i].kind, FrameLogEntry::Kind::Frame);
            expectSameFrame(entries[1 + i].frame, memory[i]);
        }
        // The dropped frame went out one blank late: two blanks from present to screen.
        EXPECT_TRUE(entries[1].frame.missed);
        EXPECT_EQ(entries[1].frame.scanoutFrames, 2);
        EXPECT_EQ(entries[2].frame.scanoutFrames, 1);
        EXPECT_TRUE(entries[2].frame.waited);
        EXPECT_EQ(entries[2].frame.onsetTime, entries[2].frame.vblankIndex * 10'000'000 / 60);
        ASSERT_EQ(entries[3].kind, FrameLogEntry::Kind::Input);
        EXPECT_EQ(entries[3].input.stamp, entries[2].frame.onsetTime + 12'345);
        EXPECT_EQ(entries[3].input.frameSequence, 2u);
        EXPECT_EQ(entries[4].kind, FrameLogEntry::Kind::Frame);
        EXPECT_FALSE(entries[4].frame.waited);
        ASSERT_EQ(entries[5].kind, FrameLogEntry::Kind::Stop);
        EXPECT_EQ(entries[5].frames, 3u);
        EXPECT_EQ(entries[5].inputs, 1u);
        EXPECT_EQ(entries[6].kind, FrameLogEntry::Kind::Start);
        ASSERT_EQ(entries[7].kind, FrameLogEntry::Kind::Frame);
        // The presenter's own count goes on in its next session.
        EXPECT_EQ(entries[7].frame.sequence, 4u);

        // The session still runs: no stop line yet, yet what it showed is in the file already.
        presenter.stop();
        entries = readAll(path);
        ASSERT_EQ(entries.size(), 9);
        EXPECT_EQ(entries[8].kind, FrameLogEntry::Kind::Stop);
        EXPECT_EQ(entries[8].frames, 4u);
    }
}

// Without the variable nothing is written, and a presenter started again without it closes the
// file it had.
TEST(FrameLogFile, WithoutTheVariableNoFileIsWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("none.log"));
    SimClock clock;
    SimPresenter presenter(clock);
    {
        ScopedFrameLogVariable variable(QByteArray());
        ASSERT_TRUE(presenter.start());
        EXPECT_FALSE(presenter.frameLog().hasFile());
        ASSERT_TRUE(presenter.attach(nullptr, QSize(32, 24)));
        ASSERT_EQ(presenter.present(frame(qRgb(1, 1, 1)), QRect(), true), PresentStatus::Ok);
        presenter.frameLog().appendInput(5);
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(presenter.frameLog().inputRecords().size(), 1);
}
