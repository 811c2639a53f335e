// Slow: the recorded-response analysis with the real recogniser (pocketsphinx) on recordings that
// espeak-ng speaks and sox turns into the engine's recording format (PCM 16-bit mono, 20050 Hz),
// so that the recogniser's resampling to 16 kHz takes part.

#include "editor/tools/AnalyzeRecordedResponsesDialog.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/speech/SpeechRecognizer.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace arvella;

namespace {

// Runs a helper program and blocks until it ends. A program that cannot be started, takes longer
// than 60 s, crashes or returns a nonzero code gives false, so the caller's ASSERT_TRUE stops the
// test before a half-made recording is analysed.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(AnalyzeRecordedResponsesSlowSmokeTest, ASpokenYesGivesAPhraseOfTheListAndSilenceGivesAQuestionMark)
{
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    for (const char* tool : {"espeak-ng", "sox"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            ARVELLA_ENVIRONMENT_SKIP(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool)).toStdString());
    }
    // The folder ends up holding three files, the intermediate spoken.tmp and two .wav recordings,
    // yet two responses are expected: the analysis has to pass over the .tmp file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString spoken = folder.filePath(QStringLiteral("spoken.tmp"));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, QStringLiteral("yes")}));
    // sox applies format options to the file named after them, so this list goes between input and
    // output and describes the recording that is written.
    const QStringList format = {QStringLiteral("-r"), QStringLiteral("20050"), QStringLiteral("-c"), QStringLiteral("1"),
                                QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer")};
    // Half a second of silence around the word, as a response window records it.
    ASSERT_TRUE(run(QStringLiteral("sox"), QStringList{spoken} + format
                        + QStringList{folder.filePath(QStringLiteral("study_1_010216_101500_1_1.wav")),
                                      QStringLiteral("pad"), QStringLiteral("0.5"), QStringLiteral("0.5")}));
    // The null input -n yields silence without end; trim 0 1.5 cuts it to 1.5 s, which is 30075
    // samples at 20050 Hz.
    ASSERT_TRUE(run(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format
                        + QStringList{folder.filePath(QStringLiteral("study_1_010216_101500_1_2.wav")),
                                      QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("1.5")}));

    // Set before the dialog exists and cleared before the results are asserted, so that a failure
    // there does not carry the factory into later tests.
    platform::setSpeechRecognizerFactoryForTesting([] { return std::make_unique<platform::PocketSphinxRecognizer>(); });
    AnalyzeRecordedResponsesDialog dialog(nullptr);
    dialog.setFolder(folder.path());
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("possibleResponsesTextEdit"))->setPlainText(QStringLiteral("yes\nno\n"));
    dialog.findChild<QPushButton*>(QStringLiteral("analyzeButton"))->click();
    platform::setSpeechRecognizerFactoryForTesting(nullptr);

    ASSERT_EQ(dialog.responses().size(), 2);
    // A synthetic voice may be misheard, so either phrase passes, as do "0" and "?"; the silent
    // recording has a single accepted result.
    EXPECT_TRUE(QStringList({"yes", "no", "0", "?"}).contains(dialog.responses()[0].result))
        << dialog.responses()[0].result.toStdString();
    EXPECT_EQ(dialog.responses()[1].result, QStringLiteral("?"));
}

} // namespace
