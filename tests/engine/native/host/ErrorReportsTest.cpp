/*
 * Checks the texts, kinds and return values that the error-report functions give for errno values,
 * file errors, engine errors and result codes, and the message box and console output that go with
 * them. Fixture tests run with a current script whose context hands each message to recordMessage,
 * which stores it in g_received for the test to read back. The console tests look at the stderr
 * descriptor instead, first as a pipe and then as a pseudo-terminal. Where a function reads errno,
 * the test sets errno directly before the call, because library calls in between may change it.
 */
#include "engine/native/host/ErrorReports.h"
#include "engine/script/Script.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace arvella;

namespace {

// Global because the context is given a plain function, which has no fixture object to store into.
std::vector<RuntimeMessage> g_received;

void recordMessage(const RuntimeMessage& message)
{
    g_received.push_back(message);
}

class ErrorReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list outlives a single test, so it is emptied before the new script can report
        // anything.
        g_received.clear();
        script = Script::create(&context);
    }
    void TearDown() override { script.reset(); }

    // The one message a report sent.
    RuntimeMessage single()
    {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void.
        // An empty list yields a default message, so the caller's comparisons fail without calling
        // back() on an empty vector.
        EXPECT_EQ(g_received.size(), 1u);
        return g_received.empty() ? RuntimeMessage() : g_received.back();
    }

    // Declared before script and so destroyed after it: the script is created with a pointer to
    // this context.
    arvella::testing::CapturingContext context{&recordMessage};
    std::unique_ptr<Script> script;
};

// Runs write with stderr pointing at fd and restores stderr afterwards.
void withStderr(int fd, const std::function<void()>& write)
{
    // dup2 below closes what descriptor 2 stood for, so a copy is kept to bring it back.
    const int saved = dup(STDERR_FILENO);
    // A failure leaves only this helper: write is then not run and the calling test goes on.
    ASSERT_GE(saved, 0);
    dup2(fd, STDERR_FILENO);
    write();
    // Besides restoring stderr, this drops the copy of fd held by descriptor 2. While that copy
    // lived, a pipe behind fd would not report its end.
    dup2(saved, STDERR_FILENO);
    close(saved);
}

// Reads until read returns 0 or an error. A blocking pipe gets there once its write ends are
// closed, a non-blocking terminal once nothing is waiting.
QByteArray readAvailable(int fd)
{
    QByteArray bytes;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

// What writeConsoleMessage wrote to stderr when stderr is a pipe.
QByteArray consoleOutput(RuntimeMessageKind kind, const QString& text)
{
    int pipeFds[2];
    // The text returned here equals no expected output, so a missing pipe shows up as a failed
    // comparison.
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    withStderr(pipeFds[1], [&] { writeConsoleMessage(kind, text); });
    // The last write end has to go before the reading starts, or read would wait for more data
    // after the final byte. Nothing empties the pipe while write runs, so the text must fit its
    // buffer.
    close(pipeFds[1]);
    const QByteArray output = readAvailable(pipeFds[0]);
    close(pipeFds[0]);
    return output;
}

// The error number is also the return value. With ENOENT, which is 2, the text starts "System
// error 2: " and the system's description follows; 0 has no description but is still sent as an
// execution error.
TEST_F(ErrorReports, SystemErrors)
{
    struct Case
    {
        int error;
        QString sent;
    };
    const Case cases[] = {
        {0, "Unknown system error.  Line 12, File native\\Test"},
        {ENOENT, "System error 2: No such file or directory Line 12, File native\\Test"},
        {EACCES, "System error 13: Permission denied Line 12, File native\\Test"},
    };
    for (const Case& c : cases) {
        g_received.clear();
        // Set after the list is cleared and directly before the call, so nothing else can
        // overwrite it.
        errno = c.error;
        EXPECT_EQ(reportSystemError("", 12, "native\\Test"), quint32(c.error));
        const RuntimeMessage message = single();
        EXPECT_EQ(message.text(), c.sent);
        EXPECT_EQ(message.kind(), RuntimeMessageKind::ExecutionError);
        EXPECT_EQ(message.elementType(), -1);
    }
}

TEST_F(ErrorReports, SerialConnectionTextIsReturnedNotSent)
{
    // The text names the caller's file: here this test's.
    errno = 0;
    EXPECT_EQ(serialConnectionErrorText("", 88),
              "Unknown system error. \nLine 88, File native\\host\\ErrorReportsTest");
    // Set again because the expectation above may have changed errno. This text puts the line and
    // file on a line of their own, where the sent reports use a space.
    errno = EBUSY;
    EXPECT_EQ(serialConnectionErrorText("", 90),
              "System error 16: Device or resource busy\nLine 90, File native\\host\\ErrorReportsTest");
    EXPECT_TRUE(g_received.empty());
}

// Reports name a source file by its folder below engine/ and its name, however the compiler
// spelled the path.
TEST(ErrorReportSources, NamesAreFolderAndFileBelowTheEngine)
{
    // The cut is made at the last engine folder: "/src/engine/tools/engine/data/DataFile.cpp"
    // gives data\DataFile, not tools\engine\data\DataFile. Both slash directions are accepted, the
    // extension is dropped, and a path without an engine folder keeps just the file name.
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/build/arvella/engine/native/window/RunWindow.cpp", "native\\window\\RunWindow"},
        {"../../engine/files/Path.cpp", "files\\Path"},
        {"engine/host/Logger.cpp", "host\\Logger"},
        {"/src/engine/tools/engine/data/DataFile.cpp", "data\\DataFile"},
        {"C:\\src\\engine\\files\\PathWeb.cpp", "files\\PathWeb"},
        {"/elsewhere/tool.cpp", "tool"},
        {"Makefile", "Makefile"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reports::sourceName(c.path), QString::fromLatin1(c.name)) << c.path;
}

TEST_F(ErrorReports, LastErrorTextLeavesTextAloneWithoutError)
{
    QString text = "untouched";
    // With errno 0 the result is 0 and the text is not written, so a caller must look at the
    // result before using the text.
    errno = 0;
    EXPECT_EQ(lastErrorText(text, ""), 0u);
    EXPECT_EQ(text, "untouched");
    errno = EACCES;
    EXPECT_EQ(lastErrorText(text, "libcurl"), quint32(EACCES));
    EXPECT_EQ(text, "Permission denied");
}

// Only a script that is being built turns the report into a debug line. A finished script and no
// script at all both give an execution error.
TEST_F(ErrorReports, FileErrorsWhileBuildingAreDebugLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.txt");

    struct Case
    {
        bool haveScript;
        bool building;
        bool openMissing;
        RuntimeMessageKind kind;
    };
    const Case cases[] = {
        {true, true, true, RuntimeMessageKind::Debug},
        {true, false, true, RuntimeMessageKind::ExecutionError},
        {false, false, true, RuntimeMessageKind::ExecutionError},
        {true, true, false, RuntimeMessageKind::Debug},
        {false, false, false, RuntimeMessageKind::ExecutionError},
    };
    for (const Case& c : cases) {
        g_received.clear();
        // Drops the script of SetUp or of the previous case first, so the cases without a script
        // really have none and the others never hold two.
        script.reset();
        if (c.haveScript) {
            script = Script::create(&context);
            script->setBuilding(c.building);
        }
        QFile file(missing);
        // The failed open is what gives the file its error. A file that was not opened has none,
        // and its report leaves out the description and number.
        if (c.openMissing) {
            EXPECT_FALSE(file.open(QIODevice::ReadOnly));
        }
        RuntimeMessage message;
        if (c.haveScript) {
            reportFileError(file, 7, "native\\Test");
            message = single();
        } else {
            // No script, so no host: the execution error goes to stderr.
            testsupport::StderrCapture capture;
            reportFileError(file, 7, "native\\Test");
            const QString written = QString::fromLocal8Bit(capture.finish());
            EXPECT_TRUE(g_received.empty());
            ASSERT_TRUE(written.startsWith(QStringLiteral("ExecutionError: ")) && written.endsWith(u'\n'))
                << written.toStdString();
            // Strips the 16 characters of "ExecutionError: " and the final newline, so that the
            // checks below serve both ways of sending.
            message = RuntimeMessage(RuntimeMessageKind::ExecutionError, written.mid(16).chopped(1));
        }
        EXPECT_EQ(message.kind(), c.kind) << c.haveScript << c.building << c.openMissing;
        if (c.openMissing) {
            EXPECT_EQ(message.text(),
                      QString("File error No such file or directory (2) '%1' Line 7, File native\\Test")
                          .arg(missing));
            EXPECT_EQ(lastErrorDetail(), "No such file or directory (Error code: 2)");
        } else {
            EXPECT_EQ(message.text(), QString("File error '%1' Line 7, File native\\Test").arg(missing));
            // Without an error the detail still has Qt's own error string, with code 0.
            EXPECT_EQ(lastErrorDetail(), file.errorString() + " (Error code: 0)");
        }
    }
    // The last case runs without a script, so no current one may be left behind by the earlier
    // cases.
    EXPECT_EQ(Script::current(), nullptr);
}

TEST_F(ErrorReports, EngineErrors)
{
    // The two overloads differ in more than the text: line and file alone give -1 and a debug
    // line, a leading text gives false and an execution error.
    EXPECT_EQ(reportEngineError(31, "Manager"), -1);
    EXPECT_EQ(reportEngineError("no display", 44, "native\\RunWindow"), false);
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].kind(), RuntimeMessageKind::Debug);
    EXPECT_EQ(g_received[0].text(), "Arvella Error: Line 31, File Manager. ");
    EXPECT_EQ(g_received[1].kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_EQ(g_received[1].text(), "Arvella Error: no display, Line 44, File native\\RunWindow. ");
}

// Codes without the top bit are no failures and give an empty text. From 0x80040201 to 0x8004FFFF
// the number counts from 0x80040200: 0xFFFF - 0x0200 is 65023. 0x80040200 itself would be number 0
// and is treated as unknown.
TEST(ErrorCodeText, Codes)
{
    struct Case
    {
        // Unsigned, because the failure codes do not fit a qint32 literal without narrowing; the
        // call casts them to negative values.
        quint32 code;
        QString expected;
    };
    const Case cases[] = {
        {0, ""},
        {1, ""},
        {0x7FFFFFFF, ""},
        {0x80004005, "Unspecified error"},
        {0x8000FFFF, "Catastrophic failure"},
        {0x80004001, "Not implemented"},
        {0x80070005, "Access is denied."},
        {0x8007000E, "Not enough memory resources are available to complete this operation."},
        {0x80070057, "The parameter is incorrect."},
        {0x80070002, "The system cannot find the file specified."},
        {0x80040201, "IDispatch error #1"},
        {0x8004FFFF, "IDispatch error #65023"},
        {0x80040200, "Unknown error 0x80040200"},
        {0x800401FF, "Unknown error 0x800401FF"},
        {0x8007FFFF, "Unknown error 0x8007FFFF"},
        {0x80000000, "Unknown error 0x80000000"},
        {0xDEADBEEF, "Unknown error 0xDEADBEEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorCodeText(qint32(c.code)), c.expected) << std::hex << c.code;
    EXPECT_EQ(hresult::fromSystemError(5), hresult::AccessDenied);
    // Zero stays zero, so success is not turned into a failure code.
    EXPECT_EQ(hresult::fromSystemError(0), 0);
}

// The low byte of the style picks the buttons and the next one the icon: 0x0304 gives YesNoCancel
// for the 4 and the Error icon for the 3. Unknown values fall back to Ok and to no icon, and an
// answer outside the box's range becomes 0.
TEST(MessageBox, StyleChoosesButtonsAndIcon)
{
    using platform::MessageButtons;
    using platform::MessageIcon;
    struct Case
    {
        quint32 style;
        int queued;
        MessageButtons buttons;
        MessageIcon icon;
        int answer;
    };
    const Case cases[] = {
        {0x1200, 1, MessageButtons::Ok, MessageIcon::Warning, 1},
        {0x0304, 5, MessageButtons::YesNoCancel, MessageIcon::Error, 5},
        {0x0102, 3, MessageButtons::RetryCancel, MessageIcon::Information, 3},
        {0x0003, 4, MessageButtons::YesNo, MessageIcon::None, 4},
        {0x0007, 1, MessageButtons::Ok, MessageIcon::None, 1},       // unknown buttons
        {0x0F01, 2, MessageButtons::OkCancel, MessageIcon::None, 2}, // unknown icon
        {0x0000, 9, MessageButtons::Ok, MessageIcon::None, 0},       // an answer no box gives
        {0x0000, 0, MessageButtons::Ok, MessageIcon::None, 0},       // the box failed
    };
    platform::SimPrompts sim;
    platform::setPromptsForTesting(&sim);
    for (const Case& c : cases) {
        // Queued before the call, because messageBox needs its answer before it returns.
        sim.queueAnswer(c.queued);
        EXPECT_EQ(messageBox("Go on?", "Arvella", c.style), c.answer) << std::hex << c.style;
        const platform::AskedMessageBox asked = sim.askedBoxes().constLast();
        EXPECT_EQ(asked.text, "Go on?");
        EXPECT_EQ(asked.caption, "Arvella");
        EXPECT_EQ(asked.buttons, c.buttons) << std::hex << c.style;
        EXPECT_EQ(asked.icon, c.icon) << std::hex << c.style;
    }
    // sim lives on this stack, so the global pointer to it must be withdrawn. The loop uses only
    // EXPECT, so a failed case still gets here.
    platform::setPromptsForTesting(nullptr);
}

// The kind decides whether anything is written, and one newline is added. An empty error writes
// nothing, not even the newline. stderr is a pipe here, so no colour codes are expected.
TEST(ConsoleMessages, OnlyErrorsWarningsAndDebugLinesAreWritten)
{
    struct Case
    {
        RuntimeMessageKind kind;
        QString text;
        QByteArray expected;
    };
    const Case cases[] = {
        {RuntimeMessageKind::ScriptError, "Missing close tag.", "Missing close tag.\n"},
        {RuntimeMessageKind::ExecutionError, "Disk full", "Disk full\n"},
        {RuntimeMessageKind::ScriptWarning, "Obsolete attribute", "Obsolete attribute\n"},
        {RuntimeMessageKind::Debug, "Arvella Error: Line 3", "Arvella Error: Line 3\n"},
        {RuntimeMessageKind::Text, "<trial t>", ""},
        {RuntimeMessageKind::ScriptBold, "Building Experiment...", ""},
        {RuntimeMessageKind::Message, "Saved", ""},
        {RuntimeMessageKind::Data, "/tmp/subject1.txt", ""},
        {RuntimeMessageKind::ExecutionError, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(consoleOutput(c.kind, c.text), c.expected) << c.text.toStdString();
}

TEST(ConsoleMessages, ErrorsAreRedAndWarningsYellowOnATerminal)
{
    // stderr is pointed at the terminal end and the output read from the master end. O_NOCTTY
    // keeps the pair from becoming the process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        ARVELLA_ENVIRONMENT_SKIP("no pseudo-terminal available");
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // The terminal end stays open between cases, so a blocking read on the master would hang once
    // the text was read.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    struct Case
    {
        RuntimeMessageKind kind;
        QByteArray colour;
    };
    const Case cases[] = {
        {RuntimeMessageKind::ScriptError, "\x1b[1;31m"},
        {RuntimeMessageKind::ExecutionError, "\x1b[1;31m"},
        {RuntimeMessageKind::ScriptWarning, "\x1b[1;33m"},
        {RuntimeMessageKind::Debug, "\x1b[1;33m"},
    };
    for (const Case& c : cases) {
        withStderr(terminal, [&] { writeConsoleMessage(c.kind, "coloured"); });
        const QByteArray output = readAvailable(master);
        // Only the start is compared, which leaves open what follows the text, such as the line
        // end that a terminal may change.
        EXPECT_TRUE(output.startsWith(c.colour + "coloured")) << output.toStdString();
    }
    close(terminal);
    close(master);
}

TEST_F(ErrorReports, ModuleInstanceIsTheProgramsHandle)
{
    const ModuleHandle first = moduleInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(moduleInstance(), first);
    // dlopen with a null name gives the handle of the main program. It counts references, so the
    // dlclose below gives back just this one.
    void* program = dlopen(nullptr, RTLD_LAZY);
    EXPECT_EQ(first, program);
    dlclose(program);
    EXPECT_TRUE(g_received.empty());
}

} // namespace
