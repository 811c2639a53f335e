/*
 * Builds whole scripts through Script::buildScript() and checks the messages sent, the elements
 * made and the properties answered. The script, its context and the recording into g_sent come
 * from the base fixture, whose SetUp() has to run before this one adds the built-in elements.
 * build() clears g_sent, so the helpers that read it see only the latest build. Tests that need no
 * full build call createElement(), findProperty() or callFunction() directly, some after setting
 * the building state by hand. Where declarations of an earlier script would interfere, a test
 * releases the script and creates a new one on the same context.
 */
#include "engine/script/Script.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionsElement.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/files/ARCrypt.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/PlainElement.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/ScriptReader.h"
#include "engine/script/VariablesElement.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// Builds whole script texts written to files of a temporary folder, recording what the build sends.
class ScriptBuildTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        // Must come first: script is a member of the base fixture and is used two lines below.
        MessageCaptureTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        script->createBuiltInElements();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    void write(const QString& name, const QByteArray& bytes) const
    {
        const QString target = path(name);
        // Lets a name such as sub/a.arx be written without preparing its folder.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Writes the text to the file and builds it, as the run manager does after reading it.
    bool build(const QString& name, const QString& text)
    {
        // The file has to be on disk under its path, but the build works on the text passed in.
        // The path tells the script its name and the folder its includes start from. Messages are
        // cleared last, so that nothing from before this build is counted.
        write(name, text.toUtf8());
        g_sent.clear();
        return script->buildScript(path(name), text);
    }

    // Every message sent, one a line, for a failure's explanation.
    static std::string dump()
    {
        // Streamed behind an assertion, this runs only when that assertion fails.
        QStringList lines;
        for (const RuntimeMessage& message : g_sent)
            lines << QStringLiteral("%1: %2 [%3 %4]").arg(message.kindName(), message.text(), message.element(),
                                                       message.attribute());
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    static QStringList texts(RuntimeMessageKind kind)
    {
        // Keeps the order of sending, which the tests on headings rely on.
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == kind)
                list << message.text();
        }
        return list;
    }

    // The bold headings, with the folder of an extracted file left out ("Extracting a.arx").
    static QStringList headings()
    {
        static const QString Extracting = QStringLiteral("Extracting elements from ");
        QStringList list;
        for (QString text : texts(RuntimeMessageKind::ScriptBold)) {
            // Cuts the fixed beginning and the last four characters, then the folder. A heading
            // ending in "/tmp/r/sub/a.arx... " becomes "Extracting a.arx", so expectations do not
            // depend on the temporary folder's name.
            if (text.startsWith(Extracting))
                text = QStringLiteral("Extracting ")
                       + QFileInfo(text.mid(Extracting.size()).chopped(4)).fileName();
            list << text;
        }
        return list;
    }

    QTemporaryDir dir;
};

TEST_F(ScriptBuildTest, SendsItsHeadingsAndEachElementsReportInOrder)
{
    int capabilityReports = 0;
    // The reporter captures a local counter by reference, so it is valid only while this test
    // runs.
    context.setCapabilitiesReporter([&capabilityReports] {
        ++capabilityReports;
        // Sent with a line break at its end but expected below with a blank there: the recorded
        // texts have breaks turned into spaces.
        notify(RuntimeMessageKind::ScriptBold, QStringLiteral("Checking system capabilities...\n"), -1,
               QString(), QString());
    });
    const QString text = QStringLiteral("<values>\n/score = 0\n</values>\n"
                                        "<counter c1>\n/select = noreplace\n/items = (1, 2, 3)\n</counter>\n"
                                        "<expressions>\n/twice = values.score * 2\n/bad = nosuchname + 1\n"
                                        "</expressions>\n");
    // The unknown name in /bad makes the build return false, yet the checks below show that all
    // stages still ran and the other elements were made.
    EXPECT_FALSE(build(QStringLiteral("main.arx"), text));

    EXPECT_EQ(capabilityReports, 1);
    EXPECT_EQ(headings(), QStringList({"Checking system capabilities... ", "Building Experiment... ",
                                       "Extracting main.arx", "Parsing elements... ", "Results... "}));
    // g_sent holds messages of every kind, so these two lines also show that nothing is sent
    // before the capability check or after the results heading.
    EXPECT_EQ(g_sent.front().text(), QStringLiteral("Checking system capabilities... "));
    EXPECT_EQ(g_sent.back().text(), QStringLiteral("Results... "));
    EXPECT_EQ(script->scriptPath(), QFileInfo(path("main.arx")).absoluteFilePath());

    // The report of each declared element under its heading line, in qualified-name order; the
    // expression that names nothing is the one error, counted.
    EXPECT_EQ(texts(RuntimeMessageKind::Text),
              QStringList({"<counter c1> ", "<expressions> ", "<values> "}));
    const QStringList errors = texts(RuntimeMessageKind::ScriptError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("nosuchname"))) << errors[0].toStdString();
    EXPECT_EQ(script->errorCount(), 1);
    // The building state ends with the build, even when it failed.
    EXPECT_FALSE(script->isBuilding());

    // The expression compiled against the values declared before it.
    ExpressionValue value;
    ASSERT_NE(script->expressions()->expression(QStringLiteral("twice")), nullptr);
    ASSERT_TRUE(script->expressions()->expression(QStringLiteral("twice"))->evaluate(value));
    // score is 0, so values.score * 2 gives 0.
    EXPECT_EQ(value.toInteger(), 0);
}

TEST_F(ScriptBuildTest, DuplicateDeclarationsAreCollectedErrors)
{
    struct Case
    {
        const char* text;
        // Written without the blanks that surround the recorded message; the loop adds them.
        const char* error; // empty: the script builds
    };
    // Names are compared without regard to case, and a clash depends on the family, not the type:
    // likert and trial share one, as do survey and block, while a counter and a text may have the
    // same name. Declarations of expressions and values may be repeated, but not those of
    // defaults, variables or eyetracker. An element without a name shows a blank before the
    // bracket, as in "<defaults >".
    const Case cases[] = {
        {"<counter A>\n/select = sequence\n/items = (1)\n</counter>\n<counter a>\n/select = sequence\n/items = (2)\n</counter>\n",
         "<counter a> is defined more than once."},
        {"<expressions>\n/x = 1\n</expressions>\n<expressions>\n/y = 2\n</expressions>\n", ""},
        {"<defaults>\n</defaults>\n<defaults>\n</defaults>\n", "<defaults > is defined more than once."},
        {"<variables>\n</variables>\n<variables>\n</variables>\n", "<variables > is defined more than once."},
        {"<values>\n/x = 1\n</values>\n<values>\n/y = 2\n</values>\n", ""},
        {"<counter same>\n/select = sequence\n/items = (1)\n</counter>\n<text same>\n</text>\n", ""},
        {"<likert q>\n</likert>\n<trial q>\n</trial>\n", "<trial q> is defined more than once."},
        {"<survey s>\n</survey>\n<block S>\n</block>\n", "<block S> is defined more than once."},
        {"<eyetracker>\n</eyetracker>\n<eyetracker>\n</eyetracker>\n",
         "<eyetracker > is defined more than once."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs its own script, since elements left from the case before would count as
        // first declarations.
        script.reset();
        script = Script::create(&context);
        script->createBuiltInElements();
        // The result is not checked, because these bare elements may raise errors of their own.
        // For the same reason the count below looks for one exact text, and errorCount() is only
        // required to be at least 1.
        build(QStringLiteral("main.arx"), QString::fromUtf8(c.text));
        const QStringList errors = texts(RuntimeMessageKind::ScriptError);
        const QString expected = QString::fromUtf8(c.error);
        EXPECT_EQ(errors.count(QStringLiteral(" %1 ").arg(expected)), expected.isEmpty() ? 0 : 1)
            << errors.join(QLatin1Char('|')).toStdString();
        if (!expected.isEmpty()) {
            // Sent without element, right after "Parsing elements...", and counted.
            const auto sent = std::find_if(g_sent.begin(), g_sent.end(), [&](const RuntimeMessage& m) {
                return m.text() == QStringLiteral(" %1 ").arg(expected);
            });
            ASSERT_NE(sent, g_sent.end());
            // -1 is the type code of a message that belongs to no element.
            EXPECT_EQ(sent->elementType(), -1);
            EXPECT_GE(script->errorCount(), 1);
        }
    }
}

TEST_F(ScriptBuildTest, SeveralExpressionsAndValuesDeclarationsFillTheOneBuiltIn)
{
    // y uses values.w, which is declared only in a later block, so names are resolved across all
    // declarations and not in text order.
    EXPECT_TRUE(build(QStringLiteral("main.arx"),
                      QStringLiteral("<expressions>\n/x = 1\n</expressions>\n<values>\n/v = 3\n</values>\n"
                                     "<expressions>\n/y = expressions.x + values.w\n</expressions>\n"
                                     "<values>\n/w = 4\n</values>\n"))) << dump();
    ASSERT_NE(script->expressions(), nullptr);
    EXPECT_NE(script->expressions()->expression(QStringLiteral("x")), nullptr);
    ExpressionValue value;
    ASSERT_TRUE(script->expressions()->expression(QStringLiteral("y"))->evaluate(value));
    // x is 1 and w is 4, so y gives 5.
    EXPECT_EQ(value.toInteger(), 5);
    EXPECT_NE(script->values()->namedValue(QStringLiteral("v")), nullptr);
    // The qualified name leads to the built-in element itself; the two blocks did not create
    // elements of their own.
    EXPECT_EQ(script->findElementByQualifiedName(QStringLiteral("expressions")), script->expressions());
}

TEST_F(ScriptBuildTest, TheFactoryAnswersEachKindOfType)
{
    // createElement() is called here without a build around it, so the state is set by hand.
    script->setBuilding(true);
    const QString body = QStringLiteral("</x>");
    struct Case
    {
        ElementTypeCode type;
        const char* name;
        // False where the factory must return null: for batch and include, for the device and
        // program elements listed here, and for the unknown type -1.
        bool made;
    };
    const Case cases[] = {
        {element::batch, "b", false},      {element::include, "", false},
        {element::computer, "", false},    {element::display, "", false},
        {element::arvella, "", false},     {element::joystick, "", false},
        {element::mouse, "", false},       {element::script, "", false},
        {-1, "", false},                   {element::trial, "t1", true},
        {element::text, "t1", true},       {element::response, "r", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const QString text = QStringLiteral("<%1 %2>\n</%1>\n")
                                 .arg(c.type >= 0 ? elementTypeKeyword(c.type) : QStringLiteral("x"),
                                      QString::fromUtf8(c.name));
        // The second argument is the position just behind the opening tag, where the body starts:
        // for "<trial t1>" it is 10. The fixed numbers further down are the same position counted
        // by hand, 12 for "<systembeep>" and 6 for "<data>".
        Element* element = script->createElement(text, int(text.indexOf(u'>')) + 1, c.type,
                                                 QString::fromUtf8(c.name));
        EXPECT_EQ(element != nullptr, c.made);
        if (element) {
            EXPECT_EQ(element->elementType(), c.type);
        }
    }
    // The refused types return null silently; reporting them is not the factory's task.
    EXPECT_TRUE(script->errorTexts().isEmpty());

    // The built-ins are answered, not made again; systembeep every time, data once.
    const QString beep = QStringLiteral("<systembeep>\n</systembeep>");
    EXPECT_EQ(script->createElement(beep, 12, element::systembeep, QString()), script->systemBeep());
    EXPECT_EQ(script->createElement(beep, 12, element::systembeep, QString()), script->systemBeep());
    EXPECT_TRUE(script->findStimulus(QStringLiteral("systembeep")) == script->systemBeep());
    const QString data = QStringLiteral("<data>\n</data>");
    // The data element has existed since SetUp(), but counts as declared only once a script names
    // it. This flag is what lets the first declaration through and refuses the second.
    EXPECT_FALSE(script->isDeclared(Script::DeclaredData));
    EXPECT_EQ(script->createElement(data, 6, element::data, QString()), script->dataElement());
    EXPECT_TRUE(script->isDeclared(Script::DeclaredData));
    EXPECT_EQ(script->createElement(data, 6, element::data, QString()), nullptr);
    // errorTexts() keeps the line break at the end, where the recorded messages show a blank.
    EXPECT_EQ(script->errorTexts(), QStringList({" <data > is defined more than once.\n"}));

    // A namingtrial asks the run for the speech devices.
    EXPECT_FALSE(script->speechRequested());
    const QString naming = QStringLiteral("<namingtrial n>\n</namingtrial>");
    // Creating the element is enough to raise the request; nothing has to be run.
    ASSERT_NE(script->createElement(naming, 15, element::namingtrial, QStringLiteral("n")), nullptr);
    EXPECT_TRUE(script->speechRequested());
}

TEST_F(ScriptBuildTest, UnnamedExptsTakeGeneratedNames)
{
    script->setBuilding(true);
    const QString text = QStringLiteral("<expt>\n</expt>\n");
    Element* first = script->createElement(text, 6, element::expt, QString());
    Element* second = script->createElement(text, 6, element::expt, QString());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Numbering starts at 1: the placeholder expt that SetUp() created does not use up a number.
    EXPECT_EQ(first->name(), QStringLiteral("1"));
    EXPECT_EQ(second->name(), QStringLiteral("2"));
    // A generated name does not make the element implicit, since the script did declare it.
    EXPECT_FALSE(first->isImplicit());
    EXPECT_EQ(script->findElement(ElementFamily::Expts, QStringLiteral("2")), second);

    // A declared expt "3" takes the name the next unnamed one would get: that one is refused.
    const QString named = QStringLiteral("<expt 3>\n</expt>\n");
    Element* three = script->createElement(named, 8, element::expt, QStringLiteral("3"));
    ASSERT_NE(three, nullptr);
    // The next generated name is "3" again. The factory does not move on to "4" but reports a
    // duplicate, and the declared expt stays in place.
    EXPECT_EQ(script->createElement(text, 6, element::expt, QString()), nullptr);
    EXPECT_EQ(script->findElement(ElementFamily::Expts, QStringLiteral("3")), three);
    EXPECT_EQ(script->errorTexts(), QStringList({" <expt 3> is defined more than once.\n"}));
}

TEST_F(ScriptBuildTest, BuiltInsAndPlaceholdersExistOnceEach)
{
    // Taken one second early, so that the check also holds if the start time is kept in whole
    // seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    script.reset();
    script = Script::create(&context);
    script->createBuiltInElements();
    // The second call must add nothing; the families checked below would otherwise hold more than
    // one element.
    script->createBuiltInElements();

    ASSERT_NE(script->dataElement(), nullptr);
    EXPECT_EQ(script->dataElement()->elementType(), element::data);
    ASSERT_NE(script->defaults(), nullptr);
    ASSERT_NE(script->variables(), nullptr);
    EXPECT_EQ(script->instruct()->elementType(), element::instruct);
    EXPECT_EQ(script->monkey()->elementType(), element::monkey);
    EXPECT_EQ(script->systemBeep()->elementType(), element::systembeep);
    EXPECT_NE(script->expressions(), nullptr);
    EXPECT_NE(script->values(), nullptr);
    // Unlike the other elements here, an eye tracker exists only after a script has declared one.
    EXPECT_EQ(script->eyeTracker(), nullptr);
    ASSERT_NE(script->mouse(), nullptr);
    EXPECT_EQ(script->mouse()->name(), QStringLiteral("mouse"));
    // The mouse answers -1 as its type, whereas the joystick has a type code of its own.
    EXPECT_EQ(script->mouse()->elementType(), -1);
    ASSERT_NE(script->joystick(), nullptr);
    EXPECT_EQ(script->joystick()->name(), QStringLiteral("joystick"));
    EXPECT_EQ(script->joystick()->elementType(), element::joystick);
    EXPECT_GE(script->startDateTime(), before);
    EXPECT_EQ(script->startDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(script->startDateText().size(), 6);

    const QString reserved(PlaceholderElementName);
    for (ElementFamily family : {ElementFamily::Trials, ElementFamily::Blocks, ElementFamily::Expts}) {
        const ElementMap& map = script->family(family);
        EXPECT_EQ(map.size(), 1);
        // Each of the three families holds one implicit element under a reserved name. It is found
        // by that key, but an expt placeholder has an empty base name where the others show the
        // reserved one.
        Element* placeholder = map.value(reserved, nullptr);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_TRUE(placeholder->isImplicit());
        EXPECT_EQ(placeholder->baseName(), family == ElementFamily::Expts ? QString() : reserved);
    }
    // Nothing of this is reported by a build: none of it was declared.
    EXPECT_TRUE(build(QStringLiteral("empty.arx"), QStringLiteral("no elements here"))) << dump();
    EXPECT_TRUE(texts(RuntimeMessageKind::Text).isEmpty());
}

TEST_F(ScriptBuildTest, IncludesResolveAgainstTheFolderOfTheFileThatNamesThem)
{
    // "b.arx" is named from inside sub, so it must lead to sub/b.arx; no file of that name lies
    // beside main.arx.
    write(QStringLiteral("sub/a.arx"),
          "<include>\n/file = \"b.arx\"\n</include>\n<counter ca>\n/select = sequence\n/items = (1)\n</counter>\n");
    write(QStringLiteral("sub/b.arx"), "<counter cb>\n/select = sequence\n/items = (2)\n</counter>\n");
    write(QStringLiteral("c.arx"), "<counter cc>\n/select = sequence\n/items = (3)\n</counter>\n");
    // The opening tag is in capitals and its end tag is not, so tags are matched without regard to
    // case.
    const QString text = QStringLiteral("<INCLUDE>\n/file = \"sub/a.arx\"\n</include>\n"
                                        "<include>\n/file = \"c.arx\"\n</include>\n"
                                        "<counter main>\n/select = sequence\n/items = (0)\n</counter>\n");
    EXPECT_TRUE(build(QStringLiteral("main.arx"), text)) << dump();

    // b.arx follows directly behind a.arx, which names it, and before c.arx from the second
    // include. Parsing starts only after the last file has been extracted.
    EXPECT_EQ(headings(), QStringList({"Building Experiment... ", "Extracting main.arx",
                                       "Extracting a.arx", "Extracting b.arx", "Extracting c.arx",
                                       "Parsing elements... ", "Results... "}));
    for (const char* name : {"main", "ca", "cb", "cc"})
        EXPECT_NE(script->findElement(ElementFamily::Selectors, QString::fromLatin1(name)), nullptr) << name;
    // Two includes in main.arx and one in a.arx.
    EXPECT_EQ(script->family(ElementFamily::Includes).size(), 3);
    QStringList files;
    for (const QString& file : script->scriptFiles())
        files << QFileInfo(file).fileName();
    EXPECT_EQ(files, QStringList({"main.arx", "a.arx", "b.arx", "c.arx"}));
    // The base folder is the script's own again.
    EXPECT_EQ(QDir(script->baseFolder()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

TEST_F(ScriptBuildTest, FilesThatIncludeThemselvesOrEachOtherAreTakenInOnce)
{
    // main.arx takes x.arx, which takes y.arx. From there, y.arx names x.arx, x.arx names itself
    // and main.arx names itself, and these three add nothing, which leaves three files in all. The
    // repeats are no errors either.
    write(QStringLiteral("x.arx"),
          "<include>\n/file = \"y.arx\"\n</include>\n<include>\n/file = \"x.arx\"\n</include>\n"
          "<counter cx>\n/select = sequence\n/items = (1)\n</counter>\n");
    write(QStringLiteral("y.arx"),
          "<include>\n/file = \"x.arx\"\n</include>\n<counter cy>\n/select = sequence\n/items = (2)\n</counter>\n");
    const QString text = QStringLiteral("<include>\n/file = \"x.arx\"\n</include>\n"
                                        "<include>\n/file = \"main.arx\"\n</include>\n");
    EXPECT_TRUE(build(QStringLiteral("main.arx"), text)) << dump();
    EXPECT_EQ(headings(), QStringList({"Building Experiment... ", "Extracting main.arx",
                                       "Extracting x.arx", "Extracting y.arx",
                                       "Parsing elements... ", "Results... "}));
    EXPECT_EQ(script->scriptFiles().size(), 3);
    EXPECT_TRUE(texts(RuntimeMessageKind::ScriptError).isEmpty());
    EXPECT_TRUE(script->isIncluded(path(QStringLiteral("y.arx"))));
    EXPECT_FALSE(script->isIncluded(path(QStringLiteral("z.arx"))));
}

TEST_F(ScriptBuildTest, IncludeNamesCountOnAcrossScripts)
{
    write(QStringLiteral("part.arx"), "<counter p>\n/select = sequence\n/items = (1)\n</counter>\n");
    const QString text = QStringLiteral("<include>\n/file = \"part.arx\"\n</include>\n");
    // Reads script through this at each call, so it also works on the second script further down.
    // "include12" gives 12, and an empty family gives -1, which fails the check for a positive
    // number.
    const auto includeNumber = [this] {
        const ElementMap& includes = script->family(ElementFamily::Includes);
        EXPECT_EQ(includes.size(), 1);
        return includes.isEmpty() ? -1 : includes.firstKey().mid(7).toInt();
    };
    ASSERT_TRUE(build(QStringLiteral("one.arx"), text)) << dump();
    const int first = includeNumber();
    EXPECT_GT(first, 0);

    script.reset();
    script = Script::create(&context);
    script->createBuiltInElements();
    ASSERT_TRUE(build(QStringLiteral("two.arx"), text)) << dump();
    // The counter belongs to the process and not to the script, so the new script goes on where
    // the first one stopped.
    EXPECT_EQ(includeNumber(), first + 1);
}

TEST_F(ScriptBuildTest, AnEncryptedScriptIsReadAndBuilt)
{
    const QString text = QStringLiteral("<values>\n/secret = 42\n</values>\n");
    // The password has a letter outside ASCII, so its bytes depend on the encoding named here, and
    // reading the file back succeeds only if both sides agree on it.
    write(QStringLiteral("locked.arxc"),
          EncryptedDocument::encrypt(text.toUtf8(), QStringLiteral("pässword"), PasswordEncoding::Utf8));
    QString read;
    ASSERT_TRUE(readScript(read, path(QStringLiteral("locked.arxc")), QStringLiteral("pässword")));
    EXPECT_EQ(read, text);
    g_sent.clear();
    // Called directly because build() would first overwrite the encrypted file with the plain
    // text. Messages from reading the file are cleared before it.
    EXPECT_TRUE(script->buildScript(path(QStringLiteral("locked.arxc")), read));
    EXPECT_EQ(script->fileName(), QStringLiteral("locked.arxc"));
    EXPECT_NE(script->values()->namedValue(QStringLiteral("secret")), nullptr);

    // A wrong password reads nothing, and says so.
    QString wrong;
    EXPECT_FALSE(readScript(wrong, path(QStringLiteral("locked.arxc")), QStringLiteral("other")));
    EXPECT_TRUE(wrong.isEmpty());
}

TEST_F(ScriptBuildTest, NamesPassThroughTheParticipantsVariables)
{
    // Subject 2 falls into the second of the two groups, so target stands for c2 in this script.
    script->setSubjectId(QStringLiteral("2"));
    const QString text = QStringLiteral(
        "<variables>\n/group = (1 of 2) (target = c1)\n/group = (2 of 2) (target = c2)\n</variables>\n"
        "<counter c1>\n/select = sequence\n/items = (1)\n</counter>\n<counter c2>\n/select = sequence\n/items = (2)\n</counter>\n");
    ASSERT_TRUE(build(QStringLiteral("main.arx"), text)) << dump();
    const ElementMap& selectors = script->family(ElementFamily::Selectors);
    // The name is first replaced through the variables, then looked up: "TARGET" becomes c2, and
    // the case of the letters does not matter at either step.
    EXPECT_EQ(findElement(selectors, script.get(), QStringLiteral("TARGET")),
              script->findElement(ElementFamily::Selectors, QStringLiteral("c2")));
    // Without the script nothing is substituted; a name that no set defines stands for itself.
    EXPECT_EQ(findElement(selectors, nullptr, QStringLiteral("target")), nullptr);
    EXPECT_EQ(findElement(selectors, script.get(), QStringLiteral("C1")),
              script->findElement(ElementFamily::Selectors, QStringLiteral("c1")));
    EXPECT_EQ(findElement(ElementMap(), script.get(), QStringLiteral("c1")), nullptr);
}

// A rating scale with the latency property that trials have.
class LatencyElement : public PlainElement
{
public:
    using PlainElement::PlainElement;
    // Adds latency to whatever the plain element registers, so the base call has to stay.
    void registerProperties() override
    {
        PlainElement::registerProperties();
        addProperty(prop::latency, true, -1, -1);
    }
    // Answers only its own property and leaves the rest to the base class.
    bool getProperty(Property& property, ExpressionValue& value) override
    {
        if (property.code() != prop::latency)
            return PlainElement::getProperty(property, value);
        value.setInt(latency);
        return true;
    }
    // Set directly by the test; getProperty() reads it anew at each call.
    qint32 latency = 0;
};

TEST_F(ScriptBuildTest, TrialPropertiesReachEveryTrialType)
{
    // Declared as a likert on purpose: the test looks it up below under the prefix "trial".
    auto* likert = script->createElement<LatencyElement>(QStringLiteral("mytrial"), QString(), element::likert);
    likert->latency = 512;
    auto* trial = script->createElement<LatencyElement>(QStringLiteral("t1"), QString(), element::trial);

    Property* property = script->findProperty(QStringLiteral("trial.MyTrial.latency"), nullptr);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->owner(), likert);
    // Both prefixes give the very same Property object, not a copy.
    EXPECT_EQ(script->findProperty(QStringLiteral("likert.mytrial.latency"), nullptr), property);
    EXPECT_EQ(script->findProperty(QStringLiteral("trial.t1.latency"), nullptr)->owner(), trial);
    // The widening works one way only: "trial" also finds a likert, but "likert" does not find the
    // trial t1. An empty name, a path without a property and an unknown element give null as well.
    for (const char* missing : {"trial..latency", "trial.mytrial", "trial.nosuch.latency", "likert.t1.latency"})
        EXPECT_EQ(script->findProperty(QString::fromLatin1(missing), nullptr), nullptr) << missing;
    // The context element's own property by its simple name, last.
    EXPECT_EQ(script->findProperty(QStringLiteral("LATENCY"), trial)->owner(), trial);

    // And so in an expression.
    ExpressionSetting setting(trial, QStringLiteral("trial.mytrial.latency + 1"));
    ExpressionValue value;
    ASSERT_TRUE(setting.evaluate(value));
    // latency was set to 512, so adding 1 gives 513.
    EXPECT_EQ(value.toInteger(), 513);

    EXPECT_EQ(script->lookupQualifiedName(QString(), trial), nullptr);
    EXPECT_EQ(script->lookupQualifiedName(QStringLiteral("no.such.function"), nullptr), nullptr);
}

TEST_F(ScriptBuildTest, PlainElementsHaveThePropertiesOfTheirSchema)
{
    // Element types whose classes come later still answer the properties their schema lists (and
    // an event the statistics every event keeps), so that the expressions naming them compile;
    // what is assigned is kept.
    ASSERT_TRUE(build(QStringLiteral("plain.arx"), QStringLiteral(
        "<text t> /items = (\"x\") </text>\n"
        "<survey s> /pages = [1 = sp] </survey>\n"
        "<surveypage sp> </surveypage>\n"
        "<trial tr> /timeout = 1000 /ontrialend = [text.t.hposition = 40%] </trial>\n"
        "<expressions> /pos = text.t.hposition /score = survey.s.percentcorrect + trial.tr.latency </expressions>\n")))
        << g_sent.size();
    EXPECT_EQ(script->errorCount(), 0);

    Property* position = script->findProperty(QStringLiteral("text.t.hposition"), nullptr);
    ASSERT_NE(position, nullptr);
    EXPECT_FALSE(position->isReadOnly());
    ASSERT_NE(script->findProperty(QStringLiteral("survey.s.percentcorrect"), nullptr), nullptr);
    // percentcorrect belongs to the survey and not to the text, so a property is offered only
    // where the schema lists it.
    EXPECT_EQ(script->findProperty(QStringLiteral("text.t.percentcorrect"), nullptr), nullptr);

    ExpressionValue value;
    // String values carry their own double quotes as part of the text.
    value.setString(QStringLiteral("\"25%\""));
    ASSERT_TRUE(position->owner()->setProperty(*position, value));
    ExpressionValue read;
    // The expression was compiled before the assignment and still gives the new value, so it reads
    // the property when it is evaluated.
    ASSERT_TRUE(script->expressions()->expression(QStringLiteral("pos"))->evaluate(read));
    EXPECT_EQ(read.toString(), QStringLiteral("\"25%\""));
}

TEST_F(ScriptBuildTest, ScriptPropertiesShowTheRun)
{
    // Nothing is built in this test; the setters put the script into the state that the properties
    // are to show.
    script->setScriptPath(path(QStringLiteral("study.arx")));
    script->setGroupId(QStringLiteral("3"));
    script->setSubjectId(QStringLiteral("17"));
    script->setTrialCount(5);
    script->setBlockCount(2);
    // If there is no such property, an unset value is returned, so the test records the failure
    // and goes on instead of using a null pointer.
    const auto read = [this](const char* name) {
        Property* property = script->findProperty(QStringLiteral("script.%1").arg(QLatin1String(name)), nullptr);
        EXPECT_NE(property, nullptr) << name;
        ExpressionValue value;
        if (property) {
            EXPECT_TRUE(script->getProperty(*property, value)) << name;
        }
        return value;
    };

    struct Case
    {
        const char* name;
        const char* text;
    };
    // Numbers are given bare and strings in double quotes. The names of the current expt, block
    // and trial are empty as long as none is running, and the group assignment code is -1 until it
    // is set.
    const Case cases[] = {
        {"currenttrialnumber", "5"}, {"trialcount", "5"},      {"currentblocknumber", "2"},
        {"groupid", "\"3\""},        {"subjectid", "\"17\""},  {"filename", "\"study.arx\""},
        {"applicationmode", "0"},    {"groupassignmentcode", "-1"}, {"elapsedtime", "0"},
        {"currentexpt", ""},         {"currentblock", ""},     {"currenttrial", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.name).toString(), QString::fromLatin1(c.text)) << c.name;

    // The quotes are part of the value, as in "12:34:56". The time itself changes, so only its
    // form is checked.
    const QRegularExpression time(QStringLiteral("^\"\\d\\d:\\d\\d:\\d\\d\"$"));
    EXPECT_TRUE(time.match(read("currenttime").toString()).hasMatch());
    EXPECT_TRUE(time.match(read("starttime").toString()).hasMatch());
    EXPECT_EQ(read("startdate").toString(), QStringLiteral("\"%1\"").arg(script->startDateText()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(script->startDateText()).hasMatch());
    EXPECT_EQ(read("fullpath").toString(), QStringLiteral("\"%1\"").arg(script->scriptPath()));

    // The base name of the running trial.
    auto* trial = script->createElement<PlainElement>(QStringLiteral("t1"), QString(), element::trial);
    // The script only points to the trial, which it owns since createElement(). With it set, the
    // property changes from empty to the quoted name.
    script->setCurrentTrial(trial);
    EXPECT_EQ(read("currenttrial").toString(), QStringLiteral("\"t1\""));

    // groupassignmentcode alone is writable; the others are refused as read-only.
    ExpressionSetting assign(trial, QStringLiteral("script.groupassignmentcode = 7"));
    ExpressionValue value;
    // The assignment takes effect when the setting is evaluated, not when it is created.
    ASSERT_TRUE(assign.evaluate(value));
    EXPECT_EQ(script->groupAssignmentCode(), 7);
    Property* fileName = script->findProperty(QStringLiteral("script.filename"), nullptr);
    ASSERT_NE(fileName, nullptr);
    EXPECT_TRUE(fileName->isReadOnly());
    // The refusal is checked twice: by the return value and by the file name that stays as it was.
    EXPECT_FALSE(script->setProperty(*fileName, ExpressionValue(QStringLiteral("\"x.arx\""))));
    EXPECT_EQ(script->fileName(), QStringLiteral("study.arx"));
    int writable = 0;
    // Only properties owned by the script itself are counted, so entries of other owners in the
    // list do not matter.
    for (Property* property : script->properties().properties())
        writable += property->owner() == script.get() && !property->isReadOnly() ? 1 : 0;
    EXPECT_EQ(writable, 1);
}

TEST_F(ScriptBuildTest, DebugBreakShowsTheDebugWindowOnce)
{
    int shown = 0;
    Script* seen = nullptr;
    // Runs inside callFunction(), so the inner call is made while the window counts as showing. It
    // must return at once, or the callback would call itself without end.
    context.setDebugWindowCallback([&](RunWindow*, Script* current) {
        ++shown;
        seen = current;
        // A second break while the window shows opens no second window.
        ExpressionValue inner;
        EXPECT_EQ(current->callFunction(fn::debugbreak, {}, inner), 0);
    });
    // Starts with a value other than 0, so that the "0" expected below must come from the call.
    ExpressionValue result(QStringLiteral("\"x\""));
    EXPECT_EQ(script->callFunction(fn::debugbreak, {}, result), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(seen, script.get());
    EXPECT_EQ(result.toString(), QStringLiteral("0"));
    // The mark is taken back once the callback returns, so that a later break could show the
    // window again.
    EXPECT_FALSE(context.debugWindowShowing());

    EXPECT_EQ(script->callFunction(fn::abs, {}, result), 3);
    EXPECT_EQ(result.toString(), QStringLiteral("0"));

    // Without a host window the break does nothing but answer.
    context.setDebugWindowCallback(nullptr);
    // The call succeeds as before; the count staying at 1 shows that the removed callback was not
    // used.
    EXPECT_EQ(script->callFunction(fn::debugbreak, {}, result), 0);
    EXPECT_EQ(shown, 1);
}

} // namespace
