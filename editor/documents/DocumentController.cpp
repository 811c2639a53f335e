/*
 * Saves a document and keeps the state that belongs to it: shared record, password, encoding and
 * widget. save() and saveAs() both go through writeDocument(), which takes the subclass's text,
 * encodes it, encrypts it for an encrypted kind and hands the bytes to ARFile; the two callers
 * then decide what to keep of the password and path. The path lives in the DocumentInfo, which
 * emits this controller's signals when it changes. The source of the search text is one function
 * shared by the controllers of the process.
 */
#include "editor/documents/DocumentController.h"

#include "editor/documents/ARFile.h"
#include "editor/documents/DocumentOpening.h"
#include "editor/shell/SavePasswordDialog.h"
#include "engine/files/EncryptedDocument.h"
#include "platform/prompts/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

std::function<QString()>& searchTextSourceFunction()
{
    static std::function<QString()> source;
    return source;
}

// The encoding a document is written in: UTF-8 for the current formats, else the one it was read
// with, else the locale's.
arvella::TextEncoding encodingForSaving(const QString& path,
                                        const std::optional<arvella::TextEncoding>& readWith)
{
    if (arvella::isCurrentFormatFile(path))
        return arvella::utf8Encoding();
    return readWith.value_or(arvella::localeEncoding());
}

} // namespace

DocumentController::DocumentController(QObject* parent)
    : QObject(parent), m_documentInfo(new DocumentInfo(this)), m_documentWidget(new QWidget)
{
    registerDocumentTypes();
}

DocumentController::~DocumentController()
{
    // The widget starts without a parent, but a window that adopted it may have deleted it
    // already; the QPointer is then null and delete does nothing.
    delete m_documentWidget.data();
}

void DocumentController::setDocumentInfo(const DocumentInfoPointer& documentInfo)
{
    if (!documentInfo || documentInfo == m_documentInfo)
        return;
    // The old values are taken before the switch: the new record's setPath() is not called here,
    // so this controller has to announce a differing path or title itself.
    const QString oldPath = m_documentInfo->path();
    const QString oldTitle = m_documentInfo->title();
    m_documentInfo = documentInfo;
    m_documentInfo->setController(this);
    if (m_documentInfo->path() != oldPath)
        emit documentPathChanged(m_documentInfo->path());
    if (m_documentInfo->title() != oldTitle)
        emit documentTitleChanged(m_documentInfo->title());
}

void DocumentController::setSearchTextSource(std::function<QString()> source)
{
    searchTextSourceFunction() = std::move(source);
}

QString DocumentController::searchText()
{
    const std::function<QString()>& source = searchTextSourceFunction();
    return source ? source() : QString();
}

void DocumentController::showSearchNotFound(bool found)
{
    if (!found)
        showSearchNotFound(found, searchText());
}

void DocumentController::showSearchNotFound(bool found, const QString& searchText)
{
    if (found)
        return;
    // The box shows rich text, so the searched text is escaped; a less-than sign in it could
    // otherwise start a tag and hide part of the text.
    QMessageBox box(QMessageBox::Warning, tr("Search Not Found"),
                    tr("<html>The following searched text was not found:<br/><br/><b>%1</b><br/></html>")
                        .arg(searchText.toHtmlEscaped()),
                    QMessageBox::Ok, m_documentWidget.data());
    box.setObjectName(QStringLiteral("searchNotFoundBox"));
    box.setTextFormat(Qt::RichText);
    arvella::platform::prompts().execDialog(box);
}

QWidget* DocumentController::topLevelWidget() const
{
    return QApplication::activeWindow();
}

bool DocumentController::writeDocument(const QString& path, QString& password)
{
    const QSharedPointer<ARFile> file = ARFile::create(path);
    const QString text = contentText(false);
    const arvella::TextEncoding encoding = encodingForSaving(path, m_textEncoding);
    QByteArray bytes;
    QString stored;
    // A code page writes what it cannot store as "?"; the round trip tells.
    if (!encoding.encode(text, bytes) || !encoding.decode(bytes, stored) || stored != text) {
        showErrorMessage(
            tr("'%1' cannot be saved in its language (%2): the document holds characters that this "
               "language cannot store. Nothing was written.")
                .arg(QDir::toNativeSeparators(path), encoding.displayName()));
        return false;
    }
    // The order matters: setBytes() drops the stored text, so setText() has to follow it.
    file->setBytes(bytes);
    file->setText(text);

    if (file->isEncrypted()) {
        if (password.isEmpty()) {
            SavePasswordDialog dialog(topLevelWidget());
            dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                  Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
            dialog.setFixedSize(dialog.sizeHint());
            if (arvella::platform::prompts().execDialog(dialog) != QDialog::Accepted)
                return false;
            password = dialog.password();
        }
        if (!file->encrypt(password))
            return false;
    }

    if (!file->save())
        return false;
    // Reached after a completed write, so a cancelled or failed save leaves the modified state as
    // it was.
    setUnmodified();
    return true;
}

bool DocumentController::save()
{
    const QString path = documentPath();
    if (path.isEmpty())
        return false;
    // A password asked for here is kept even when the write then fails: the next try needs it.
    QString password = m_password;
    const bool saved = writeDocument(path, password);
    m_password = password;
    return saved;
}

bool DocumentController::saveAs()
{
    const QString path = documentPath();
    QFileInfo start(path);
    if (path.isEmpty()) {
        const QString name = m_documentInfo->proposedName().isEmpty() ? QStringLiteral("experiment.arx")
                                                                      : m_documentInfo->proposedName();
        start = QFileInfo(lastDirectory(), name);
    }
    arvella::platform::FileDialogQuestion question;
    question.caption = tr("Save Arvella script file");
    question.start = start.absoluteFilePath();
    question.filters = saveFileDialogFilter();
    question.parent = m_documentWidget ? m_documentWidget->window() : nullptr;
    const QString answer = arvella::platform::prompts().askSaveFileNameFromList(question);
    if (answer.isEmpty())
        return false;

    // Saved under the new name first: a cancelled password or a failed write leaves the document
    // as it was, under its old name.
    const QString newPath = QFileInfo(answer).absoluteFilePath();
    // Starts empty, so an encrypted target asks for its own password instead of taking over the
    // one of the old file.
    QString password;
    if (!writeDocument(newPath, password))
        return false;
    m_password = password;
    // Comes last because setPath() makes the record emit the new path and title, and by then the
    // file exists and the password fits it.
    m_documentInfo->setPath(newPath);
    return true;
}

bool DocumentController::reset()
{
    discardModel();
    rebuildModel();
    m_documentInfo->setPath(QString());
    m_password.clear();
    // Otherwise a legacy file saved next would take the encoding of the document that was dropped.
    m_textEncoding.reset();
    return true;
}
