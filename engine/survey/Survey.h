#pragma once

#include "engine/attributes/EventList.h"
#include "engine/flow/Block.h"
#include "engine/survey/SurveyServices.h"
#include "engine/survey/SurveySettings.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace arvella {

class DataFileBase;
class SurveyPage;

// The <survey> element: a block whose trials are survey pages. It runs the pages its /pages list
// selects with Next, Back and Finish, numbers pages and questions across them, gives its pages the
// settings they leave unset, and writes the answers of each completed run as one line of a data
// file of its own beside the main data file ("<survey>.ardat", or "<survey>_survey.ardat" when the
// survey is named like the main file).
//
// The survey file takes one header line, before the first values line of a file without data, and
// one values line per completed run. Like the main file it is finished at the end of the run
// (closeDataFile): a plain local file is written line by line as the runs complete, an encrypted
// or remote one is kept and goes out once, whole.
//
// Back moves walk the history of the pages run so far: each entry keeps the /pages position and
// the member position of its entry, so that going back into a sequence entry and forward again
// shows the same pages, and selection goes on from where it stopped.
class Survey : public Block, public survey::SurveyServices
{
public:
    explicit Survey(const QString& name);
    ~Survey() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- Element
    bool setAttribute(AttributeCommand& command) override;
    // The survey data file (named and checked), then the block's checks.
    void validate() override;

    // ---- EventServices
    bool run(qint32 blockNumber, qint32 unused) override;

    // ---- Event
    // The current page's response; empty without one.
    QString response() override;
    // Survey pages only.
    bool addMember(Element* member) override;

    // ---- Block
    void finish() override;
    bool begin() override;
    // The next page of the current entry; it counts and enters the history. Any other trial is an
    // error and ends the entry.
    Trial* nextTrial(Trial* trial) override;

    // ---- SurveyServices
    bool dataFileWasWritten() const override;
    bool closeDataFile() override;

    // ---- The survey's operations
    // The survey's run: true when it completed, was skipped or stopped; false on an engine error.
    virtual bool runPages();

    // The data file's name part, extension, and the data file (null before validation).
    QString dataFileName() const;
    QString dataFileExtension() const;
    DataFileBase* dataFile() const { return m_dataFile.get(); }

    // ---- What the pages read
    SurveyPage* currentPage() const { return m_currentPage; }
    qint32 currentPageNumber() const { return m_currentPageNumber; }
    qint32 questionCounter() const { return m_questionCounter; }
    void setQuestionCounter(qint32 counter) { m_questionCounter = counter; }
    EventList& pageList() { return trialList(); }
    // The /pages entry the current page came from (1-based).
    qint64 entryIndex() const { return m_entryIndex; }

    // The settings the pages fall back to.
    const SurveySettings& settings() const { return m_settings; }

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;

private:
    // One page of the history: the page and where in /pages it was selected.
    struct HistoryEntry
    {
        SurveyPage* page = nullptr;
        qint64 listPosition = 0;
        qint32 memberPosition = 0;
        Element* member = nullptr;
    };

    void initializeSurvey();
    // Where selection stood when the history entry was selected: the list position and its
    // entry's member position.
    void restoreSelection(const HistoryEntry& entry);
    // Back (forward false) or forward moves from history position; false after an engine error.
    bool move(qsizetype position, bool forward);
    bool runPage(SurveyPage* page, qint32 failureLine);
    void openDataFile();
    // The fixed columns and every member page's answers.
    void resetData();
    // The header (for a file without data and without a record this run) and the values line.
    bool writeData();
    // Every member page, and the child pages among their members, each once, in order.
    QList<SurveyPage*> pagesInColumnOrder() const;
    // Text sanitised for a cell: line breaks and tabs become blanks.
    static QString cell(const QString& text);
    bool encrypts() const;

    std::vector<HistoryEntry> m_history;
    SurveyPage* m_currentPage = nullptr;
    qint32 m_currentPageNumber = 0;
    qint32 m_questionCounter = 0;
    qint64 m_entryIndex = 0;
    SurveySettings m_settings;
    QString m_file;
    QString m_baseName;
    QString m_location;
    qint32 m_encrypt = -1;
    QString m_encryptionKey;
    qint32 m_separateFiles = -1;
    QString m_password;
    QString m_userId;
    std::vector<std::pair<QString, QString>> m_fixedColumns;
    std::unique_ptr<DataFileBase> m_dataFile;
};

} // namespace arvella
