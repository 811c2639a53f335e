#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

class Element;

// How the parenthesised item lists of counters and lists are cut into items: "(a, "b, c", 1-3)"
// gives a, "b, c" and 1-3. Inside double quotes ("~" escapes the next character) and inside nested
// parentheses every character belongs to the item; at the top level a comma ends an item, and so
// does a blank behind a non-blank character of the item. Blanks before an item are skipped, and so
// is one comma behind the blanks that ended an item ("1 , 2" is two items); two commas in a row
// give an empty item; "()" gives one empty item; blanks before the closing parenthesis add none.
//
// The list ends at the ")" that closes the opening "(" outside quotes, so an item may hold a call
// such as max(1, 2) and a quoted item may hold ")".
struct ItemList
{
    QStringList items;
    int open = -1;  // position of the opening "("
    int close = -1; // position of the closing ")"
};

// The most items one integer range of an item list ("1-10") may give: a range beyond it is
// refused as an invalid setting instead of filling memory.
inline constexpr qint64 MaximumRangeItems = 1'000'000;

// Cuts the list of text from its first "(" (outside double quotes when openOutsideQuotes, else
// the first "(" of all). False after reporting "Missing '('" or "Missing ')'" through element.
bool splitItemList(Element& element, const QString& text, bool openOutsideQuotes, ItemList& list);

} // namespace arvella
