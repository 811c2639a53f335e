#pragma once

#include "engine/attributes/KeywordAttributes.h"
#include "engine/data/AuditTrail.h"
#include "engine/data/DataServices.h"
#include "engine/data/RecordingPolicy.h"
#include "engine/model/Element.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace arvella {

class DataFileBase;
class ExpressionValue;
class Trial;

// The <data> element: where and how the results of a run are stored, and the writer of them: one
// row of values per recorded trial under a header line of column labels. Every script has one,
// made with its built-in elements and configured by the script's <data> element when there is
// one. The bytes go through a DataFile, which names, validates, buffers, encrypts, delivers and
// closes the file. SummaryData derives from it for one summary row per run.
//
// Columns are built-in (the trial's values, the run's ids, the stimuli of the trial's recording
// list) or name script properties. Cells are sanitised so that every row stays one line with one
// cell per column: line breaks and the separator become blanks; there is no quoting.
//
// While a row (or the summary row) is built the script's recording flag is set, so that reading a
// selector's value does not consume an item; it is cleared on every way out.
//
// It is the script's recording policy (its /recorddata settings) and its audit trail. Run thread
// only.
class DataManager : public Element, public DataServices, public RecordingPolicy, public AuditTrail
{
public:
    // The built-in data element: type data, no name.
    DataManager();
    // A summarydata element (or another type that writes through a data element's settings).
    DataManager(const QString& name, ElementTypeCode type);
    // Stores what an open run left unstored (close), so that no row is dropped with the script.
    ~DataManager() override;

    // The 28 built-in columns, alphabetical; a column's index is its code.
    static const char* const BuiltInColumns[];
    static constexpr int BuiltInColumnCount = 28;
    // The code of a built-in column: the text must equal the name exactly (case matters); -1 for
    // any other text.
    static int builtInColumn(const QString& text);

    // ---- PropertyBag
    // encrypt, encryptionkey, file, filename, fullpath (read-only), recorddata, userid, password.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // recorddata takes the truth of the value; userid and password its text.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // Element's build, then the data file is prepared (named and checked), so that filename and
    // fullpath are readable before the run.
    void build() override;
    // audit, columns, encrypt, file, format, header (obsolete), labels, password, separatefiles,
    // userid; the rest to Element. A failing parser is "Unable to parse command.".
    bool setAttribute(AttributeCommand& command) override;
    // Indexed columns ("name.2") whose property does not exist, and a site location without a
    // user id.
    void validate() override;

    // ---- DataServices
    // Makes the element ready to write: the data file (and the audit file), the default columns
    // when none were given, and the header. True at once when open already or when recorddata is
    // off (nothing is opened then).
    bool open() override;
    bool isOpen() const override { return m_opened; }
    // Closes the data file and the audit file; false when either could not store its data. The
    // element is closed afterwards in either case.
    bool close() override;
    // A record was written to the data file during the run.
    bool wasWritten() const override;
    // Writes the row of a trial when recording applies to it (shouldRecord).
    void recordTrial(Trial& trial) override;

    // ---- RecordingPolicy
    // recorddata of this element, of the trial, of its parent and of the parent's parent.
    bool shouldRecord(const Element* trial) const override;

    // ---- AuditTrail
    bool isAuditing() const override { return m_audit; }
    void appendAuditEntry(const QString& entry) override;

    // ---- The data file
    // The complete base name of the script's file (SummaryData: its own name).
    virtual QString defaultBaseName() const;
    // Creates the data file once and resolves its location (see the .cpp); a location that
    // cannot be used is the script error "Unable to access the data file ...". True.
    bool prepareDataFile();
    // The data file's name, base name and full path; empty without a data file.
    QString dataFileName() const;
    QString dataFileBaseName() const;
    QString dataFilePath() const;
    // The location is an address on the product's own web service.
    bool isSiteLocation() const;
    // For a script with a legacy suffix "arv" when encrypting, else "dat"; otherwise "ardatc"
    // when encrypting, else "ardat". Forms the default location and is stripped from a relative
    // one.
    QString extension() const;
    // A companion file of the running trial beside the data file (DataFileBase::companionFilePath).
    bool companionFilePath(QString& out, const QString& subfolder, const QString& extension);
    DataFileBase* dataFile() const { return m_dataFile.get(); }
    DataFileBase* auditFile() const { return m_auditFile.get(); }

    // ---- Settings
    const QString& location() const { return m_location; }
    // The name data file names are formed from (the filename property).
    const QString& fileBaseName() const { return m_baseName; }
    const QStringList& columns() const { return m_columns; }
    bool columnsGiven() const { return m_columnsGiven; }
    int format() const { return m_format; }
    const QString& separator() const { return m_separator; }
    // -1 not given, 0 false, 1 true.
    int encrypt() const { return m_encrypt; }
    const QString& encryptionKey() const { return m_encryptionKey; }
    int separateFiles() const { return m_separateFiles; }
    bool labels() const { return m_labels; }
    bool recordsData() const { return m_recordData; }
    void setRecordsData(bool record) { m_recordData = record; }
    const QString& userId() const { return m_userId; }
    const QString& password() const { return m_password; }
    const QStringList& auditQueue() const { return m_auditQueue; }

    // Sets the current script's recording flag while it lives (selectors then keep their items);
    // it is cleared however the scope is left.
    class RecordingScope
    {
    public:
        RecordingScope();
        ~RecordingScope();
        RecordingScope(const RecordingScope&) = delete;
        RecordingScope& operator=(const RecordingScope&) = delete;
    };

protected:
    // The cell forms: text sanitised (line breaks and the separator become blanks), a number in
    // decimal, a script value in its text form.
    void appendCell(QStringList& cells, const QString& text) const;
    void appendCell(QStringList& cells, qint64 number) const;
    void appendValueCell(QStringList& cells, const ExpressionValue& value) const;
    // The cells joined with the separator, with "\r\n".
    QString joinCells(const QStringList& cells) const;
    // A data location on the product's own web service needs the user id the host gives: "Must
    // specify /userid for data location '%1'." on file otherwise.
    void validateUserId();
    // Decimal digits only, at least one (the index of a column "name.2").
    static bool isDecimalInteger(const QString& text);
private:
    void initialize();
    // The columns a script without /columns writes: the trial's values and, for as many stimuli
    // as any trial's frames present, the five stimulus columns.
    void fillDefaultColumns();
    // The header line, when the file is new or empty, held another header (it is moved aside), or
    // is not a local plain file.
    void writeHeader();
    // Each queued audit text as a record of the audit file; the queue empties.
    void writeAuditQueue();
    // The cells of a trial's row.
    QStringList trialCells(Trial& trial);
    // A column that names a property of a block, or a property the script knows.
    bool isKnownColumn(const QString& column) const;

    std::unique_ptr<DataFileBase> m_dataFile;
    QString m_location;
    QString m_baseName;
    QStringList m_columns;
    bool m_columnsGiven = false;
    int m_format = DataFormatTab;
    QString m_separator;
    int m_encrypt = -1;
    QString m_encryptionKey;
    int m_separateFiles = -1;
    bool m_labels = true;
    bool m_audit = false;
    bool m_recordData = true;
    bool m_opened = false;
    std::unique_ptr<DataFileBase> m_auditFile;
    QStringList m_auditQueue;
    QString m_userId;
    QString m_password;
};

} // namespace arvella
