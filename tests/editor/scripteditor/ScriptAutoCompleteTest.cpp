// Completion lists and position queries of the script editor, with the lists recorded as the
// editor would get them.

#include "tests/editor/scripteditor/ScriptEditorFixture.h"

#include "editor/scripteditor/ScriptAutoComplete.h"
#include "editor/scripteditor/ScriptEditorContext.h"

#include <QListWidget>
#include <QTest>

#include <utility>

namespace {

// Key clicks sent to an editor widget drive the completion through charAdded, and the override
// here keeps every list in memory instead of opening a popup. typeAt sets the text, places the
// caret and types; shownList then returns the last recorded list with its id. Ids 1, 2 and 3 stand
// for element types, attributes, and names or members, and choosing an entry is simulated by
// calling onUserListActivated with that id. One test uses an unrecorded ScriptAutoComplete to look
// at the popup itself, and the last one queries the context by position without any completion.
class RecordingAutoComplete : public ScriptAutoComplete
{
public:
    using ScriptAutoComplete::ScriptAutoComplete;
    QList<std::pair<int, QStringList>> shown;

protected:
    // The base version is not called, so no popup opens that could take the following key clicks;
    // a second dot in "trial.t1." still goes to the editor.
    void showUserList(int id, const QStringList& list) override { shown.append({id, list}); }
};

class ScriptAutoCompleteTest : public scripteditortest::ScriptEditorFixture
{
protected:
    // The base set-up has to run first, because the context and the completion are both given the
    // raw pointer of the editor it creates.
    void SetUp() override
    {
        ScriptEditorFixture::SetUp();
        context = std::make_unique<ScriptEditorContext>(editor.get(), &model);
        completion = std::make_unique<RecordingAutoComplete>(context.get(), editor.get(), &model);
        QObject::connect(editor.get(), &ARScintilla::charAdded, completion.get(), &ScriptAutoComplete::onCharAdded);
    }

    // Sets the text, puts the caret at the first occurrence of the marker "|" (removed) and types.
    void typeAt(const QString& textWithCaret, const QString& typed)
    {
        // Scintilla counts positions in UTF-8 bytes, so the marker is looked up in the encoded
        // text. For "comment |" the caret goes to 8.
        const int at = int(textWithCaret.toUtf8().indexOf('|'));
        QString text = textWithCaret;
        text.remove(QLatin1Char('|'));
        editor->setText(text);
        putCaret(at);
        // Cleared after the text is set and before typing, so shownList sees only what the typed
        // keys brought up.
        completion->shown.clear();
        QTest::keyClicks(editor.get(), typed);
    }
    // The list shown last since the typing began, or an empty list with id 0.
    std::pair<int, QStringList> shownList() const
    {
        return completion->shown.isEmpty() ? std::pair<int, QStringList>{0, {}} : completion->shown.last();
    }

    // Members are destroyed in reverse order: the completion first, then the context, and only
    // then the editor and the model of the base class, to which both hold pointers.
    std::unique_ptr<ScriptEditorContext> context;
    std::unique_ptr<RecordingAutoComplete> completion;
};

TEST_F(ScriptAutoCompleteTest, TypingALessThanOutsideElementsListsTheDeclarableTypes)
{
    // A lone marker leaves an empty document with the caret at 0, which is outside any element.
    typeAt(QStringLiteral("|"), QStringLiteral("<"));
    const auto [id, entries] = shownList();
    EXPECT_EQ(id, 1);
    ASSERT_EQ(entries.size(), 41);
    // The "?0" ending is QScintilla's way of naming a registered image for a list entry; the
    // number is part of the recorded string and must be part of the comparison.
    EXPECT_EQ(entries.first(), QStringLiteral("batch?0"));
    EXPECT_EQ(entries.last(), QStringLiteral("xid?0"));
    for (const char* hidden : {"computer?0", "display?0", "arvella?0", "joystick?0", "mouse?0", "namingtrial?0",
                               "script?0", "tcpiplistener?0", "variables?0"})
        EXPECT_FALSE(entries.contains(QLatin1String(hidden))) << hidden;
    // Sorting a copy and comparing it shows that the list was already in order when it was handed
    // over.
    QStringList sorted = entries;
    sorted.sort();
    EXPECT_EQ(entries, sorted) << "keyword order";
}

TEST_F(ScriptAutoCompleteTest, ChoosingATypeInsertsItsClosingTag)
{
    struct Case
    {
        const char* type;
        const char* text;
        int caret;
    };
    // The caret lands where typing goes on. "<trial " is 7 bytes, so 7 lies before the ">" where a
    // name belongs; "<defaults>" and its newline are 11 bytes, so 11 is the empty line between the
    // tags.
    for (const Case& c : {Case{"trial", "<trial >\n\n</trial>\n", 7}, Case{"defaults", "<defaults>\n\n</defaults>\n", 11}}) {
        SCOPED_TRACE(c.type);
        typeAt(QStringLiteral("|"), QStringLiteral("<"));
        // Called directly in place of a click in the list. The typed "<" is already in the text,
        // and the expected result holds it just once, so the insertion has to build on it.
        completion->onUserListActivated(1, QLatin1String(c.type));
        EXPECT_EQ(editor->text(), QLatin1String(c.text));
        EXPECT_EQ(caret(), c.caret);
    }
}

TEST_F(ScriptAutoCompleteTest, TypingASlashListsTheEnclosingElementsAttributes)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool listed;
    };
    const Case cases[] = {
        {"in a closed trial", "<trial t1>\n|\n</trial>\n", true},
        {"at the end of a trial without closing tag", "<trial t1>\n|", true},
        {"in a comment", "comment |\n<trial t1>\n</trial>\n", false},
        {"in a string", "<trial t1>\n/correctresponse = \"|\"\n</trial>\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeAt(QString::fromLatin1(c.text), QStringLiteral("/"));
        const auto [id, entries] = shownList();
        // Id 0 comes from shownList when nothing was recorded, so the unlisted cases check that no
        // list was shown at all.
        EXPECT_EQ(id, c.listed ? 2 : 0);
        if (!c.listed)
            continue;
        EXPECT_TRUE(entries.contains(QStringLiteral("validresponse?1")));
        EXPECT_TRUE(entries.contains(QStringLiteral("stimulustimes?1")));
        EXPECT_FALSE(entries.contains(QStringLiteral("trialcode?1"))) << "obsolete attributes are not offered";
    }
}

TEST_F(ScriptAutoCompleteTest, ChoosingAnAttributeRightAfterTheSlash)
{
    typeAt(QStringLiteral("<trial t1>\n|\n</trial>\n"), QStringLiteral("/"));
    ASSERT_EQ(shownList().first, 2);
    completion->onUserListActivated(2, QStringLiteral("timeout"));
    // The slash typed at 11 stays and " timeout = " follows it: 11 bytes of tag line plus 12 of "/
    // timeout = " put the caret at 23, ready for the value.
    EXPECT_EQ(editor->text(), QStringLiteral("<trial t1>\n/ timeout = \n</trial>\n"));
    EXPECT_EQ(caret(), 23);
}

TEST_F(ScriptAutoCompleteTest, TypingADotListsNamesOrMembers)
{
    // Ends with a newline after the last closing tag, so the marker appended below puts the caret
    // outside all three elements.
    const QString elements = QStringLiteral("<trial t1>\n</trial>\n<trial t2>\n</trial>\n<values>\n/score = 0\n</values>\n");
    struct Case
    {
        const char* what;
        const char* typed;
        const char* expected;   // an entry that must be there
        const char* unexpected; // an entry that must not be there
    };
    const Case cases[] = {
        {"names of the script's trials", "trial.", "t1?2", "timeout?3"},
        {"a trial's properties and functions", "trial.t1.", "timeout?3", "t1?2"},
        {"the display without a display element", "display.", "width?3", "t1?2"},
        {"the values the script defines", "values.", "score?3", "t1?2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Typing "trial.t1." passes two dots, and the first can list the names already. Only the
        // last list counts, which is why "t1?2" must be missing from the members.
        typeAt(elements + QStringLiteral("|"), QString::fromLatin1(c.typed));
        const auto [id, entries] = shownList();
        EXPECT_EQ(id, 3);
        EXPECT_TRUE(entries.contains(QLatin1String(c.expected))) << qPrintable(entries.join(' '));
        EXPECT_FALSE(entries.contains(QLatin1String(c.unexpected)));
        QStringList sorted = entries;
        sorted.sort(Qt::CaseSensitive);
        EXPECT_EQ(entries, sorted);
    }
    typeAt(elements + QStringLiteral("|"), QStringLiteral("trial."));
    // Compared as a whole, so a name of another element type or a duplicate would fail here.
    EXPECT_EQ(shownList().second, (QStringList{"t1?2", "t2?2"}));
    typeAt(elements + QStringLiteral("|"), QStringLiteral("text."));
    EXPECT_EQ(shownList().first, 0) << "no text element exists";
}

TEST_F(ScriptAutoCompleteTest, TheRealListHasNoHorizontalScrollBar)
{
    // The recording completion from SetUp stays connected and hears the same key, but it only
    // records; the popup checked here can come only from this object.
    ScriptAutoComplete real(context.get(), editor.get(), &model);
    QObject::connect(editor.get(), &ARScintilla::charAdded, &real, &ScriptAutoComplete::onCharAdded);
    editor->setText(QString());
    QTest::keyClicks(editor.get(), QStringLiteral("<"));
    ASSERT_TRUE(editor->isListActive());
    const QList<QListWidget*> lists = editor->findChildren<QListWidget*>();
    ASSERT_FALSE(lists.isEmpty());
    for (QListWidget* list : lists)
        EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    editor->cancelList();
}

TEST_F(ScriptAutoCompleteTest, PositionQueries)
{
    // Plain ASCII, so QString indexes equal byte positions. The trial tag starts at 8, "timeout"
    // at 21 and "items" at 52; the text element has no closing tag on purpose.
    const QString text = QStringLiteral("comment\n<trial T1 >\n/timeout = 5\n</trial>\n<text a>\n/items = (\"x\")\n");
    editor->setText(text);
    const int inTrial = int(text.indexOf(QLatin1String("timeout")));
    const int inComment = 3;

    putCaret(inTrial);
    EXPECT_EQ(context->helpTopicAtCursor(), QStringLiteral("elements/trial"));
    arvella::ElementTypeCode type = -1;
    QString name;
    context->elementAtCursor(type, name);
    EXPECT_EQ(type, 45);
    EXPECT_EQ(name, QStringLiteral("T1")) << "the name as written, without the blank after it";
    EXPECT_EQ(context->elementNameAt(inTrial, true), QStringLiteral("trial.T1"));

    putCaret(inComment);
    EXPECT_EQ(context->helpTopicAtCursor(), QString());
    EXPECT_EQ(context->selectedElementName(false), QString());

    const int inText = int(text.indexOf(QLatin1String("items")));
    // The variable still holds 45 from the trial, so the -1 expected below has to be written by
    // one of these two calls; the first runs with the caret still in the comment.
    context->elementAtCursor(type, name);
    putCaret(inText);
    context->elementAtCursor(type, name);
    EXPECT_EQ(type, -1) << "the text element is not closed";

    // Anchor and caret both lie inside the trial, so the selection names that element; the next
    // selection reaches into the text element and names none.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, inTrial, inTrial + 5);
    EXPECT_EQ(context->selectedElementName(false), QStringLiteral("trial.T1"));
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, inTrial, inText);
    EXPECT_EQ(context->selectedElementName(false), QString()) << "a selection over two elements";

    EXPECT_EQ(context->quotedTextIn(inText, int(text.size())), QStringLiteral("x"));
    // The script writes "T1", so the lookup ignores case. Position 8 is the "<" of the tag, after
    // the 8 bytes of "comment" and its newline, not the start of the name.
    EXPECT_EQ(context->referencePositions(QStringLiteral("t1")), QList<int>{8});
}

} // namespace
