/*
 * Follows a document from a path on disk to a controller: packages are unpacked, encrypted files
 * ask for passwords, older files may ask for their language, and data files are merged. Tests
 * write their files into the fixture's folder, queue answers for the dialogs they expect, and then
 * call openDocument, mergeDataFiles or reopenDocument. The returned controller belongs to the
 * caller, and null means that nothing was opened. The simulated prompts keep growing lists of
 * dialogs and boxes, so a test that loops over cases either clears a list or compares its length
 * with the one before.
 */
#include "editor/documents/DocumentOpening.h"
#include "editor/documents/DocumentController.h"
#include "editor/documents/DocumentPosition.h"
#include "editor/documents/PlainTextController.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/TextEncoding.h"
#include "platform/text/LocaleCodePage.h"
#include "tests/editor/documents/DocumentTestSupport.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ZipPackage.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <memory>
#include <utility>
#include <vector>

namespace MessageAnswer = arvella::platform::MessageAnswer;
using arvella::platform::MessageButtons;
using documenttest::codePageAnswer;
using documenttest::DocumentTest;
using documenttest::openPasswordAnswer;

namespace {

// Both texts are plain ASCII, so reading them back as UTF-8 or as Latin-1 gives the same string.
const QByteArray ScriptText = "<expt>\n/blocks = [1 = b]\n</expt>\n<block b>\n</block>\n";
const QByteArray TableText = "subject\tgroup\tlatency\n1\t1\t512\n1\t1\t498\n1\t1\t503\n1\t1\t611\n";

QString contentOf(const DocumentController& controller)
{
    return controller.contentText(false);
}

class DocumentOpeningTest : public DocumentTest
{
protected:
    static void writePackage(const QString& path, const arvella::testsupport::ZipEntries& entries)
    {
        arvella::testsupport::writeZipArchive(path, entries);
    }

    // Writes the file without a controller, so the test starts from a document that is closed and
    // whose password nobody has entered yet.
    void writeEncrypted(const QString& path, const QByteArray& document, const QString& password)
    {
        writeBytes(
            path, arvella::EncryptedDocument::encrypt(document, password, arvella::PasswordEncoding::Latin1));
    }

    // The message quotes the path as it was given to the opening call, so pass the same string
    // here.
    QString wrongPassword(const QString& path) const
    {
        return QStringLiteral("Failed to read '%1'. The password is incorrect.").arg(path);
    }
};

TEST_F(DocumentOpeningTest, APackageIsUnpackedBesideItselfIntoAFreshFolderAndDeleted)
{
    // The folder name ends at the first dot of the package name: "pkg.v2.arzip" unpacks into
    // "pkg", not "pkg.v2".
    const QString package = path(QStringLiteral("pkg.v2.arzip"));
    for (const char* folderName : {"pkg", "pkg (1)", "pkg (2)"}) {
        SCOPED_TRACE(folderName);
        // Written anew in each pass, because opening deletes the package. The folder left by the
        // previous pass is what pushes the next one to "(1)" and then "(2)".
        writePackage(package, {{"pkg.arx", ScriptText}, {"pics/a.png", "not really a picture"}});
        std::unique_ptr<DocumentController> controller(openDocument(package, nullptr));
        ASSERT_NE(controller, nullptr);
        const QString target = path(QString::fromLatin1(folderName));
        // Inside "pkg (1)" the script is still pkg.arx: the numbering applies to the folder only.
        EXPECT_EQ(controller->documentPath(), QDir(target).filePath(QStringLiteral("pkg.arx")));
        EXPECT_EQ(controller->documentKind(), DocumentController::ScriptDocument);
        EXPECT_EQ(contentOf(*controller), QString::fromUtf8(ScriptText));
        EXPECT_FALSE(controller->isModified());
        EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("pics/a.png"))));
        EXPECT_FALSE(QFileInfo::exists(package));
    }
    EXPECT_TRUE(prompts.boxTexts().isEmpty());
}

TEST_F(DocumentOpeningTest, APackageGivesUpAfterTheThousandAndFirstCopy)
{
    QDir here(folder.path());
    ASSERT_TRUE(here.mkdir(QStringLiteral("full")));
    // Together with "full" itself this blocks 1002 names, up to and including "full (1001)".
    for (int i = 1; i <= 1001; ++i)
        ASSERT_TRUE(here.mkdir(QStringLiteral("full (%1)").arg(i)));
    const QString package = path(QStringLiteral("full.arzip"));
    writePackage(package, {{"full.arx", ScriptText}});
    EXPECT_EQ(openDocument(package, nullptr), nullptr);
    EXPECT_EQ(
        prompts.boxTexts(),
        QStringList{QStringLiteral("Giving up trying to create a unique directory name to extract '%1' into.")
                        .arg(package)});
    // Nothing was extracted, so the package must survive; deleting it here would lose the user's
    // only copy.
    EXPECT_TRUE(QFileInfo::exists(package));

    // Freeing just the highest number shows that 1001 is still tried, so the limit lies right
    // after it.
    ASSERT_TRUE(here.rmdir(QStringLiteral("full (1001)")));
    std::unique_ptr<DocumentController> controller(openDocument(package, nullptr));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->documentPath(), path(QStringLiteral("full (1001)/full.arx")));
}

TEST_F(DocumentOpeningTest, APackageOpensTheScriptOfItsNameElseTheEncryptedOneElseAnyScript)
{
    // In both.arzip the plain script of the package's name wins, though a.arx comes earlier and
    // both.arxc has the name too. In the next two packages no script has the package's name, so
    // whichever script there is gets opened. A package with data alone opens nothing.
    const struct
    {
        const char* package;
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        const char* opened; // empty: nothing opened, a box names the folder
        bool asksPassword;
    } cases[] = {
        {"both.arzip",
         {{"a.arx", "other\n"}, {"both.arx", ScriptText}, {"both.arxc", "x"}},
         "both/both.arx",
         false},
        {"onlyenc.arzip", {{"x.arxc", {}}}, "onlyenc/x.arxc", true},
        {"any.arzip", {{"first.arx", ScriptText}, {"data.ardat", TableText}}, "any/first.arx", false},
        {"none.arzip", {{"data.ardat", TableText}}, "", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.package);
        prompts.order.clear();
        // A copy, because the table is const and the loop below puts real encrypted bytes into
        // every .arxc entry in place of its placeholder.
        auto entries = entry.entries;
        for (auto& [name, data] : entries) {
            if (name.endsWith(".arxc"))
                data = arvella::EncryptedDocument::encrypt(ScriptText, QStringLiteral("pw"),
                                                           arvella::PasswordEncoding::Latin1);
        }
        const QString package = path(QString::fromLatin1(entry.package));
        writePackage(package, entries);
        if (entry.asksPassword)
            prompts.sim.queueDialogAnswer(openPasswordAnswer(QStringLiteral("pw")));
        std::unique_ptr<DocumentController> controller(openDocument(package, nullptr));
        if (*entry.opened == '\0') {
            EXPECT_EQ(controller, nullptr);
            const QString folderPath = path(QFileInfo(package).baseName());
            // Boxes are not cleared between rows. Index 0 works because the rows before this one
            // show none, so a further row with a box would need another index.
            EXPECT_EQ(prompts.boxTexts().value(0),
                      QStringLiteral("Failed to find any experiments in '%1' extracted from %2.")
                          .arg(folderPath, package));
            continue;
        }
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->documentPath(), path(QString::fromLatin1(entry.opened)));
        // The list was cleared at the start of the row, so this counts only the questions for this
        // package.
        EXPECT_EQ(prompts.order.size(), entry.asksPassword ? 1 : 0);
        if (entry.asksPassword) {
            EXPECT_EQ(contentOf(*controller), QString::fromUtf8(ScriptText));
            EXPECT_EQ(controller->password(), QStringLiteral("pw"));
        }
    }
}

TEST_F(DocumentOpeningTest, AWrongPasswordFromTheCallerAsksAtOnceAndAWrongTypedOneSaysSoFirst)
{
    const QString file = path(QStringLiteral("locked.arxc"));
    writeEncrypted(file, ScriptText, QStringLiteral("right"));

    // The attempts run in this order: the caller's "wrong" fails silently, "typo" fails with a
    // box, and "right" opens the file. That makes two dialogs and one box.
    prompts.sim.queueDialogAnswer(openPasswordAnswer(QStringLiteral("typo")));
    prompts.sim.queueDialogAnswer(openPasswordAnswer(QStringLiteral("right")));
    std::unique_ptr<DocumentController> controller(
        openDocument(file, nullptr, QStringLiteral("wrong"), true));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(prompts.order,
              (QStringList{QStringLiteral("OpenPasswordDialog"), QStringLiteral("OpenPasswordDialog")}));
    // Only the typed password that failed is told; the caller's was not the user's.
    EXPECT_EQ(prompts.boxTexts(), QStringList{wrongPassword(file)});
    EXPECT_EQ(prompts.sim.askedBoxes().value(0).caption, QStringLiteral("Arvella Error"));
    EXPECT_EQ(contentOf(*controller), QString::fromUtf8(ScriptText));
    EXPECT_EQ(controller->password(), QStringLiteral("right"));
    EXPECT_EQ(controller->documentPath(), file);

    // The right password from the caller asks nothing; a cancelled prompt gives nothing, silently.
    controller.reset(openDocument(file, nullptr, QStringLiteral("right"), true));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(prompts.order.size(), 2);
    // No password from the caller and no queued answer: the dialog comes up, is cancelled, and
    // adds no box to the one from before.
    controller.reset(openDocument(file, nullptr));
    EXPECT_EQ(controller, nullptr);
    EXPECT_EQ(prompts.order.size(), 3);
    EXPECT_EQ(prompts.boxTexts().size(), 1);
}

TEST_F(DocumentOpeningTest, AnEncryptedFileIsOpenedByTheKindOfItsText)
{
    // The suffix only says that the file is encrypted. What it holds is judged after decryption,
    // so script.ardatc opens as a script and table.arxc as data.
    const struct
    {
        const char* name;
        QByteArray text;
        int kind;
    } cases[] = {
        {"table.ardatc", TableText, DocumentController::DataDocument},
        {"script.ardatc", ScriptText, DocumentController::ScriptDocument},
        {"table.arxc", TableText, DocumentController::DataDocument},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        writeEncrypted(path(QString::fromLatin1(entry.name)), entry.text, QStringLiteral("pw"));
        // The password is passed in, so no answer needs to be queued.
        std::unique_ptr<DocumentController> controller(
            openDocument(path(QString::fromLatin1(entry.name)), nullptr, QStringLiteral("pw")));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->documentKind(), entry.kind);
        EXPECT_EQ(contentOf(*controller), QString::fromUtf8(entry.text));
    }
}

TEST_F(DocumentOpeningTest, FilesThatAreNoDocumentsOpenNothing)
{
    writeBytes(path(QStringLiteral("run.log")), "log\n");
    writeBytes(path(QStringLiteral("notes.txt")), "text\n");
    // An existing file of a kind that is not a document is passed over without a word; a document
    // that cannot be read is reported.
    const struct
    {
        const char* name;
        bool box;
    } cases[] = {{"run.log", false}, {"notes.txt", false}, {"missing.arx", true}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString file = path(QString::fromLatin1(entry.name));
        // Boxes add up over the rows, so only the difference belongs to this file.
        const qsizetype boxes = prompts.boxTexts().size();
        EXPECT_EQ(openDocument(file, nullptr), nullptr);
        EXPECT_EQ(prompts.boxTexts().size() - boxes, entry.box ? 1 : 0);
        if (entry.box) {
            EXPECT_EQ(prompts.boxTexts().last(), QStringLiteral("Unable to open file '%1'.").arg(file));
        }
    }
}

// Runs its tests as if the computer's locale were Greek, and resets the text encodings before and
// after each one, so that choices made under another locale do not carry over.
class LegacyEncodingTest : public DocumentOpeningTest
{
protected:
    void SetUp() override
    {
        DocumentOpeningTest::SetUp();
        // The member greek is constructed before SetUp runs, so this reset takes place with the
        // variable already set.
        arvella::resetTextEncodingsForTesting();
    }
    void TearDown() override
    {
        // The reverse order of SetUp. Members are destroyed after TearDown, so the variable is
        // still set here.
        arvella::resetTextEncodingsForTesting();
        DocumentOpeningTest::TearDown();
    }

    // The row of a code page in the language question for these bytes.
    static int rowOf(const QByteArray& bytes, int codePage)
    {
        // Only encodings that can decode the bytes are offered, so the row of a code page differs
        // from file to file and has to be looked up with the same bytes.
        const QList<arvella::TextEncoding> offered = arvella::encodingsThatDecode(bytes);
        for (int row = 0; row < offered.size(); ++row) {
            // The id is compared only when the entry is marked as a code page.
            if (offered[row].isCodePage && offered[row].id == codePage)
                return row;
        }
        // Not offered for these bytes; callers have to check this before using it as a row.
        return -1;
    }

    arvella::testsupport::ScopedVariable greek{arvella::platform::LocaleCodePageVariable, "1253"};
};

TEST_F(LegacyEncodingTest, AScriptTheLocaleCannotDecodeAsksForItsLanguageAndIsSavedInIt)
{
    const QString file = path(QStringLiteral("old.exp"));
    // Byte 0xd2 is unassigned in Greek windows-1253, and followed by a quote it is not valid UTF-8
    // either. In windows-1252 it is a capital O with a grave accent, so a language has to be
    // chosen.
    const QByteArray bytes = "<text t>\n/items = (\"\xd2\")\n</text>\n";
    writeBytes(file, bytes);
    const int western = rowOf(bytes, 1252);
    // Stops here if the code page is not offered, since -1 as an answer would look like a
    // cancelled dialog.
    ASSERT_GE(western, 0);

    prompts.sim.queueDialogAnswer(codePageAnswer(western));
    // The last argument turns detection on: the language is asked for only because the locale's
    // own code page fails.
    std::unique_ptr<DocumentController> controller(openDocument(file, nullptr, QString(), true));
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(prompts.order, QStringList{QStringLiteral("CodePageDialog")});
    EXPECT_TRUE(prompts.dialogLabels.value(0).contains(QStringLiteral(
        "Arvella could not decode all characters from this file using the default language for this "
        "computer.\n\nSelect the language in which this document was encoded.")));
    EXPECT_EQ(contentOf(*controller), QStringLiteral("<text t>\n/items = (\"\u00d2\")\n</text>\n"));

    // Saved in the language it was read in, not in the locale's.
    auto& plain = static_cast<PlainTextController&>(*controller);
    // Moves to the end so that the new letter follows the old bytes and the file can be compared
    // as the old content plus one byte.
    plain.editor()->moveCursor(QTextCursor::End);
    plain.editor()->insertPlainText(QStringLiteral("\u00e9"));
    ASSERT_TRUE(controller->save());
    // In windows-1252 the letter is the single byte 0xe9. Greek windows-1253 has no such letter
    // and uses that byte for iota, so saving in the locale's encoding could not pass for this.
    EXPECT_EQ(readBytes(file), bytes + "\xe9");

    // A character that language cannot store is refused with a box, and nothing is written.
    plain.editor()->insertPlainText(QStringLiteral("\u03a9"));
    EXPECT_FALSE(controller->save());
    ASSERT_EQ(prompts.boxTexts().size(), 1);
    EXPECT_EQ(prompts.sim.askedBoxes().value(0).caption, QStringLiteral("Arvella Error"));
    EXPECT_TRUE(prompts.boxTexts().value(0).contains(file));
    // The file still has the content of the last good save, and the document stays modified, so
    // the user can remove the character and save again.
    EXPECT_EQ(readBytes(file), bytes + "\xe9");
    EXPECT_TRUE(controller->isModified());
}

TEST_F(LegacyEncodingTest, WithoutDetectionTheLanguageIsAskedFirstAndAgainWhileItCannotDecode)
{
    const QString file = path(QStringLiteral("greek.dat"));
    // Greek in its own code page: the locale (Greek here) reads it without a question.
    const QByteArray bytes = "a\tb\n\xc1\t\xd9\n";
    writeBytes(file, bytes);
    std::unique_ptr<DocumentController> detected(openDocument(file, nullptr, QString(), true));
    ASSERT_NE(detected, nullptr);
    EXPECT_TRUE(prompts.order.isEmpty());
    EXPECT_EQ(contentOf(*detected), QStringLiteral("a\tb\n\u0391\t\u03a9\n"));

    // Asked: the question names the file; cancelling it opens nothing.
    std::unique_ptr<DocumentController> cancelled(openDocument(file, nullptr, QString(), false));
    EXPECT_EQ(cancelled, nullptr);
    ASSERT_EQ(prompts.order.size(), 1);
    EXPECT_TRUE(prompts.dialogLabels.value(0).contains(
        QStringLiteral("Select the language for the document: %1").arg(file)));
    EXPECT_TRUE(prompts.boxTexts().isEmpty());

    // A chosen row outside the list counts as a cancel too.
    prompts.sim.queueDialogAnswer(codePageAnswer(100000));
    EXPECT_EQ(openDocument(file, nullptr, QString(), false), nullptr);

    // The row is worked out from the same bytes as the file's, so it points to Greek in the list
    // that the dialog offers.
    prompts.sim.queueDialogAnswer(codePageAnswer(rowOf(bytes, 1253)));
    std::unique_ptr<DocumentController> chosen(openDocument(file, nullptr, QString(), false));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(contentOf(*chosen), QStringLiteral("a\tb\n\u0391\t\u03a9\n"));
}

TEST_F(DocumentOpeningTest, ThreeEncryptedFilesUnderOnePasswordAskForItOnce)
{
    QStringList paths;
    QString expected;
    for (int i = 1; i <= 3; ++i) {
        // Each file has its own header line and one row with its number, so both the order of the
        // files and the repeated headers show in the merged text.
        const QByteArray table = QByteArray("subject\ttrial\n") + QByteArray::number(i) + "\t1\n";
        paths << path(QStringLiteral("run%1.ardatc").arg(i));
        writeEncrypted(paths.last(), table, QStringLiteral("shared"));
        // The files are joined whole, in the order of the paths: the header line appears three
        // times.
        expected += QString::fromLatin1(table);
    }
    // Only one answer is queued. A second question would be cancelled and the merge dropped.
    prompts.sim.queueDialogAnswer(openPasswordAnswer(QStringLiteral("shared")));
    std::unique_ptr<DocumentController> merged(mergeDataFiles(paths, nullptr));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(prompts.order, QStringList{QStringLiteral("OpenPasswordDialog")});
    // A name for display and for the first Save As; the document has no path yet.
    EXPECT_EQ(merged->documentTitle(), QStringLiteral("MergedData.ardat"));
    EXPECT_EQ(merged->documentKind(), DocumentController::DataDocument);
    EXPECT_FALSE(merged->isModified());
    EXPECT_EQ(contentOf(*merged), expected);
}

TEST_F(DocumentOpeningTest, TheMergedDocumentIsFirstSavedWhereTheUserSaysProposingItsName)
{
    const QString existing = path(QStringLiteral("MergedData.ardat"));
    // A file of the proposed name already lies in the folder, so a save that took the title for a
    // path would overwrite it and be noticed.
    writeBytes(existing, "kept\n");
    writeBytes(path(QStringLiteral("a.ardat")), TableText);
    std::unique_ptr<DocumentController> merged(mergeDataFiles({path(QStringLiteral("a.ardat"))}, nullptr));
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->documentPath().isEmpty());
    // Fails without asking: the single file dialog counted below comes from the saveAs that
    // follows.
    EXPECT_FALSE(merged->save());
    EXPECT_EQ(readBytes(existing), QByteArray("kept\n"));

    EXPECT_FALSE(merged->saveAs()); // cancelled
    ASSERT_EQ(prompts.sim.askedFileDialogs().size(), 1);
    // The title supplies the proposed name, although that file exists; cancelling changes neither
    // the file nor the title.
    EXPECT_EQ(prompts.sim.askedFileDialogs().value(0).question.start, existing);
    EXPECT_EQ(merged->documentTitle(), QStringLiteral("MergedData.ardat"));

    prompts.sim.queueFileDialogAnswer({QStringLiteral("all.ardat")});
    ASSERT_TRUE(merged->saveAs());
    EXPECT_EQ(readBytes(path(QStringLiteral("all.ardat"))), TableText);
    // After the first real save the title comes from the path, and the proposed name is gone.
    EXPECT_EQ(merged->documentTitle(), QStringLiteral("all.ardat"));
}

TEST_F(DocumentOpeningTest, AnUnreadableFileAbortsTheMergeOrIsSkipped)
{
    writeBytes(path(QStringLiteral("good.ardat")), TableText);
    writeEncrypted(path(QStringLiteral("locked.ardatc")), TableText, QStringLiteral("pw"));
    // The suffix is that of an encrypted file on purpose: since the file cannot be read, it must
    // be dropped before any password is asked for.
    const QString missing = path(QStringLiteral("missing.ardatc"));
    const struct
    {
        const char* name;
        int answer;
        bool merged;
    } cases[] = {
        {"Abort on the first file", MessageAnswer::Abort, false},
        {"Ignore skips it, password loop included", MessageAnswer::Ignore, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        prompts.order.clear();
        const qsizetype boxes = prompts.boxTexts().size();
        // Answers the one box of the row, which offers Abort and Ignore.
        prompts.sim.queueAnswer(entry.answer);
        // The missing file comes first, so Abort ends the merge before good.ardat is added, while
        // Ignore goes on to it.
        std::unique_ptr<DocumentController> merged(
            mergeDataFiles({missing, path(QStringLiteral("good.ardat"))}, nullptr));
        ASSERT_EQ(prompts.boxTexts().size(), boxes + 1);
        EXPECT_EQ(prompts.boxTexts().last(), QStringLiteral("Unable to open file '%1'.").arg(missing));
        EXPECT_EQ(prompts.sim.askedBoxes().last().buttons, MessageButtons::AbortIgnore);
        EXPECT_TRUE(prompts.order.isEmpty());
        ASSERT_EQ(merged != nullptr, entry.merged);
        if (merged) {
            // The skipped file leaves no trace: the merged text is exactly that of good.ardat.
            EXPECT_EQ(contentOf(*merged), QString::fromLatin1(TableText));
        }
    }

    // A wrong typed password is told and asked again; cancelling then drops the merge.
    prompts.order.clear();
    prompts.sim.queueDialogAnswer(openPasswordAnswer(QStringLiteral("bad")));
    EXPECT_EQ(mergeDataFiles({path(QStringLiteral("locked.ardatc"))}, nullptr), nullptr);
    // The first dialog got "bad" and the second, with nothing queued, was cancelled. The box about
    // the wrong password came between them.
    EXPECT_EQ(prompts.order.size(), 2);
    EXPECT_EQ(prompts.boxTexts().last(), wrongPassword(path(QStringLiteral("locked.ardatc"))));
}

TEST_F(DocumentOpeningTest, AReopenedDocumentTakesOverItsRecord)
{
    const QString file = path(QStringLiteral("s.arx"));
    writeBytes(file, ScriptText);
    std::unique_ptr<DocumentController> first(openDocument(file, nullptr));
    ASSERT_NE(first, nullptr);
    // The position holds a reference to the document's record, which therefore survives the
    // controller.
    const DocumentPosition position = DocumentPosition::fromRange(first->documentInfo(), 1, 0);
    first.reset();
    ASSERT_EQ(position.documentInfo()->controller(), nullptr);

    std::unique_ptr<DocumentController> second(reopenDocument(*position.documentInfo(), nullptr));
    ASSERT_NE(second, nullptr);
    // The new controller takes over the existing record instead of making its own, so positions
    // stored earlier lead to the reopened document.
    EXPECT_EQ(position.documentInfo()->controller(), second.get());
    EXPECT_EQ(second->documentInfo(), position.documentInfo());

    // A document that is gone is not reopened, and its record stays as it was.
    const DocumentInfoPointer info = second->documentInfo();
    second.reset();
    QFile::remove(file);
    EXPECT_EQ(reopenDocument(*info, nullptr), nullptr);
    EXPECT_EQ(info->controller(), nullptr);
    EXPECT_EQ(info->path(), file);
}

TEST(DocumentFilters, EveryFilterOffersItsSuffixesAndAllFilesMatchesNamesWithoutADot)
{
    // Packages are offered for opening only, as a document cannot be saved as one. The merge
    // filter includes the encrypted data suffixes, while the plain data filter leaves them out.
    const struct
    {
        QString filter;
        QStringList suffixes; // of the first entry, in order
    } cases[] = {
        {openFileDialogFilter(), {"arx", "arxc", "ardat", "ardatc", "exp", "dat", "arv", "arzip"}},
        {saveFileDialogFilter(), {"arx", "arxc", "ardat", "ardatc", "exp", "dat", "arv"}},
        {mergeFileDialogFilter(), {"ardat", "ardatc", "dat", "arv"}},
        {dataFileDialogFilter(), {"ardat", "dat"}},
    };
    // Takes what stands in the parentheses at the end of an entry: "All Files (*)" gives "*".
    const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)$"));
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.filter.toStdString());
        const QStringList parts = entry.filter.split(QStringLiteral(";;"));
        // The first and last entries are checked on their own and the ones between them in a loop,
        // so there must be at least two.
        ASSERT_GE(parts.size(), 2);
        QStringList first;
        for (const QString& suffix : entry.suffixes)
            first << QStringLiteral("*.") + suffix;
        // The order counts as well: for the data filter the text has to be "*.ardat *.dat".
        EXPECT_EQ(patterns.match(parts.first()).captured(1), first.join(QLatin1Char(' ')));
        // Every single-suffix entry names one suffix of the first entry.
        for (const QString& part : parts.mid(1, parts.size() - 2))
            EXPECT_TRUE(first.contains(patterns.match(part).captured(1))) << part.toStdString();
        EXPECT_EQ(parts.last(), QStringLiteral("All Files (*)"));
        // The pattern has to be "*": with "*.*" a name without a dot, such as README, would not
        // match.
        EXPECT_TRUE(QDir::match(patterns.match(parts.last()).captured(1), QStringLiteral("README")));
    }
}

} // namespace
