/*
 * Runs the dialog that decodes a folder of recorded voice responses, with a scripted recogniser,
 * queued prompt answers and playback that is only noted. addRecording() writes a wave file and
 * scripts what will be heard in it; analyze() fills in the dialog and clicks its button. The
 * dialog gets its recogniser from the factory set in SetUp, and that recogniser reports to the
 * fixture's watch before handing the work to the simulated one. Analysis and saving finish within
 * the click, so answers must be queued beforehand, and anything to be checked midway has to run
 * from a hook.
 */
#include "editor/tools/AnalyzeRecordedResponsesDialog.h"

#include "editor/documents/ARFile.h"
#include "editor/documents/DocumentOpening.h"
#include "platform/audio/RiffWave.h"
#include "platform/audio/WaveFormat.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/speech/SimRecognizer.h"
#include "platform/speech/SpeechRecognizer.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

using namespace arvella;
using platform::ScriptedPhrase;
using platform::SimPrompts;

namespace {

// A quarter second of a tone as the engine records voice responses: PCM 16-bit mono at 20050 Hz.
bool writeRecording(const QString& path)
{
    QByteArray samples;
    // 20050 / 4 gives 5012 samples, or 10024 bytes of 16-bit sound.
    for (int i = 0; i < 20050 / 4; ++i) {
        // A square wave with a period of 40 samples, 20 high and 20 low, which at 20050 samples a
        // second is about 501 Hz.
        const qint16 value = qint16((i % 40) < 20 ? 3000 : -3000);
        samples.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    QByteArray bytes;
    // writeWave returns 0 on success and puts the whole file, header included, in bytes.
    if (platform::writeWave(platform::WaveFormat::pcm(1, 20050, 16), samples, bytes) != 0)
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the test saw of the recognisers the dialog made (each lives only while files are decoded).
struct RecognizerWatch
{
    // Phrases by grammar name; adding a grammar again under the same name replaces the earlier
    // entry.
    QHash<QString, QStringList> grammars;
    QStringList selections;
    // Runs in step with selections: entry i tells whether the search named in selections[i] was
    // dictation.
    QList<bool> dictation;
    // Called as each recording is about to be decoded.
    std::function<void(const QString&)> onRecording;
};

// The simulated recogniser, watched.
class WatchedRecognizer final : public platform::ISpeechRecognizer
{
public:
    // Keeps a reference, so the watch must outlive the recogniser. The fixture owns the watch, and
    // the factory is removed in TearDown.
    explicit WatchedRecognizer(RecognizerWatch& watch)
        : m_watch(watch)
    {
    }

    QString name() const override { return inner.name(); }
    bool load(QString& failure) override { return inner.load(failure); }
    bool knowsWord(const QString& word) const override { return inner.knowsWord(word); }
    bool addGrammar(const QString& name, const QStringList& phrases, QString& failure) override
    {
        // Noted before the call is passed on, so a grammar that the simulated recogniser refuses
        // is still listed.
        m_watch.grammars.insert(name, phrases);
        return inner.addGrammar(name, phrases, failure);
    }
    bool addDictation(const QString& name, QString& failure) override { return inner.addDictation(name, failure); }
    void removeSearches() override { inner.removeSearches(); }
    bool hasSearch(const QString& name) const override { return inner.hasSearch(name); }
    bool select(const QString& name) override
    {
        m_watch.selections << name;
        // Asks the simulated recogniser what kind of search the name stands for, because the name
        // alone does not tell a grammar from dictation.
        m_watch.dictation << inner.isDictation(name);
        return inner.select(name);
    }
    bool start(platform::PhraseSink sink) override { return inner.start(std::move(sink)); }
    void stop() override { inner.stop(); }
    bool isListening() const override { return inner.isListening(); }
    void pushAudio(const qint16* samples, qsizetype count, qint64 stamp) override
    {
        inner.pushAudio(samples, count, stamp);
    }
    // Answered here with a fixed value instead of being passed on like the other calls.
    bool hearsAudio() const override { return false; }
    bool recognize(const std::vector<qint16>& samples, const platform::PhraseSink& sink) override
    {
        return inner.recognize(samples, sink);
    }
    bool recognizeRecording(const QString& path, const std::vector<qint16>& samples,
                            const platform::PhraseSink& sink) override
    {
        // The hook runs before the recording is decoded, so at that moment the dialog can show
        // results only for earlier files. The check is needed because calling an empty
        // std::function throws, and most tests set no hook.
        if (m_watch.onRecording)
            m_watch.onRecording(path);
        return inner.recognizeRecording(path, samples, sink);
    }

private:
    platform::SimRecognizer inner;
    RecognizerWatch& m_watch;
};

// A dialog whose playback is recorded instead of heard; while "playing" it runs duringPlay.
class TestDialog : public AnalyzeRecordedResponsesDialog
{
public:
    using AnalyzeRecordedResponsesDialog::AnalyzeRecordedResponsesDialog;

    QStringList played;
    std::function<void()> duringPlay;

protected:
    // Stands in for the real player and reports success. duringPlay runs before it returns, so the
    // dialog is still in the middle of playing while the hook acts on it.
    bool playWaveFile(const QString& path, QWidget* owner) override
    {
        // The player must be given the dialog's own window as its owner.
        EXPECT_EQ(owner, window());
        played << QFileInfo(path).fileName();
        if (duringPlay)
            duringPlay();
        return true;
    }
};

class AnalyzeRecordedResponsesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        ASSERT_TRUE(folder.isValid());
        platform::setPromptsForTesting(&prompts);
        // The script is shared by the whole process, so phrases or a load failure left by another
        // test are cleared first.
        platform::simSpeechScript().clear();
        // Each call makes a new recogniser, but they all report to the same watch, so its lists
        // keep growing across analyses within a test.
        platform::setSpeechRecognizerFactoryForTesting([this] { return std::make_unique<WatchedRecognizer>(watch); });
    }
    // The factory captures this fixture and the prompts are its member, so neither may stay
    // installed after it is gone.
    void TearDown() override
    {
        platform::setSpeechRecognizerFactoryForTesting(nullptr);
        platform::simSpeechScript().clear();
        platform::setPromptsForTesting(nullptr);
    }

    // The script goes by the bare file name, not the full path. An empty text still registers the
    // recording, but with no phrases, which the dialog shows as "?".
    void addRecording(const QString& name, const QString& said)
    {
        ASSERT_TRUE(writeRecording(folder.filePath(name))) << name.toStdString();
        std::vector<ScriptedPhrase> phrases;
        if (!said.isEmpty())
            phrases.push_back({said, platform::SpeechEvent::Recognition, 100, 200});
        platform::simSpeechScript().setRecordingPhrases(name, phrases);
    }

    template <typename Widget>
    static Widget* child(QDialog& dialog, const char* name)
    {
        // Widgets are found by object name, so renaming one in the dialog breaks these tests. The
        // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Gives each row as "file=result", with "-" for a cell that has no item, so a half-filled row
    // shows up in a comparison instead of crashing.
    static QStringList tableRows(QDialog& dialog)
    {
        QStringList rows;
        auto* table = child<QTableWidget>(dialog, "responsesTableWidget");
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem* file = table->item(row, 0);
            QTableWidgetItem* result = table->item(row, 1);
            rows << (file ? file->text() : QStringLiteral("-")) + QLatin1Char('=') + (result ? result->text() : QStringLiteral("-"));
        }
        return rows;
    }

    // The responses are one to a line, so the default text makes a grammar of the two phrases
    // "yes" and "no". When the click returns, the table holds the finished results.
    void analyze(TestDialog& dialog, const QString& responses = QStringLiteral("yes\nno\n"))
    {
        dialog.setFolder(folder.path());
        child<QPlainTextEdit>(dialog, "possibleResponsesTextEdit")->setPlainText(responses);
        child<QPushButton>(dialog, "analyzeButton")->click();
    }

    QTemporaryDir folder;
    SimPrompts prompts;
    RecognizerWatch watch;
};

TEST_F(AnalyzeRecordedResponsesDialogTest, AnalysisListsEveryWavFileInOrderWithItsResultAndSavesThem)
{
    // The names are chosen so that sorting them as text would give the wrong order. The number
    // after "stroop" must count as a number, putting 2 before 10, and 123116 must be read as a
    // date, putting the last day of 2016 before 010217 in 2017. The name without these parts comes
    // last.
    addRecording(QStringLiteral("stroop_10_010217_080000_1_1.wav"), QStringLiteral("no"));
    addRecording(QStringLiteral("stroop_2_010217_080000_1_1.wav"), QStringLiteral("yes"));
    addRecording(QStringLiteral("stroop_2_123116_080000_1_1.wav"), QString()); // nothing heard
    addRecording(QStringLiteral("notes.wav"), QStringLiteral("yes"));
    // A folder with the suffix and a file without it are not listed.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("x.wav")));
    ASSERT_TRUE(writeRecording(folder.filePath(QStringLiteral("sound.wave"))));

    TestDialog dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("AnalyzeRecordedResponsesDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Analyze Recorded Responses"));
    auto* save = child<QPushButton>(dialog, "saveButton");
    // There is nothing to save before the first analysis.
    EXPECT_FALSE(save->isEnabled());

    analyze(dialog);
    const QStringList expected = {
        "stroop_2_123116_080000_1_1.wav=?", "stroop_2_010217_080000_1_1.wav=yes",
        "stroop_10_010217_080000_1_1.wav=no", "notes.wav=yes"};
    EXPECT_EQ(tableRows(dialog), expected);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(child<QProgressBar>(dialog, "analyzeProgress")->value(), 4);
    EXPECT_EQ(child<QProgressBar>(dialog, "analyzeProgress")->maximum(), 4);
    auto* table = child<QTableWidget>(dialog, "responsesTableWidget");
    // Row 0 is the recording in which nothing was heard; it has an icon too.
    EXPECT_FALSE(table->item(0, 0)->icon().isNull());
    EXPECT_FALSE(table->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(table->item(0, 1)->flags().testFlag(Qt::ItemIsEditable));
    // The rule of the responses, not dictation.
    EXPECT_EQ(watch.grammars.value(QStringLiteral("VoiceRecordGrammar")), QStringList({"yes", "no"}));
    // The search is selected once for each of the four recordings.
    EXPECT_EQ(watch.selections, QStringList(4, QStringLiteral("VoiceRecordGrammar")));
    // Files are decoded here: nothing reaches the run queue as a live result.
    EXPECT_FALSE(platform::runQueue().contains(platform::RunMessageId::SpeechResult,
                                               platform::RunMessageId::SpeechResult));

    // Queued before the click, because the save dialog is asked and answered within it.
    prompts.queueFileDialogAnswer({folder.filePath(QStringLiteral("results.ardat"))});
    save->click();
    ASSERT_EQ(prompts.askedFileDialogs().size(), 1);
    const platform::FileDialogQuestion question = prompts.askedFileDialogs().constFirst().question;
    EXPECT_EQ(question.caption, QStringLiteral("Save Recognition Results"));
    // The save dialog starts in the analysed folder with the proposed name; the queued answer then
    // picks another name.
    EXPECT_EQ(question.start, QDir(folder.path()).filePath(QStringLiteral("voicerecordresponses.ardat")));
    EXPECT_EQ(question.filters, dataFileDialogFilter());
    QFile saved(folder.filePath(QStringLiteral("results.ardat")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the tabs and the CR LF line ends are
    // compared as stored. The rows keep the table's order, and a recording with nothing heard is
    // saved as "?".
    EXPECT_EQ(saved.readAll(), QByteArray("stroop_2_123116_080000_1_1.wav\t?\r\n"
                                          "stroop_2_010217_080000_1_1.wav\tyes\r\n"
                                          "stroop_10_010217_080000_1_1.wav\tno\r\n"
                                          "notes.wav\tyes\r\n"));
}

TEST_F(AnalyzeRecordedResponsesDialogTest, RowsAppearWhileRecognitionRunsAndTheBusyDialogNeitherClosesNorPlays)
{
    addRecording(QStringLiteral("a_1_010216_101500_1_1.wav"), QStringLiteral("yes"));
    addRecording(QStringLiteral("a_1_010216_101500_1_2.wav"), QStringLiteral("no"));
    TestDialog dialog(nullptr);
    dialog.show();
    QStringList rowsSeen;
    QList<bool> controlsEnabled;
    // Runs inside the click in analyze(), once before each recording is decoded, and tries to
    // close and to play while the dialog is busy.
    watch.onRecording = [&](const QString&) {
        rowsSeen << tableRows(dialog).join(QLatin1Char(','));
        // True if either button is enabled, so both must be off for the expected false.
        controlsEnabled << (child<QPushButton>(dialog, "analyzeButton")->isEnabled()
                            || child<QPushButton>(dialog, "browseButton")->isEnabled());
        EXPECT_TRUE(dialog.isBusy());
        dialog.done(QDialog::Rejected);
        // At the first recording there is no row 0 yet. At the second there is one, so only the
        // busy state can stop it from playing.
        dialog.onResponsesCellDoubleClicked(0, 1);
    };
    analyze(dialog);
    // Before the first file the table is empty; before the second it already holds the first
    // result, so rows are added one by one and not all at the end.
    EXPECT_EQ(rowsSeen, QStringList({"", "a_1_010216_101500_1_1.wav=yes"}));
    EXPECT_EQ(controlsEnabled, QList<bool>({false, false}));
    EXPECT_TRUE(dialog.isVisible()) << "done was ignored while busy";
    EXPECT_TRUE(dialog.played.isEmpty());
    EXPECT_FALSE(dialog.isBusy());

    // Playing: a second double click does nothing, nor does closing; afterwards both work.
    dialog.duringPlay = [&] {
        EXPECT_TRUE(dialog.isBusy());
        // If this were not refused, playing would call this hook again, and so on without end.
        dialog.onResponsesCellDoubleClicked(1, 0);
        dialog.done(QDialog::Rejected);
    };
    dialog.onResponsesCellDoubleClicked(1, 0);
    // A single entry shows that only the outer double click played.
    EXPECT_EQ(dialog.played, QStringList({"a_1_010216_101500_1_2.wav"}));
    EXPECT_TRUE(dialog.isVisible());
    // The table has two rows, so row 7 must be ignored and the count of played files stays at one.
    dialog.onResponsesCellDoubleClicked(7, 0); // no such row
    EXPECT_EQ(dialog.played.size(), 1);
    dialog.done(QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AnalyzeRecordedResponsesDialogTest, AFolderWithoutRecordingsClearsTheOldResultsAndSaveGoesOff)
{
    addRecording(QStringLiteral("a_1_010216_101500_1_1.wav"), QStringLiteral("yes"));
    TestDialog dialog(nullptr);
    analyze(dialog);
    ASSERT_EQ(tableRows(dialog).size(), 1);
    auto* save = child<QPushButton>(dialog, "saveButton");
    ASSERT_TRUE(save->isEnabled());

    QTemporaryDir empty;
    // One folder exists but is empty, the other does not exist; both must leave the dialog without
    // results.
    for (const QString& path : {empty.path(), empty.filePath(QStringLiteral("missing"))}) {
        SCOPED_TRACE(path.toStdString());
        dialog.setFolder(path);
        child<QPushButton>(dialog, "analyzeButton")->click();
        EXPECT_TRUE(tableRows(dialog).isEmpty());
        // The stored results must go as well as the visible rows, or the old ones could still be
        // saved.
        EXPECT_TRUE(dialog.responses().isEmpty());
        EXPECT_FALSE(save->isEnabled());
    }
}

TEST_F(AnalyzeRecordedResponsesDialogTest, EmptyResponsesAskForDictationAndARecogniserThatFailsAnalysesNothing)
{
    addRecording(QStringLiteral("a_1_010216_101500_1_1.wav"), QStringLiteral("hello there"));
    {
        TestDialog dialog(nullptr);
        // Lines that are empty or hold only spaces are not responses, so this counts as giving
        // none.
        analyze(dialog, QStringLiteral("\n  \n"));
        // The expected list holds one empty name, which is not the same as an empty list:
        // dictation was selected once, under the empty name.
        ASSERT_EQ(watch.selections, QStringList({QString()}));
        EXPECT_EQ(watch.dictation, QList<bool>({true}));
        EXPECT_EQ(tableRows(dialog), QStringList({"a_1_010216_101500_1_1.wav=hello there"}));
    }
    // Set only after the first dialog has finished, since the failure applies to recognisers
    // loaded from here on.
    platform::simSpeechScript().setLoadFailure(QStringLiteral("no acoustic model"));
    TestDialog dialog(nullptr);
    analyze(dialog);
    EXPECT_TRUE(tableRows(dialog).isEmpty());
    EXPECT_FALSE(child<QPushButton>(dialog, "saveButton")->isEnabled());
    // The controls come back after the failure, so the analysis can be tried again.
    EXPECT_TRUE(child<QPushButton>(dialog, "analyzeButton")->isEnabled());
}

TEST_F(AnalyzeRecordedResponsesDialogTest, TheProposedNameSkipsExistingResultFiles)
{
    const QDir dir(folder.path());
    EXPECT_EQ(AnalyzeRecordedResponsesDialog::proposedResultsFileName(dir.path()),
              QStringLiteral("voicerecordresponses.ardat"));
    // The files are created empty; it is enough that they exist. The plain name is taken first,
    // then the one with 0, so the next proposal ends in 1.
    for (const char* name : {"voicerecordresponses.ardat", "voicerecordresponses0.ardat"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(AnalyzeRecordedResponsesDialog::proposedResultsFileName(dir.path()),
              QStringLiteral("voicerecordresponses1.ardat"));
}

TEST_F(AnalyzeRecordedResponsesDialogTest, AnEncryptedSaveDecryptsToTheSameBytesAndACancelledPasswordWritesNothing)
{
    addRecording(QStringLiteral("a_1_010216_101500_1_1.wav"), QStringLiteral("yes"));
    TestDialog dialog(nullptr);
    analyze(dialog);
    const QByteArray plain("a_1_010216_101500_1_1.wav\tyes\r\n");
    // Stops the test if the plain text is already wrong, since the decrypted file is compared with
    // the same bytes below.
    ASSERT_EQ(dialog.resultsText().toUtf8(), plain);

    const QString cancelledPath = folder.filePath(QStringLiteral("cancelled.ardatc"));
    // Each save takes two answers, queued before the click: the file dialog first, then the
    // password dialog that comes up for this .ardatc name.
    prompts.queueFileDialogAnswer({cancelledPath});
    platform::DialogAnswer cancel;
    cancel.button = QStringLiteral("cancelButton");
    prompts.queueDialogAnswer(cancel);
    child<QPushButton>(dialog, "saveButton")->click();
    // The path was already chosen when the password was cancelled, so not even an empty file may
    // be left there.
    EXPECT_FALSE(QFile::exists(cancelledPath));

    const QString path = folder.filePath(QStringLiteral("results.ardatc"));
    prompts.queueFileDialogAnswer({path});
    platform::DialogAnswer password;
    // The password goes into both fields, and the file is later decrypted with the same one.
    password.texts = {{QStringLiteral("savePassEdit"), QStringLiteral("secret")},
                      {QStringLiteral("confirmPassEdit"), QStringLiteral("secret")}};
    password.button = QStringLiteral("okButton");
    prompts.queueDialogAnswer(password);
    child<QPushButton>(dialog, "saveButton")->click();
    // One password dialog for the cancelled save and one for this save.
    ASSERT_EQ(prompts.askedDialogs().size(), 2);
    EXPECT_TRUE(prompts.askedDialogs().constLast().missing.isEmpty()) << prompts.askedDialogs().constLast().missing.join(u',').toStdString();

    const QSharedPointer<ARFile> file = ARFile::create(path);
    ASSERT_TRUE(file->isEncrypted());
    ASSERT_TRUE(file->load());
    // Checked before decrypting; without it, a file saved as plain text could pass unnoticed.
    EXPECT_NE(file->bytes(), plain);
    // Returns 0 on success and replaces what bytes() gives, so the same call yields the stored
    // bytes before and the plain text after.
    ASSERT_EQ(file->decrypt(QStringLiteral("secret")), 0);
    EXPECT_EQ(file->bytes(), plain);
}

TEST_F(AnalyzeRecordedResponsesDialogTest, BrowseAsksForAFolderStartingAtTheFieldAndTakesTheChoice)
{
    TestDialog dialog(nullptr);
    dialog.setFolder(QStringLiteral("/start"));
    auto* browse = child<QPushButton>(dialog, "browseButton");
    browse->click(); // cancelled: the field stays
    EXPECT_EQ(dialog.folder(), QStringLiteral("/start"));
    // Queued only now, so the first click had no answer to take and this one serves the second.
    prompts.queueFolderAnswer({platform::FolderAnswer::Outcome::Chosen, folder.path()});
    browse->click();
    EXPECT_EQ(dialog.folder(), folder.path());
    // The cancelled question counts too, and it is the one at index 0 that is examined below.
    ASSERT_EQ(prompts.askedFolders().size(), 2);
    EXPECT_EQ(prompts.askedFolders()[0].question.title, QStringLiteral("Select Folder Containing Voice Responses"));
    EXPECT_EQ(prompts.askedFolders()[0].question.folder, QStringLiteral("/start"));
}

} // namespace
