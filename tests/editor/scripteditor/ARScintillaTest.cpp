// The script editor widget: what it relays to the model, what its lexer shows, keys, fonts and
// printing.

#include "tests/editor/scripteditor/ScriptEditorFixture.h"
#include "tests/editor/scripteditor/ScriptOutline.h"

#include "editor/app/ARConfig.h"
#include "editor/documents/PlainScriptController.h"
#include "editor/scripteditor/QsciLexerArvella.h"

#include <QListWidget>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

using scripteditortest::differenceFromWholeParse;

// Tests below use byte offsets into this text, so changing it means recounting them. The first
// line takes bytes 0 to 7, the trial tag 8 to 17 with its newline at 18, and the next line starts
// at 19. The text is plain ASCII, so bytes and characters count alike.
const char Script[] = "comment\n<trial t1>\n/stimulustimes = [1=a]\n/correctresponse = \"a\"\n</trial>\n"
                      "<text a>\n/items = (\"x<%y%>\", \"~\"z\")\n</text>\n";

class ARScintillaTest : public scripteditortest::ScriptEditorFixture
{
protected:
    // Every byte's style on the document equals the model's code.
    void expectDocumentStylesEqualModel()
    {
        // Scintilla styles text on demand, so without this step the bytes of a fresh edit could
        // still carry old styles.
        colourise();
        const int length = int(editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        // The model holds one code per byte; the assertion ends the helper before the loop could
        // index past a shorter list.
        ASSERT_EQ(model.styleList().size(), length);
        // Collects all differences for one report; 8:0/2 would mean byte 8 with style 0 in the
        // document and 2 in the model.
        QString differing;
        for (int i = 0; i < length; ++i) {
            const int style = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
            if (style != int(model.styleAt(i)))
                differing += QStringLiteral(" %1:%2/%3").arg(i).arg(style).arg(model.styleAt(i));
        }
        EXPECT_TRUE(differing.isEmpty()) << "byte:document/model" << qPrintable(differing);
    }
};

TEST_F(ARScintillaTest, TheDocumentShowsTheModelsCodesAfterEveryKindOfEdit)
{
    editor->setText(QString::fromUtf8(Script));
    // The model, updated edit by edit, must equal a parse of the whole text; an empty string means
    // that no difference was found.
    EXPECT_EQ(differenceFromWholeParse(model, editorText()), QString());
    expectDocumentStylesEqualModel();

    const QByteArray typed = "/timeout = 5\n";
    editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 19UL, typed.constData());
    EXPECT_EQ(differenceFromWholeParse(model, editorText()), QString());
    expectDocumentStylesEqualModel();

    // Removes bytes 8 to 18, the whole trial tag line, so the attributes and the closing tag are
    // left without their opening tag.
    editor->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 8UL, 11L);
    EXPECT_EQ(differenceFromWholeParse(model, editorText()), QString());
    expectDocumentStylesEqualModel();
}

TEST_F(ARScintillaTest, RandomEditsUndoAndRedoKeepModelAndDocumentInStep)
{
    // Several pieces are lone quotes, markers or halves of a tag, so one insertion can change how
    // the text well beyond it is read.
    const char* const pieces[] = {"<trial t2>\n", "</trial>\n", "/timeout = 5\n", "\"", "~", "<%", "%>", "<", ">", "x",
                                  "<text b>\n/items = (\"y\")\n</text>\n"};
    editor->setText(QString::fromUtf8(Script));
    // A fixed seed and plain remainders give the same random numbers on each run, so a failing
    // edit number can be reproduced.
    std::mt19937 random(7);
    for (int edit = 0; edit < 300; ++edit) {
        const int length = int(editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        // Kinds 0 to 3 delete, 4 to 7 insert, 8 undoes and 9 redoes. In an empty document 0 to 3
        // fall through to the insertion, as there is nothing to delete.
        const unsigned kind = random() % 10;
        if (kind < 4 && length > 0) {
            const int at = int(random() % unsigned(length));
            // Deletes 1 to 12 bytes, cut off at the end of the text: from byte 95 of 100 at most 5
            // go.
            editor->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at),
                                  long(std::min(1 + int(random() % 12), length - at)));
        } else if (kind < 8) {
            const char* piece = pieces[random() % std::size(pieces)];
            // The + 1 allows an insertion at the very end and avoids a remainder by zero in an
            // empty document.
            editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(random() % unsigned(length + 1)), piece);
        } else if (kind == 8) {
            editor->undo();
        } else {
            editor->redo();
        }
        ASSERT_EQ(differenceFromWholeParse(model, editorText()), QString()) << "edit " << edit;
        // Styles are compared after edits 49, 99 and so on up to 299, six times in all.
        if (edit % 50 == 49)
            expectDocumentStylesEqualModel();
    }
}

TEST_F(ARScintillaTest, CodesThatChangeOnALineBeforeTheEditAreShownToo)
{
    // The "<" on the first line is a tag's only while the word on the second line is a type.
    editor->setText(QStringLiteral("<\ntrial t1>\n</trial>\n"));
    expectDocumentStylesEqualModel();
    ASSERT_EQ(model.styleAt(0), ScriptStyle::OpenTagStart);
    // Byte 7 follows the word trial, which becomes trialx and is no longer a type. The code of
    // byte 0 changes although the edit is on the next line.
    editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 7UL, "x");
    ASSERT_EQ(model.styleAt(0), ScriptStyle::Outside);
    // Scintilla asks for the edit's line only.
    const long line = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1);
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, line, -1);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0), 0);
    expectDocumentStylesEqualModel();
}

TEST_F(ARScintillaTest, UndoingADeletionRelaysTheReinsertedLength)
{
    editor->setText(QString::fromUtf8(Script));
    // With the history emptied, the deletion below is the only step that undo can take back.
    editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    QSignalSpy modified(editor.get(), &ARScintilla::textModified);
    QSignalSpy undoAvailable(editor.get(), &ARScintilla::undoAvailable);
    editor->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 20UL, 30L);
    ASSERT_EQ(modified.size(), 1);
    // The values are the start, the end before the change and the change in length: 20, 20 + 30 =
    // 50 and -30.
    EXPECT_EQ(modified[0][1].toInt(), 20);
    EXPECT_EQ(modified[0][2].toInt(), 50);
    EXPECT_EQ(modified[0][3].toInt(), -30);
    ASSERT_FALSE(undoAvailable.isEmpty());
    EXPECT_TRUE(undoAvailable.last()[0].toBool());

    editor->undo();
    ASSERT_EQ(modified.size(), 2);
    // Undo is an insertion at 20, so the old end equals the start and the length changes by +30.
    EXPECT_EQ(modified[1][1].toInt(), 20);
    EXPECT_EQ(modified[1][2].toInt(), 20);
    EXPECT_EQ(modified[1][3].toInt(), 30);
    EXPECT_EQ(editorText(), QByteArray(Script));
    EXPECT_EQ(differenceFromWholeParse(model, editorText()), QString());
}

TEST_F(ARScintillaTest, EscapeClosesAnOpenListWithoutBeingReported)
{
    QSignalSpy escape(editor.get(), &ARScintilla::escapePressed);
    editor->showUserList(1, {QStringLiteral("block"), QStringLiteral("trial")});
    ASSERT_TRUE(editor->isListActive());
    // The open list uses up the first Escape; only the second, with no list open, reaches the
    // signal.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isListActive());
    EXPECT_EQ(escape.size(), 0);
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(escape.size(), 1);
}

TEST_F(ARScintillaTest, AFontSizeChangeReachesEveryStyleAndKeepsTheBoldOnes)
{
    // The configuration is shared with other tests, so the size is remembered here and put back at
    // the end.
    ARConfig& config = ARConfig::instance();
    const int size = config.scriptEditorFontSize();
    ASSERT_TRUE(config.setScriptEditorFontSize(size + 6));
    QsciLexerArvella* lexer = editor->arvellaLexer();
    for (int style = 0; style < ScriptStyle::CodeCount; ++style) {
        SCOPED_TRACE(style);
        const QFont font = lexer->font(style);
        EXPECT_EQ(font.pointSize(), size + 6);
        const QString description = lexer->description(style);
        const bool bold = description == QLatin1String("Element Type") || description == QLatin1String("Element Name");
        EXPECT_EQ(font.bold(), bold) << qPrintable(description);
        // Scintilla keeps its own style settings, so the size is checked there as well as in the
        // lexer.
        EXPECT_EQ(int(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, style)), size + 6);
    }
    // The stored family stays; the font shown stands in for it.
    EXPECT_EQ(config.scriptEditorFontFamily(), QStringLiteral("Consolas"));
    EXPECT_EQ(lexer->font(0).family(), QStringLiteral("DejaVu Sans Mono"));
    ASSERT_TRUE(config.setScriptEditorFontSize(size));
}

TEST_F(ARScintillaTest, NamesAndStyleDescriptions)
{
    QsciLexerArvella* lexer = editor->arvellaLexer();
    EXPECT_STREQ(lexer->language(), "Arvella");
    EXPECT_STREQ(lexer->lexer(), "arvella");
    EXPECT_EQ(lexer->description(3), QStringLiteral("Element Name"));
    EXPECT_EQ(lexer->description(14), QStringLiteral("Expression Marker"));
    EXPECT_EQ(lexer->defaultPaper(16), QColor(Qt::yellow));
    // An empty description is how a QScintilla lexer reports that a style number is not in use.
    EXPECT_EQ(lexer->description(17), QString());
}

TEST_F(ARScintillaTest, PrintsLinesToAPdfFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        const char* text;
        int from;
        int to;
        bool printed;
    };
    // The first and last rows use the same bounds, so the false result comes from the empty text.
    const Case cases[] = {{Script, -1, -1, true}, {Script, 1, 3, true}, {Script, 0, 1, true}, {"", -1, -1, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        editor->setText(QString::fromUtf8(c.text));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Each case writes to a file of its own, so the size check cannot pass on the output of an
        // earlier case.
        const QString path = folder.filePath(QStringLiteral("print%1.pdf").arg(n++));
        printer.setOutputFileName(path);
        EXPECT_EQ(editor->print(&printer, c.from, c.to), c.printed);
        if (c.printed) {
            EXPECT_GT(QFileInfo(path).size(), 0);
        }
    }
    EXPECT_FALSE(editor->print(nullptr));
}

TEST_F(ARScintillaTest, ARightClickInsideTheSelectionKeepsIt)
{
    editor->resize(400, 300);
    editor->setText(QString::fromUtf8(Script));
    // Selects the trial tag, bytes 8 to 17, so position 10 lies inside the selection and 30
    // outside it.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 8UL, 18L);
    QSignalSpy requested(editor.get(), &ARScintilla::customContextMenuRequested);
    const auto pointAt = [this](int position) {
        // Two pixels are added to move from the corner of the character into its area.
        return QPoint(int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, long(position))) + 2,
                      int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(position))) + 2);
    };
    QContextMenuEvent inside(QContextMenuEvent::Mouse, pointAt(10), editor->viewport()->mapToGlobal(pointAt(10)));
    QCoreApplication::sendEvent(editor->viewport(), &inside);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 8);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), 18);

    QContextMenuEvent outside(QContextMenuEvent::Mouse, pointAt(30), editor->viewport()->mapToGlobal(pointAt(30)));
    QCoreApplication::sendEvent(editor->viewport(), &outside);
    ASSERT_EQ(requested.size(), 2);
    // Equal start and end mean that the selection is gone; the caret has moved to the click, give
    // or take one position.
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
              editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    EXPECT_NEAR(double(caret()), 30.0, 1.0);
}

// A script document that answers the model questions with fixed texts.
class AnsweringController : public PlainScriptController, public DocumentController::IScriptModelSupport
{
public:
    QString fileNameInRange(int, int) override { return QString(); }
    QString selectedElementName(bool runnableOnly) override
    {
        return runnableOnly ? QStringLiteral("trial.t1") : QStringLiteral("defaults");
    }
    QString helpTopicAtCursor() override { return QStringLiteral("elements/trial"); }
    QString emptyText() override { return QString(); }
    QList<SearchResult> findReferences(const QString&) override { return {}; }
};

TEST_F(ARScintillaTest, TheViewAsksItsDocumentAboutTheScript)
{
    IScriptModelClient* alone = editor.get();
    EXPECT_EQ(alone->selectedElementName(true), QString());
    EXPECT_EQ(alone->helpTopic(), QString());

    // Declared before the view, so it is destroyed after it and the view's pointer stays valid.
    AnsweringController controller;
    ARScintilla view(&controller);
    IScriptModelClient* client = &view;
    // Different answers for true and false show that the flag reaches the document unchanged.
    EXPECT_EQ(client->selectedElementName(true), QStringLiteral("trial.t1"));
    EXPECT_EQ(client->selectedElementName(false), QStringLiteral("defaults"));
    EXPECT_EQ(client->helpTopic(), QStringLiteral("elements/trial"));
    int start = 3;
    int end = 4;
    // An empty answer has to leave both range variables as they were.
    EXPECT_EQ(client->selectedElementRange(false, start, end), QString());
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 4);
    view.setText(QStringLiteral("<trial t1>\n"));
    // Position 3 lies inside trial, which takes bytes 1 to 5 of the view's text.
    view.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 3);
    EXPECT_EQ(client->wordAtCursor(), QStringLiteral("trial"));
}

} // namespace

