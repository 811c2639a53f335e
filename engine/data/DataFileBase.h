#pragma once

#include "engine/data/DataUpload.h"
#include "engine/files/Path.h"
#include "engine/host/RuntimeMessage.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella::platform {
class IOpenFile;
} // namespace arvella::platform

namespace arvella {

class Element;
class Script;

// One output file of a data element: the main data file, the audit file, a summary data file or a
// survey's data file. It turns a location and a base name into a file name and a full path,
// appends to an existing local file only after checking that the file ends cleanly, writes local
// plain files record by record as they come (each record handed to the storage device before the
// next, so that a run killed at any moment keeps every row written so far), and keeps everything
// else (encrypted files, UNC folders, ftp, http, mailto) in memory until the end of the run, when
// it encrypts the text if asked and writes or delivers it in one piece. It also forms the names of
// companion files (voice recordings, screen captures) beside the data.
//
// No row is lost without a report: the file keeps the whole text of the run besides what it
// writes, and when a local write fails it stops writing there, goes on collecting the rows and, at
// the end, hands the run's whole text to the backup save. When delivery fails the backup save is
// the last resort as well.
//
// "Local plain file": location kind Local and not encrypted. File operations go through the
// platform's file system (platform::fileSystem); every other file is written or sent whole by
// DataUpload, and the backup save is backupSave, which DataFile implements. Run thread only.
class DataFileBase
{
public:
    // owner names the element in messages (its type and name) and must outlive the file; key
    // is the encryption key (empty: the default file password).
    DataFileBase(Element* owner, bool encrypted, const QString& key, bool separateFiles, bool logFile);
    // Closes the local file first (closeLocalFile).
    virtual ~DataFileBase();
    DataFileBase(const DataFileBase&) = delete;
    DataFileBase& operator=(const DataFileBase&) = delete;

    // The file name without folder (for URLs: the name reported to the service).
    virtual QString fileName() const { return m_fileName; }
    virtual PathKind locationKind() const { return m_kind; }
    // Resolves the location against the script's folder and forms the names (see the .cpp for
    // the table). A local file that does not exist yet must be creatable: it is created and
    // removed again to find out. False for a location of no usable kind or a local file that
    // cannot be created. Called once before writing.
    virtual bool openLocation(const QString& location, const QString& baseName);
    // At least one record was written during the run.
    virtual bool hasRecords() const { return m_hasRecords; }
    // Appends the bytes to the open local file and hands them to the storage device; a failure is
    // a file error.
    virtual bool writeBytes(const QByteArray& bytes);
    // Saves the run's whole text (text()) on the participant's computer; true when saved.
    virtual bool backupSave() = 0;

    const QString& filePath() const { return m_fullPath; }
    const QString& baseName() const { return m_baseName; }
    const QString& location() const { return m_location; }
    // "log" for the log file; for a script with a legacy suffix "arv" when encrypted, else "dat";
    // otherwise "ardatc" when encrypted, else "ardat".
    QString extension() const;
    bool isEncrypted() const { return m_encrypted; }
    // The key of an encrypted file (empty: the default file password). A secret: never shown.
    const QString& encryptionKey() const { return m_key; }
    bool isLocalPlain() const { return m_kind == PathKind::Local && !m_encrypted; }
    // The start time in the names: the script's start (UTC) as "yyyy-MM-dd-hh-mm-ss-zzz".
    const QString& startTime() const { return m_startTime; }

    // For a local plain file the size of the file after validation (which may move an invalid
    // file aside and start a new one: 0 then); 0 for every other file and when no valid file
    // exists. With a header (the line this run writes first, line break included), a file that
    // does not begin with exactly that line holds rows of another layout: it is moved aside as an
    // invalid one is, so that no row is appended under a header that does not describe it.
    qint64 existingSize(const QString& header = QString());
    // Hands over one header line (isRecord false) or one record. The header is held until the
    // first record. False when a local write failed: the text is kept for the backup save.
    bool write(const QString& text, bool isRecord);
    // Finishes the file at the end of the run: closes a local plain file, or has DataUpload write
    // or deliver the whole text; when that fails (or a local write failed during the run) the
    // backup save. True when the data are stored. Nothing happens (true) when no record was
    // written.
    bool close();

    // The path of a companion file of the running trial in the subfolder beside this file
    // (created when missing), named from this file's base name, the subject id, the start date
    // and time, the block and trial numbers and the extension. False after the execution error
    // that says why the folder cannot be used.
    bool companionFilePath(QString& out, const QString& subfolder, const QString& extension) const;

    // The whole text of the run: the header and every record handed over since the file was
    // opened for it (for a local plain file a copy of what went to the disk).
    const QString& text() const { return m_buffer; }
    // A local write failed during this run: the rows wait in text() for the backup save.
    bool writeFailed() const { return m_writeFailed; }
    // What DataUpload needs of this file: kind, names, ids and encryption (the server login is
    // DataFile's to add).
    virtual DataUploadSettings uploadSettings() const;
    Element* owner() const { return m_owner; }

    // The subject id as it may stand in a file name: "/", "\" and NUL become "_".
    static QString fileNameSafe(const QString& subjectId);

protected:
    // The script the file belongs to (the current one); null outside a script.
    static Script* script();

private:
    // Opens the full path for appending and validates its end (and, with a header, its first
    // line): an invalid file is moved aside and a new one started at its name. False after the
    // execution error that says the file cannot be written.
    bool openForAppend(const QString& header = QString());
    // Whether the open file, of size bytes, begins with the header; logs what it found otherwise.
    bool beginsWithHeader(const QString& path, qint64 size, const QString& header);
    // Closes the local file and compares its size with what was written to it.
    void closeLocalFile();
    // The path on this machine of the full path (drive letters and shares mapped); empty when
    // it maps to none.
    QString systemPath() const;
    // A new run after the last close: forgets that run's text.
    void startRunIfFinished();
    // Sends a message of the kind with the owner's type and name and the attribute file.
    void notifyOwner(RuntimeMessageKind kind, const QString& text) const;
    void reportUnableToSave(const QString& name) const;

    Element* m_owner = nullptr;
    QString m_location;
    QString m_fileName;
    // The run's whole text (see text()).
    QString m_buffer;
    PathKind m_kind = PathKind::None;
    QString m_startTime;
    QString m_baseName;
    QString m_fullPath;
    bool m_encrypted = false;
    bool m_separateFiles = false;
    bool m_logFile = false;
    QString m_key;
    bool m_hasRecords = false;
    QString m_pendingHeader;
    std::unique_ptr<platform::IOpenFile> m_localFile;
    qint64 m_initialSize = 0;
    qint64 m_bytesWritten = 0;
    bool m_writeFailed = false;
    bool m_finished = false;
};

} // namespace arvella
