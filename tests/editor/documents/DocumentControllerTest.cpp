/*
 * Drives a document controller through saving, Save As, path changes, reset and search, and checks
 * how positions refer to a document. Controllers run without a user: a test queues answers in the
 * simulated prompts before the call that asks, since that call runs its dialogs before it returns,
 * and a question with no queued answer counts as cancelled. Saved files are then read back from
 * the fixture's folder and, where encrypted, decrypted below the ARFile level. A DocumentInfo
 * shared by the controller and its positions carries the path and outlives the controller.
 */
#include "editor/documents/DocumentController.h"
#include "editor/documents/DocumentOpening.h"
#include "editor/documents/DocumentPosition.h"
#include "editor/documents/FileTypes.h"
#include "editor/documents/PlainTextController.h"
#include "engine/files/ARCrypt.h"
#include "tests/editor/documents/DocumentTestSupport.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <memory>

using arvella::platform::AskedFileDialog;
using documenttest::DocumentTest;
using documenttest::savePasswordAnswer;

namespace {

// The RC4 plaintext of an encrypted file, with nothing stripped.
QByteArray rawPlaintext(const QByteArray& fileBytes, const QString& password)
{
    // Keeps the terminating zero visible, so an expected value is one byte longer than the text.
    // The passwords given here are ASCII, for which Latin-1 and UTF-8 yield the same key.
    QByteArray plain;
    arvella::ARCrypt::decrypt(fileBytes, arvella::passwordBytes(password, arvella::PasswordEncoding::Latin1),
                              plain);
    return plain;
}

class DocumentControllerTest : public DocumentTest
{
protected:
    // A new document of the kind holding text, as opening leaves it.
    static std::unique_ptr<PlainTextController> newDocument(int fileType, const QString& text)
    {
        // The cast is unchecked, so pass only a kind whose controller is a PlainTextController;
        // the tests here pass Script.
        std::unique_ptr<PlainTextController> controller(
            static_cast<PlainTextController*>(createDocumentController(fileType, nullptr)));
        // setUnmodified has to follow loadText, so that the loaded text does not count as an edit.
        controller->clearUndo();
        controller->loadText(text);
        controller->setUnmodified();
        controller->finishLoad();
        return controller;
    }

    static void replaceText(PlainTextController& controller, const QString& text)
    {
        // Goes through the editor's insertion, as typing would, so the document becomes modified.
        // QPlainTextEdit::setPlainText would instead reset the undo history.
        controller.editor()->selectAll();
        controller.editor()->insertPlainText(text);
    }
};

TEST_F(DocumentControllerTest, SaveAsOfANewScriptProposesExperimentArxInTheLastDirectory)
{
    const auto controller = newDocument(FileType::Script, QStringLiteral("<expt>\n</expt>\n"));
    QSignalSpy paths(controller.get(), &DocumentController::documentPathChanged);

    EXPECT_FALSE(controller->saveAs()); // cancelled
    const QList<AskedFileDialog> asked = prompts.sim.askedFileDialogs();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, AskedFileDialog::Kind::Save);
    EXPECT_EQ(asked[0].question.caption, QStringLiteral("Save Arvella script file"));
    // With no path yet, the proposal is a fixed name in the last used directory, which is the
    // fixture's folder here.
    EXPECT_EQ(asked[0].question.start,
              QDir(folder.path()).absoluteFilePath(QStringLiteral("experiment.arx")));
    EXPECT_EQ(asked[0].question.filters, saveFileDialogFilter());
    EXPECT_EQ(asked[0].question.parent, controller->documentWidget()->window());
    EXPECT_TRUE(controller->documentPath().isEmpty());
    EXPECT_EQ(paths.count(), 0);

    // A document with a path starts from it.
    prompts.sim.queueFileDialogAnswer({QStringLiteral("first.arx")});
    ASSERT_TRUE(controller->saveAs());
    // The queued answer is a bare name, and it ends up in the fixture's folder.
    EXPECT_EQ(controller->documentPath(), path(QStringLiteral("first.arx")));
    // Nothing is queued for this third dialog, so it is cancelled, but its starting path is still
    // recorded.
    EXPECT_FALSE(controller->saveAs());
    EXPECT_EQ(prompts.sim.askedFileDialogs().last().question.start, path(QStringLiteral("first.arx")));
}

TEST_F(DocumentControllerTest, AnEncryptedScriptAsksForItsPasswordOnceUntilSavedAsAnotherName)
{
    const auto controller = newDocument(FileType::Script, QStringLiteral("<expt>\n</expt>\n"));
    QSignalSpy paths(controller.get(), &DocumentController::documentPathChanged);

    // Both answers are queued up front: saveAs asks for the file name first and for the password
    // once it sees the encrypted suffix.
    prompts.sim.queueFileDialogAnswer({QStringLiteral("secret.arxc")});
    prompts.sim.queueDialogAnswer(savePasswordAnswer(QStringLiteral("tulip")));
    ASSERT_TRUE(controller->saveAs());
    // The file dialog is recorded in askedFileDialogs, not in this list, so one entry means one
    // password question.
    EXPECT_EQ(prompts.order, QStringList{QStringLiteral("SavePasswordDialog")});
    // The text is 15 bytes; the length of 16 takes in the literal's own terminating zero, which
    // matches the one stored in the file.
    EXPECT_EQ(rawPlaintext(readBytes(path(QStringLiteral("secret.arxc"))), QStringLiteral("tulip")),
              QByteArray("<expt>\n</expt>\n", 16));
    EXPECT_FALSE(controller->isModified());

    // The next save keeps the password without asking.
    replaceText(*controller, QStringLiteral("<expt>\u00e9</expt>\n"));
    EXPECT_TRUE(controller->isModified());
    ASSERT_TRUE(controller->save());
    // Still the single question from Save As: the password was remembered with the name.
    EXPECT_EQ(prompts.order.size(), 1);
    // The accented letter is written as two UTF-8 bytes, so 6 + 2 + 7 + 1 makes 16, and the
    // terminating zero makes 17.
    EXPECT_EQ(rawPlaintext(readBytes(path(QStringLiteral("secret.arxc"))), QStringLiteral("tulip")),
              QByteArray("<expt>\xc3\xa9</expt>\n", 17));

    // Save As under another name asks again, and the new file takes the new password.
    prompts.sim.queueFileDialogAnswer({QStringLiteral("other.arxc")});
    prompts.sim.queueDialogAnswer(savePasswordAnswer(QStringLiteral("daisy")));
    ASSERT_TRUE(controller->saveAs());
    EXPECT_EQ(prompts.order.size(), 2);
    EXPECT_EQ(rawPlaintext(readBytes(path(QStringLiteral("other.arxc"))), QStringLiteral("daisy")),
              QByteArray("<expt>\xc3\xa9</expt>\n", 17));
    EXPECT_EQ(controller->password(), QStringLiteral("daisy"));
    // One announcement for each of the two Save As calls; the plain save in between keeps the path
    // and adds none.
    EXPECT_EQ(paths.count(), 2);
}

TEST_F(DocumentControllerTest, SaveAsThatIsCancelledOrFailsKeepsTheNameThePasswordAndTheFiles)
{
    const auto controller = newDocument(FileType::Script, QStringLiteral("text\n"));
    prompts.sim.queueFileDialogAnswer({QStringLiteral("kept.arxc")});
    prompts.sim.queueDialogAnswer(savePasswordAnswer(QStringLiteral("tulip")));
    ASSERT_TRUE(controller->saveAs());
    const QString kept = path(QStringLiteral("kept.arxc"));
    const QByteArray keptBytes = readBytes(kept);
    // Both spies start after the first Save As, so its announcements are not counted and the
    // totals below must be zero.
    QSignalSpy paths(controller.get(), &DocumentController::documentPathChanged);
    QSignalSpy titles(controller.get(), &DocumentController::documentTitleChanged);
    // Makes the document modified, so that each failed attempt can be seen to leave it so.
    replaceText(*controller, QStringLiteral("changed\n"));

    const struct
    {
        // An empty name means that no answer is queued.
        const char* answer; // the name chosen in the save dialog
        bool givesPassword; // the password prompt is answered
        bool attempted;     // a password prompt is expected
    } cases[] = {
        {"", false, false},                         // the file dialog is cancelled
        {"renamed.arxc", false, true},              // the password prompt is cancelled
        {"no/such/folder/x.arxc", true, true},      // the write fails
        {"no/such/folder/plain.arx", false, false}, // the write fails without password
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.answer);
        // The list grows over the rows, so each row compares against its length beforehand.
        const int dialogsBefore = int(prompts.order.size());
        if (*entry.answer != '\0')
            prompts.sim.queueFileDialogAnswer({QString::fromLatin1(entry.answer)});
        if (entry.givesPassword)
            prompts.sim.queueDialogAnswer(savePasswordAnswer(QStringLiteral("daisy")));
        EXPECT_FALSE(controller->saveAs());
        // The password is asked for before the file is written: the third row gets its question
        // and then fails, while plain.arx fails without one.
        EXPECT_EQ(int(prompts.order.size()) - dialogsBefore, entry.attempted ? 1 : 0);
        // Path and password change only after a successful write. Taking them over earlier would
        // leave the document under a name that has no file, or with a password that does not open
        // the old one.
        EXPECT_EQ(controller->documentPath(), kept);
        EXPECT_EQ(controller->password(), QStringLiteral("tulip"));
        EXPECT_TRUE(controller->isModified());
        if (*entry.answer != '\0') {
            EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(entry.answer))));
        }
    }
    EXPECT_EQ(paths.count(), 0);
    EXPECT_EQ(titles.count(), 0);
    EXPECT_EQ(readBytes(kept), keptBytes);

    // The kept password still serves the document's own name.
    ASSERT_TRUE(controller->save());
    // No answer is queued, so the save succeeds only if "tulip" was kept. The text is 8 bytes,
    // plus the terminating zero.
    EXPECT_EQ(rawPlaintext(readBytes(kept), QStringLiteral("tulip")), QByteArray("changed\n", 9));
}

TEST_F(DocumentControllerTest, AnEmptiedDocumentSavesAsAnEmptyFile)
{
    const QString file = path(QStringLiteral("empty.arx"));
    writeBytes(file, "<expt>\n</expt>\n");
    // Opened from disk rather than built by newDocument, so the real loading path comes before the
    // edit.
    std::unique_ptr<DocumentController> controller(openDocument(file, nullptr));
    ASSERT_NE(controller, nullptr);
    auto& plain = static_cast<PlainTextController&>(*controller);
    plain.editor()->selectAll();
    plain.deleteSelection();
    ASSERT_TRUE(controller->isModified());

    EXPECT_TRUE(controller->save());
    EXPECT_TRUE(QFileInfo::exists(file));
    // A plain file gets no terminating zero, so no text means no bytes.
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_FALSE(controller->isModified());
    EXPECT_TRUE(prompts.boxTexts().isEmpty());
}

TEST_F(DocumentControllerTest, ADocumentWithoutPathIsNotSaved)
{
    const auto controller = newDocument(FileType::Script, QStringLiteral("x"));
    // Without a path, save simply fails; it does not fall back to Save As, as the empty list of
    // file dialogs shows.
    EXPECT_FALSE(controller->save());
    EXPECT_TRUE(prompts.sim.askedFileDialogs().isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(DocumentControllerTest, SettingAPathAnnouncesPathAndTitleOnlyWhenItChanges)
{
    const std::unique_ptr<DocumentController> controller(createDocumentController(FileType::Data, nullptr));
    // One list for both signals records their order, path before title, which two separate spies
    // could not show.
    QStringList announced;
    QObject::connect(controller.get(), &DocumentController::documentPathChanged,
                     [&announced](const QString& path) { announced << QStringLiteral("path ") + path; });
    QObject::connect(controller.get(), &DocumentController::documentTitleChanged,
                     [&announced](const QString& title) { announced << QStringLiteral("title ") + title; });

    // The title of a document without a path is the same for every kind; this controller was
    // created for data.
    EXPECT_EQ(controller->documentTitle(), QStringLiteral("(new script)"));
    controller->setDocumentPath(QStringLiteral("/data/run1.ardat"));
    controller->setDocumentPath(QStringLiteral("/data/run1.ardat"));
    // The path can also be set through the shared record. As it is unchanged, neither this nor the
    // repeated call above may announce anything.
    controller->documentInfo()->setPath(QStringLiteral("/data/run1.ardat"));
    EXPECT_EQ(announced,
              (QStringList{QStringLiteral("path /data/run1.ardat"), QStringLiteral("title run1.ardat")}));

    // Reset forgets the path (announced) and the password.
    controller->setPassword(QStringLiteral("pw"));
    announced.clear();
    // This is the controller's own reset, not that of the unique_ptr: the object lives on as a
    // document without a path.
    EXPECT_TRUE(controller->reset());
    EXPECT_EQ(announced, (QStringList{QStringLiteral("path "), QStringLiteral("title (new script)")}));
    EXPECT_TRUE(controller->password().isEmpty());
}

TEST_F(DocumentControllerTest, APositionOutlivesItsControllerAndIsCopiedOnWrite)
{
    auto controller = newDocument(FileType::Script, QStringLiteral("a\nb\n"));
    controller->setDocumentPath(QStringLiteral("/scripts/s.arx"));
    const DocumentPosition position = DocumentPosition::fromElement(
        controller->documentInfo(), QStringLiteral("t1"), QStringLiteral("/stimulus"));
    DocumentPosition copy = position;
    // Copies share one record until one of them is written to; setting the resolved position then
    // gives the copy its own and leaves the original at -1.
    EXPECT_TRUE(copy.sharesRecordWith(position));
    copy.setResolvedPosition(12);
    EXPECT_FALSE(copy.sharesRecordWith(position));
    EXPECT_EQ(position.resolvedPosition(), -1);
    EXPECT_EQ(copy.resolvedPosition(), 12);
    // Only the position's record was split. Both still point to the same DocumentInfo, so both
    // follow the document.
    EXPECT_EQ(copy.documentInfo(), position.documentInfo());
    EXPECT_EQ(position.documentInfo()->controller(), controller.get());

    // Destroys the controller. The positions keep the DocumentInfo alive; its controller pointer
    // turns null, while the path stays so that the document can be found again.
    controller.reset();
    const DocumentInfoPointer info = position.documentInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->controller(), nullptr);
    EXPECT_EQ(info->path(), QStringLiteral("/scripts/s.arx"));
    EXPECT_EQ(copy.elementName(), QStringLiteral("t1"));
    EXPECT_EQ(copy.attributeName(), QStringLiteral("/stimulus"));
}

TEST(DocumentPosition, EachKindFillsItsOwnFields)
{
    const DocumentInfoPointer info(new DocumentInfo);
    const struct
    {
        DocumentPosition position;
        int kind;
        // A field that the kind does not use stays at -1.
        int numbers[7]; // start, end, row, column, match line, match start, match end
    } cases[] = {
        {DocumentPosition(), DocumentPosition::None, {-1, -1, -1, -1, -1, -1, -1}},
        {DocumentPosition::fromRange(info, 4, 7), DocumentPosition::Range, {4, 7, -1, -1, -1, -1, -1}},
        {DocumentPosition::fromCell(info, 120, 180), DocumentPosition::Cell, {-1, -1, 120, 180, -1, -1, -1}},
        {DocumentPosition::fromElement(info, QStringLiteral("b"), QString()),
         DocumentPosition::Element,
         {-1, -1, -1, -1, -1, -1, -1}},
        {DocumentPosition::fromMatch(info, 9, 2, 5), DocumentPosition::Match, {-1, -1, -1, -1, 9, 2, 5}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.kind);
        const DocumentPosition& p = entry.position;
        EXPECT_EQ(p.kind(), entry.kind);
        // A default position belongs to no document, so its info is null.
        EXPECT_EQ(p.documentInfo(), entry.kind == DocumentPosition::None ? DocumentInfoPointer() : info);
        // Must list the getters in the order of the expected numbers, because the two arrays are
        // compared by index.
        const int numbers[7] = {p.start(),           p.end(),          p.row(), p.column(), p.matchLine(),
                                p.matchStartIndex(), p.matchEndIndex()};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(numbers[i], entry.numbers[i]) << "field " << i;
    }
}

TEST_F(DocumentControllerTest, SearchNotFoundNamesTheSearchedTextEscaped)
{
    const auto controller = newDocument(FileType::Script, QStringLiteral("abc"));
    // The source is static and so shared by all controllers; it is taken out again at the end so
    // that other tests do not search for this text.
    DocumentController::setSearchTextSource([] { return QStringLiteral("<b>&x"); });
    QString shown;
    // The box is a QMessageBox run through the prompts; read it when it runs.
    struct Reader : arvella::platform::IPrompts
    {
        // Set before the first search, because execDialog writes through it.
        QString* shown;
        int messageBox(const QString&, const QString&, arvella::platform::MessageButtons,
                       arvella::platform::MessageIcon) override
        {
            return 0;
        }
        std::unique_ptr<arvella::platform::IProgressWindow> createProgressWindow(const QString&,
                                                                                 const QString&) override
        {
            return nullptr;
        }
        int execDialog(QDialog& dialog) override
        {
            // The cast holds only because a message box is the one dialog this test brings up. Its
            // text is read here without running it, so nothing waits for a user.
            auto& box = static_cast<QMessageBox&>(dialog);
            *shown = box.windowTitle() + QLatin1Char('|') + box.text();
            return QMessageBox::Ok;
        }
        arvella::platform::SaveFileAnswer askSaveFileName(const arvella::platform::SaveFileQuestion&) override
        {
            return {};
        }
        QStringList askOpenFileNames(const arvella::platform::FileDialogQuestion&) override { return {}; }
        QString askSaveFileNameFromList(const arvella::platform::FileDialogQuestion&) override { return {}; }
        arvella::platform::FolderAnswer askFolder(const arvella::platform::FolderQuestion&) override { return {}; }
    } reader;
    reader.shown = &shown;
    arvella::platform::setPromptsForTesting(&reader);

    // This call alone shows no box; it matters once a search has failed.
    controller->showSearchNotFound(true);
    EXPECT_TRUE(shown.isEmpty());
    QSignalSpy found(controller.get(), &DocumentController::searchTextFound);
    controller->findNext();
    // The box text is HTML, so "<b>&x" has to be escaped, or its first part would be taken for a
    // bold tag and vanish.
    EXPECT_EQ(shown,
              QStringLiteral("Search Not Found|<html>The following searched text was not found:<br/><br/>"
                             "<b>&lt;b&gt;&amp;x</b><br/></html>"));
    ASSERT_EQ(found.count(), 1);
    // The signal is sent for a failed search too, with false as its argument.
    EXPECT_FALSE(found.at(0).at(0).toBool());
    DocumentController::setSearchTextSource(nullptr);
}

} // namespace
