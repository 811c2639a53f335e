// The program as a researcher starts it: each case runs the built "arvella" in a child process on
// the simulated platform and checks its exit code, what it wrote to the console and its log.

#include "editor/app/ArvellaApp.h"
#include "engine/files/EncryptedDocument.h"
#include "platform/window/RunLock.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const Password = "Secr3t-pass";

using arvella::testsupport::ProgramRun;
using arvella::testsupport::readTextFile;
using arvella::testsupport::runProgram;

QString example(const char* name)
{
    return QStringLiteral(ARVELLA_SOURCE_DIR "/examples/") + QString::fromLatin1(name);
}

QString testData(const char* name)
{
    return QStringLiteral(ARVELLA_TEST_DATA "/") + QString::fromLatin1(name);
}

// Until the engine can run scripts, a run only says so; the cases that need a real run are then
// skipped (the text is the interim engine host's).
// The encrypted copy of the example, written into folder.
QString encryptedExample(const QString& folder)
{
    const QString path = folder + QStringLiteral("/hello.arxc");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(arvella::EncryptedDocument::encrypt(readTextFile(example("hello.arx")).toUtf8(),
                                                       QString::fromLatin1(Password),
                                                       arvella::PasswordEncoding::Utf8));
    return path;
}

struct Case
{
    const char* what;
    // The arguments; "{folder}" stands for the case's own folder.
    QStringList arguments;
    int exitCode;
    QStringList consoleHas = {};
    QStringList consoleLacks = {};
    QStringList outputHas = {};
    QStringList logHas = {};
    QMap<QString, QString> environment = {};
    // Prepares the case's folder (an encrypted script); may return a guard that lives for the run.
    std::function<std::shared_ptr<void>(const QString& folder)> prepare = {};
    // What starts the program, when not the test itself (another user).
    QStringList launcher = {};
    // Looks at what the run left in the case's folder.
    std::function<void(const QString& folder)> check = {};
};

QStringList ids(const char* mode)
{
    return {QStringLiteral("-s"), QStringLiteral("7"), QStringLiteral("-g"), QStringLiteral("1"), QStringLiteral("-m"),
            QString::fromLatin1(mode)};
}

class ArvellaProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr); }

    void runCases(const std::vector<Case>& cases)
    {
        for (const Case& entry : cases) {
            SCOPED_TRACE(entry.what);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            // The example runs from the case's folder, where its data file is written.
            ASSERT_TRUE(QFile::copy(example("hello.arx"), folder.filePath(QStringLiteral("hello.arx"))));
            std::shared_ptr<void> guard;
            if (entry.prepare)
                guard = entry.prepare(folder.path());
            QStringList arguments = entry.arguments;
            for (QString& argument : arguments)
                argument.replace(QStringLiteral("{folder}"), folder.path());

            QMap<QString, QString> environment = entry.environment;
            for (QString& value : environment)
                value.replace(QStringLiteral("{folder}"), folder.path());
            const ProgramRun run = runProgram(arguments, folder.path(), environment, entry.launcher);
            ASSERT_TRUE(run.finished) << "the program did not end; console:\n" << run.console.toStdString();
            EXPECT_EQ(run.exitCode, entry.exitCode) << "console:\n" << run.console.toStdString();
            for (QString text : entry.consoleHas)
                EXPECT_TRUE(run.console.contains(text.replace(QStringLiteral("{folder}"), folder.path())))
                    << "missing " << text.toStdString() << " in:\n" << run.console.toStdString();
            for (const QString& text : entry.consoleLacks)
                EXPECT_FALSE(run.console.contains(text)) << text.toStdString() << " in:\n" << run.console.toStdString();
            for (const QString& text : entry.outputHas)
                EXPECT_TRUE(run.output.contains(text)) << text.toStdString() << " in:\n" << run.output.toStdString();
            for (QString text : entry.logHas)
                EXPECT_TRUE(run.log.contains(text.replace(QStringLiteral("{folder}"), folder.path())))
                    << text.toStdString() << " in:\n" << run.log.toStdString();
            if (entry.check)
                entry.check(folder.path());
            // The password never reaches the console, the output or the log.
            for (const QString& text : {run.console, run.output, run.log})
                EXPECT_FALSE(text.contains(QString::fromLatin1(Password)));
        }
    }
};

TEST_F(ArvellaProgramTest, CommandLineRunsEndWithTheirDocumentedExitCodes)
{
    const auto encrypted = [](const QString& folder) {
        encryptedExample(folder);
        return std::shared_ptr<void>();
    };
    const auto holdRunLock = [](const QString& folder) {
        // The lock of another run of the same user, found where the child looks for it.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit());
        auto lock = std::make_shared<arvella::platform::RunLock>();
        EXPECT_TRUE(lock->acquire());
        qputenv("XDG_RUNTIME_DIR", saved);
        return std::shared_ptr<void>(lock);
    };
    const QString hello = QStringLiteral("{folder}/hello.arx");
    const QString password = QString::fromLatin1(Password);

    runCases({
        {"a plain script in monkey mode", QStringList{hello} + ids("monkey"), 1, {}, {QStringLiteral("Error")}, {},
         {QStringLiteral("Script='") + hello + QStringLiteral("'\tGroupID=1\tSubjectID=7")}, {}},
        {"a plain script in fast mode", QStringList{hello} + ids("fast"), 1, {}, {QStringLiteral("Error")}, {}, {}, {}},
        {"a script with build errors", QStringList{testData("build_errors.arx")} + ids("monkey"), 0,
         {QStringLiteral("ScriptError: trial.hello stimulustimes: Could not locate element 'nosuchstimulus'.")}, {}, {}, {}, {}},
        {"a missing file, named relative to the current folder", QStringList{QStringLiteral("missing.arx")} + ids("monkey"),
         0, {QStringLiteral("'{folder}/missing.arx'")}, {}},
        {"an option as the first argument is the script path", {"-s", "5", "-g", "1", "-m", "monkey"}, 0,
         {QStringLiteral("'{folder}/-s'")}, {}},
        {"-h prints the syntax", {"-h"}, 0, {}, {}, {QStringLiteral("Usage: arvella"), QStringLiteral("Exit codes")}},
        {"-? as well", {"-?"}, 0, {}, {}, {QStringLiteral("Usage: arvella")}},
        {"an encrypted script with its password", QStringList{"{folder}/hello.arxc"} + ids("monkey") +
                                                         QStringList{"-p", password},
         1, {}, {QStringLiteral("Error")}, {}, {}, {}, encrypted},
        {"an encrypted script with a wrong password",
         QStringList{"{folder}/hello.arxc"} + ids("monkey") + QStringList{"-p", "wrong"}, 0,
         {QStringLiteral("Failed to read '{folder}/hello.arxc'. The password is incorrect.")},
         {}, {}, {}, {}, encrypted},
        {"an encrypted script without a password: the prompt is cancelled", QStringList{"{folder}/hello.arxc"} + ids("monkey"),
         0, {}, {QStringLiteral("Error")}, {}, {}, {}, encrypted},
        {"missing ids: the subject dialog is cancelled and nothing runs",
         {hello, "-m", "monkey"}, 0, {}, {QStringLiteral("Error")}},
        {"another run holds the run lock", QStringList{hello} + ids("monkey"), 0,
         {QStringLiteral("An Arvella Experiment is already running")}, {}, {}, {}, {}, holdRunLock},
    });
}

// On the simulated platform nobody can answer a human run: the program says so before the run and
// ends, where the run would wait for ever for its first response.
TEST_F(ArvellaProgramTest, AHumanRunOnTheSimulatedPlatformIsRefusedBeforeItStarts)
{
    const QString hello = QStringLiteral("{folder}/hello.arx");
    const QString refusal = QString::fromLatin1(ArvellaApp::NoParticipantText);
    const QStringList ids = {QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-g"), QStringLiteral("1")};
    std::vector<Case> cases{
        {"no mode", QStringList{hello} + ids, 0, {QStringLiteral("'{folder}/hello.arx' in human mode: ") + refusal}, {}},
        {"-m human", QStringList{hello} + ids + QStringList{"-m", "human"}, 0, {refusal}, {}},
        {"a word that names no mode runs as human", QStringList{hello} + ids + QStringList{"-m", "robot"}, 0,
         {QStringLiteral("human mode ('robot' names no run mode): ") + refusal}, {}},
        {"no ids: refused before the subject dialog", {hello}, 0, {refusal}, {}},
    };
    for (Case& entry : cases) {
        // Nothing ran: no data file.
        entry.check = [](const QString& folder) { EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/hello.ardat"))); };
    }
    runCases(cases);
}

// The user the program runs as when a folder must be read-only to it: root writes into any folder,
// so a test run as root starts the program as nobody.
constexpr uid_t Nobody = 65534;

// A monkey run whose rows cannot go to their data file (its folder is read-only) still keeps them
// (the backup save on the desktop), says on the console where they went, and counts as a run with
// errors.
TEST_F(ArvellaProgramTest, AMonkeyRunThatCannotWriteItsDataEndsWithZeroAndNamesTheBackup)
{
    const bool root = ::geteuid() == 0;
    Case entry{"a read-only data folder",
               QStringList{QStringLiteral("{folder}/locked/hello.arx")} + ids("monkey"),
               0,
               {QStringLiteral("Arvella could not open the data file for writing. hello.ardat"),
                QStringLiteral("Message: Backup save to {folder}/arvella-sim-desktop-%1/hello.ardat succeeded.")
                    .arg(root ? Nobody : ::getuid())},
               {},
               {},
               {},
               // The simulated desktop is a folder in the temporary folder: the case's own.
               {{QStringLiteral("TMPDIR"), QStringLiteral("{folder}")}}};
    entry.prepare = [root](const QString& folder) {
        const QString locked = folder + QStringLiteral("/locked");
        EXPECT_TRUE(QDir().mkdir(locked));
        EXPECT_TRUE(QFile::copy(example("hello.arx"), locked + QStringLiteral("/hello.arx")));
        if (root) {
            for (const QString& path : {folder, locked, locked + QStringLiteral("/hello.arx")})
                EXPECT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0) << path.toStdString();
        }
        const QByteArray name = QFile::encodeName(locked);
        EXPECT_EQ(::chmod(name.constData(), 0555), 0);
        // Writable again after the run, so that the case's folder can be removed.
        return std::shared_ptr<void>(nullptr, [name](void*) { ::chmod(name.constData(), 0755); });
    };
    if (root) {
        entry.launcher = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(Nobody),
                          QStringLiteral("--regid=%1").arg(Nobody), QStringLiteral("--clear-groups")};
    }
    entry.check = [](const QString& folder) {
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/locked/hello.ardat")));
        QDir desktop(folder);
        const QStringList desktops = desktop.entryList({QStringLiteral("arvella-sim-desktop-*")}, QDir::Dirs);
        ASSERT_EQ(desktops.size(), 1);
        const QString saved = readTextFile(desktop.filePath(desktops.first() + QStringLiteral("/hello.ardat")));
        EXPECT_TRUE(saved.startsWith(QStringLiteral("date\ttime\tgroup\tsubject"))) << saved.toStdString();
        EXPECT_EQ(saved.count(QStringLiteral("\r\n")), 2) << "the header and the trial's row";
    };
    runCases({entry});
}

TEST_F(ArvellaProgramTest, AnEscapedExceptionEndsTheProgramWithItsCode)
{
    const QString hello = QStringLiteral("{folder}/hello.arx");
    const QString variable = QString::fromLatin1(ArvellaApp::TestExceptionVariable);
    // The process status holds the low byte of -1, -2 and -3.
    runCases({
        {"out of memory", QStringList{hello} + ids("monkey"), 255,
         {QStringLiteral("EXCEPTION: Unexpected exception. Failed to allocate memory.")},
         {}, {}, {}, {{variable, QStringLiteral("memory")}}},
        {"a standard exception", QStringList{hello} + ids("fast"), 254,
         {QStringLiteral("EXCEPTION: Unexpected std exception caught: test exception. Shutting down!")},
         {}, {}, {}, {{variable, QStringLiteral("standard")}}},
        {"anything else, also in human mode where a box is shown", QStringList{hello} + ids("human"), 253,
         {QStringLiteral("EXCEPTION: Unknown Unexpected exception caught! Shutting down!"),
          QStringLiteral("Unexpected exception!: Unexpected exception caught!")},
         {}, {}, {}, {{variable, QStringLiteral("unknown")}}},
    });
}

TEST_F(ArvellaProgramTest, TheEscapedExceptionIsLogged)
{
    runCases({{"a standard exception", QStringList{QStringLiteral("{folder}/hello.arx")} + ids("monkey"), 254, {}, {}, {},
               {QStringLiteral("EXCEPTION: Unexpected std exception caught: test exception. Shutting down!")},
               {{QString::fromLatin1(ArvellaApp::TestExceptionVariable), QStringLiteral("standard")}}}});
}

} // namespace
