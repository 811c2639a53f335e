// A script that declares every element type with every attribute its type accepts builds without
// any message but the ones its obsolete attributes draw; the script keeps up with the schema; and
// every attribute of the types without a class of their own has a parser.

#include "engine/devices/SerialPortInfo.h"
#include "engine/devices/XIDDetection.h"
#include "engine/expressions/ExpressionsElement.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/language/ElementSchema.h"
#include "engine/language/ElementTags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/PlainElement.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/IncludeElement.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"
#include "engine/selection/Counter.h"
#include "engine/selection/List.h"
#include "platform/ports/SerialPorts.h"
#include "platform/ports/SimSerialPorts.h"

#include "platform/audio/RiffWave.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace arvella::testing {
namespace {

using namespace element;

QString readFixture(const char* name)
{
    QFile file(QStringLiteral(ARVELLA_SOURCE_DIR "/tests/engine/script/data/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// The types whose classes read their attributes themselves.
bool hasOwnClass(ElementTypeCode type)
{
    return type == counter || type == list || type == defaults || type == variables || type == include
           || type == expressions || type == values;
}

// The element of a declared type, made as the factory will: the own class where there is one, a
// plain element (or the stimulus or response base) for the rest. Owned by the script.
Element* createDeclared(Script& script, ElementTypeCode type, const QString& name)
{
    switch (type) {
    case counter:
        return script.createElement<Counter>(name, QString());
    case list:
        return script.createElement<List>(name, QString());
    case defaults:
        return script.createElement<Defaults>();
    case variables:
        return script.createElement<VariableManager>();
    case include:
        return script.createElement<Include>(name);
    case expressions:
        return script.createElement<Expressions>();
    case values:
        return script.createElement<Values>();
    default:
        return script.adoptElement(createPlainElement(type, name));
    }
}

// Where an element type builds in the script's fixed order.
int buildRank(ElementTypeCode type)
{
    static const std::vector<std::vector<ElementTypeCode>> order = {
        {expressions},
        {values},
        {defaults},
        {variables},
        {data},
        {counter, list},
        {item},
        {clock, html, picture, port, shape, sound, systembeep, text, video, xid},
        {tcpiplistener},
        {response},
        {trial, likert, namingtrial, openended, surveypage},
        {block, survey},
        {caption, checkboxes, dropdown, image, listbox, radiobuttons, slider, textbox},
        {expt},
        {page, htmlpage},
        {instruct},
        {eyetracker},
        {monkey},
        {summarydata},
    };
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        if (std::find(order[rank].begin(), order[rank].end(), type) != order[rank].end())
            return int(rank);
    }
    return int(order.size());
}

// Creates every element of the script text, parses its definition, then builds them all in the
// fixed order: what the script build does once every element exists.
std::vector<Element*> createAndBuild(Script& script, const QString& text)
{
    std::vector<Element*> elements;
    int position = 0;
    ElementTypeCode type = -1;
    QString name;
    while ((position = findElementTag(text, position, type, name)) >= 0) {
        Element* element = createDeclared(script, type, name);
        if (!element)
            break;
        position = element->parseDefinition(text, position);
        elements.push_back(element);
        if (position < 0)
            break;
    }
    std::vector<Element*> ordered = elements;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Element* a, const Element* b) {
        return buildRank(a->elementType()) < buildRank(b->elementType());
    });
    script.setBuilding(true);
    for (Element* element : ordered)
        element->build();
    return elements;
}

// "type name /attribute: text" of the errors and warnings sent, in order.
QStringList problemsSent()
{
    QStringList problems;
    for (const RuntimeMessage& message : g_sent) {
        if (message.kind() != RuntimeMessageKind::ScriptError && message.kind() != RuntimeMessageKind::ScriptWarning)
            continue;
        problems << QStringLiteral("%1 %2 /%3: %4")
                        .arg(elementTypeKeyword(message.elementType()), message.elementName(), message.attribute(),
                             message.text());
    }
    return problems;
}

// Runs in a copy of the scripts' folder, where the include finds its file and the pictures
// theirs, as a participant of group 1.
class EveryAttributeTest : public MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        m_folder = QDir::currentPath();
        ASSERT_TRUE(m_copy.isValid());
        const QDir source(QStringLiteral(ARVELLA_SOURCE_DIR "/tests/engine/script/data"));
        for (const QString& name : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), QDir(m_copy.path()).filePath(name))) << name.toStdString();
        // The pictures' files (the picture's and the survey image's), the video's, the HTML page's
        // and the HTML stimulus's. Without a display the build only asks whether they exist.
        for (const char* media : {"a.png", "b.png", "face.png", "clip.mp4", "info.html", "page.html"}) {
            QFile file(QDir(m_copy.path()).filePath(QLatin1String(media)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << media;
        }
        // The sound's file, which the build reads.
        QByteArray wav;
        platform::writeWave(platform::WaveFormat::pcm(1, 8000, 8), QByteArray(8, '\x80'), wav);
        QFile sound(QDir(m_copy.path()).filePath(QStringLiteral("beep.wav")));
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        sound.write(wav);
        sound.close();
        QDir::setCurrent(m_copy.path());
        script->setGroupId(QStringLiteral("1"));
        script->setSubjectId(QStringLiteral("1"));
        // The xid stimulus finds its product (a Lumina pad, '0') when it is built.
        m_ports.clear();
        m_ports.addXidPort(QStringLiteral("COM5"), QStringLiteral("/dev/ttyUSB5"), '0');
        platform::setSerialPortsForTesting(&m_ports);
        forgetSerialPortList();
        resetXIDDetection();
    }
    void TearDown() override
    {
        MessageCaptureTest::TearDown();
        resetXIDDetection();
        forgetSerialPortList();
        platform::setSerialPortsForTesting(nullptr);
        QDir::setCurrent(m_folder);
    }

private:
    QString m_folder;
    QTemporaryDir m_copy;
    platform::SimSerialPorts m_ports;
};

TEST_F(EveryAttributeTest, ScriptWithEveryAttributeBuildsWithOnlyTheObsoleteWarningsAndTheRefusals)
{
    // The script's own build: extraction through the element factory, the include, the fixed
    // build order and the compilation of every expression.
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("every_attribute.arx"));
    // Only the refusals below fail it.
    EXPECT_FALSE(script->buildScript(path, readFixture("every_attribute.arx")));

    const QString obsolete = QStringLiteral("This command is obsolete and will be ignored.");
    QStringList expected;
    const auto warn = [&](const char* element, const char* attribute) {
        expected << QStringLiteral("%1 /%2: %3").arg(QLatin1String(element), QLatin1String(attribute), obsolete);
    };
    warn("defaults ", "displaymode");
    warn("defaults ", "endlock");
    warn("defaults ", "videosync");
    warn("data ", "header");
    for (const char* stimulus : {"text txt1", "picture pic1", "shape sh1", "html pagehtml", "port signal",
                                 "sound snd", "video vid", "xid pad"})
        warn(stimulus, "numitems");
    warn("response rsp", "srautogain");
    warn("response rsp", "srthreshold");
    warn("response rsp", "srtimeout");
    // A trial reads /blocktimeout as its time-out and /responseframe and /responsetime as the
    // begin-response settings, and so do the questions and the naming trial.
    // A survey page is answered through its items and the survey runs pages: the trial and
    // block settings they have no use for are refused, whatever the attribute table lists.
    // The eye tracker knows its plug-in's attributes only once the plug-in has loaded, and no
    // plug-in named "tobii" loads in the engine's tests (the program installs the built-in ones).
    const QStringList refused = {QStringLiteral("survey sv /correcttarget"),
                                 QStringLiteral("surveypage sp /beginresponseframe"),
                                 QStringLiteral("surveypage sp /beginresponsetime"),
                                 QStringLiteral("surveypage sp /trialduration"),
                                 QStringLiteral("eyetracker  /calibrationpoints")};
    for (const QString& attribute : refused)
        expected << QStringLiteral("%1: %2 is not a known attribute.").arg(attribute, attribute.section(u' ', 2));

    QStringList sent = problemsSent();
    sent.sort();
    expected.sort();
    EXPECT_EQ(sent.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The refusals and the plug-in that did not load (an execution error of the eye tracker).
    EXPECT_EQ(script->errorCount(), refused.size() + 1);
}

TEST_F(EveryAttributeTest, ScriptUsesEveryAttributeOfEveryDeclarableType)
{
    // The attributes each type is given in the scripts.
    QMap<ElementTypeCode, QSet<AttributeCode>> used;
    for (const char* fixture : {"every_attribute.arx", "every_attribute_batch.arx", "every_attribute_refused.arx"}) {
        for (Element* element : createAndBuild(*script, readFixture(fixture))) {
            QSet<AttributeCode>& codes = used[element->elementType()];
            for (const AttributeCommand& command : element->attributeCommands())
                codes.insert(command.code);
        }
    }
    for (ElementTypeCode type = 0; type < ElementTypeCount; ++type) {
        if (isSystemObjectType(type))
            continue;
        const QString keyword = elementTypeKeyword(type);
        EXPECT_TRUE(used.contains(type)) << "no <" << keyword.toStdString() << "> in the scripts";
        const ElementSchema& schema = elementSchema(type);
        for (int i = 0; i < schema.attributeCount; ++i) {
            const AttributeCode code = schema.attributes[i]->code;
            EXPECT_TRUE(used.value(type).contains(code))
                << "<" << keyword.toStdString() << "> lacks /" << attributeKeyword(code).toStdString();
        }
    }
}

TEST_F(EveryAttributeTest, EveryAttributeOfThePlainTypesHasAParser)
{
    script->setBuilding(true);
    for (ElementTypeCode type = 0; type < ElementTypeCount; ++type) {
        if (isSystemObjectType(type) || hasOwnClass(type))
            continue;
        const ElementSchema& schema = elementSchema(type);
        const QString name = schema.requiresName ? QStringLiteral("e%1").arg(type) : QString();
        Element* element = script->adoptElement(createPlainElement(type, name));
        ASSERT_NE(element, nullptr) << type;
        for (int i = 0; i < schema.attributeCount; ++i) {
            AttributeCommand command;
            command.code = schema.attributes[i]->code;
            command.name = attributeKeyword(command.code);
            // A value no parser accepts whole: each may refuse it, none may crash on it.
            for (const char* value : {"", " x", "(", "[1 = ]"}) {
                command.value = QLatin1String(value);
                element->setAttribute(command);
            }
        }
        for (const RuntimeMessage& message : element->collectedMessages())
            EXPECT_NE(message.text(), QStringLiteral("is not a valid attribute."))
                << elementTypeKeyword(type).toStdString() << " /" << message.attribute().toStdString();
    }
}

} // namespace
} // namespace arvella::testing
