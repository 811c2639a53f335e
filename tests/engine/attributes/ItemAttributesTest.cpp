/*
 * Calls the parsers for item lists, port bytes, scale labels, columns, button labels, batch paths
 * and include files directly, without reading a whole script. The fixture sets up a script with
 * one item element and two trials that values can refer to by name. For each table row a new
 * element is created, the parser belonging to its type and attribute is run, and the stored data
 * is turned into a short text. That text, the returned number and the collected messages are then
 * compared. Include files are tested apart, since they need a real file on disk.
 */
#include "engine/attributes/ItemLists.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/IncludeElement.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

using namespace arvella;

namespace {

// The value's length: the parser read the whole value.
constexpr int Whole = -2;

// A script being built with an item element "myitems" and the trials t1 and t2. Each case gives
// one attribute to a fresh element of its type and describes what the attribute's parser stored.
class ItemAttributesTest : public ::testing::Test
{
protected:
    // Runs before each test, so every test has its own script. Building mode is switched on before
    // elements are made, as range checks such as the one for port bytes apply while a script is
    // built.
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        // The cases reach these three by name through the script: "myitems" can be an item source,
        // t1 and t2 can fill an item list. Using the wrong kind, such as t1 as an item source,
        // counts as not found.
        itemElement = script->createElement<Element>(QStringLiteral("myitems"), QString(), element::item);
        trial1 = script->createElement<Element>(QStringLiteral("t1"), QString(), element::trial);
        trial2 = script->createElement<Element>(QStringLiteral("t2"), QString(), element::trial);
    }
    void TearDown() override { script.reset(); }

    Element* create(ElementTypeCode type)
    {
        // The counter gives e1, e2 and so on, so no name repeats within a test or clashes with the
        // three fixed ones.
        return script->createElement<Element>(QStringLiteral("e%1").arg(++serial), QString(), type);
    }

    // Runs the parser that the element type's attribute uses on the value; state gets what it
    // stored, in the notation of the case tables.
    int parse(Element* element, const QString& attribute, const QString& value, QString& state)
    {
        // The parser is called directly, so the attribute's name is set by hand for the duration
        // of the call and cleared again at the end.
        element->setCurrentAttribute(attribute);
        // Differs from a refusal (-1), from Whole (-2) and from any length, so a row whose
        // attribute matches no branch below cannot pass by chance.
        int result = -3;
        // "items" has three readings, chosen by element type. The branches for item, port and xid
        // elements must stay ahead of the general one, which would otherwise take their values.
        if (attribute == QLatin1String("items") && element->elementType() == element::item) {
            ItemElementList list;
            result = element->parseItemSource(value, list);
            QStringList names;
            for (const Element* trial : list.trials)
                names << trial->name();
            state =
                QStringLiteral("%1 filled=%2")
                    .arg(names.join(u','), list.filledByTrials ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (attribute == QLatin1String("items") &&
                   (element->elementType() == element::port || element->elementType() == element::xid)) {
            StimulusItemList items;
            result = element->parseItems(value, items);
            state = describe(items);
        } else if (attribute == QLatin1String("items")) {
            StimulusItemList items;
            result = element->parseStimulusItems(value, items);
            state = describe(items);
        } else if (attribute == QLatin1String("erase")) {
            // Both start at -1, so the state text shows what the parser left alone: "false" gives
            // flag=0 and value=-1.
            qint32 flag = -1;
            qint32 byte = -1;
            result = element->parseItemBits(value, flag, byte);
            // Numbered attributes such as "1" or "2" each add one item.
            state = QStringLiteral("flag=%1 value=%2").arg(flag).arg(byte);
        } else if (attribute.at(0).isDigit()) {
            ItemElementList list;
            // An entry already present shows that the parser appends, and that a refused value
            // leaves the list as it was.
            list.items << QStringLiteral("before");
            result = element->parseItemStrings(value, list);
            state = list.items.join(u'|');
        } else if (attribute == QLatin1String("anchors") || attribute == QLatin1String("buttonvalues")) {
            // QMap iterates in key order, so the points are listed by number, not in the order
            // written.
            QMap<int, QString> texts;
            result = attribute == QLatin1String("anchors") ? element->parseAnchors(value, texts)
                                                           : element->parseButtonValues(value, texts);
            QStringList points;
            for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                points << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
            state = points.join(u';');
        } else if (attribute == QLatin1String("columns")) {
            QStringList columns;
            result = element->parseColumns(value, columns);
            state = columns.join(u'|');
        } else if (attribute.endsWith(QLatin1String("label")) || attribute == QLatin1String("finish")) {
            // A starting text tells a label left untouched ("old") from one that was set. The
            // suffix test covers nextlabel, lastlabel, prevlabel and finishlabel; "finish" has to
            // be named separately.
            QString label = QStringLiteral("old");
            result = element->parseQuotedLabel(value, label);
            state = label;
        } else if (attribute == QLatin1String("file") || attribute == QLatin1String("directory")) {
            QStringList paths;
            // The script folder is passed in, so relative paths can be checked without any files:
            // "a.arx" becomes "/scripts/a.arx", and the absolute "/data/run" stays as it is.
            result = element->parseBatchPath(value, QStringLiteral("/scripts"), paths);
            state = paths.join(u'|');
        }
        element->setCurrentAttribute(QString());
        return result;
    }

    // The source appears only when an item element was named, so a missing " source=" also says
    // that none was set. Without texts the result starts with a blank.
    static QString describe(const StimulusItemList& items)
    {
        QString text = items.texts.join(u'|');
        if (items.source)
            text += QStringLiteral(" source=") + items.source->name();
        return text + QStringLiteral(" format=%1").arg(items.format);
    }

    // "E:" for errors and "W:" for warnings, in order.
    static QStringList messages(const Element* element)
    {
        QStringList list;
        // Every kind other than ScriptError is marked "W:".
        for (const RuntimeMessage& message : element->collectedMessages())
            list << QLatin1String(message.kind() == RuntimeMessageKind::ScriptError ? "E:" : "W:") +
                        message.text();
        return list;
    }

    // One row of a table: the value as written behind the attribute, and the result, state and
    // messages expected from it.
    struct Case
    {
        ElementTypeCode type;
        const char* attribute;
        const char* value;
        int result; // Whole: the value's length
        const char* state;
        QStringList messages;
    };

    // Each row gets its own element, so messages of earlier rows cannot leak into the comparison.
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            const QString value = QString::fromUtf8(c.value);
            SCOPED_TRACE(std::string(c.attribute) + " = " + c.value);
            Element* element = create(c.type);
            QString state;
            const int result = parse(element, QString::fromUtf8(c.attribute), value, state);
            // Whole is replaced by the length in QString characters, not by the byte count of the
            // UTF-8 literal.
            EXPECT_EQ(result, c.result == Whole ? int(value.size()) : c.result);
            EXPECT_EQ(state, QString::fromUtf8(c.state));
            EXPECT_EQ(messages(element), c.messages);
        }
    }

    std::unique_ptr<Script> script;
    Element* itemElement = nullptr;
    Element* trial1 = nullptr;
    Element* trial2 = nullptr;
    int serial = 0;
};

const QString Missing = QStringLiteral("E:Missing double quotes.");
// The message quotes the string that was refused, so rows pass it in.
QString bitCount(const char* bits)
{
    return QStringLiteral("E:Item values must specificy exactly 8 bits: '%1'.").arg(QLatin1String(bits));
}

} // namespace

// Stimulus items are quoted texts with escapes, or the name of an item element.
TEST_F(ItemAttributesTest, StimulusItemsAreQuotedTextsOrAnItemElement)
{
    // The closing ")" is looked for outside quotes and before any item is read: in the row with
    // "<%values.a%>)" the quoted one is skipped, and an unclosed quote hides the real one, so not
    // even "a" is stored. An item without quotes is noticed later, after "a" was added. A numeric
    // result is the offset of the unread text: "myitems" and a blank make 8.
    run({
        {element::text, "items", " (\"a\", \"b\"; \"c\" )", Whole, "a|b|c format=0", {}},
        {element::text, "items", "(\"say ~\"hi~\"\" \"x,y\")", Whole, "say \"hi\"|x,y format=0", {}},
        {element::text, "items", "(\"<%values.a%>)\" \"b\")", Whole, "<%values.a%>)|b format=0", {}},
        {element::text, "items", "()", Whole, " format=0", {}},
        {element::picture, "items", " myitems", Whole, " source=myitems format=0", {}},
        {element::picture, "items", "MyItems ", Whole, " source=myitems format=0", {}},
        {element::picture,
         "items",
         "myitems extra",
         8,
         " source=myitems format=0",
         {"W:Setting has invalid text 'extra'."}},
        {element::picture, "items", "otheritems", -1, " format=0", {"E:Could not locate item 'otheritems'."}},
        {element::picture, "items", "t1", -1, " format=0", {"E:Could not locate item 't1'."}},
        {element::text, "items", "\"(\" \"a\"", -1, " format=0", {"E:Missing '('"}},
        {element::text, "items", "(\"a\" \"b\"", -1, " format=0", {"E:Missing ')'"}},
        {element::text, "items", "(\"a\" b \"c)", -1, " format=0", {"E:Missing ')'"}},
        {element::text, "items", "(\"a\" b)", -1, "a format=0", {Missing}},
        {element::text, "items", "(\"a\") x", 6, "a format=0", {"W:Setting has invalid text 'x'."}},
    });
}

// Port and xid items: decimal numbers, or quoted strings of exactly eight bits.
TEST_F(ItemAttributesTest, PortItemsAreNumbersOrBitStrings)
{
    // Format is 2 once a decimal number has been stored and 0 otherwise, so "(300000)", refused at
    // its first item, still shows 0. Items read before a refused one are kept. A word where a
    // number is expected reads as -1 and fails the range check with that number.
    run({
        {element::port, "items", "(1, 2, 255)", Whole, "1|2|255 format=2", {}},
        {element::xid, "items", " ( 7 ;200 )", Whole, "7|200 format=2", {}},
        // Each item is one byte for the port: more is refused while the script is built.
        {element::port, "items", "(1, 256)", -1, "1 format=2", {"E:256 is invalid. Value must be an integer from 0 to 255."}},
        {element::xid, "items", "(300000)", -1, " format=0", {"E:300000 is invalid. Value must be an integer from 0 to 255."}},
        {element::port, "items", "(\"10000000\" \"00001111\")", Whole, "10000000|00001111 format=0", {}},
        {element::port, "items", "(\"1000000x\")", Whole, "1000000x format=0", {}},
        {element::port, "items", "(\"11110000\", \"1111\")", -1, "11110000 format=0", {bitCount("1111")}},
        {element::port, "items", "(\"111100001\")", -1, " format=0", {bitCount("111100001")}},
        {element::port,
         "items",
         "(1, -2)",
         -1,
         "1 format=2",
         {"E:-2 is invalid. Value must be an integer from 0 to 255."}},
        {element::port, "items", "(1, x)", -1, "1 format=2", {"E:-1 is invalid. Value must be an integer from 0 to 255."}},
        // Once a double quote follows the "(", the items are bit strings and text before a quote is
        // passed over.
        {element::port, "items", "(1 \"10000000\")", Whole, "10000000 format=0", {}},
        {element::port, "items", "myitems", Whole, " source=myitems format=0", {}},
        {element::port, "items", "(1", -1, " format=0", {"E:Missing ')'"}},
    });

    // Only port and xid stimuli take this form.
    Element* text = create(element::text);
    StimulusItemList items;
    // The type is checked before the value: the same text is accepted for a port, but here nothing
    // is stored and the message quotes the whole value.
    EXPECT_EQ(text->parseItems(QStringLiteral("(1, 2)"), items), -1);
    EXPECT_TRUE(items.texts.isEmpty());
    EXPECT_EQ(messages(text), QStringList{"E:'(1, 2)' is not a valid setting."});
}

// The erase value: false, or a number or an 8-bit string, bare or in parentheses behind true.
TEST_F(ItemAttributesTest, EraseValueIsASwitchWithAByte)
{
    // The leftmost bit is the highest: "10000000" is 128 and "00000011" is 2 + 1 = 3. The flag is
    // set before the byte is read, so a refused byte leaves flag=1 with value=-1. In "true(5)
    // extra" the unread text starts at offset 8, behind seven characters and a blank.
    run({
        {element::port, "erase", "false", Whole, "flag=0 value=-1", {}},
        {element::xid, "erase", " FALSE ", Whole, "flag=0 value=-1", {}},
        {element::port, "erase", "\"10000000\"", Whole, "flag=1 value=128", {}},
        {element::port, "erase", "true(5)", Whole, "flag=1 value=5", {}},
        {element::port, "erase", "true ( \"00000011\" ) ", Whole, "flag=1 value=3", {}},
        {element::port, "erase", "7", Whole, "flag=1 value=7", {}},
        {element::port, "erase", "x", Whole, "flag=1 value=0", {"E:'x' is not a valid setting."}},
        {element::port,
         "erase",
         "true(5) extra",
         8,
         "flag=1 value=5",
         {"W:Setting has invalid text 'extra'."}},
        {element::port, "erase", "false(5)", 5, "flag=0 value=-1", {"W:Setting has invalid text '(5)'."}},
        {element::port, "erase", "true(\"1111\")", -1, "flag=1 value=-1", {bitCount("1111")}},
        {element::port, "erase", "\"100000001\"", -1, "flag=1 value=-1", {bitCount("100000001")}},
        {element::port, "erase", "true 5", -1, "flag=1 value=-1", {"E:Missing '('"}},
        {element::port, "erase", "true(5", -1, "flag=1 value=-1", {"E:Missing ')'"}},
        {element::port, "erase", "\"1000", -1, "flag=1 value=-1", {Missing}},
    });
}

// An item element's /items names the trials whose responses fill it; each numbered attribute
// is one quoted item.
TEST_F(ItemAttributesTest, ItemElementListsComeFromTrialsOrQuotedTexts)
{
    // The parentheses are optional, and names are found in any case, so "T2" gives t2. The filled
    // flag is set even when a name is not found, and trials found before it stay in the list. In
    // "(t1 * t2)" the "*" yields an empty name, which ends the reading.
    run({
        {element::item, "items", "(t1, t2)", Whole, "t1,t2 filled=1", {}},
        {element::item, "items", " t1 T2 ", Whole, "t1,t2 filled=1", {}},
        {element::item, "items", "(t1", Whole, "t1 filled=1", {}},
        {element::item, "items", "(t1) x", 5, "t1 filled=1", {"W:Setting has invalid text 'x'."}},
        {element::item, "items", "(t1, t3)", -1, "t1 filled=1", {"E:Could not locate trial 't3'."}},
        {element::item, "items", "(myitems)", -1, " filled=1", {"E:Could not locate trial 'myitems'."}},
        {element::item, "items", "(t1 * t2)", -1, "t1 filled=1", {"E:Could not locate trial ''."}},
        {element::item, "1", " \"first ~\"one~\"\"", Whole, "before|first \"one\"", {}},
        {element::item, "2", "\"a\" b", 4, "before|a", {"W:Setting has invalid text 'b'."}},
        {element::item, "3", "first", -1, "before", {Missing}},
    });
}

// Likert anchors and button values: a number, anything up to a quote, and a literal label.
TEST_F(ItemAttributesTest, ScalePointsTakeANumberAndALiteralLabel)
{
    // In the row with "a;b]" the first "]" is at offset 7, inside the label. The label still runs
    // to its quote at offset 8, then the list is over and the rest from offset 9 is reported. A
    // label without a number is stored under -1, and "~" stays an ordinary character.
    run({
        {element::likert, "anchors", "[1 = \"Never\"; 5 = \"Always\"]", Whole, "1=Never;5=Always", {}},
        {element::likert, "anchors", "[1 \"Never\"]", Whole, "1=Never", {}},
        {element::likert, "buttonvalues", " [ 1=\"a~\", 2=\"b\" ] ", Whole, "1=a~;2=b", {}},
        {element::likert, "buttonvalues", "[\"x\"]", Whole, "-1=x", {}},
        // "]" is found by a plain search, so one inside a label ends the list early.
        {element::likert, "anchors", "[1 \"a;b]\"] x", 9, "1=a;b]", {"W:Setting has invalid text '] x'."}},
        {element::likert, "anchors", "[1 \"Never\" 2]", -1, "1=Never", {"E:Missing '\"'"}},
        {element::likert, "anchors", "[1 \"Never]", -1, "", {"E:Missing '\"'"}},
        {element::likert, "anchors", "1 \"Never\"]", -1, "", {"E:Missing '['"}},
        {element::likert, "buttonvalues", "[1 \"Never\"", -1, "", {"E:Missing ']'"}},
    });
}

// Data columns: words and quoted texts; a stray delimiter is reported and passed over.
TEST_F(ItemAttributesTest, ColumnsAreWordsOrQuotedTexts)
{
    // A stray delimiter gives an error message but not a refusal: the result is still the whole
    // length, and the columns on both sides are kept. A missing bracket returns -1 with no columns
    // at all.
    run({
        {element::data,
         "columns",
         "[date time subject \"my text\" values.x]",
         Whole,
         "date|time|subject|my text|values.x",
         {}},
        {element::data, "columns", " [a, b; c] ", Whole, "a|b|c", {}},
        {element::data, "columns", "[]", Whole, "", {}},
        {element::data, "columns", "[subject * trial]", Whole, "subject|trial", {"E:Invalid syntax '*'."}},
        {element::data, "columns", "[\"a~\" = b]", Whole, "a~|b", {"E:Invalid syntax '='."}},
        {element::data, "columns", "[a] b", 4, "a", {"W:Setting has invalid text 'b'."}},
        {element::data, "columns", "(a)", -1, "", {"E:Missing '['"}},
        {element::data, "columns", "[a", -1, "", {"E:Missing ']'"}},
    });
}

// Instruction labels: a literal quoted text; a parenthesised part behind it is passed over.
TEST_F(ItemAttributesTest, LabelsAreLiteralQuotedTexts)
{
    // "~" does not escape the quote here, so "Back ~" ends at the second quote. The label is
    // stored before the parenthesised part is read, which is why the last row returns -1 and still
    // has "Next". Without a complete quoted text the old label remains.
    run({
        {element::instruct, "nextlabel", "\"Next\"", Whole, "Next", {}},
        {element::instruct, "nextlabel", "\"Next\" (\" \")", Whole, "Next", {}},
        {element::instruct, "finish", " \"Back ~\" x", 10, "Back ~", {"W:Setting has invalid text 'x'."}},
        {element::instruct, "lastlabel", "\"Done\" (x) y", 11, "Done", {"W:Setting has invalid text 'y'."}},
        {element::instruct, "prevlabel", "Back", -1, "old", {Missing}},
        {element::instruct, "finishlabel", "\"Back", -1, "old", {Missing}},
        {element::instruct, "nextlabel", "\"Next\" (x", -1, "Next", {"E:Missing ')'"}},
    });
}

// Batch files and directories: trimmed and resolved against the script's folder.
TEST_F(ItemAttributesTest, BatchPathsAreTrimmedAndResolved)
{
    // Blanks are trimmed inside the quotes as well as around them. The unread "x" in the third row
    // is at offset 12, behind the 11 characters of the quoted path and a blank.
    run({
        {element::batch, "file", "\"  a.arx  \"", Whole, "/scripts/a.arx", {}},
        {element::batch, "directory", " \"/data/run\" ", Whole, "/data/run", {}},
        {element::batch,
         "file",
         "\"sub/b.arx\" x",
         12,
         "/scripts/sub/b.arx",
         {"W:Setting has invalid text 'x'."}},
        {element::batch, "file", "a.arx", -1, "", {Missing}},
        {element::batch, "file", "\"a.arx", -1, "", {Missing}},
    });
}

// An include's file name is taken literally: blanks inside the quotes belong to the name.
TEST_F(ItemAttributesTest, IncludeFileNamesAreLiteral)
{
    // The include parser opens the named file, so a real one is needed; the directory is removed
    // when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The canonical form resolves symbolic links in the path of the temporary directory.
    const QString path = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/a.arx");
    {
        // The inner block closes the file, and so writes out its buffered text, before the include
        // reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<text t>\n</text>\n");
    }

    Include* include = script->createElement<Include>(QStringLiteral("inc"));
    const QString value = QStringLiteral("\"%1\" x").arg(path);
    // The unread "x" is the last character, so its offset is the length minus one.
    EXPECT_EQ(include->parseIncludeFile(value, *include), int(value.size()) - 1);
    ASSERT_EQ(include->includedFiles().size(), 1u);
    EXPECT_EQ(messages(include), QStringList{"W:Setting has invalid text 'x'."});

    Include* padded = script->createElement<Include>(QStringLiteral("inc2"));
    // The same existing path with one blank behind the opening quote names a different file. The
    // value is well formed, so the result is its full length, and the failure shows in the message
    // and the empty list.
    const QString paddedValue = QStringLiteral("\" %1\"").arg(path);
    EXPECT_EQ(padded->parseIncludeFile(paddedValue, *padded), int(paddedValue.size()));
    EXPECT_TRUE(padded->includedFiles().empty());
    // Must hold before front() is called on the list.
    ASSERT_FALSE(messages(padded).isEmpty());
    EXPECT_TRUE(messages(padded).front().startsWith(QLatin1String("E:Unable to open file")))
        << messages(padded).front().toStdString();

    Include* unquoted = script->createElement<Include>(QStringLiteral("inc3"));
    // The path is valid and the file exists, but without quotes the value is refused before
    // anything is included.
    EXPECT_EQ(unquoted->parseIncludeFile(path, *unquoted), -1);
    EXPECT_TRUE(unquoted->includedFiles().empty());
    EXPECT_EQ(messages(unquoted), QStringList{Missing});
}
