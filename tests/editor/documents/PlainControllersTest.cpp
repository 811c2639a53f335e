/*
 * Tests the plain script and data documents through their controllers: creation by the factory,
 * signals, search and appended tables. The loading template brings a controller to the state the
 * tests start from, with its text in place and nothing marked as modified. Spies are attached
 * after that, so they record only what the test itself causes.
 */
#include "editor/documents/DocumentOpening.h"
#include "editor/documents/FileTypes.h"
#include "editor/documents/PlainDataController.h"
#include "editor/documents/PlainScriptController.h"
#include "tests/editor/documents/DocumentTestSupport.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>

#include <memory>

using documenttest::DocumentTest;

namespace {

using PlainControllersTest = DocumentTest;

// Serves both controller types. The unmodified mark comes after loadText, so that loading does not
// leave the document counted as changed.
template <typename Controller> std::unique_ptr<Controller> loaded(const QString& text)
{
    auto controller = std::make_unique<Controller>();
    controller->clearUndo();
    controller->loadText(text);
    controller->setUnmodified();
    controller->finishLoad();
    return controller;
}

TEST_F(PlainControllersTest, TheFactoryMakesAScriptAndADataDocumentAndNothingElse)
{
    const struct
    {
        int fileType;
        int kind; // -1: no controller
        bool readOnly;
    } cases[] = {
        {FileType::Data, DocumentController::DataDocument, true},
        {FileType::Script, DocumentController::ScriptDocument, false},
        {FileType::Log, -1, false},
        {FileType::Package, -1, false},
        {FileType::Unknown, -1, false},
    };
    QObject parent;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.fileType);
        DocumentController* controller = createDocumentController(entry.fileType, &parent);
        if (entry.kind < 0) {
            EXPECT_EQ(controller, nullptr);
            continue;
        }
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->parent(), &parent);
        EXPECT_EQ(controller->documentKind(), entry.kind);
        EXPECT_EQ(controller->isReadOnly(), entry.readOnly);
        EXPECT_NE(controller->documentWidget(), nullptr);
        // The widget has no parent that would delete it, so this is left to the controller; the
        // QPointer below shows that it happens.
        EXPECT_EQ(controller->documentWidget()->parent(), nullptr);
        EXPECT_EQ(controller->documentTitle(), QStringLiteral("(new script)"));
        // Steps through the enumerators as numbers, so it reaches the commands between these two
        // only while their values stay consecutive. Plain documents have to refuse each one.
        for (int command = DocumentController::ShowSorting; command <= DocumentController::DeleteColumn;
             ++command)
            EXPECT_FALSE(controller->apply(DocumentController::Command(command), true)) << command;
        // The widget goes with its controller.
        QPointer<QWidget> widget = controller->documentWidget();
        // A deleted QObject leaves its parent's child list, so the parent's destructor will not
        // delete it a second time.
        delete controller;
        EXPECT_TRUE(widget.isNull());
    }
}

TEST_F(PlainControllersTest, TheScriptReportsUndoClipboardSelectionAndModification)
{
    // The text has 18 characters: 11 in the first line with its newline and 7 in the second.
    const auto script = loaded<PlainScriptController>(QStringLiteral("first line\nsecond\n"));
    EXPECT_FALSE(script->canUndo());
    EXPECT_FALSE(script->isModified());
    QSignalSpy undo(script.get(), &DocumentController::canUndoChanged);
    QSignalSpy copy(script.get(), &DocumentController::canCopyChanged);
    QSignalSpy cut(script.get(), &DocumentController::canCutChanged);
    QSignalSpy modified(script.get(), &DocumentController::modificationChanged);
    QSignalSpy selection(script.get(), &DocumentController::selectionChanged);
    QSignalSpy cursor(script.get(),
                      qOverload<int, int, int, int>(&DocumentController::cursorPositionChanged));

    DocumentPosition range = DocumentPosition::fromRange(script->documentInfo(), 1, 2);
    script->goToPosition(range);
    ASSERT_FALSE(cursor.isEmpty());
    EXPECT_EQ(cursor.last(), (QList<QVariant>{1, 2, 13, 0}));

    script->selectAll();
    EXPECT_TRUE(script->canCopy());
    EXPECT_TRUE(script->canCut());
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(copy.last().at(0).toBool());
    EXPECT_TRUE(cut.last().at(0).toBool());
    ASSERT_FALSE(selection.isEmpty());
    // Three lines and 18 characters: the final newline opens an empty third line, which counts
    // too.
    EXPECT_EQ(selection.last(), (QList<QVariant>{3, 18}));

    script->deleteSelection();
    EXPECT_TRUE(script->contentText(false).isEmpty());
    EXPECT_TRUE(script->isModified());
    ASSERT_EQ(modified.count(), 1);
    EXPECT_TRUE(undo.last().at(0).toBool());
    // Undo returns to the state marked as unmodified, so the modification signal comes a second
    // time.
    script->undo();
    EXPECT_EQ(script->contentText(false), QStringLiteral("first line\nsecond\n"));
    EXPECT_FALSE(script->isModified());
    EXPECT_EQ(modified.count(), 2);
}

TEST_F(PlainControllersTest, FindAllListsEveryMatchWhichLeadsBackToIt)
{
    const auto script =
        loaded<PlainScriptController>(QStringLiteral("<trial t1>\n/stimulus = [1 = T1]\n</trial>\n"));
    DocumentController::setSearchTextSource([] { return QStringLiteral("t1"); });
    QSignalSpy results(script.get(), &DocumentController::searchResults);
    script->findAll();
    // The source is static and would outlive the test, so it is removed before the first assertion
    // that could end the test early.
    DocumentController::setSearchTextSource(nullptr);
    ASSERT_EQ(results.count(), 1);
    const auto list = results.at(0).at(0).value<QList<SearchResult>>();
    // One match is t1 in the tag and the other T1 in the attribute, so case is ignored here.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].position.kind(), DocumentPosition::Match);
    EXPECT_EQ(list[0].position.documentInfo(), script->documentInfo());
    // The line in a position counts from 0, while the listed text begins with the line number
    // counted from 1.
    EXPECT_EQ(list[1].position.matchLine(), 1);
    EXPECT_EQ(list[1].text, QStringLiteral("2: /stimulus = [1 = T1]"));

    script->goToPosition(list[1].position);
    EXPECT_EQ(script->selectedText(), QStringLiteral("T1"));
}

TEST_F(PlainControllersTest, TheDataViewAppendsEachTableOnItsOwnLinesAndCannotBeEdited)
{
    const auto data = loaded<PlainDataController>(QStringLiteral("a\tb\n1\t2"));
    // The first table has no final newline, so this load has to start a new line before it
    // appends; otherwise the second header would run on after the 2.
    data->loadText(QStringLiteral("a\tb\n3\t4\n"));
    EXPECT_EQ(data->contentText(false), QStringLiteral("a\tb\n1\t2\na\tb\n3\t4\n"));
    EXPECT_TRUE(data->isReadOnly());

    data->selectAll();
    EXPECT_TRUE(data->canCopy());
    EXPECT_FALSE(data->canCut());
    EXPECT_FALSE(data->canDeleteSelection());
    // Called although canDeleteSelection() is false, to show that the text stays even then.
    data->deleteSelection();
    EXPECT_EQ(data->contentText(false), QStringLiteral("a\tb\n1\t2\na\tb\n3\t4\n"));

    data->goToPosition(DocumentPosition::fromRange(data->documentInfo(), 3, 1));
    const QTextCursor cursor = data->editor()->textCursor();
    EXPECT_EQ(cursor.blockNumber(), 3);
    EXPECT_EQ(cursor.positionInBlock(), 2);
    EXPECT_TRUE(data->contentText(true).contains(QStringLiteral("<title>(new script)</title>")));
}

} // namespace
