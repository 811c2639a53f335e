/*
 * Expands the include elements of scripts in a temporary folder or on a web server, and checks
 * which files are taken in, in what order and with which messages. A test stores the files, passes
 * the main script's path and text to expand(), then reads files(), includes() and the messages
 * collected by the elements. The main text comes from the call, so its file need not exist. The
 * Script is not handed to the expander, yet the elements are registered in it, so the fixtures
 * create it first. An expander remembers the paths it has taken, so table tests use a new one per
 * row.
 */
#include "engine/script/IncludeElement.h"

#include "engine/files/Path.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "platform/web/WebTransport.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/WebBackends.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

using namespace arvella;

namespace {

// One script file of a case: its path below the case's root folder and its text.
struct ScriptFileText
{
    // Relative, with forward slashes; missing parent folders are created when the file is written.
    // The first entry of a case is the main script.
    QString path;
    QByteArray text;
};

// "<include> /file = "a" /file = "b" </include>".
QByteArray includeOf(const QStringList& names, const QStringList& conditions = {})
{
    // Conditions come before the names: includeOf({"a.arx"}, {"true"}) gives the lines <include>,
    // /precondition = [true], /file = "a.arx" and </include>. Nothing is escaped, so a name with a
    // double quote in it would end its value early.
    QByteArray text = "<include>\n";
    for (const QString& condition : conditions)
        text += "/precondition = [" + condition.toUtf8() + "]\n";
    for (const QString& name : names)
        text += "/file = \"" + name.toUtf8() + "\"\n";
    return text + "</include>\n";
}

// Fixture for includes from disk. It owns the folder and the script, while each test makes its own
// expander as a local, so the expander is gone before TearDown() releases the script.
class IncludeElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Resolves links in the temporary folder's own path, so that pathOf() and taken() use one
        // spelling of the root even where the system's temporary folder is itself a link.
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        script = Script::create();
        // These tests do not go through buildScript(), so the building state is set by hand.
        script->setBuilding(true);
    }
    void TearDown() override { script.reset(); }

    QString pathOf(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = pathOf(relative);
        // A failing ASSERT leaves only this helper, not the test that called it, so later failures
        // in the same test may be mere consequences of this one.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    void link(const QString& relative, const QString& target)
    {
        // QFile::link() is called on the existing file and takes the new link's name second. The
        // target may still be absent, which EachFileIsTakenOnce relies on, but the folder of the
        // link must exist.
        ASSERT_TRUE(QFile::link(target, pathOf(relative))) << relative.toStdString();
    }

    // Writes the files and expands the first as the script.
    void expand(IncludeExpander& expander, const std::vector<ScriptFileText>& files)
    {
        // All files go to disk before the expansion starts, because the expander reads the
        // included ones while it runs.
        for (const ScriptFileText& file : files)
            write(file.path, file.text);
        // The list must not be empty, as front() is used without a check. The main script is
        // decoded as UTF-8 here, while the others are decoded by the expander.
        expander.expand(pathOf(files.front().path), QString::fromUtf8(files.front().text));
    }

    // The files taken in, relative to the root when below it.
    QStringList taken(const IncludeExpander& expander) const
    {
        QStringList paths;
        for (const std::unique_ptr<IncludeFile>& file : expander.files()) {
            QString path = file->path();
            // The slash belongs to the prefix, so a sibling folder whose name merely begins like
            // the root is not cut. With the root /tmp/r, the path /tmp/r/sub/a.arx becomes
            // sub/a.arx; a path outside the root stays whole.
            if (path.startsWith(m_root + QLatin1Char('/')))
                path = path.mid(m_root.size() + 1);
            paths << path;
        }
        return paths;
    }

    // Every message of the include elements, "E:" errors and "W:" warnings.
    static QStringList messages(const IncludeExpander& expander)
    {
        // Messages are grouped by element in the order of includes(), so the list shows the order
        // in time only within one element.
        QStringList texts;
        for (const Include* include : expander.includes()) {
            for (const RuntimeMessage& message : include->collectedMessages()) {
                // Only ScriptError gets "E:"; a message of whatever other kind is shown as "W:".
                const bool error = message.kind() == RuntimeMessageKind::ScriptError;
                texts << (error ? QStringLiteral("E:") : QStringLiteral("W:")) + message.text();
            }
        }
        return texts;
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<Script> script;
};

TEST_F(IncludeElementTest, NestedFoldersResolveAgainstTheIncludingFile)
{
    IncludeExpander expander;
    // sub/a.arx names deeper/b.arx, which leads to sub/deeper/b.arx, and ../d.arx, which leads to
    // d.arx in the root. Resolved against the main script's folder instead, neither name would
    // find its file.
    expand(expander, {
                         {"main.arx", includeOf({"sub/a.arx"}) + "<trial t></trial>\n" + includeOf({"c.arx"})},
                         {"sub/a.arx", includeOf({"deeper/b.arx", "../d.arx"})},
                         {"sub/deeper/b.arx", "<text b></text>"},
                         {"d.arx", "<text d></text>"},
                         // Found through the script's folder again once sub/a.arx is done.
                         {"c.arx", "<text c></text>"},
                     });
    // The order is depth first: what sub/a.arx includes stands directly behind it, before c.arx
    // from the main script's second include.
    EXPECT_EQ(taken(expander), (QStringList{"main.arx", "sub/a.arx", "sub/deeper/b.arx", "d.arx", "c.arx"}));
    EXPECT_EQ(expander.scriptFiles().size(), 5);
    EXPECT_TRUE(messages(expander).isEmpty()) << messages(expander).join(u'\n').toStdString();
    EXPECT_EQ(expander.files()[2]->text(), QStringLiteral("<text b></text>"));

    // One element per include tag, numbered on from the process-wide counter, in text order.
    ASSERT_EQ(expander.includes().size(), 3);
    // mid(7) cuts off the seven letters of "include", so "include12" gives 12. The start depends
    // on which tests ran earlier in the process, so only the distance to the first number is
    // checked.
    const int first = expander.includes()[0]->name().mid(7).toInt();
    EXPECT_EQ(expander.includes()[1]->name(), QStringLiteral("include%1").arg(first + 1));
    EXPECT_EQ(expander.includes()[2]->name(), QStringLiteral("include%1").arg(first + 2));
    EXPECT_EQ(script->findElement(ElementFamily::Includes, expander.includes()[0]->name()), expander.includes()[0]);
    // The base folder is set only while files are being expanded and is empty again afterwards.
    EXPECT_EQ(expander.baseFolder(), QString());
}

TEST_F(IncludeElementTest, EachFileIsTakenOnce)
{
    struct Case
    {
        // Also selects the case that needs a link: the loop below compares this text, so a changed
        // label must be changed there too.
        const char* label;
        std::vector<ScriptFileText> files;
        QStringList taken;
        // Files read by each include, in order.
        std::vector<int> readPerInclude;
    };
    // In the case of files that include each other, the main include reads a.arx (1), the one in
    // a.arx reads b.arx (1), and the one in b.arx names two files already taken (0). The entry
    // sub/x only makes the folder sub exist for the spellings that pass through it. The case with
    // names differing in letter case needs a file system that keeps both files apart.
    const std::vector<Case> cases = {
        {"same name twice in one include",
         {{"main.arx", includeOf({"a.arx", "a.arx"})}, {"a.arx", "a"}},
         {"main.arx", "a.arx"},
         {1}},
        {"two spellings of one file",
         {{"main.arx", includeOf({"a.arx", "./sub/../a.arx", "sub//../a.arx"})}, {"a.arx", "a"}, {"sub/x", ""}},
         {"main.arx", "a.arx"},
         {1}},
        {"a link to the same file",
         {{"main.arx", includeOf({"a.arx", "link.arx"})}, {"a.arx", "a"}},
         {"main.arx", "a.arx"},
         {1}},
        {"the script's own file", {{"main.arx", includeOf({"main.arx"})}}, {"main.arx"}, {0}},
        {"included by an earlier include",
         {{"main.arx", includeOf({"a.arx"}) + includeOf({"a.arx"})}, {"a.arx", "a"}},
         {"main.arx", "a.arx"},
         {1, 0}},
        {"files that include each other",
         {{"main.arx", includeOf({"a.arx"})}, {"a.arx", includeOf({"b.arx"})}, {"b.arx", includeOf({"a.arx", "main.arx"})}},
         {"main.arx", "a.arx", "b.arx"},
         {1, 1, 0}},
        // Letter case tells files apart where the file system does.
        {"names differing in case",
         {{"main.arx", includeOf({"Case.arx", "case.arx"})}, {"Case.arx", "1"}, {"case.arx", "2"}},
         {"main.arx", "Case.arx", "case.arx"},
         {2}},
        // Scripts written on Windows name files in any case: the one file found is read once.
        {"a name in the wrong case",
         {{"main.arx", includeOf({"only.arx", "ONLY.ARX"})}, {"only.arx", "1"}},
         {"main.arx", "only.arx"},
         {1}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the root so that a file left by the previous case cannot satisfy a name in this
        // one. The folder is made again under the same path, so m_root stays valid.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        // The link is made first and dangles until expand() writes a.arx.
        if (QString::fromUtf8(c.label) == QLatin1String("a link to the same file"))
            link(QStringLiteral("link.arx"), pathOf(QStringLiteral("a.arx")));
        IncludeExpander expander;
        expand(expander, c.files);
        EXPECT_EQ(taken(expander), c.taken);
        // Must stop the test on a mismatch, since the loop below uses the expected size to index
        // includes().
        ASSERT_EQ(expander.includes().size(), c.readPerInclude.size());
        for (std::size_t i = 0; i < c.readPerInclude.size(); ++i)
            EXPECT_EQ(int(expander.includes()[int(i)]->includedFiles().size()), c.readPerInclude[i]) << i;
        // A repeated file is skipped silently, without even a warning.
        EXPECT_TRUE(messages(expander).isEmpty()) << messages(expander).join(u'\n').toStdString();
    }
}

TEST_F(IncludeElementTest, SymbolicLinkLoopEndsAtTheFileItself)
{
    // loop/self points back at loop: every round through it names the same x.arx by a longer path.
    write(QStringLiteral("loop/x.arx"), includeOf({"self/x.arx", "self/self/y.arx"}));
    // Both names lead to files already taken by then, y.arx itself through the link and x.arx
    // directly, so the expansion ends here.
    write(QStringLiteral("loop/y.arx"), includeOf({"self/y.arx", "x.arx"}));
    link(QStringLiteral("loop/self"), pathOf(QStringLiteral("loop")));
    IncludeExpander expander;
    // The text is passed in directly and main.arx is never written; its path only supplies the
    // folder that the names start from.
    expander.expand(pathOf(QStringLiteral("main.arx")), QString::fromUtf8(includeOf({"loop/self/self/x.arx"})));
    const QStringList paths = taken(expander);
    ASSERT_EQ(paths.size(), 3) << paths.join(u'\n').toStdString();
    // A file keeps the spelling by which it was first reached, not its resolved path. The names in
    // it therefore start from loop/self/self, which turns self/self/y.arx into the longer path
    // below.
    EXPECT_EQ(paths[1], QStringLiteral("loop/self/self/x.arx"));
    EXPECT_EQ(paths[2], QStringLiteral("loop/self/self/self/self/y.arx"));
    EXPECT_TRUE(messages(expander).isEmpty()) << messages(expander).join(u'\n').toStdString();
}

TEST_F(IncludeElementTest, DepthIsCapped)
{
    // f0 includes f1, which includes f2, ... well past the limit.
    const int chain = Include::MaxDepth + 5;
    // With a limit of 32 this writes f1 to f37. The last one names f38, which does not exist, but
    // the expansion stops long before that.
    for (int i = 1; i <= chain; ++i)
        write(QStringLiteral("f%1.arx").arg(i), includeOf({QStringLiteral("f%1.arx").arg(i + 1)}));
    IncludeExpander expander;
    expander.expand(pathOf(QStringLiteral("f0.arx")), QString::fromUtf8(includeOf({"f1.arx"})));

    // The script and 32 levels below it.
    const QStringList paths = taken(expander);
    // f0 is the main script at depth 0, so f0 to f32 make 33 files.
    ASSERT_EQ(paths.size(), Include::MaxDepth + 1);
    EXPECT_EQ(paths.last(), QStringLiteral("f%1.arx").arg(Include::MaxDepth));
    const QString refused = pathOf(QStringLiteral("f%1.arx").arg(Include::MaxDepth + 1));
    // Refusing f33 also ends the chain, hence a single message. The number 32 is written out in
    // the expected text, so a changed MaxDepth needs a change here too.
    EXPECT_EQ(messages(expander),
              QStringList{QStringLiteral("E:Include files nest more than 32 levels deep: '%1' is not included.")
                              .arg(refused)});
    // The error belongs to the element that named the refused file, the one in f32, which is also
    // the last element made.
    EXPECT_EQ(expander.includes().last()->collectedMessages().size(), 1);
    // The depth is counted back down on the way out, even though one level was refused.
    EXPECT_EQ(expander.depth(), 0);
}

TEST_F(IncludeElementTest, PreconditionsDecide)
{
    struct Case
    {
        const char* label;
        QStringList conditions;
        bool enabled;
    };
    // All conditions must hold: {"true", "3 < 2"} disables the include, while an empty list leaves
    // it enabled.
    const Case cases[] = {
        {"no condition", {}, true},
        {"one true", {"true"}, true},
        {"all true", {"1 == 1", "2 > 1"}, true},
        {"one false", {"false"}, false},
        {"the last false", {"true", "3 < 2"}, false},
        // The first false ends the test: the broken second one is never compiled or run.
        {"false before a broken one", {"false", "1 +* nosuchname"}, false},
    };
    write(QStringLiteral("a.arx"), "<text a></text>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        IncludeExpander expander;
        expander.expand(pathOf(QStringLiteral("main.arx")), QString::fromUtf8(includeOf({"a.arx"}, c.conditions)));
        ASSERT_EQ(expander.includes().size(), 1);
        Include* include = expander.includes().front();
        EXPECT_EQ(include->isEnabled(), c.enabled);
        // Conditions behind the first false one are still stored, though not run: the case with
        // the broken condition counts 2.
        EXPECT_EQ(int(include->preconditions().size()), int(c.conditions.size()));
        // Read either way; taken into the script only when enabled.
        EXPECT_EQ(include->includedFiles().size(), 1u);
        EXPECT_EQ(taken(expander).contains(QStringLiteral("a.arx")), c.enabled);
        // Also proves that the broken condition was left alone, since compiling it would have left
        // a message.
        EXPECT_TRUE(messages(expander).isEmpty()) << messages(expander).join(u'\n').toStdString();
    }
}

TEST_F(IncludeElementTest, ReadFailuresAndEncodings)
{
    write(QStringLiteral("good.arx"), "<text g></text>");
    // The byte 0xFF cannot occur in UTF-8, so this text cannot be read as such.
    write(QStringLiteral("bad.arx"), "\xff\xfe\xff<text>");
    // 0xE9 is é in Latin-1 and Windows-1252, so these three bytes are expected back as "été".
    write(QStringLiteral("legacy.exp"), "\xe9t\xe9");
    // A folder with a script's name: the path exists but cannot be read as a file.
    QDir().mkpath(pathOf(QStringLiteral("folder.arx")));
    IncludeExpander expander;
    expander.expand(pathOf(QStringLiteral("main.arx")),
                    QString::fromUtf8(includeOf({"good.arx", "missing.arx", "bad.arx", "legacy.exp", "folder.arx",
                                                 "/dev/zero"})));
    ASSERT_EQ(expander.includes().size(), 1);
    const Include* include = expander.includes().front();

    // The missing file and the folder are not kept; the undecodable one is, with an empty text.
    EXPECT_EQ(taken(expander), (QStringList{"main.arx", "good.arx", "bad.arx", "legacy.exp"}));
    // Index 2 is bad.arx, since missing.arx takes no place in the list.
    EXPECT_EQ(expander.files()[2]->text(), QString());
    // A legacy script is read in the locale's code page.
    EXPECT_EQ(expander.files()[3]->text(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));

    const QStringList texts = messages(expander);
    // Six names give four messages, in the order of the names; good.arx and legacy.exp are silent.
    ASSERT_EQ(texts.size(), 4) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("E:Unable to open file '%1'. ").arg(pathOf("missing.arx"))));
    // A reason must follow the fixed part. Its wording comes from the system, so only its presence
    // is checked.
    EXPECT_GT(texts[0].size(), QStringLiteral("E:Unable to open file '%1'. ").arg(pathOf("missing.arx")).size());
    EXPECT_EQ(texts[1], QStringLiteral("W:Could not find a valid encoding for: '%1'.").arg(pathOf("bad.arx")));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("E:Unable to open file '%1'. ").arg(pathOf("folder.arx"))));
    // A file without end is not read without end.
    EXPECT_EQ(texts[3], QStringLiteral("E:Unable to open file '/dev/zero'. The file is larger than %1 bytes.")
                            .arg(Include::MaxFileBytes));
    EXPECT_EQ(include->collectedMessages()[0].attribute(), QStringLiteral("file"));
}

TEST_F(IncludeElementTest, AttributeValues)
{
    struct Case
    {
        const char* label;
        QByteArray body;
        int files;
        int conditions;
        QStringList messages;
    };
    write(QStringLiteral(" spaced .arx"), "x");
    write(QStringLiteral("a.arx"), "x");
    // A fault in one attribute does not stop the next: after the precondition without brackets,
    // a.arx is still read. Text behind a closed name only warns and the file counts, whereas a
    // name without quotes is dropped.
    const Case cases[] = {
        {"quoted name kept literally", "/file = \" spaced .arx\"", 1, 0, {}},
        {"no quotes", "/file = a.arx", 0, 0, {"E:Missing double quotes."}},
        {"text behind the name", "/file = \"a.arx\" junk", 1, 0, {"W:Setting has invalid text 'junk'."}},
        {"precondition without brackets", "/precondition = true /file = \"a.arx\"", 1, 0, {"E:Missing '['"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        IncludeExpander expander;
        expander.expand(pathOf(QStringLiteral("main.arx")), QString::fromUtf8("<include>" + c.body + "</include>"));
        ASSERT_EQ(expander.includes().size(), 1);
        EXPECT_EQ(int(expander.includes().front()->includedFiles().size()), c.files);
        EXPECT_EQ(int(expander.includes().front()->preconditions().size()), c.conditions);
        EXPECT_EQ(messages(expander), c.messages);
    }
}

TEST_F(IncludeElementTest, Properties)
{
    write(QStringLiteral("a.arx"), "a");
    write(QStringLiteral("b.arx"), "b");
    IncludeExpander expander;
    expander.expand(pathOf(QStringLiteral("main.arx")), QString::fromUtf8(includeOf({"a.arx", "b.arx"})));
    ASSERT_EQ(expander.includes().size(), 1);
    Include* include = expander.includes().front();

    // Files are numbered from 1, so "file.2" is b.arx, and with two files "file.3" does not exist.
    Property* second = include->ownProperty(QStringLiteral("file.2"));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isReadOnly());
    EXPECT_EQ(second->value().toString(), pathOf(QStringLiteral("b.arx")));
    EXPECT_EQ(include->ownProperty(QStringLiteral("file.3")), nullptr);

    struct Case
    {
        PropertyCode code;
        // -1 stands for a property without an index.
        int index;
        bool answered;
        // Names and type names are answered inside double quotes, file paths without them.
        QString text;
    };
    const Case cases[] = {
        {prop::file, 1, true, pathOf(QStringLiteral("a.arx"))},
        {prop::file, 3, false, {}},
        {prop::file, 0, false, {}},
        {prop::name, -1, true, QStringLiteral("\"%1\"").arg(include->name())},
        {prop::typename_, -1, true, QStringLiteral("\"include\"")},
        {prop::trialcode, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The property is made by hand, so that getProperty() is also asked for indexes such as 0
        // and 3 that the element has no file for.
        Property property(include, c.code, true, c.index);
        ExpressionValue value;
        EXPECT_EQ(include->getProperty(property, value), c.answered);
        if (c.answered) {
            EXPECT_EQ(value.toString(), c.text);
        }
    }
}

TEST_F(IncludeElementTest, WithoutAScriptTheExpanderKeepsTheElements)
{
    script.reset();
    write(QStringLiteral("a.arx"), "a");
    IncludeExpander expander;
    expander.expand(pathOf(QStringLiteral("main.arx")), QString::fromUtf8(includeOf({"a.arx"})));
    EXPECT_EQ(taken(expander), (QStringList{"main.arx", "a.arx"}));
    // Drops the files but not the memory of their paths, as the next expansion shows.
    expander.clearFiles();
    EXPECT_TRUE(expander.files().empty());
    // The paths are remembered: the script is not taken a second time.
    expander.expand(pathOf(QStringLiteral("main.arx")), QStringLiteral("<include>/file = \"a.arx\"</include>"));
    EXPECT_TRUE(expander.files().empty());
    // The path is recognised by what it leads to, even though no folder sub exists in this test.
    EXPECT_TRUE(expander.isIncluded(pathOf(QStringLiteral("sub/../a.arx"))));
}

// Includes of a script read from a web server: the same behaviour through the simulated web and
// through libcurl against the local test server.
class IncludeOverHttpTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            m_backend = std::make_unique<arvella::testing::CurlBackend>();
        else
            m_backend = std::make_unique<arvella::testing::SimBackend>();
        QString why;
        if (!m_backend->setUp(why))
            ARVELLA_ENVIRONMENT_SKIP(why.toStdString());
        // Settings and transport are process-wide, so the former settings are kept here for
        // TearDown() to put back.
        m_savedSettings = platform::webSettings();
        platform::setWebSettings(arvella::testing::testWebSettings());
        platform::setWebTransportForTesting(&m_backend->transport());
        script = Script::create();
        script->setBuilding(true);
    }
    void TearDown() override
    {
        script.reset();
        if (m_backend) {
            // The transport belongs to the backend, so it must be unset before the fixture
            // destroys m_backend, or the process would keep a dangling pointer.
            platform::setWebTransportForTesting(nullptr);
            platform::setWebSettings(m_savedSettings);
        }
    }

    // Makes the bytes available under url(path) on either backend: as a file in the folder of the
    // curl backend, or as a prepared response for that address in the simulation.
    void serve(const QString& path, const QByteArray& bytes)
    {
        if (auto* curl = dynamic_cast<arvella::testing::CurlBackend*>(m_backend.get())) {
            const QString file = curl->filesFolder() + QLatin1Char('/') + path;
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        } else {
            platform::SimWebResponse response;
            response.body = bytes;
            static_cast<arvella::testing::SimBackend*>(m_backend.get())->sim().setResponse(url(path), response);
        }
    }
    QString url(const QString& path) const { return m_backend->http(QStringLiteral("/files/") + path); }

    std::unique_ptr<arvella::testing::WebBackend> m_backend;
    platform::WebSettings m_savedSettings;
    std::unique_ptr<Script> script;
};

TEST_P(IncludeOverHttpTest, RelativeNamesComeFromTheWebFolder)
{
    // From the folder sub, "../b.arx" leads to b.arx, "../sub/a.arx" back to this very file, and
    // "missing.arx" to sub/missing.arx, which is not served.
    serve(QStringLiteral("sub/a.arx"), includeOf({"../b.arx", "../sub/a.arx", "missing.arx"}) + "<text a></text>");
    serve(QStringLiteral("b.arx"), "<text b></text>");
    IncludeExpander expander;
    expander.expand(url(QStringLiteral("main.arx")), QString::fromUtf8(includeOf({"sub/a.arx", "b.arx"})));

    QStringList paths;
    for (const std::unique_ptr<IncludeFile>& file : expander.files())
        paths << file->path();
    // b.arx is named twice, by sub/a.arx and by the main script, but appears once. main.arx is
    // listed although it was never served.
    EXPECT_EQ(paths, (QStringList{url("main.arx"), url("sub/a.arx"), url("b.arx")}));
    EXPECT_TRUE(expander.files()[1]->text().endsWith(QStringLiteral("<text a></text>")));
    EXPECT_EQ(expander.files()[2]->text(), QStringLiteral("<text b></text>"));

    // The missing file is reported with its address; a.arx naming itself again is silent.
    QStringList texts;
    for (const Include* include : expander.includes()) {
        for (const RuntimeMessage& message : include->collectedMessages())
            texts << message.text();
    }
    ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
    const QString prefix = QStringLiteral("Unable to open file '%1'. ").arg(url("sub/missing.arx"));
    EXPECT_TRUE(texts[0].startsWith(prefix)) << texts[0].toStdString();
    // The server's status text.
    EXPECT_GT(texts[0].size(), prefix.size()) << texts[0].toStdString();
}

// false runs the simulation and true runs curl; the function turns the flag into the test's
// suffix, Sim or Curl, in place of a plain index.
INSTANTIATE_TEST_SUITE_P(Backends, IncludeOverHttpTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Curl") : std::string("Sim");
                         });

} // namespace
