/*
 * Pins down how element tags are found in script text. findElementTag walks the text from a start
 * position and returns the position behind the ">", which the extraction loop passes in again as
 * the next start. The fixture tests declare elements on a script, run findCloseTag and
 * parseDefinition on them and read the warnings back from the element. An open quote links both
 * halves: the search gives its position, and parsing a body reports it when it hides the tags that
 * follow.
 */
#include "engine/language/ElementTags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace arvella;

namespace {

struct TagCase
{
    QString text;
    int start;
    // Position just behind the ">" of the tag, or -1 if no complete tag is found: "<Trial t1>" has
    // ten characters and gives 10.
    int result;
    ElementTypeCode type;
    QString name;
};

TEST(ElementTags, FindElementTag)
{
    const TagCase cases[] = {
        {"<Trial t1>", 0, 10, element::trial, "t1"},
        {"< trial t1 >", 0, 12, element::trial, "t1"},
        {"x <TRIAL t1>", 0, 12, element::trial, "t1"},
        {"<text a b>", 0, 10, element::text, "a b"},
        {"<trial>", 0, 7, element::trial, ""},
        {"<trial\t\r\n>", 0, 10, element::trial, ""},
        // No ">" anywhere behind the tag: the scan ends, the type stays recognised.
        {"<trial t1", 0, -1, element::trial, ""},
        // Quoted and escaped "<" are not tags.
        {R"("<trial x>" <text t>)", 0, 20, element::text, "t"},
        {"~<trial x> <text t>", 0, 19, element::text, "t"},
        // Close tags, comparisons and unknown words are passed over.
        {"</trial> <text t>", 0, 17, element::text, "t"},
        {"/x = (a <b) <text t>", 0, 20, element::text, "t"},
        {"<foo> <text t>", 0, 14, element::text, "t"},
        {"< > <text t>", 0, 12, element::text, "t"},
        // Types a script cannot declare are still tags here.
        {"<display d>", 0, 11, element::display, "d"},
        {"<script>", 0, 8, element::script, ""},
        // Only ASCII letters spell a keyword (the Kelvin sign lower-cases to "k").
        {QString("<bloc") + QChar(0x212a) + " b>", 0, -1, -1, ""},
        {"<trial a><text b>", 9, 17, element::text, "b"},
        {"<trial a>", 9, -1, -1, ""},
        {"", 0, -1, -1, ""},
    };
    for (const TagCase& c : cases) {
        // The presets match no row, so a row passes only if the call writes both outputs, also
        // when it finds nothing.
        ElementTypeCode type = 99;
        QString name = "stale";
        EXPECT_EQ(findElementTag(c.text, c.start, type, name), c.result) << qPrintable(c.text);
        EXPECT_EQ(type, c.type) << qPrintable(c.text);
        EXPECT_EQ(name, c.name) << qPrintable(c.text);
    }

    // Unlike the rows above, a negative start leaves type and name as they were.
    ElementTypeCode type = 99;
    QString name = "kept";
    EXPECT_EQ(findElementTag("<trial t>", -1, type, name), -1);
    EXPECT_EQ(type, 99);
    EXPECT_EQ(name, "kept");
}

TEST(ElementTags, UnclosedQuoteHidesTagsAndIsNamed)
{
    struct Case
    {
        QString text;
        int result;
        // Index of the quote left open, or -1. In the first row the quotes at 10 and 12 pair up
        // and the one at 15 has no partner.
        int openQuote;
    };
    const Case cases[] = {
        // The quote left open in the first body swallows everything behind it.
        {R"(/items = ("a", "b) </item> <text t> </text>)", -1, 15},
        // A later quote closes it again: the tag in between is hidden, the one behind is found.
        {R"(/x = "a </item> <text t> /y = "b <trial u>)", 42, -1},
        {R"(/x = "a" <text t>)", 17, -1},
        {R"(/x = "a~" <text t>)", -1, 5},
    };
    for (const Case& c : cases) {
        ElementTypeCode type = -1;
        QString name;
        int openQuote = 123;
        EXPECT_EQ(findElementTag(c.text, 0, type, name, &openQuote), c.result) << qPrintable(c.text);
        EXPECT_EQ(openQuote, c.openQuote) << qPrintable(c.text);
    }
}

TEST(ElementTags, ExtractionLoopFindsEveryElementInOrder)
{
    // Free text before a tag, a "<" inside quotes, an unquoted "x<y" and a tag without a name:
    // none of them may add or hide an element.
    const QString script = "comment <item i1>\n/1 = \"a<b\"\n</item>\n"
                           "<trial t1>\n/stimulusframes = [1 = i1] /ontrialend = [if (x<y) 1]\n</trial>\n"
                           "<Values>/v = 1</values>";
    QStringList found;
    ElementTypeCode type = -1;
    QString name;
    // The result lies behind the ">" just read, so using it as the next start moves the loop
    // forward until -1 ends it.
    for (int position = findElementTag(script, 0, type, name); position >= 0;
         position = findElementTag(script, position, type, name))
        found << elementTypeKeyword(type) + ":" + name;
    EXPECT_EQ(found, QStringList({"item:i1", "trial:t1", "values:"}));
}

TEST(ElementTags, CloseTagText)
{
    EXPECT_EQ(closeTagText(element::trial), "</trial");
    EXPECT_EQ(closeTagText(-1), "");
    EXPECT_EQ(closeTagText(ElementTypeCount), "");
}

class ElementTagsCloseTest : public ::testing::Test
{
protected:
    void SetUp() override { m_script->setBuilding(true); }

    // Hands out a raw pointer that the tests never delete.
    Element* declare(const QString& name, ElementTypeCode type)
    {
        return m_script->createElement<Element>(name, QString(), type);
    }

    // Renders each message as "kind: text", so one list comparison covers kind, wording, order and
    // number.
    static QStringList messages(const Element& element)
    {
        QStringList texts;
        for (const RuntimeMessage& message : element.collectedMessages())
            texts << message.kindName() + ": " + message.text();
        return texts;
    }

    const std::unique_ptr<Script> m_script = Script::create();
};

TEST_F(ElementTagsCloseTest, FindCloseTag)
{
    struct Case
    {
        QString text;
        int start;
        // Position of the "</" itself, not the one behind the tag as in findElementTag:
        // "x</trialx>" gives 1.
        int result;
        bool found;
        QStringList messages;
    };
    const QString whitespace = "ScriptWarning: Close tag '%1' has invalid whitespace characters.";
    const QString characters = "ScriptWarning: Close tag '%1' has invalid  characters.";
    const Case cases[] = {
        {"/a = 1 </trial>", 0, 7, true, {}},
        {"/a = 1 </TRIAL>", 0, 7, true, {}},
        {"</trial >", 0, 0, true, {whitespace.arg("</trial ")}},
        // The line break is part of the text; the message shows it as a blank.
        {"</trial\n>", 0, 0, true, {whitespace.arg("</trial ")}},
        {"x</trialx>", 0, 1, true, {characters.arg("</trialx")}},
        {"</trial  x>", 0, 0, true, {whitespace.arg("</trial  "), characters.arg("</trial  x")}},
        {"</trial/>", 0, 0, true, {characters.arg("</trial")}},
        {"</trial", 0, 0, true, {characters.arg("</trial")}},
        {"</ trial>", 0, -1, false, {}},
        {"</tria>", 0, -1, false, {}},
        {QString("</tri") + QChar(0x212a) + "l>", 0, -1, false, {}},
        {"</trial> </trial>", 1, 9, true, {}},
        {"</trial>", -1, -1, true, {}},
        // Nothing left to search: the start comes back and found stays as preset.
        {"</trial>", 8, 8, true, {}},
    };
    for (const Case& c : cases) {
        // Messages pile up on an element, so each row declares its own and sees just the warnings
        // of its own call.
        Element* element = declare("t", element::trial);
        // Presetting the opposite of the expected value proves that the call writes found. With a
        // start outside the text the call leaves found alone, so the preset is then the expected
        // value: the last row starts at 8 in a text of 8 characters.
        bool found = !c.found;
        if (c.start < 0 || c.start >= c.text.size())
            found = c.found;
        EXPECT_EQ(element->findCloseTag(c.text, c.start, element::trial, found), c.result) << qPrintable(c.text);
        EXPECT_EQ(found, c.found) << qPrintable(c.text);
        EXPECT_EQ(messages(*element), c.messages) << qPrintable(c.text);
    }

    // Type -1 has an empty close tag text, so there is nothing to search for. The start 0 comes
    // back with found false, which means that a result of 0 or more does not prove a match;
    // callers have to look at found.
    Element* untyped = declare("u", -1);
    bool found = false;
    EXPECT_EQ(untyped->findCloseTag("</trial>", 0, -1, found), 0);
    EXPECT_FALSE(found);
}

TEST_F(ElementTagsCloseTest, UnclosedQuoteThatHidesLaterElementsIsReported)
{
    const QString broken = "<item i1>\n/1 = (\"a\", \"b)\n</item>\n<text t1>\n/items = i1\n</text>\n";
    Element* item = declare("i1", element::item);
    const int body = broken.indexOf('>') + 1;
    // The body ends where its close tag starts, and that tag is found although the quote before it
    // is still open.
    EXPECT_EQ(item->parseDefinition(broken, body), broken.indexOf("</item>"));
    const QStringList expected = {
        "ScriptWarning: Double quote without a closing partner at '\"b)': the rest of the script is "
        "read as quoted text, so no element tag behind it is found."};
    EXPECT_EQ(messages(*item), expected);

    // The same element with balanced quotes says nothing, and neither does an element that is
    // followed by a visible tag although a later body is broken.
    const QString sound = "<item i2>\n/1 = (\"a\", \"b\")\n</item>\n<text t1>\n/items = (\"x)\n</text>\n";
    Element* balanced = declare("i2", element::item);
    balanced->parseDefinition(sound, sound.indexOf('>') + 1);
    EXPECT_EQ(messages(*balanced), QStringList());
}

} // namespace
