// The script model kept up to date edit by edit: the signals of typical edits, and the invariant
// that after every edit its styles and outline equal those of a model that read the whole new text.

#include "tests/editor/scripteditor/ScriptOutline.h"

#include "editor/scripteditor/ScriptModel.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace {

using scripteditortest::differenceFromWholeParse;
using scripteditortest::outlineText;

// Every signal of a model by name, in order.
struct SignalLog
{
    // The connections capture this and name no receiver object, so they last as long as the model
    // does. The model must not emit after the log is gone, and the log must stay where it was
    // built.
    explicit SignalLog(ScriptModel& model)
    {
        // Returns a slot that takes no arguments; Qt lets it connect to signals with any
        // parameters and drops them.
        const auto log = [this](const char* name) { return [this, name] { names.append(QLatin1String(name)); }; };
        QObject::connect(&model, &ScriptModel::initializing, log("initializing"));
        QObject::connect(&model, &ScriptModel::completed, log("completed"));
        QObject::connect(&model, &ScriptModel::elementAboutToBeUpdated, log("elementAboutToBeUpdated"));
        QObject::connect(&model, &ScriptModel::elementUpdated, log("elementUpdated"));
        // The name is turned into text while the signal is being delivered, so the log keeps no
        // pointer to a node that is going away.
        QObject::connect(&model, &ScriptModel::elementRemoved, [this](ElementNode* element) {
            names.append(QStringLiteral("elementRemoved"));
            removed.append(element->qualifiedName());
        });
        QObject::connect(&model, &ScriptModel::elementAdded, log("elementAdded"));
        // Connected to the signal before the removal, when the attribute can still be asked for
        // its name. The entry joins name and index, as in "items@0".
        QObject::connect(&model, &ScriptModel::attributeAboutToAddBeRemoved,
                         [this](ElementNode*, AttributeNode* attribute, int index) {
                             names.append(QStringLiteral("attributeAboutToAddBeRemoved"));
                             removed.append(QStringLiteral("%1@%2").arg(attribute->name()).arg(index));
                         });
        QObject::connect(&model, &ScriptModel::attributeRemoved, log("attributeRemoved"));
        QObject::connect(&model, &ScriptModel::attributeAboutToAddBeAdded, log("attributeAboutToAddBeAdded"));
        QObject::connect(&model, &ScriptModel::attributeAdded, log("attributeAdded"));
        QObject::connect(&model, &ScriptModel::attributeUpdated, log("attributeUpdated"));
        QObject::connect(&model, &ScriptModel::setStyleList, log("setStyleList"));
        QObject::connect(&model, &ScriptModel::aboutToRefresh, log("aboutToRefresh"));
        QObject::connect(&model, &ScriptModel::refreshed, log("refreshed"));
    }
    // Empties the names so that the next call returns only later signals; the list of removed
    // nodes is left alone and keeps growing.
    QStringList take()
    {
        QStringList taken = names;
        names.clear();
        return taken;
    }
    QStringList names;
    QStringList removed;
};

// A text and the model that follows its edits as the editor reports them.
struct EditedScript
{
    explicit EditedScript(const QByteArray& initial) : text(initial) { model.reparseAll(text); }

    // The model is told the start, the end of the replaced range in the old text, and the change
    // in length. An insertion replaces nothing, so start and end are equal: four bytes at 32 are
    // reported as 32, 32, 4.
    void insert(int position, const QByteArray& bytes)
    {
        // The text changes first, because the model is handed the text as it is after the edit.
        text.insert(position, bytes);
        model.textModified(text, position, position, int(bytes.size()));
    }
    // The range must lie inside the text, since the reported length is the one asked for. Removing
    // one byte at 7 is reported as 7, 8, -1.
    void remove(int position, int length)
    {
        text.remove(position, length);
        model.textModified(text, position, position + length, -length);
    }
    // Finds the first occurrence and gives -1 when there is none, so a piece that repeats means
    // its earliest place.
    int offsetOf(const char* piece) const { return int(text.indexOf(piece)); }

    QByteArray text;
    ScriptModel model;
};

// What one edit inside an element with a single attribute emits when both nodes are kept: no added
// or removed signal appears.
const QStringList UpdateOneAttribute = {"elementAboutToBeUpdated", "elementUpdated", "attributeUpdated",
                                        "setStyleList"};

TEST(ScriptModel, ReparseAllSignalsInOrder)
{
    ScriptModel model;
    SignalLog log(model);
    model.reparseAll("<trial t1>\n/stimulustimes = [1=a]\n</trial>\n");
    EXPECT_EQ(log.take(), (QStringList{"aboutToRefresh", "initializing", "elementAdded", "attributeAboutToAddBeAdded",
                                       "attributeAdded", "completed", "setStyleList", "refreshed"}));
}

TEST(ScriptModel, TypingInAValueUpdatesOnlyThatElementAndShiftsTheOnesBehind)
{
    EditedScript script("<trial t1>\n/stimulustimes = [1=a]\n</trial>\n<text a>\n/items = (\"x\")\n</text>\n");
    // value(0) gives null instead of failing on an empty list, so a missing element is caught by
    // the assertion below.
    ElementNode* text = script.model.findElements("text.a").value(0);
    ASSERT_NE(text, nullptr);
    SignalLog log(script.model);
    // Inserts 4 bytes at 32, inside the brackets of the first element. The text element therefore
    // moves from 43 to 47 and its attribute from 53 to 57.
    script.insert(script.offsetOf("1=a") + 3, ";2=b");
    EXPECT_EQ(log.take(), UpdateOneAttribute);
    // Compares pointers, not names: an equal but newly created node would fail, and others may
    // hold on to the old one.
    EXPECT_EQ(script.model.findElements("text.a").value(0), text) << "the node behind is kept";
    EXPECT_EQ(text->position(), 47);
    ASSERT_EQ(text->attributes().size(), 1);
    EXPECT_EQ(text->attributes()[0]->position(), 57) << "attributes move with their element";
    EXPECT_EQ(differenceFromWholeParse(script.model, script.text), QString());
}

TEST(ScriptModel, AnEditInTheSecondElementKeepsTheFirst)
{
    // The block has no closing tag and ends where the trial starts, so the edit lies right behind
    // an element whose end depends on its neighbour.
    EditedScript script("<block b>\n<trial t1>\n/stimulustimes = [1=a]\n</trial>\n");
    ElementNode* block = script.model.findElements("block.b").value(0);
    ElementNode* trial = script.model.findElements("trial.t1").value(0);
    SignalLog log(script.model);
    script.insert(script.offsetOf("1=a") + 3, ";2=b");
    // Both removal signals fill this list, so an empty one shows that neither an element nor an
    // attribute was dropped and built again.
    EXPECT_TRUE(log.removed.isEmpty()) << qPrintable(log.removed.join(' '));
    EXPECT_EQ(script.model.findElements("block.b"), QList<ElementNode*>{block});
    EXPECT_EQ(block->position(), 0);
    EXPECT_EQ(script.model.findElements("trial.t1"), QList<ElementNode*>{trial});
    EXPECT_EQ(differenceFromWholeParse(script.model, script.text), QString());
}

TEST(ScriptModel, RenamingKeepsTheNodeUnderItsNewKey)
{
    EditedScript script("<trial a>\n/timeout = 1\n</trial>\n");
    ElementNode* trial = script.model.findElements("trial.a").value(0);
    SignalLog log(script.model);
    // Byte 7 is the "a" of the name. Between the two edits the tag reads "<trial >" and the
    // element has no name, yet its node has to survive.
    script.remove(7, 1);
    script.insert(7, "b");
    // Two edits were made, so the signals of one update are expected twice.
    EXPECT_EQ(log.take(), UpdateOneAttribute + UpdateOneAttribute);
    EXPECT_TRUE(script.model.findElements("trial.a").isEmpty());
    EXPECT_EQ(script.model.findElements("trial.b"), QList<ElementNode*>{trial});
    EXPECT_EQ(differenceFromWholeParse(script.model, script.text), QString());
}

TEST(ScriptModel, DeletingAnElementRemovesItsNode)
{
    EditedScript script("<trial a>\n</trial>\n<text b>\n</text>\n");
    ElementNode* text = script.model.findElements("text.b").value(0);
    SignalLog log(script.model);
    // Cuts the 19 bytes before the second tag, which is the whole trial with its newlines; the
    // text element moves to 0.
    script.remove(0, script.offsetOf("<text"));
    // The element behind moves without any signal of its own; only the removal and the new styles
    // are announced.
    EXPECT_EQ(log.take(), (QStringList{"elementRemoved", "setStyleList"}));
    EXPECT_EQ(log.removed, QStringList{"trial.a"});
    EXPECT_EQ(script.model.findElements("text.b"), QList<ElementNode*>{text});
    EXPECT_EQ(text->position(), 0);
    EXPECT_EQ(differenceFromWholeParse(script.model, script.text), QString());
}

TEST(ScriptModel, DeletingAnAttributeRemovesItAtTheClosingTag)
{
    EditedScript script("<text a>\n/items = (\"x\")\n/txcolor = red\n</text>\n");
    SignalLog log(script.model);
    script.remove(script.offsetOf("/items"), int(qstrlen("/items = (\"x\")\n")));
    // The removal signals come after attributeUpdated: the attribute that is gone is dropped only
    // once the rest of the element has been read.
    EXPECT_EQ(log.take(), (QStringList{"elementAboutToBeUpdated", "elementUpdated", "attributeUpdated",
                                       "attributeAboutToAddBeRemoved", "attributeRemoved", "setStyleList"}));
    // The index is the place the attribute had in its element, here the first of two.
    EXPECT_EQ(log.removed, QStringList{"items@0"});
    EXPECT_EQ(differenceFromWholeParse(script.model, script.text), QString());
}

TEST(ScriptModel, AnEditBeforeAnElementShiftsItWithoutSignals)
{
    EditedScript script("\n<trial a>\n/timeout = 1\n</trial>\n");
    SignalLog log(script.model);
    script.insert(0, "comment ");
    EXPECT_EQ(log.take(), QStringList{"setStyleList"});
    // All three positions grow by the 8 inserted bytes: 1 to 9, 31 to 39 and 12 to 20.
    EXPECT_EQ(outlineText(script.model), "trial.a 9..39 [timeout@20]");
    EXPECT_EQ(differenceFromWholeParse(script.model, script.text), QString());
}

TEST(ScriptModel, ElementsSharingAKeyAreAllKept)
{
    ScriptModel model;
    model.reparseAll("<text a>\n</text>\n<TEXT A>\n</TEXT>\n");
    const QList<ElementNode*> found = model.findElements("Text.A");
    ASSERT_EQ(found.size(), 2);
    // The first element takes 17 bytes with its newlines, so 17 is the start of the second one.
    // The two spellings share a key because type and name are compared in lower case.
    EXPECT_EQ(found[0]->position(), 17) << "most recently stored first";
    // Two elements share one key and each is listed once per element of that key, so 2 times 2
    // gives 4. Callers that need distinct nodes have to drop the repeats.
    EXPECT_EQ(model.elementsOfType(43).size(), 4) << "each of a shared key once for each of them";
}

// Edits the issue tracker had as faults: each leaves the model equal to a whole parse.
struct EditCase
{
    const char* what;
    const char* text;
    const char* anchor; // the edit starts at the first occurrence of this piece
    int offset;         // ... plus this many bytes
    int removed;        // bytes removed there (0 for an insertion)
    const char* inserted;
};

// Each case either removes or inserts, never both. The first removes 2 bytes at offset 7 of
// "</trial>", its ">" and the newline, which leaves "</trial<text a>".
const EditCase FaultCases[] = {
    {"a broken closing tag right before the next element", "<trial t1>\n/timeout = 1\n</trial>\n<text a>\n</text>\n",
     "</trial>", 7, 2, ""},
    {"a tag reported but never finished drops its old attributes",
     "<trial t>\n/stimulustimes = [1=a]\n</trial>\n", "t>", 0, 3, ""},
    {"a quote typed before the next element's tag", "<text a>\n/items = (\"x\")\n</text>\n<trial t>\n</trial>\n",
     "<trial", 0, 0, "\""},
    {"a tilde typed before the next element's tag", "<text a>\n/items = (\"x\")\n</text>\n<trial t>\n</trial>\n",
     "<trial", 0, 0, "~"},
    {"an unmatched quote in a value swallows what follows",
     "<text a>\n/items = (\"x\")\n</text>\n<trial t>\n/timeout = 1\n</trial>\n<block b>\n</block>\n", "(\"x", 1, 0,
     "\""},
    {"closing the unmatched quote again", "<text a>\n/items = (\"\"x\")\n</text>\n<trial t>\n/timeout = 1\n</trial>\n",
     "(\"\"", 1, 1, ""},
    {"a closing tag typed right after a quote", "<trial t>\n/correctresponse = \"a\"\n<text x>\n</text>\n",
     "\"a\"", 3, 0, "</trial>"},
    {"an open expression typed in a string", "<text a>\n/items = (\"x\")\n</text>\n<trial t>\n</trial>\n", "x\"", 0,
     0, "<%"},
    {"deleting the start of every tag", "<trial a>\n</trial>\n<text b>\n</text>\n", "<trial", 0, 20, ""},
    {"typing a name with a blank after it", "<trial >\n/timeout = 1\n</trial>\n", " >", 1, 0, "t1 "},
    {"an edit in a tag whose name runs over lines", "<trial t1\n\n/timeout = 1\n<text a>\n</text>\n", "t1", 2, 0,
     ">"},
};

TEST(ScriptModel, EditsThatOnceBrokeTheOutlineLeaveItEqualToAWholeParse)
{
    for (const EditCase& c : FaultCases) {
        SCOPED_TRACE(c.what);
        EditedScript script(c.text);
        const int at = script.offsetOf(c.anchor);
        // An anchor that does not occur gives -1; stopping here keeps a mistyped case from editing
        // at a wrong place.
        ASSERT_GE(at, 0);
        if (c.removed > 0)
            script.remove(at + c.offset, c.removed);
        if (qstrlen(c.inserted) > 0)
            script.insert(at + c.offset, c.inserted);
        EXPECT_EQ(differenceFromWholeParse(script.model, script.text), QString()) << script.text.constData();
    }
}

TEST(ScriptModel, AnUnfinishedTagDropsItsStaleAttributes)
{
    EditedScript script("<trial t>\n/stimulustimes = [1=a]\n</trial>\n");
    SignalLog log(script.model);
    // Takes away the name, the ">" and the newline, leaving "<trial /stimulustimes". The tag is
    // never finished, so the element stays in the outline with no name and no end, and the
    // attribute it had must go.
    script.remove(script.offsetOf("t>"), 3);
    EXPECT_TRUE(log.names.contains("attributeRemoved")) << qPrintable(log.names.join(' '));
    EXPECT_EQ(outlineText(script.model), "trial 0..0 []");
}

// Pieces of scripts a person types or pastes, with strings, expressions, comments and broken tags.
const char* const Pieces[] = {
    "<trial t1>", "</trial>", "<text a>", "</text>", "<block b>\n/trials = [1=t1]\n</block>\n",
    "/items = (\"x\", \"y\")", "/stimulustimes = [1=a; 2=b]", "/timeout = 5", "<%x + 1%>", "\"a string\"", "~\"",
    "<% open", "</", "<trial", ">", "\n", "/ validresponse = (\" \")", "<values>\n/v = 1\n</values>\n",
    "<item i>\n/1 = \"a\"\n/2 = \"b\"\n</item>\n", "<expressions>\n/e = values.v\n</expressions>\n", "comment text ",
    "<TEXT B >", "<defaults>\n/screencolor = black\n</defaults>\n", "\"<trial q>\"", "/correctresponse = \"a\"</trial>",
    "<trial t2>\n/stimulustimes = [1=a]\n</trial>\n", "<text a>\n/items = (\"<%x%>\")\n</text>\n"};
// Mostly characters that open, close or separate something, so that single keystrokes often change
// how the rest is read; the letters are those of "trial" and "text".
const char Bytes[] = "<>/\"~=%[]();,- \n\ttrialext";

TEST(ScriptModel, RandomEditsKeepTheModelEqualToAWholeParse)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        // The standard fixes the numbers this generator yields for a seed, so a failure is
        // reproduced by its seed and edit number.
        std::mt19937 random(seed);
        // Gives 0 to n - 1. An n below 1 counts as 1 and gives 0, so the remainder is never taken
        // by zero.
        const auto below = [&random](int n) { return int(random() % unsigned(std::max(n, 1))); };
        EditedScript script("<trial t1>\n/stimulustimes = [1=a]\n</trial>\n<text a>\n/items = (\"x\")\n</text>\n");
        for (int edit = 0; edit < 1500; ++edit) {
            const QByteArray before = script.text;
            const int size = int(script.text.size());
            // Kinds 0 to 3 remove, 4 to 6 insert one byte and 7 to 9 insert a whole piece. Above
            // 1500 bytes any kind removes, which bounds the text, and on an empty text kinds 0 to
            // 3 fall through to inserting a byte.
            const int kind = below(10);
            if ((kind < 4 || size > 1500) && size > 0) {
                const int at = below(size);
                // Removes 1 to 4 bytes, or up to 40 for kind 0, and never past the end: with size
                // 100 and position 98 the limit is 2.
                script.remove(at, 1 + below(std::min(size - at, kind == 0 ? 40 : 4)));
            } else if (kind < 7) {
                // size + 1 makes the end of the text a possible place. The 1 taken from sizeof
                // leaves out the terminating zero of the literal.
                script.insert(below(size + 1), QByteArray(1, Bytes[below(int(sizeof(Bytes)) - 1)]));
            } else {
                script.insert(below(size + 1), Pieces[below(int(std::size(Pieces)))]);
            }
            const QString difference = differenceFromWholeParse(script.model, script.text);
            // Ends the whole test at the first difference, since later edits would start from a
            // model that is already wrong. The texts before and after are printed so that the one
            // edit can be turned into a case of its own.
            ASSERT_EQ(difference, QString()) << "edit " << edit << "\nbefore:\n"
                                             << before.constData() << "\nafter:\n"
                                             << script.text.constData();
        }
    }
}

} // namespace
