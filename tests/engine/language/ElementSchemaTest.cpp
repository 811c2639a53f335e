/*
 * Checks the schema tables that state which attributes, properties and functions each element type
 * accepts, and which attributes are applied first. One test walks through every type and verifies
 * the shape of its table: codes in range, no repeated attribute, lists that end in time. The
 * others pin chosen entries, so that a slip in a single row shows up. Types, attributes,
 * properties and functions are plain integer codes, which is why range checks matter before
 * anything is looked up by them.
 */
#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

using namespace arvella;

namespace {

// Turns the list into readable names in its own order, with "!" after a required attribute, so one
// comparison covers names, order and flags. A required file attribute reads "file!".
QStringList appliedFirstNames(const ElementSchema& schema)
{
    QStringList names;
    for (int i = 0; i < schema.appliedFirstCount(); ++i) {
        QString name = attributeKeyword(schema.appliedFirst[i]->code);
        if (schema.appliedFirst[i]->required)
            name += QStringLiteral("!");
        names << name;
    }
    return names;
}

TEST(ElementSchema, DescriptorsAreWellFormed)
{
    // Adds up the attributes over all types, so one accepted by two types counts twice.
    int attributeUses = 0;
    for (int type = 0; type < ElementTypeCount; ++type) {
        const ElementSchema& schema = elementSchema(type);
        // Finds a row that stands at the wrong place in the table, since the lookup goes by type
        // code.
        EXPECT_EQ(schema.type, type);
        ASSERT_GE(schema.attributeCount, 0);
        // The loops below index the array by this count, so a wrong count has to end the test at
        // once instead of being noted and passed over.
        ASSERT_LE(schema.attributeCount, ElementSchema::MaxAttributes);
        attributeUses += schema.attributeCount;

        // Created anew for each type: repeats matter within one type only, while different types
        // may share an attribute.
        QSet<int> attributes;
        for (int i = 0; i < schema.attributeCount; ++i) {
            // The next line reads through this pointer, hence an assertion that stops the test.
            ASSERT_NE(schema.attributes[i], nullptr) << type;
            const int code = schema.attributes[i]->code;
            EXPECT_TRUE(code >= 0 && code < AttributeCount);
            EXPECT_FALSE(attributes.contains(code)) << type << " repeats " << code;
            attributes.insert(code);
        }
        // Only the range is checked here. Whether the type accepts the attribute is left open,
        // because surveypage lists responseframe first without accepting it.
        for (int i = 0; i < schema.appliedFirstCount(); ++i)
            EXPECT_TRUE(schema.appliedFirst[i]->code >= 0 && schema.appliedFirst[i]->code < AttributeCount);

        // The list has no count and ends with -1. A type may use all MaxProperties entries, with
        // the end mark at index MaxProperties; one entry more stops the test before the loop reads
        // on.
        int properties = 0;
        while (schema.properties[properties] != -1) {
            EXPECT_LT(schema.properties[properties], PropertyCount);
            ASSERT_LT(++properties, ElementSchema::MaxProperties + 1) << type;
        }
        // The function list follows the same rule, with -1 as its end and MaxFunctions as its
        // limit.
        int functions = 0;
        while (schema.functions[functions] != -1) {
            EXPECT_LT(schema.functions[functions], FunctionCount);
            ASSERT_LT(++functions, ElementSchema::MaxFunctions + 1) << type;
        }

        // Every element has a name and a type name; the built-in objects are not elements.
        EXPECT_EQ(schema.hasProperty(prop::name), !isSystemObjectType(type)) << type;
        EXPECT_EQ(schema.hasProperty(prop::typename_), !isSystemObjectType(type)) << type;
        // Built-in objects cannot be declared with attributes of their own, so their rows must ask
        // for no name and list no attributes.
        if (isSystemObjectType(type)) {
            EXPECT_FALSE(schema.requiresName);
            EXPECT_EQ(schema.attributeCount, 0);
        }
    }
    // The original uses plus the attributes later element classes handle.
    EXPECT_EQ(attributeUses, 688);
}

TEST(ElementSchema, NamesAndAppliedFirstLists)
{
    struct Case
    {
        int type;
        bool requiresName;
        int attributeCount;
        // Order counts in the comparison and is not alphabetical: likert has numpoints ahead of
        // beginresponseframe. An empty list means that the type has no attribute to apply first.
        QStringList appliedFirst; // "!" marks a required attribute
    };
    const Case cases[] = {
        {element::batch, false, 4, {}},
        {element::block, true, 25, {}},
        {element::checkboxes, true, 19, {"options!"}},
        {element::counter, true, 6, {"select!"}},
        {element::data, false, 10, {"columns"}},
        {element::defaults, false, 38, {"inputdevice"}},
        {element::eyetracker, false, 3, {"plugin!"}},
        {element::html, true, 15, {"items", "numitems", "select"}},
        {element::htmlpage, true, 1, {"file!"}},
        {element::image, true, 9, {"items!"}},
        {element::instruct, false, 15, {"inputdevice"}},
        {element::likert, true, 45,
         {"numpoints", "beginresponseframe", "beginresponsetime", "responseframe", "responsetime"}},
        {element::list, true, 9, {}},
        {element::namingtrial, true, 33, {"correctresponse!"}},
        {element::openended, true, 50,
         {"beginresponseframe", "beginresponsetime", "inputdevice", "responseframe", "responsetime",
          "validresponse"}},
        {element::port, true, 10, {"items", "numitems", "port!", "select"}},
        {element::response, true, 19, {"mode!"}},
        {element::summarydata, true, 7, {"columns!"}},
        {element::survey, true, 40, {}},
        {element::surveypage, true, 44,
         {"beginresponseframe", "beginresponsetime", "responseframe", "responsetime", "validresponse"}},
        {element::tcpiplistener, true, 3, {}},
        {element::text, true, 25, {"items", "numitems", "select"}},
        {element::trial, true, 42,
         {"beginresponseframe", "beginresponsetime", "inputdevice", "responseframe", "responsetime",
          "validkeys", "validresponse"}},
        {element::values, false, 0, {}},
        {element::xid, true, 10, {"items", "numitems", "select"}},
    };
    for (const Case& c : cases) {
        const ElementSchema& schema = elementSchema(c.type);
        EXPECT_EQ(schema.requiresName, c.requiresName) << c.type;
        EXPECT_EQ(schema.attributeCount, c.attributeCount) << c.type;
        EXPECT_EQ(appliedFirstNames(schema), c.appliedFirst) << c.type;
    }
}

// The flags belong to the entry of a type, not to the attribute code: columns is required for
// summarydata but optional for data. Code that needs a flag therefore has to ask the schema of the
// type concerned.
TEST(ElementSchema, FlagsOfSharedAttributes)
{
    struct Case
    {
        int type;
        int attribute;
        bool required;
        bool obsolete;
    };
    const Case cases[] = {
        {element::summarydata, attr::columns, true, false},
        {element::data, attr::columns, false, false},
        {element::data, attr::header, false, true},
        {element::list, attr::items, true, false},
        {element::picture, attr::items, false, false},
        {element::counter, attr::select, true, false},
        {element::text, attr::select, false, false},
        {element::clock, attr::mode, true, false},
        {element::tcpiplistener, attr::port, true, false},
        {element::trial, attr::validkeys, false, true},
        {element::trial, attr::responseframe, false, true},
        {element::text, attr::area, false, true},
        {element::text, attr::numitems, false, true},
        {element::defaults, attr::videosync, false, true},
        {element::defaults, attr::correctkeys, false, false},
        {element::response, attr::srtimeout, false, true},
        {element::block, attr::blocktimeout, false, true},
    };
    for (const Case& c : cases) {
        const AttributeInfo* info = elementSchema(c.type).attribute(c.attribute);
        // A null result would mean that the type does not accept the attribute, and the two checks
        // below read through the pointer.
        ASSERT_NE(info, nullptr) << c.type << " " << c.attribute;
        EXPECT_EQ(info->required, c.required) << c.type << " " << c.attribute;
        EXPECT_EQ(info->obsolete, c.obsolete) << c.type << " " << c.attribute;
    }
    // A type whose applied-first list names attributes it does not accept.
    EXPECT_FALSE(elementSchema(element::surveypage).acceptsAttribute(attr::responseframe));
    // No type accepts responsedevice.
    for (int type = 0; type < ElementTypeCount; ++type)
        EXPECT_FALSE(elementSchema(type).acceptsAttribute(attr::responsedevice)) << type;
}

TEST(ElementSchema, PropertiesAndFunctions)
{
    const ElementSchema& trial = elementSchema(element::trial);
    EXPECT_TRUE(trial.hasProperty(prop::meanlatency));
    EXPECT_TRUE(trial.hasFunction(fn::setstimulustime));
    EXPECT_FALSE(trial.hasFunction(fn::appenditem));

    // Has properties but no name, which by the rule in DescriptorsAreWellFormed marks it as a
    // built-in object.
    const ElementSchema& computer = elementSchema(element::computer);
    EXPECT_TRUE(computer.hasProperty(prop::timerresolution));
    EXPECT_FALSE(computer.hasProperty(prop::name));

    const ElementSchema& listener = elementSchema(element::tcpiplistener);
    for (int code : {prop::port, prop::response, prop::lastmessage})
        EXPECT_TRUE(listener.hasProperty(code)) << code;

    EXPECT_TRUE(elementSchema(element::script).hasFunction(fn::debugbreak));
    EXPECT_TRUE(elementSchema(element::list).hasFunction(fn::reset));
    // The end mark at index 2 means that values has at most two properties.
    EXPECT_EQ(elementSchema(element::values).properties[2], -1);
}

} // namespace
