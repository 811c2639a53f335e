#pragma once

// Fixtures shared by the tests of the element attribute readers.

#include "engine/attributes/KeywordAttributes.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

namespace arvella::testing {

// An element class that reads every scalar attribute of its type into a value record per
// attribute, as the element classes do into their fields.
class ScalarAttributeElement : public Element
{
public:
    using Element::Element;

    bool setAttribute(AttributeCommand& command) override
    {
        if (!findScalarAttributeRule(elementType(), command.code))
            return Element::setAttribute(command);
        const int result = parseScalarAttribute(command.code, command.value, values[command.code]);
        results[command.code] = result;
        return result >= 0;
    }

    std::map<AttributeCode, ScalarAttributeValue> values;
    std::map<AttributeCode, int> results;
};

// A script being built, whose elements are given one attribute at a time.
class ScalarAttributeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
    }
    void TearDown() override { script.reset(); }

    ScalarAttributeElement* create(ElementTypeCode type)
    {
        const QString name = elementSchema(type).requiresName ? QStringLiteral("e") : QString();
        return script->createElement<ScalarAttributeElement>(name, QString(), type);
    }

    // Gives the element "/name =value" as a script body would; an attribute that the schema does
    // not let the splitter cut is handed over as the command it would have been.
    void apply(ScalarAttributeElement* element, const QString& name, const QString& value)
    {
        const AttributeCode code = attributeCode(element->elementType(), name);
        if (code >= 0) {
            element->parseAttributes(QStringLiteral(" /%1 =%2").arg(name, value));
            ASSERT_TRUE(element->applyAttribute(code)) << name.toStdString();
            return;
        }
        AttributeCommand command;
        command.code = lookupKeyword(name, AttributeKeywords, AttributeCount);
        command.name = name;
        command.value = value;
        element->setCurrentAttribute(name);
        element->setAttribute(command);
        element->setCurrentAttribute(QString());
    }

    // "E:" for errors and "W:" for warnings, in order.
    static QStringList messages(const Element* element)
    {
        QStringList list;
        for (const RuntimeMessage& message : element->collectedMessages()) {
            const char* prefix = message.kind() == RuntimeMessageKind::ScriptError     ? "E:"
                                 : message.kind() == RuntimeMessageKind::ScriptWarning ? "W:"
                                                                                       : "?:";
            list << QLatin1String(prefix) + message.text();
        }
        return list;
    }

    static QString invalid(const QString& text) { return QStringLiteral("E:'%1' is not a valid setting.").arg(text); }

    std::unique_ptr<Script> script;
};

// A script being built, whose elements of class E are declared with a body and built whole.
template <class E>
class BuiltElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
    }

    // Declares an element of the type with the body and builds it.
    E* build(ElementTypeCode type, const QString& body)
    {
        E* element = script->createElement<E>(QStringLiteral("e"), QString(), type);
        element->parseDefinition(body + QStringLiteral("</") + elementTypeKeyword(type)
                                     + QStringLiteral(">"),
                                 0);
        element->build();
        return element;
    }

    // The element's messages as "kind: text" lines.
    static std::string reportTexts(const Element* element)
    {
        QStringList texts;
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << runtimeMessageKindName(message.kind()) + QStringLiteral(": ") + message.text();
        return texts.join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<Script> script;
};

} // namespace arvella::testing
