/*
 * Turns paths into open document controllers and holds the file dialog filters and the error box
 * that go with it. openDocument() reads a file, decrypts it, finds an encoding that fits and feeds
 * the text to a new controller; openPackage() unpacks an archive and returns to openDocument()
 * with the script inside, and reopenDocument() hands the new controller an existing record.
 * mergeDataFiles() runs similar reading steps for several files into one data controller. A null
 * result means that no document was opened, whether by failure or by a cancelled prompt.
 */
#include "editor/documents/DocumentOpening.h"

#include "editor/documents/ARFile.h"
#include "editor/documents/DocumentController.h"
#include "editor/documents/FileTypes.h"
#include "editor/documents/PlainDataController.h"
#include "editor/documents/PlainScriptController.h"
#include "editor/shell/CodePageDialog.h"
#include "editor/shell/OpenPasswordDialog.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/TextEncoding.h"
#include "engine/files/UnZipFile.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/prompts/Prompts.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>
#include <optional>

using arvella::TextEncoding;
namespace MessageAnswer = arvella::platform::MessageAnswer;
using arvella::platform::MessageButtons;
using arvella::platform::MessageIcon;

namespace {

QString tr(const char* text)
{
    // The texts are looked up in the context of DocumentController, the same one QT_TRANSLATE_NOOP
    // names in the filters; another context would leave them untranslated.
    return DocumentController::tr(text);
}

// Fills a filter template's placeholders with the suffixes, in order.
QString filledFilter(const char* filterTemplate, std::initializer_list<const char*> suffixes)
{
    QString filter = tr(filterTemplate);
    // arg() replaces the lowest placeholder left, wherever it occurs: the first suffix fills %1
    // both in the combined entry and in its own entry. The suffixes must therefore stand in the
    // order of the numbers.
    for (const char* suffix : suffixes)
        filter = filter.arg(QLatin1String(suffix));
    return filter;
}

// Ends with a document deleted unless released: a failure after its creation drops it.
struct ControllerGuard
{
    std::unique_ptr<DocumentController> controller;
    DocumentController* release() { return controller.release(); }
};

// Asks for an encoding among those that decode the bytes; nothing when cancelled or no row chosen.
std::optional<TextEncoding> askEncoding(const QByteArray& bytes, const QString& label)
{
    // Offering just the encodings that decode the bytes is what lets the callers' loops on
    // canDecode() end after a choice.
    CodePageDialog dialog(arvella::encodingsThatDecode(bytes), QApplication::activeWindow());
    dialog.setLabelText(label);
    TextEncoding encoding;
    if (arvella::platform::prompts().execDialog(dialog) != QDialog::Accepted ||
        !dialog.selectedEncoding(encoding))
        return std::nullopt;
    return encoding;
}

// Asks for the password of an encrypted file; nothing when cancelled.
std::optional<QString> askPassword(const QString& fileName)
{
    // An empty optional is a cancelled dialog, while an empty password is an answer and means the
    // default one.
    OpenPasswordDialog dialog(fileName, QApplication::activeWindow());
    if (arvella::platform::prompts().execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

QString wrongPasswordText(const QString& path)
{
    return tr("Failed to read '%1'. The password is incorrect.").arg(path);
}

} // namespace

void showErrorMessage(const QString& text, const QString& title)
{
    arvella::platform::prompts().messageBox(text, title.isEmpty() ? tr("Arvella Error") : title,
                                            MessageButtons::Ok, MessageIcon::Error);
}

QDir& lastDirectory()
{
    static QDir directory{QString()};
    return directory;
}

QString openFileDialogFilter()
{
    static const QString filter = filledFilter(
        QT_TRANSLATE_NOOP(
            "DocumentController",
            "Arvella Files (*.%1 *.%2 *.%3 *.%4 *.%5 *.%6 *.%7 *.%8);;Arvella 4 Script (*.%1);;Arvella 4 "
            "encrypted Script (*.%2);;Arvella 4 Data File (*.%3);;Arvella 4 encrypted Data File "
            "(*.%4);;Legacy Script (*.%5);;Legacy Data File (*.%6);;Legacy encrypted File "
            "(*.%7);;Arvella 4 ZIP File (*.%8);;All Files (*)"),
        {"arx", "arxc", "ardat", "ardatc", "exp", "dat", "arv", "arzip"});
    return filter;
}

QString saveFileDialogFilter()
{
    static const QString filter = filledFilter(
        QT_TRANSLATE_NOOP(
            "DocumentController",
            "Arvella Files (*.%1 *.%2 *.%3 *.%4 *.%5 *.%6 *.%7);;Arvella 4 Script (*.%1);;Arvella 4 "
            "encrypted Script (*.%2);;Arvella 4 Data File (*.%3);;Arvella 4 encrypted Data File "
            "(*.%4);;Legacy Script (*.%5);;Legacy Data File (*.%6);;Legacy encrypted File "
            "(*.%7);;All Files (*)"),
        {"arx", "arxc", "ardat", "ardatc", "exp", "dat", "arv"});
    return filter;
}

QString mergeFileDialogFilter()
{
    // The numbering is this template's own: %2 is ardatc here but arxc in the open filter, so
    // suffix lists cannot be swapped between the filters.
    static const QString filter = filledFilter(
        QT_TRANSLATE_NOOP(
            "DocumentController",
            "Arvella Data Files (*.%1 *.%2 *.%3 *.%4);;Arvella 4 Data File (*.%1);;Arvella 4 encrypted "
            "Data File (*.%2);;Legacy Data File (*.%3);;Legacy encrypted File (*.%4);;All Files (*)"),
        {"ardat", "ardatc", "dat", "arv"});
    return filter;
}

QString dataFileDialogFilter()
{
    static const QString filter = filledFilter(
        QT_TRANSLATE_NOOP(
            "DocumentController",
            "Arvella Data Files (*.%1 *.%2);;Arvella 4 Data File (*.%1);;Legacy Data File (*.%2);;All "
            "Files (*)"),
        {"ardat", "dat"});
    return filter;
}

DocumentController* createDocumentController(int fileType, QObject* parent)
{
    switch (fileType) {
    case FileType::Data:
        return new PlainDataController(parent);
    case FileType::Script:
        return new PlainScriptController(parent);
    default:
        return nullptr;
    }
}

DocumentController* openDocument(const QString& path, QObject* parent, const QString& password,
                                 bool detectEncoding)
{
    if (isPackageFile(QFileInfo(path).suffix()))
        return openPackage(path, parent, password, detectEncoding);

    const QSharedPointer<ARFile> file = ARFile::create(path);
    if (!file->load()) {
        showErrorMessage(tr("Unable to open file '%1'.").arg(path));
        return nullptr;
    }

    if (file->isEncrypted()) {
        // A password from the caller is tried first; when it is wrong the prompt asks at once.
        bool decrypted = !password.isNull() && file->decrypt(password) == 0;
        // A null password means none was given, while an empty one is tried and stands for the
        // default. A wrong password from the caller shows no message; a wrong typed one does, and
        // the question returns until it is cancelled.
        while (!decrypted) {
            const std::optional<QString> typed = askPassword(file->fileName());
            if (!typed)
                return nullptr;
            decrypted = file->decrypt(*typed) == 0;
            if (!decrypted)
                showErrorMessage(wrongPasswordText(path));
        }
    }

    // Created after the decryption, which can change the file type: an .arv file gets a data or
    // script controller by its text. A type without a controller ends the opening here.
    ControllerGuard guard{
        std::unique_ptr<DocumentController>(createDocumentController(file->fileType(), parent))};
    if (!guard.controller)
        return nullptr;
    DocumentController& controller = *guard.controller;
    controller.setDocumentPath(file->fileName());
    controller.setPassword(file->password());
    controller.clearUndo();

    const QByteArray& bytes = file->bytes();
    const bool currentFormat = arvella::isCurrentFormatFile(path);
    TextEncoding encoding;
    if (currentFormat) {
        encoding = arvella::utf8Encoding();
    } else if (detectEncoding) {
        encoding = arvella::localeEncoding();
    } else {
        const std::optional<TextEncoding> chosen =
            askEncoding(bytes, tr("Select the language for the document: %1").arg(file->fileName()));
        if (!chosen)
            return nullptr;
        encoding = *chosen;
    }
    // Runs for the current formats too: an .arx file with bytes that are not valid UTF-8 also ends
    // up asking. The encoding chosen there serves for reading but is not recorded, so the file is
    // saved as UTF-8.
    while (!encoding.canDecode(bytes)) {
        const std::optional<TextEncoding> chosen = askEncoding(
            bytes, tr("Arvella could not decode all characters from this file using the default language "
                      "for this computer.\n\nSelect the language in which this document was encoded."));
        if (!chosen)
            return nullptr;
        encoding = *chosen;
    }
    // A legacy document is saved again in the language it was read in.
    if (!currentFormat)
        controller.setTextEncoding(encoding);

    QString text;
    encoding.decode(bytes, text);
    // Stored first so that text() returns this text; a plain ARFile would otherwise decode the
    // bytes again by its own order and ignore the encoding chosen above.
    file->setText(text);
    controller.loadText(file->text());
    controller.setUnmodified();
    controller.finishLoad();
    // Released as the last step; the earlier returns leave the controller with the guard, which
    // deletes it.
    return guard.release();
}

DocumentController* openPackage(const QString& path, QObject* parent, const QString& password,
                                bool detectEncoding)
{
    arvella::UnZipFile archive;
    if (!archive.open(path)) {
        showErrorMessage(tr("Unable to open file '%1'.").arg(path));
        return nullptr;
    }

    const QFileInfo package(path);
    QDir folder = package.absoluteDir();
    // Takes the name up to its first dot: "test.v2.arzip" gives "test", which names both the
    // folder and the script looked for first.
    const QString baseName = package.baseName();
    QString target = baseName;
    // "%1 (1)" up to "%1 (1001)" are tried.
    for (int counter = 1; folder.exists(target); ++counter) {
        if (counter > 1001) {
            showErrorMessage(
                tr("Giving up trying to create a unique directory name to extract '%1' into.").arg(path));
            return nullptr;
        }
        // An existing entry is not extracted into: when "test" and "test (1)" exist, the files go
        // to "test (2)".
        target = QStringLiteral("%1 (%2)").arg(baseName).arg(counter);
    }

    const QString targetPath = folder.filePath(target);
    if (!archive.extractAll(targetPath)) {
        showErrorMessage(
            tr("Failed to extract experiment from '%1'.\nError: %2").arg(path, archive.errorText()));
        return nullptr;
    }
    // Closed before the removal, since Windows normally refuses to delete a file that is still
    // open. A failed removal is only a warning, because the content has been extracted by then.
    archive.close();
    if (!folder.remove(package.fileName()))
        arvella::notifyScriptWarning(tr("Failed to delete '%1' after extraction.").arg(path));

    // A copy, because cd() changes the object it is called on.
    QDir extracted = folder;
    if (!extracted.cd(target)) {
        showErrorMessage(tr("Failed to enter directory '%1'.").arg(targetPath));
        return nullptr;
    }

    QString script;
    // The plain script wins over the encrypted one when both carry the package's name.
    for (const char* suffix : {".arx", ".arxc"}) {
        const QString candidate = baseName + QLatin1String(suffix);
        if (extracted.exists(candidate)) {
            script = candidate;
            break;
        }
    }
    if (script.isEmpty()) {
        // With no script of that name, for example after the package was renamed, the first match
        // is taken. The list is unsorted, so with several scripts the file system's order decides.
        const QStringList found =
            extracted.entryList({QStringLiteral("*.arx"), QStringLiteral("*.arxc")},
                                QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Unsorted);
        if (found.isEmpty()) {
            showErrorMessage(
                tr("Failed to find any experiments in '%1' extracted from %2.").arg(extracted.path(), path));
            return nullptr;
        }
        script = found.constFirst();
    }
    return openDocument(extracted.filePath(script), parent, password, detectEncoding);
}

DocumentController* reopenDocument(DocumentInfo& documentInfo, QObject* parent)
{
    // The null password makes an encrypted file ask again, and true starts a legacy file with the
    // locale encoding instead of asking for one.
    DocumentController* controller = openDocument(documentInfo.path(), parent, QString(), true);
    // The record counts its own references, so a new pointer to it just adds one; the record must
    // therefore live on the heap. When opening fails it keeps its old controller.
    if (controller != nullptr)
        controller->setDocumentInfo(DocumentInfoPointer(&documentInfo));
    return controller;
}

DocumentController* mergeDataFiles(const QStringList& paths, QObject* parent)
{
    ControllerGuard guard{
        std::unique_ptr<DocumentController>(createDocumentController(FileType::Data, parent))};
    DocumentController& controller = *guard.controller;
    // No path: the first save asks where, proposing the name, so no file is overwritten unasked.
    controller.documentInfo()->setProposedName(QStringLiteral("MergedData.ardat"));
    controller.clearUndo();

    // Kept from file to file: with passwords A, A and B the user is asked for the first and the
    // third file. Unset means that none is known, which an empty password would not say.
    std::optional<QString> password;
    for (const QString& path : paths) {
        const QSharedPointer<ARFile> file = ARFile::create(path);
        if (!file->load()) {
            const int answer = arvella::platform::prompts().messageBox(
                tr("Unable to open file '%1'.").arg(path), tr("Arvella Error"), MessageButtons::AbortIgnore,
                MessageIcon::Error);
            // Ignore skips this one file; another answer drops the whole merge, with what was
            // loaded so far.
            if (answer == MessageAnswer::Ignore)
                continue;
            return nullptr;
        }

        if (file->isEncrypted()) {
            if (password && file->decrypt(*password) != 0)
                password.reset();
            while (!password) {
                password = askPassword(file->fileName());
                if (!password)
                    return nullptr;
                const int result = file->decrypt(*password);
                // Another password would not help when there is nothing to decrypt, so the merge
                // ends instead of asking again.
                if (result == 1)
                    return nullptr;
                if (result == 2) {
                    password.reset();
                    showErrorMessage(wrongPasswordText(path));
                }
            }
        }

        const QByteArray& bytes = file->bytes();
        TextEncoding encoding = arvella::isCurrentExtension(QFileInfo(path).suffix())
                                    ? arvella::utf8Encoding()
                                    : arvella::localeEncoding();
        bool firstAsk = true;
        while (!encoding.canDecode(bytes)) {
            const QString label =
                firstAsk
                    ? tr("Arvella cannot merge in the following file because it contains text in an unknown "
                         "language:\n%1\nSelect the language for this document:")
                    : tr("Arvella cannot merge in the following file because it could not decode it using "
                         "the "
                         "selected language:\n%1\nSelect the language for this document:");
            const std::optional<TextEncoding> chosen = askEncoding(bytes, label.arg(path));
            if (!chosen)
                return nullptr;
            encoding = *chosen;
            firstAsk = false;
        }

        QString text;
        encoding.decode(bytes, text);
        file->setText(text);
        // Called once for each file that was read, in the order of paths, on the same controller;
        // setUnmodified() and finishLoad() wait until the last one is in.
        controller.loadText(file->text());
    }

    controller.setUnmodified();
    controller.finishLoad();
    return guard.release();
}
