#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

// What the backup save of one data file needs; the data file fills it in.
struct BackupSaveSettings
{
    // The data file's own name (no folder): the name offered in the dialog and used on the
    // desktop, and the one whose suffix chooses the encoding and the dialog's file type.
    QString fileName;
    bool encrypted = false;
    // The key of an encrypted file (empty: the default file password).
    QString key;
    // Monkey and fast runs: saved to the desktop without asking (the run context tells).
    bool simulatedRun = false;
};

// The last resort for a data text that could not be delivered: the participant is asked where to
// save it ("Save Data File", starting on the desktop with the data file's name), or, in the
// simulated run modes, it is saved to the desktop without asking, next to anything already there
// (an existing file is never replaced unasked). The whole text is saved, encoded as the data
// file's suffix says and encrypted when the data file is, and made durable (fdatasync) before the
// save counts as done. Every failure is reported to the host. Run thread only.
class BackupSave
{
public:
    // The file type the dialog offers for a data file's name: its description, the patterns it
    // matches and the suffix added to a name typed without one, all after the data file's own
    // suffix (a plain data file also matches the legacy ".dat", an encrypted one ".arv").
    struct FileType
    {
        QString description;
        QStringList patterns;
        QString defaultSuffix;
    };
    static FileType fileType(const QString& fileName);

    // The saved bytes of a text before any encryption: UTF-8 for the current suffixes (".ardat",
    // ".ardatc", ".arx", ".arxc"), log files and any other name; the locale encoding only for the
    // legacy suffixes (".dat", ".arv", ".exp"). False when the locale encoding cannot write the
    // text.
    static bool encode(const QString& text, const QString& fileName, QByteArray& bytes);

    // The name for a file saved without asking: folder/fileName, or, while a file of that name
    // exists, folder/"base (n).suffix" with the smallest free n from 2.
    static QString freeFileName(const QString& folder, const QString& fileName);

    // Saves the whole text as the settings say. True after "Backup save to %1 succeeded.\n" (a
    // Message); false after "Backup save was canceled." or "Backup save failed with error code
    // %1." (execution errors).
    static bool save(const QString& text, const BackupSaveSettings& settings);
};

} // namespace arvella
