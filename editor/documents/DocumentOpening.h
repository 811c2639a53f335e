#pragma once

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>

class DocumentController;
class DocumentInfo;

// The folder where file dialogs start: at first the current directory (the empty path); the main
// window moves it to the folder of the last document opened, merged or renamed.
QDir& lastDirectory();

// The program's error box: critical, one OK button, titled "Arvella Error" unless a title is given.
void showErrorMessage(const QString& text, const QString& title = QString());

// The file-dialog filters of the program, built once (translated) on first use. "All Files"
// matches every file, also one without a dot in its name.
QString openFileDialogFilter();
QString saveFileDialogFilter();
QString mergeFileDialogFilter();
QString dataFileDialogFilter();

// A new, empty controller for a file type: FileType::Data a data document, FileType::Script a
// script document; null for any other type.
DocumentController* createDocumentController(int fileType, QObject* parent);

// Opens the document at path: a package is unpacked and the script in it opened; an encrypted file
// is decrypted with password (null: none given, so the prompt asks at once; a wrong one given
// also makes the prompt ask, without a box), asking again after a wrong typed one; a legacy file
// is decoded with the locale encoding when detectEncoding is set, else in the language the user
// chooses, who is also asked whenever the encoding cannot decode the file. Null when the file
// cannot be read (a box says so), a prompt is cancelled (silently), or the file is no document
// (a log or an unknown type, silently).
DocumentController* openDocument(const QString& path, QObject* parent, const QString& password = QString(),
                                 bool detectEncoding = true);

// Unpacks a package (".arzip") into a new folder beside it, named after the package's name up to
// its first dot, or that name followed by " (1)", " (2)" ... when it exists; deletes the package
// and opens the script of the package's name (".arx", then ".arxc"), else the first script found.
DocumentController* openPackage(const QString& path, QObject* parent, const QString& password = QString(),
                                bool detectEncoding = true);

// Opens the document at the record's path again (no password given, locale encoding) and has the
// new controller take the record over, so that positions and messages that hold it lead to the
// new controller. Null, with the record unchanged, when the document cannot be opened.
DocumentController* reopenDocument(DocumentInfo& documentInfo, QObject* parent);

// Merges data files into one new, unmodified data document titled "MergedData.ardat", which has no
// path yet: its first save asks where to save it, proposing that name. The files are appended in
// order; one password is asked once for files that share it. An unreadable file asks Abort (no
// document) or Ignore (the file is skipped). Null when a prompt is cancelled or the merge aborted.
DocumentController* mergeDataFiles(const QStringList& paths, QObject* parent);
