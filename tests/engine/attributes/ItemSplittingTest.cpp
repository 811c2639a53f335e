/*
 * Feeds texts to splitItemList and checks the items it cuts, the position it stores for the
 * closing parenthesis, and the error it reports on the element when a parenthesis is missing. Each
 * case makes its own element and ItemList, so items and messages of one case cannot show up in the
 * next.
 */
#include "engine/attributes/ItemSplitting.h"

#include "tests/support/ElementTestSupport.h"

#include <gtest/gtest.h>

using namespace arvella;

namespace {

using ItemSplittingTest = arvella::testing::ScalarAttributeTest;

} // namespace

TEST_F(ItemSplittingTest, CutsItemsAtTopLevelCommasAndBlanks)
{
    struct Case
    {
        const char* text;
        QStringList items;
    };
    // A blank separates items only where no comma stands beside it: "(1 , 2)" gives two items,
    // while "(1,,2)" gives three because nothing lies between the commas.
    const Case cases[] = {
        {"(a, \"b, c\", 1-3)", {"a", "\"b, c\"", "1-3"}},
        {"(1 , 2)", {"1", "2"}},
        {"(1, 2 )", {"1", "2"}},
        {"(1,,2)", {"1", "", "2"}},
        {"()", {""}},
        {"(1 2\t3)", {"1", "2", "3"}},
        {"(max(1, 2), 3)", {"max(1, 2)", "3"}},
        {"(\"a)\", b)", {"\"a)\"", "b"}},
        {"(\"say ~\"hi~\"\", x)", {"\"say ~\"hi~\"\"", "x"}},
        {"  (x) trailing", {"x"}},
    };
    for (const Case& c : cases) {
        ItemList list;
        Element* element = script->createElement<Element>(QStringLiteral("l"), QString(), element::list);
        ASSERT_TRUE(splitItemList(*element, QString::fromUtf8(c.text), true, list)) << c.text;
        EXPECT_EQ(list.items, c.items) << c.text;
        // close counts from the start of the whole text, leading blanks included: it is 4 for "
        // (x) trailing".
        EXPECT_EQ(QString::fromUtf8(c.text).at(list.close), u')') << c.text;
    }
}

TEST_F(ItemSplittingTest, MissingParenthesesAreReported)
{
    struct Case
    {
        const char* text;
        bool openOutsideQuotes;
        const char* message;
    };
    const Case cases[] = {
        {"1, 2", true, "E:Missing '('"},
        {"(1, 2", true, "E:Missing ')'"},
        {"(\"a)\"", true, "E:Missing ')'"},
        // A plain search takes the first "(" even inside quotes; the quote then never closes.
        {"\"(\" 1)", true, "E:Missing '('"},
        {"\"(\" 1)", false, "E:Missing ')'"},
    };
    for (const Case& c : cases) {
        Element* element = script->createElement<Element>(QStringLiteral("l"), QString(), element::list);
        ItemList list;
        EXPECT_FALSE(splitItemList(*element, QString::fromUtf8(c.text), c.openOutsideQuotes, list)) << c.text;
        EXPECT_EQ(messages(element), QStringList{QString::fromUtf8(c.message)}) << c.text;
    }
}
