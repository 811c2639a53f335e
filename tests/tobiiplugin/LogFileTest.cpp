/*
 * Writes gaze samples through LogFile into a temporary folder and reads the resulting bytes back.
 * Samples pass from enqueue into a queue and reach the file at flush or when the log is destroyed;
 * the tests follow them through a second run, a blocked file and destruction. Messages from the
 * log gather in the fixture, so a test can ask for silence or for an exact text.
 */
#include "tobiiplugin/LogFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using tobiiplugin::LogFile;

namespace {

class LogFileTest : public ::testing::Test
{
protected:
    // The callback captures the fixture, so a log that uses it must not outlive the test. Kind and
    // text are joined by a space, which is why expected messages start with a number such as 5.
    LogFile::Notify notifier()
    {
        return [this](int kind, const QString& text) {
            messages.append(QStringLiteral("%1 %2").arg(kind).arg(text));
        };
    }

    bool open(LogFile& log, const QString& subject = QStringLiteral("S1"))
    {
        return log.open(QStringLiteral("121826"), QStringLiteral("09:15:00"), QStringLiteral("G1"), subject,
                        folder.path(), QStringLiteral("run_gaze_S1_2026-12-18-09-15-00-123.ardat"));
    }

    // open passes the bare folder; the log itself adds the eyetracker subfolder.
    QString path() const
    {
        return folder.filePath(QStringLiteral("eyetracker/run_gaze_S1_2026-12-18-09-15-00-123.ardat"));
    }

    // Read without the Text flag, so the carriage returns stay visible to the checks. A file that
    // cannot be opened gives an empty array, which then fails the line counts.
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Fields not set here keep the defaults of GazeSample; the first test sees them as 0, and as 4
    // for the right validity.
    static arvella::GazeSample sampleWith(double value)
    {
        arvella::GazeSample sample;
        sample.timestamp = -5;
        sample.marker = 42;
        sample.leftPixelX = value;
        sample.rightPupilHeight = 2.5f;
        sample.leftValidity = 0;
        return sample;
    }

    QTemporaryDir folder;
    QStringList messages;
};

TEST_F(LogFileTest, OneHeaderOfThirtyFieldsAndOneCrLfLinePerSample)
{
    {
        // The inner scope destroys this log before the second one opens the same file.
        LogFile log(notifier());
        ASSERT_TRUE(open(log));
        EXPECT_EQ(log.filePath(), path());
        for (double value : {0.5, 1234.5678, 1234567.0})
            log.enqueue(sampleWith(value));
        ASSERT_TRUE(log.flush());
    }
    {
        // A second run with the same file name appends under the same header.
        LogFile log(notifier());
        ASSERT_TRUE(open(log));
        log.enqueue(sampleWith(-1));
        ASSERT_TRUE(log.flush());
        EXPECT_TRUE(log.flush()) << "nothing waits: nothing to write";
    }
    const QList<QByteArray> lines = contents().split('\n');
    ASSERT_EQ(lines.size(), 6); // five lines and the empty rest after the last
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(lines.at(i).endsWith('\r')) << i;
        // 29 tabs separate 30 fields.
        EXPECT_EQ(lines.at(i).count('\t'), 29) << i;
    }
    EXPECT_TRUE(lines.at(0).startsWith("date\ttime\tgroupid\tsubjectid\ttimestamp\tmarker\tleftpixelx\t"));
    EXPECT_TRUE(lines.at(0).endsWith("rightpupilheight\tleftvalidity\trightvalidity\r"));
    const QByteArray fixed = "121826\t09:15:00\tG1\tS1\t-5\t42\t";
    EXPECT_EQ(lines.at(1),
              fixed + "0.5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t2.5\t0\t4\r");
    // Numbers keep six significant digits: 1234.5678 becomes 1234.57, and 1234567 changes to
    // exponent form.
    EXPECT_TRUE(lines.at(2).startsWith(fixed + "1234.57\t"));
    EXPECT_TRUE(lines.at(3).startsWith(fixed + "1.23457e+06\t"));
    EXPECT_TRUE(lines.at(4).startsWith(fixed + "-1\t"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LogFileTest, SamplesThatCouldNotBeWrittenWaitForTheNextFlushOrTheEnd)
{
    auto log = std::make_unique<LogFile>(notifier());
    // Opening already creates the file with its header. Both are removed next, so at the end the
    // file holds two records and no header.
    ASSERT_TRUE(open(*log));
    // A folder where the file should be: it cannot be opened for writing.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkdir(path()));
    log->enqueue(sampleWith(1));
    EXPECT_FALSE(log->flush());
    log->enqueue(sampleWith(2));
    EXPECT_FALSE(log->flush());
    // A failed flush must keep its samples, and in order: 1 is still written before 2.
    EXPECT_TRUE(log->hasQueuedSamples());
    ASSERT_TRUE(QDir().rmdir(path()));
    // Destroying the log writes what still waits.
    log.reset();
    const QList<QByteArray> lines = contents().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).contains("\t42\t1\t"));
    EXPECT_TRUE(lines.at(1).contains("\t42\t2\t"));
}

TEST_F(LogFileTest, SetUpFailuresAreReportedAsExecutionErrors)
{
    // The data directory is a file: no folder can be made in it.
    QFile blocker(folder.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogFile log(notifier());
    EXPECT_FALSE(log.open(QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("g"), QStringLiteral("s"),
                          blocker.fileName(), QStringLiteral("x.ardat")));
    // Exactly one message, naming the subfolder that could not be made.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("5 Failed to create eye tracker log directory: '%1'")
                                    .arg(QDir(blocker.fileName()).filePath(QStringLiteral("eyetracker"))));
}

TEST_F(LogFileTest, SessionTextsAreWrittenAsLatin1)
{
    LogFile log(notifier());
    ASSERT_TRUE(open(log, QStringLiteral("Zo\u00eb\u03a9")));
    log.enqueue(sampleWith(1));
    ASSERT_TRUE(log.flush());
    // The e with diaeresis exists in Latin-1 as the single byte EB; the capital omega does not,
    // and a question mark takes its place.
    EXPECT_TRUE(contents().contains("\tG1\tZo\xeb?\t-5\t"));
}

} // namespace
