/*
 * Exercises extractScriptPackage against real archives written to temporary folders. A round trip
 * unpacks a package, reads the chosen script and builds it; a table of archives then pins which
 * entry is chosen; a last test walks through the failures. Results come back through two strings,
 * the script path and an error text, while the final flag decides whether a package is deleted
 * after success.
 */
#include "engine/script/ScriptPackage.h"

#include "engine/script/Script.h"
#include "engine/script/ScriptReader.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ZipPackage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

using Entries = arvella::testsupport::ZipEntries;

void writePackage(const QString& path, const Entries& entries)
{
    arvella::testsupport::writeZipArchive(path, entries);
}

// gtest makes a new fixture object for each test, so every test starts with an empty folder and no
// directory name taken.
class ScriptPackageTest : public arvella::testing::MessageCaptureTest
{
protected:
    // Only joins names; the file need not exist, so expected paths can be built before or after
    // extraction.
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
};

TEST_F(ScriptPackageTest, UnpacksBesideThePackageAndBuildsTheScriptOfItsName)
{
    // Hides the fixture's script member, hence this->script further down.
    const QByteArray script = "<values>\n/answer = 42\n</values>\n<include>\n/file = \"part.arx\"\n</include>\n";
    // The wrong script comes first in the archive, so picking by entry order instead of by package
    // name would fail the test.
    const Entries entries = {{"other.arx", "<values>\n/wrong = 1\n</values>\n"},
                             {"study.arx", script},
                             {"part.arx", "<counter c>\n/select = sequence\n/items = (1)\n</counter>\n"}};
    // The folder and script name stop at the first dot: "study.v2.arzip" gives "study/study.arx",
    // not "study.v2".
    const QString package = path(QStringLiteral("study.v2.arzip"));
    writePackage(package, entries);

    QString scriptPath;
    QString error;
    ASSERT_TRUE(extractScriptPackage(package, scriptPath, error, true)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(scriptPath, QFileInfo(path(QStringLiteral("study/study.arx"))).absoluteFilePath());
    // The true passed above removes the package once it is unpacked; the calls with false below
    // leave it in place.
    EXPECT_FALSE(QFileInfo::exists(package));

    QString text;
    ASSERT_TRUE(readScript(text, scriptPath, QString()));
    this->script->createBuiltInElements();
    EXPECT_TRUE(this->script->buildScript(scriptPath, text));
    // Selector c is declared only in part.arx, so finding it proves the include was resolved from
    // the unpacked files.
    EXPECT_NE(this->script->findElement(ElementFamily::Selectors, QStringLiteral("c")), nullptr);

    // The same package again goes into "study (1)", then "study (2)".
    writePackage(package, entries);
    // "study" still exists from the first extraction, so the number starts at 1. Since this call
    // keeps the package, the next one can reuse it without writing it again.
    ASSERT_TRUE(extractScriptPackage(package, scriptPath, error, false));
    EXPECT_EQ(scriptPath, QFileInfo(path(QStringLiteral("study (1)/study.arx"))).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(package));
    ASSERT_TRUE(extractScriptPackage(package, scriptPath, error, false));
    EXPECT_EQ(scriptPath, QFileInfo(path(QStringLiteral("study (2)/study.arx"))).absoluteFilePath());
}

TEST_F(ScriptPackageTest, ChoosesTheEncryptedScriptOrElseAnyScript)
{
    struct Case
    {
        Entries entries;
        const char* chosen;
    };
    // In the first row the .arxc entry wins though it is listed second; in the second it wins
    // without sharing the package's name; in the third, with no .arxc, the .arx is taken and the
    // text file passed over.
    const std::vector<Case> cases = {
        {{{"b.arx", "x"}, {"pack.arxc", "y"}}, "pack.arxc"},
        {{{"notes.txt", "n"}, {"b.arx", "x"}, {"a.arxc", "y"}}, "a.arxc"},
        {{{"notes.txt", "n"}, {"b.arx", "x"}}, "b.arx"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // A new folder each round keeps "pack" free, so no round depends on the one before.
        QTemporaryDir folder;
        const QString package = QDir(folder.path()).filePath(QStringLiteral("pack.arzip"));
        writePackage(package, c.entries);
        QString scriptPath;
        QString error;
        ASSERT_TRUE(extractScriptPackage(package, scriptPath, error, true)) << error.toStdString();
        EXPECT_EQ(QFileInfo(scriptPath).fileName(), QString::fromLatin1(c.chosen));
        ++round;
    }
    // Adding or removing a row means changing this number too.
    EXPECT_EQ(round, 3);
}

TEST_F(ScriptPackageTest, FailuresAreTexts)
{
    // A marker value: the check further down shows that the failures up to there leave the
    // caller's path alone.
    QString scriptPath = QStringLiteral("unchanged");
    QString error;

    const QString missing = path(QStringLiteral("missing.arzip"));
    EXPECT_FALSE(extractScriptPackage(missing, scriptPath, error, true));
    EXPECT_EQ(error, QStringLiteral("Unable to open file '%1'.").arg(missing));

    const QString notZip = path(QStringLiteral("text.arzip"));
    QFile file(notZip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just text");
    file.close();
    EXPECT_FALSE(extractScriptPackage(notZip, scriptPath, error, true));
    EXPECT_EQ(error, QStringLiteral("Unable to open file '%1'.").arg(notZip));

    // This archive unpacks properly and fails only afterwards, when no script is found, so its
    // folder and readme stay on disk.
    const QString empty = path(QStringLiteral("noscript.arzip"));
    writePackage(empty, {{"readme.txt", "nothing to run"}});
    EXPECT_FALSE(extractScriptPackage(empty, scriptPath, error, false));
    EXPECT_EQ(error, QStringLiteral("Failed to find any experiments in '%1' extracted from %2.")
                         .arg(path(QStringLiteral("noscript")), empty));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("noscript/readme.txt"))).isFile());

    // A package whose entries would leave the folder is refused by the extractor.
    const QString hostile = path(QStringLiteral("hostile.arzip"));
    // Unpacked into "hostile", this entry would land one level up, beside the package, which is
    // where the check below looks for it.
    writePackage(hostile, {{"../escape.arx", "x"}});
    EXPECT_FALSE(extractScriptPackage(hostile, scriptPath, error, true));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to extract experiment from '%1'.\nError: ").arg(hostile)))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape.arx"))));
    // The package survives although deletion was asked for, because extraction failed.
    EXPECT_TRUE(QFileInfo::exists(hostile));
    EXPECT_EQ(scriptPath, QStringLiteral("unchanged"));

    // Every name from "base" to "base (1000)" taken: the extraction gives up.
    const QString crowded = path(QStringLiteral("crowd.arzip"));
    writePackage(crowded, {{"crowd.arx", "x"}});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("crowd")));
    // With the bare "crowd" this makes 1001 folders; the bound must stay inclusive so that "crowd
    // (1000)" is taken too.
    for (int i = 1; i <= 1000; ++i)
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("crowd (%1)").arg(i)));
    EXPECT_FALSE(extractScriptPackage(crowded, scriptPath, error, true));
    EXPECT_EQ(error, QStringLiteral("Giving up trying to create a unique directory name to extract '%1' into.")
                         .arg(crowded));
    // Failures are reported through the error string alone; none is also sent as a runtime
    // message.
    EXPECT_TRUE(g_sent.empty());
}

} // namespace
