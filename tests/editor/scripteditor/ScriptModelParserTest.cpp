// The parser behind the script editor: style codes (written 0-9, A=10 ... G=16) and the outline it
// reports for whole texts.

#include "tests/editor/scripteditor/ScriptOutline.h"

#include "editor/scripteditor/ScriptModel.h"

#include <gtest/gtest.h>

namespace {

using scripteditortest::codesText;
using scripteditortest::outlineText;

// Each case feeds one whole text to a fresh model and compares the style codes and the outline,
// both turned into strings, with the expected ones. Codes hold one character per byte: "<trial>"
// and its newline give 12222245, that is 1 for "<", five 2s for the type, 4 for ">" and 5 for the
// newline. An outline line reads as type.name, start..end and the attributes with the positions of
// their names. In the first case the slash is byte 11, so the attribute is at 12, and 41 is the
// ">" of the closing tag.
struct ParseCase
{
    const char* what;
    const char* text;
    const char* codes; // null: not checked
    const char* outline;
};

// An element cut off by the next tag ends at that tag's "<", as in trial.a 0..10, while one that
// is never closed keeps 0 as its end, as in 0..0. Cases without codes still have their number of
// codes checked.
const ParseCase Cases[] = {
    {"a trial with one attribute", "<trial t1>\n/stimulustimes = [1=a]\n</trial>\n",
     "1222222334567777777777777889999999AABBBBBC0", "trial.t1 0..41 [stimulustimes@12]"},
    {"a tag without a name", "<trial>\n", "12222245", "trial 0..8 []"},
    {"type and name are lower-cased", "<Trial T1>\n</Trial>\n", "12222223345AABBBBBC0", "trial.t1 0..18 []"},
    {"blanks after the name are styled with it but trimmed", "<trial t1 >\n", "122222233345",
     "trial.t1 0..12 []"},
    {"two letters are no tag", "<ab>\n", "00000", ""},
    {"a dot after the type is no tag", "<trial.x>\n", "0000000000", ""},
    {"a delimiter ends the name and the tag", "<trial t-1>\n", "122222230000", "trial.t 0..0 []"},
    {"an attribute needs its equals sign", "<trial t1>\n/stimulustimes\n</trial>\n",
     "12222223345555555555555555AABBBBBC0", "trial.t1 0..33 []"},
    {"a quote after a tilde does not end a string", "<text a>\n/items = (\"~\"x\")\n</text>\n",
     nullptr, "text.a 0..32 [items@10]"},
    {"an expression inside a string", "<text a>\n/items = (\"a<%b%>c\")\n</text>\n",
     "1222223456777778899DDEEFGGDD99AABBBBC0", "text.a 0..36 [items@10]"},
    {"an unterminated string runs to the end", "<text a>\n/items = (\"abc\n</text>\n", nullptr,
     "text.a 0..0 [items@10]"},
    {"only the keyword's letters of a closing tag count", "<trial t>\n/timeout = 1\n</trialx>\n<text a>\n</text>\n",
     nullptr, "trial.t 0..31 [timeout@11]\ntext.a 33..48 []"},
    {"the byte right after an expression is not examined", "<trial t>\n<%x%>/timeout = 5\n</trial>\n", nullptr,
     "trial.t 0..35 []"},
    {"a slash right after a closing quote is not examined",
     "<trial t>\n/correctresponse = \"a\"/timeout = 5\n</trial>\n", nullptr, "trial.t 0..52 [correctresponse@11]"},
    {"with a blank before it the slash starts an attribute",
     "<trial t>\n/correctresponse = \"a\" /timeout = 5\n</trial>\n", nullptr,
     "trial.t 0..53 [correctresponse@11 timeout@34]"},
    {"a closing tag right after a closing quote closes the element",
     "<trial t>\n/correctresponse = \"a\"</trial>\n<text x>\n</text>\n", nullptr,
     "trial.t 0..39 [correctresponse@11]\ntext.x 41..56 []"},
    {"an open tag ends the element before it", "<trial a>\n<text b>\n/items = (\"x\")\n</text>\n", nullptr,
     "trial.a 0..10 []\ntext.b 10..40 [items@20]"},
    {"a tag in quotes outside elements is none", "\"<trial a>\"\n", "000000000000", ""},
    {"a tag after a tilde outside elements is none", "~<trial a>\n", "00000000000", ""},
    {"an unterminated expression in a string stops at the end", "<text a>\n/items = (\"<%x", nullptr,
     "text.a 0..0 [items@10]"},
    {"an open tag at the very end is none", "<trial", "000000", ""},
};

TEST(ScriptModelParser, StylesAndOutlinesOfWholeTexts)
{
    for (const ParseCase& c : Cases) {
        SCOPED_TRACE(c.what);
        ScriptModel model;
        model.reparseAll(QByteArray(c.text));
        // One code per byte is required of every case, since the lexer applies the codes by byte
        // position; unmarked bytes must have a code too.
        EXPECT_EQ(model.styleList().size(), qsizetype(qstrlen(c.text)));
        if (c.codes != nullptr)
            EXPECT_EQ(codesText(model.styleList()).toStdString(), c.codes);
        EXPECT_EQ(outlineText(model).toStdString(), c.outline);
    }
}

} // namespace
