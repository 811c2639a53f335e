#pragma once

#include "editor/tools/RecordedResponse.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QAbstractButton;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Analyze Recorded Responses": runs the speech recogniser over the WAV files of a folder against a
// list of possible responses (one per line; none: dictation), lists each file with its result,
// plays a file on double click and saves the results as a data file of "<file name>\t<result>"
// lines. Recognition and playback run on the GUI thread; while either runs the dialog is busy and
// cannot be closed, and double clicks do nothing.
class AnalyzeRecordedResponsesDialog : public QDialog
{
    Q_OBJECT

public:
    static const char* const ResultsFileNamePattern; // "voicerecordresponses%1.ardat"
    static const char* const GrammarRuleName;        // "VoiceRecordGrammar"

    explicit AnalyzeRecordedResponsesDialog(QWidget* parent);
    ~AnalyzeRecordedResponsesDialog() override;

    // The folder field (the main window presets it to "voicerecord" in the last used folder).
    void setFolder(const QString& folder);
    QString folder() const;

    // The records in list order, as the table shows them.
    const QList<RecordedResponse>& responses() const { return m_responses; }
    bool isBusy() const { return m_busy; }

    // Every WAV file (files only) of the folder field's folder as a record, in listing order;
    // true when there is at least one.
    bool loadResponseFiles();
    // The recognised texts of the files in order, each also handed to the table as it comes.
    QStringList recognizeFiles(const QStringList& paths, const QString& responsesText);
    // The name proposed for the results in the folder: "voicerecordresponses.ardat", else the
    // first "voicerecordresponses<n>.ardat" (n from 0) that does not exist there.
    static QString proposedResultsFileName(const QString& folder);
    // The results file's text: "<file name>\t<result>\r\n" per record, no header.
    QString resultsText() const;

    // Ignored while busy.
    void done(int result) override;

public slots:
    void onBrowseClicked();
    void onAnalyzeClicked();
    void onResponsesCellDoubleClicked(int row, int column);
    void onButtonClicked(QAbstractButton* button);
    void saveResults();

protected:
    // Plays the file synchronously (the engine's Wave through a sound player of its own); the
    // result of the playback.
    virtual bool playWaveFile(const QString& path, QWidget* owner);

private:
    void setupUi();
    void onFileRecognized(int index, const QString& text);

    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPlainTextEdit* m_responsesEdit = nullptr;
    QPushButton* m_analyzeButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableWidget* m_table = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QPushButton* m_saveButton = nullptr;

    QList<RecordedResponse> m_responses;
    bool m_busy = false;
};
