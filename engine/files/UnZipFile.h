#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QFileInfo;

namespace arvella {

// Extracts every entry of a zip archive below a folder: open, extractAll, close. A failure leaves
// its text in errorText(); nothing is reported. Entries whose names would lead outside the
// destination (a ".." step, an absolute name, a drive prefix such as "C:", or a path through an
// existing symbolic link) are refused before anything is written.
class UnZipFile
{
public:
    // The most bytes the entries of one archive may unpack to, by the sizes the archive gives
    // (the reader stops every entry at its given size): a crafted archive of a few kilobytes
    // could otherwise fill the disk.
    static constexpr quint64 DefaultMaxExtractedBytes = quint64(4) * 1024 * 1024 * 1024;

    UnZipFile();
    // Closes an open archive.
    virtual ~UnZipFile();
    UnZipFile(const UnZipFile&) = delete;
    UnZipFile& operator=(const UnZipFile&) = delete;

    // Asked for every target that exists already; true lets the entry overwrite it. The base
    // class allows every file.
    virtual bool canOverwrite(const QFileInfo& existing);

    // Opens the archive (closing one opened before) and keeps the password for its encrypted
    // entries. False when the file cannot be read ("Unable to open archive.") or is no zip
    // archive (error text empty).
    bool open(const QString& archivePath, const QString& password = QString());
    // The limit of extractAll (DefaultMaxExtractedBytes until set).
    void setMaxExtractedBytes(quint64 bytes);
    quint64 maxExtractedBytes() const;

    // Extracts every entry below folder, creating it and the entries' folders as needed. An
    // archive whose entries would unpack to more than maxExtractedBytes is refused before anything
    // is written: "Refused to extract '%1': its entries would unpack to more than %2 bytes.". Files
    // extracted before a failure stay; the file of a failing entry is not written, and a file it
    // would have replaced stays as it was. A corrupted entry (a read error, or a CRC that does
    // not match) closes the archive and fails with "Failure while reading '%1'".
    bool extractAll(const QString& folder);
    // Empties the password and the error text and closes the archive. Always true.
    bool close();
    // Keeps text as the error text and closes the archive.
    void setError(const QString& text);

    // The last error; empty when none.
    QString errorText() const;
    QString archivePath() const;
    bool isOpen() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace arvella
