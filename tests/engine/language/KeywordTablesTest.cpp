/*
 * Guards the numbering of the keyword tables, where a keyword's code is its index. The tests check
 * the tables as data (spelling, uniqueness, byte order, fixed anchor codes) and then the functions
 * that turn words into codes. lookupKeyword searches the table it is given and relies on its
 * order, while elementTypeCode also copes with the unsorted type table. attributeCode and
 * isValidAttributeName take an element type too, since a name can be known for one type and not
 * for another. The last test frees the shared tables and expects lookups to go on working.
 */
#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace arvella;

namespace {

// The words are a bare pointer, so count is the only bound a loop over them has.
struct Table
{
    const char* name;
    const char* const* words;
    int count;
};

// The order matters: two tests pick the attributes and properties by the indices 1 and 2.
const Table AllTables[] = {
    {"element types", ElementTypeKeywords, ElementTypeCount},
    {"attributes", AttributeKeywords, AttributeCount},
    {"properties", PropertyKeywords, PropertyCount},
    {"functions", FunctionKeywords, FunctionCount},
};

TEST(KeywordTables, KeywordsAreLowerCaseAsciiAndUnique)
{
    for (const Table& table : AllTables) {
        QSet<QString> seen;
        for (int i = 0; i < table.count; ++i) {
            const QString word = QString::fromLatin1(table.words[i]);
            EXPECT_FALSE(word.isEmpty()) << table.name << " " << i;
            EXPECT_EQ(word, word.toLower()) << table.name << " " << i;
            EXPECT_FALSE(seen.contains(word)) << table.name << " repeats " << table.words[i];
            seen.insert(word);
        }
    }
}

TEST(KeywordTables, SearchedTablesAreInByteOrder)
{
    // Only these two tables are held to byte order. The element types cannot be, because "arvella"
    // (18) stands between "include" (17) and "instruct" (19).
    for (const Table& table : {AllTables[1], AllTables[2]}) {
        // Strictly less between neighbours also rules out a repeated word.
        for (int i = 1; i < table.count; ++i)
            EXPECT_LT(qstrcmp(table.words[i - 1], table.words[i]), 0) << table.name << " at " << i;
    }
}

TEST(KeywordTables, CodesAnchorTheTables)
{
    struct Case
    {
        QString keyword;
        int code;
    };
    // Anchors at the first code, the last one and around "arvella". A keyword inserted or removed
    // shifts the codes behind it and so fails a later anchor.
    const Case types[] = {{"batch", 0}, {"include", 17}, {"arvella", 18}, {"instruct", 19}, {"trial", 45},
                          {"xid", 49}};
    for (const Case& c : types)
        EXPECT_EQ(elementTypeKeyword(c.code), c.keyword);
    const Case attributes[] = {{"allowrepeats", 0}, {"correctkeys", 29}, {"onblockbegin", 97},
                               {"ontrialend", 104}, {"validresponse", 205}};
    for (const Case& c : attributes)
        EXPECT_EQ(attributeKeyword(c.code), c.keyword);
    const Case properties[] = {{"altlatency", 0}, {"name", 151}, {"typename", 267}, {"z", 289}};
    for (const Case& c : properties)
        EXPECT_EQ(propertyKeyword(c.code), c.keyword);
    const Case functions[] = {{"abort", 0}, {"evaluate", 27}, {"replacenorepeat", 58}, {"tolower", 99},
                              {"toupper", 119}};
    for (const Case& c : functions)
        EXPECT_EQ(functionKeyword(c.code), c.keyword);

    EXPECT_EQ(attr::validresponse, 205);
    EXPECT_EQ(prop::typename_, 267);
    EXPECT_EQ(element::arvella, 18);
    // -1 and 50 lie just outside the element type codes 0 to 49 and give an empty string.
    for (int code : {-1, 50})
        EXPECT_TRUE(elementTypeKeyword(code).isEmpty());
    EXPECT_TRUE(attributeKeyword(216).isEmpty());
    EXPECT_TRUE(functionKeyword(120).isEmpty());
}

TEST(KeywordTables, LookupKeyword)
{
    struct Case
    {
        QString word;
        const char* const* table;
        int count;
        int expected;
    };
    // The case of the word is ignored. A word that is empty or starts with a digit, underscore,
    // blank or non-ASCII letter gives -1, and so does a count of 0.
    const Case cases[] = {
        {"Trial", ElementTypeKeywords, ElementTypeCount, 45},
        {"TRIAL", ElementTypeKeywords, ElementTypeCount, 45},
        {"trial", ElementTypeKeywords, ElementTypeCount, 45},
        {"batch", ElementTypeKeywords, ElementTypeCount, 0},
        {"xid", ElementTypeKeywords, ElementTypeCount, 49},
        {"trials", ElementTypeKeywords, ElementTypeCount, -1},
        {"validResponse", AttributeKeywords, AttributeCount, 205},
        {"allowrepeats", AttributeKeywords, AttributeCount, 0},
        {"z", PropertyKeywords, PropertyCount, 289},
        {"", AttributeKeywords, AttributeCount, -1},
        {"1items", AttributeKeywords, AttributeCount, -1},
        {"_items", AttributeKeywords, AttributeCount, -1},
        {" items", AttributeKeywords, AttributeCount, -1},
        {QString::fromUtf8("\xc3\xa9tat"), AttributeKeywords, AttributeCount, -1},
        {"items", AttributeKeywords, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookupKeyword(c.word, c.table, c.count), c.expected) << c.word.toStdString();

    // Every keyword of the searched tables is found at its own code.
    for (const Table& table : {AllTables[1], AllTables[2]}) {
        for (int i = 0; i < table.count; ++i)
            EXPECT_EQ(lookupKeyword(QString::fromLatin1(table.words[i]).toUpper(), table.words, table.count), i);
    }
}

TEST(KeywordTables, LookupDoesNotScanAnUnsortedTable)
{
    const char* const unsorted[] = {"beta", "alpha", "gamma"};
    // A plain scan would find "alpha" at 1. The -1 shows that byte order is a precondition: in an
    // unsorted table one word can be missed without any sign while another, here "gamma", is still
    // reached.
    EXPECT_EQ(lookupKeyword("alpha", unsorted, 3), -1);
    EXPECT_EQ(lookupKeyword("gamma", unsorted, 3), 2);
    // The element-type table keeps "arvella" out of order, which is why tags go through the hashes.
    EXPECT_EQ(lookupKeyword("arvella", ElementTypeKeywords, ElementTypeCount), -1);
}

TEST(KeywordTables, TagsAndTypes)
{
    // elementTypeCode has to find every type, including "arvella", which lookupKeyword misses in
    // the same table.
    for (int type = 0; type < ElementTypeCount; ++type)
        EXPECT_EQ(elementTypeCode(QString::fromLatin1(ElementTypeKeywords[type]).toUpper()), type);
    // Equals the 50 element types less the six system object types listed in TypePredicates.
    EXPECT_EQ(keywordTables().declarableTags.size(), 44);

    struct Case
    {
        QString tag;
        bool declarable;
        int type;
    };
    // isElementKeyword is narrower than elementTypeCode: "Script" has the code 34 and yet is not
    // declarable.
    const Case cases[] = {{"TRIAL", true, 45}, {"Script", false, 34}, {"arvella", false, 18},
                          {"Arvella", false, 18}, {"computer", false, 5}, {"trials", false, -1},
                          {"", false, -1}, {"defaults", true, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(isElementKeyword(c.tag), c.declarable) << c.tag.toStdString();
        EXPECT_EQ(elementTypeCode(c.tag), c.type) << c.tag.toStdString();
    }
}

TEST(KeywordTables, AttributeNames)
{
    struct Case
    {
        int type;
        QString name;
        int code;
        bool valid;
    };
    // A code of -1 does not mean that the name is invalid. On expressions "myvalue" has no code
    // and is still valid, while "my-value" is not. On item "12" and the empty name are valid
    // without a code, and "1a" is not.
    const Case cases[] = {
        {-1, "items", -1, false},
        {element::trial, "Items", -1, false},
        {element::counter, "ITEMS", attr::items, true},
        {element::trial, "ValidResponse", attr::validresponse, true},
        {element::expressions, "myvalue", -1, true},
        {element::expressions, "my-value", -1, false},
        {element::values, "f(x)", -1, false},
        {element::values, "a;b", -1, false},
        {element::eyetracker, "samplerate", -1, true},
        {element::eyetracker, "plugin", attr::plugin, true},
        {element::item, "12", -1, true},
        {element::item, "1a", -1, false},
        {element::item, "", -1, true},
        {element::item, "items", attr::items, true},
        {element::page, "items", -1, false},
        {element::systembeep, "x", -1, false},
        {element::computer, "os", -1, false},
        // Attributes handled by element classes although the original records lacked them.
        {element::defaults, "correctkeys", attr::correctkeys, true},
        {element::defaults, "fontquality", attr::fontquality, true},
        {element::defaults, "videosync", attr::videosync, true},
        {element::text, "fontquality", attr::fontquality, true},
        {element::instruct, "finish", attr::finish, true},
        {element::survey, "finish", attr::finish, true},
        {element::surveypage, "finish", attr::finish, true},
        {element::xid, "mask", attr::mask, true},
        {element::port, "mask", attr::mask, true},
        {element::trial, "responsedevice", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(attributeCode(c.type, c.name), c.code) << c.type << " " << c.name.toStdString();
        // The row without a type is checked for its code only; its valid field goes unused.
        if (c.type != -1) {
            EXPECT_EQ(isValidAttributeName(c.type, c.name), c.valid) << c.type << " " << c.name.toStdString();
        }
    }
}

TEST(KeywordTables, ReservedCharacters)
{
    for (QChar c : QStringLiteral("-/<>[]();,"))
        EXPECT_FALSE(hasNoReservedCharacters(QStringLiteral("a") + c + QStringLiteral("b")));
    EXPECT_TRUE(hasNoReservedCharacters("my_value.2 x"));
    EXPECT_TRUE(hasNoReservedCharacters(""));
}

TEST(KeywordTables, TypePredicates)
{
    // The sets hold plain codes, so renumbering the element types means updating them by hand. The
    // system types are all singletons and the visual types are all stimuli; 31, 37 and 49 are
    // stimuli that are not visual.
    const QSet<int> system = {5, 9, 18, 21, 26, 34};
    const QSet<int> singleton = {5, 7, 8, 9, 11, 13, 18, 19, 21, 25, 26, 34, 46};
    const QSet<int> stimulus = {4, 14, 30, 31, 35, 37, 43, 48, 49};
    const QSet<int> visual = {4, 14, 30, 35, 43, 48};
    // Runs one code past each end. -1 and ElementTypeCount are in no set, so each predicate must
    // answer false there.
    for (int type = -1; type <= ElementTypeCount; ++type) {
        EXPECT_EQ(isSystemObjectType(type), system.contains(type)) << type;
        EXPECT_EQ(isSingletonType(type), singleton.contains(type)) << type;
        EXPECT_EQ(isStimulusType(type), stimulus.contains(type)) << type;
        EXPECT_EQ(isVisualStimulusType(type), visual.contains(type)) << type;
    }
}

TEST(KeywordTables, FreeAndRebuild)
{
    buildKeywordTables();
    freeKeywordTables();
    // No build call comes between freeing and this lookup, so the lookup has to bring the tables
    // back by itself.
    EXPECT_EQ(elementTypeCode("xid"), 49);
    buildKeywordTables();
    EXPECT_EQ(attributeCode(element::list, "poolsize"), attr::poolsize);
}

} // namespace
