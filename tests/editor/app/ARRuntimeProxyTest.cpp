/*
 * Drives ARRuntimeProxy from both sides: tests start runs through run() and runElement() as the
 * editor does, or call the static callbacks that the engine is given at its start. What comes of
 * it is read from the proxy's signals, from dialogs answered by simulated prompts, and from a pipe
 * in place of the console. The proxy and the engine belong to the process and outlive a test, so
 * whatever a test hooks into them (connections, prompts, clock, console descriptor) must be taken
 * out again before the objects behind it are destroyed. Script files live in a temporary folder of
 * the fixture.
 */
#include "editor/app/ARRuntimeProxy.h"
#include "editor/app/ConsolePrompts.h"
#include "editor/app/ScriptRunOrigin.h"
#include "editor/documents/DocumentInfo.h"
#include "editor/shell/SubjectCodeDialog.h"
#include "engine/language/KeywordCodes.h"
#include "engine/native/host/EngineHost.h"
#include "engine/native/host/Manager.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/WatchingPrompts.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

using arvella::RuntimeMessageKind;
using arvella::platform::DialogAnswer;
using arvella::platform::SimPrompts;

namespace {

// The read end of a pipe that stands in for the console.
class ConsolePipe
{
public:
    ConsolePipe()
    {
        // Without O_NONBLOCK, take() would hang on an empty pipe, because the write end stays open
        // in this same process. O_CLOEXEC keeps both ends out of any program started meanwhile. On
        // failure both ends are -1, which the destructor skips.
        if (pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~ConsolePipe()
    {
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    int writeEnd() const { return m_fds[1]; }
    // Drains the pipe, so a call returns just what was written since the call before. The loop
    // ends when read() reports -1 for a pipe that is empty for now.
    QByteArray take()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(m_fds[0], buffer, sizeof buffer)) > 0)
            bytes.append(buffer, count);
        return bytes;
    }

private:
    int m_fds[2] = {-1, -1};
};

class ARRuntimeProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Widgets need the application object, so it is made before the engine starts and before
        // any dialog is built.
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        // As the program starts it: debug breaks open the debug-watch dialog.
        static const bool started = arvella::initializeEngine(QByteArray(), &ARRuntimeProxy::notifyCallback,
                                                              &ARRuntimeProxy::debugCallback);
        // The static variable limits the engine's start to the first test in the process; later
        // tests check the result kept from then.
        ASSERT_TRUE(started);
        arvella::platform::setPromptsForTesting(&prompts);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The prompts are a member of the fixture and are destroyed right after this, so the
        // platform must let go of the pointer first.
        arvella::platform::setPromptsForTesting(nullptr);
        // Back to standard error: a test's pipe was closed when its ConsolePipe went out of scope.
        ARRuntimeProxy::instance()->setConsoleDescriptor(2);
    }

    // Returns the full path. The file is flushed and closed as the function returns, so the engine
    // can read it straight away.
    QString writeScript(const char* name, const char* text)
    {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    SimPrompts prompts;
    QTemporaryDir folder;
};

TEST_F(ARRuntimeProxyTest, TheSubjectDialogAsksOnlyForMissingIdsAndCopiesThemBackOnRun)
{
    // The answer's third part fills dialog fields by widget name and the last part names the
    // button pressed. A nullopt answer means two things: in the first row no dialog is due, in the
    // last one the dialog opens and finds no answer queued, which counts as cancelling.
    const struct
    {
        const char* what;
        const char* subject;
        const char* group;
        std::optional<DialogAnswer> answer;
        bool dialogShown;
        int result;
        const char* subjectAfter;
        const char* groupAfter;
    } cases[] = {
        {"both ids given", "7", "2", std::nullopt, false, ARRuntimeProxy::IdsRun, "7", "2"},
        {"Run with the typed subject", "", "2", DialogAnswer{{}, {}, {{"subjectEdit", "31"}}, "runButton"}, true,
         ARRuntimeProxy::IdsRun, "31", "2"},
        {"Cancel keeps the ids", "5", "", DialogAnswer{{}, {}, {{"subjectEdit", "9"}}, "cancelButton"}, true,
         ARRuntimeProxy::IdsCancel, "5", ""},
        {"no answer (Escape) cancels", "", "", std::nullopt, true, ARRuntimeProxy::IdsCancel, "", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        if (entry.answer)
            prompts.queueDialogAnswer(*entry.answer);
        // The prompts collect dialogs over all rows, so a row is judged by the difference.
        const qsizetype dialogsBefore = prompts.askedDialogs().size();
        QString subject = QString::fromLatin1(entry.subject);
        QString group = QString::fromLatin1(entry.group);
        // Both ids are passed by reference. Run writes the typed "31" back, while Cancel drops the
        // typed "9" and leaves "5".
        EXPECT_EQ(ARRuntimeProxy::instance()->askSubjectAndGroupIds(subject, group), entry.result);
        EXPECT_EQ(prompts.askedDialogs().size() - dialogsBefore, entry.dialogShown ? 1 : 0);
        EXPECT_EQ(subject, QString::fromLatin1(entry.subjectAfter));
        EXPECT_EQ(group, QString::fromLatin1(entry.groupAfter));
    }
}

TEST_F(ARRuntimeProxyTest, TheDialogIsPrefilledWithTheGivenId)
{
    // The missing subject id starts as "1"; the given group id is kept.
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {}, QStringLiteral("runButton")});
    QString subject;
    QString group = QStringLiteral("4");
    ASSERT_EQ(ARRuntimeProxy::instance()->askSubjectAndGroupIds(subject, group), ARRuntimeProxy::IdsRun);
    // The queued answer presses Run without typing, so what comes back is what the dialog was
    // filled with.
    EXPECT_EQ(subject, QStringLiteral("1"));
    EXPECT_EQ(group, QStringLiteral("4"));
}

TEST_F(ARRuntimeProxyTest, RunResultsFollowTheDialogAndTheMode)
{
    // A script the engine cannot build, so every run fails whatever the engine can run.
    const char* const script = "<trial t>\n/stimulustimes = [1 = nosuchstimulus]\n</trial>\n";
    const QString path = writeScript("broken.arx", script);
    const QString text = QString::fromLatin1(script);
    // The same broken script ends differently by mode: monkey and fast report CompletedWithErrors,
    // human opens the editor. The executions column is the number of start signals and of end
    // signals alike.
    const struct
    {
        const char* what;
        const char* subject;
        const char* mode;
        int result;
        int executions;
    } cases[] = {
        {"cancelled in the dialog: nothing starts", "", "monkey", ARRuntimeProxy::Canceled, 0},
        {"monkey with errors", "1", "monkey", ARRuntimeProxy::CompletedWithErrors, 1},
        {"the mode in any case", "1", "FaSt", ARRuntimeProxy::CompletedWithErrors, 1},
        {"human with errors opens the editor", "1", "human", ARRuntimeProxy::EditorOpened, 1},
        {"no mode runs as human", "1", "", ARRuntimeProxy::EditorOpened, 1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ARRuntimeProxy* proxy = ARRuntimeProxy::instance();
        QSignalSpy starts(proxy, &ARRuntimeProxy::startRuntimeExecution);
        QSignalSpy ends(proxy, &ARRuntimeProxy::endRuntimeExecution);
        QString subject = QString::fromLatin1(entry.subject);
        // The group is given in every row, so a missing subject alone opens the dialog. No answer
        // is queued for it, which cancels the run.
        QString group = QStringLiteral("1");
        EXPECT_EQ(proxy->run(path, text, group, subject, QString::fromLatin1(entry.mode), QString(), QString()),
                  entry.result);
        EXPECT_EQ(starts.count(), entry.executions);
        // A run that fails to build still sends its end signal, so listeners see starts and ends
        // in pairs.
        EXPECT_EQ(ends.count(), entry.executions);
    }
}

TEST_F(ARRuntimeProxyTest, AMessageFromTheGuiThreadIsPublishedWithItsOriginBeforeTheCallbackReturns)
{
    ARRuntimeProxy* proxy = ARRuntimeProxy::instance();
    ConsolePipe console;
    proxy->setConsoleDescriptor(console.writeEnd());
    const DocumentInfoPointer document(new DocumentInfo);
    document->setPath(QStringLiteral("/scripts/origin.arx"));
    QStringList order;
    // The handler gets the message by reference and is called directly, so the document it sets is
    // already in place when notify goes out.
    const auto decorated = QObject::connect(proxy, &ARRuntimeProxy::decorate, [&](RuntimeMessage& message) {
        // A message that arrives with a document has been through here before. The extra words
        // would then break the expected text, which catches a second decorate.
        order << QStringLiteral("decorate ") + message.text()
                     + (message.documentInfo() ? QStringLiteral(" decorated twice") : QString());
        message.setDocumentInfo(document);
    });
    const auto published = QObject::connect(proxy, &ARRuntimeProxy::notify, [&order](const RuntimeMessage& message) {
        order << QStringLiteral("notify ") + message.text() + QLatin1Char(' ')
                     + (message.documentInfo() ? message.documentInfo()->title() : QStringLiteral("no origin"));
    });

    ARRuntimeProxy::notifyCallback(arvella::RuntimeMessage(RuntimeMessageKind::Message, QStringLiteral("direct")));
    // No events were processed since the callback, so both entries show that the two signals were
    // sent within the call, decorate first. The title is the file name of the document's path.
    EXPECT_EQ(order, (QStringList{QStringLiteral("decorate direct"), QStringLiteral("notify direct origin.arx")}));

    // From another thread the message waits for the GUI thread's event loop.
    order.clear();
    std::thread other([] {
        ARRuntimeProxy::notifyCallback(arvella::RuntimeMessage(RuntimeMessageKind::Message, QStringLiteral("queued")));
    });
    other.join();
    // The join means that the callback has returned on its thread, so an empty list shows that the
    // message was posted and not delivered there.
    EXPECT_TRUE(order.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QStringList{QStringLiteral("decorate queued"), QStringLiteral("notify queued origin.arx")}));
    // The handlers refer to locals of this test while the proxy lives on, so a connection left
    // behind would write to dead objects.
    QObject::disconnect(decorated);
    QObject::disconnect(published);
}

TEST_F(ARRuntimeProxyTest, ErrorsAndWarningsAreEchoedWithControlCharactersShownAsQuestionMarks)
{
    ARRuntimeProxy* proxy = ARRuntimeProxy::instance();
    ConsolePipe console;
    proxy->setConsoleDescriptor(console.writeEnd());
    // A line is built as kind, element, attribute, text. Type 45 with the name "t1" reads
    // "trial.t1", type 43 without a name reads just "text", and -1 leaves the element out. In the
    // first row the escape character becomes "?" while the printable "[2J" stays, so a terminal
    // sees no control sequence. Text and Data messages write nothing.
    const struct
    {
        RuntimeMessageKind kind;
        const char* text;
        int elementType;
        const char* name;
        const char* attribute;
        const char* echo; // empty: nothing written
    } cases[] = {
        {RuntimeMessageKind::ScriptError, "bad \x1b[2Jvalue", 45, "t1", "/validresponse",
         "ScriptError: trial.t1 /validresponse: bad ?[2Jvalue\n"},
        {RuntimeMessageKind::ExecutionError, "File not found.", -1, "", "", "ExecutionError: File not found.\n"},
        {RuntimeMessageKind::ScriptWarning, "obsolete\x07", 43, "", "", "ScriptWarning: text: obsolete?\n"},
        {RuntimeMessageKind::Debug, "watch", -1, "", "", "Debug: watch\n"},
        {RuntimeMessageKind::Text, "progress", -1, "", "", ""},
        // A message says where a backup save put the rows that missed their data file.
        {RuntimeMessageKind::Message, "Backup save to /tmp/x.ardat succeeded.", -1, "", "",
         "Message: Backup save to /tmp/x.ardat succeeded.\n"},
        {RuntimeMessageKind::Data, "/tmp/data.ardat", -1, "", "", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        ARRuntimeProxy::notifyCallback(arvella::RuntimeMessage(entry.kind, QString::fromLatin1(entry.text),
                                                               entry.elementType, QString::fromLatin1(entry.name),
                                                               QString::fromLatin1(entry.attribute)));
        // The pipe is emptied after every message, so a row is compared with its own bytes alone,
        // line end included.
        EXPECT_EQ(console.take(), QByteArray(entry.echo));
    }
}

TEST_F(ARRuntimeProxyTest, ACommandLineRunEchoesEveryBoxButNoDialogField)
{
    // The cast to SimPrompts below is unchecked and holds only for the simulated backend.
    if (arvella::platform::selectedBackend() != arvella::platform::Backend::Sim)
        GTEST_SKIP() << "forwards to the process's own prompts, which must be the simulated ones here";
    // This test is about installed prompts, so the fixture's own are withdrawn first.
    arvella::platform::setPromptsForTesting(nullptr);
    auto& backend = static_cast<SimPrompts&>(arvella::platform::backendPrompts());
    ConsolePipe console;
    ConsolePrompts echoing(console.writeEnd());
    arvella::platform::installPrompts(&echoing);

    // The answer is queued at the backend. Getting Cancel back through the echoing prompts, and
    // finding the box in the backend's list, shows that they pass question and answer on.
    backend.queueAnswer(arvella::platform::MessageAnswer::Cancel);
    EXPECT_EQ(arvella::platform::prompts().messageBox(QStringLiteral("An Arvella Experiment is already running"),
                                                      QStringLiteral("Arvella Experiment"),
                                                      arvella::platform::MessageButtons::OkCancel,
                                                      arvella::platform::MessageIcon::Error),
              arvella::platform::MessageAnswer::Cancel);
    EXPECT_EQ(console.take(), QByteArray("Arvella Experiment: An Arvella Experiment is already running\n"));
    EXPECT_EQ(backend.askedBoxes().last().caption, QStringLiteral("Arvella Experiment"));

    // The dialog is given a subject id that must not show up on the console. No answer is queued,
    // so it ends as cancelled.
    SubjectCodeDialog dialog(false, QStringLiteral("secret-subject"), QString());
    EXPECT_EQ(arvella::platform::prompts().execDialog(dialog), SubjectCodeDialog::Cancel);
    EXPECT_TRUE(console.take().isEmpty());
    // The echoing prompts are a local object, so they are uninstalled before the scope ends.
    arvella::platform::installPrompts(nullptr);
}

// ---- Debug breaks

// A trial that waits a moment for a response that a monkey gives.
const char* const DebugScript = "<text greeting>\n/items = (\"Hello!\")\n</text>\n"
                                "<trial hello>\n/stimulustimes = [0 = greeting]\n/validresponse = (\" \")\n"
                                "%1</trial>\n<block main>\n/trials = [1 = hello]\n</block>\n";

TEST_F(ARRuntimeProxyTest, ADebugBreakShowsTheWatchDialogOverTheRunWindowAndEmitsDebugOnce)
{
    // Two roads to the same break: the script calls debugbreak() itself, or the user presses
    // Ctrl+D in the run window. The attribute is put in place of %1 in the trial.
    const struct
    {
        const char* what;
        const char* trialAttribute;
        bool pressCtrlD;
    } cases[] = {
        {"the script breaks", "/ontrialend = [script.debugbreak()]\n", false},
        {"Ctrl+D", "/ontrialbegin = [values.x = 1]\n", true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        QString text = QString::fromLatin1(DebugScript).arg(QString::fromLatin1(entry.trialAttribute));
        // The Ctrl+D row assigns values.x, so its script needs a values element that declares x.
        if (entry.pressCtrlD)
            text.prepend(QStringLiteral("<values>\n/x = 0\n</values>\n"));
        const QString path = writeScript("debug.arx", text.toUtf8().constData());
        ARRuntimeProxy* proxy = ARRuntimeProxy::instance();
        int debugs = 0;
        bool parentWasRunWindow = false;
        bool scriptWasCurrent = false;
        // The cursor's count over the run before the break, and when the dialog had closed.
        int cursorCountBefore = 0;
        int cursorCountAfter = 0;
        // The signal's two pointers are compared with the current window and script at this
        // moment, since both may be gone once run() returns.
        const auto connection = QObject::connect(proxy, &ARRuntimeProxy::debug, [&](void* parent, void* script) {
            ++debugs;
            if (arvella::RunWindow* window = arvella::RunWindow::current())
                cursorCountAfter = window->cursorShowCount();
            parentWasRunWindow = parent == arvella::RunWindow::current();
            scriptWasCurrent = script == arvella::Script::current();
        });
        // Ctrl+D as soon as the run window shows.
        bool pressed = false;
        // run() does not return until the script has ended, so the key press and the cursor change
        // have to come from a timer that fires while it pumps events.
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            arvella::RunWindow* window = arvella::RunWindow::current();
            // The cursor hidden over the run, as a trial without mouse input has it.
            if (window != nullptr && debugs == 0) {
                // The cursor shows while its count is 0 or more, so the count is lowered until it
                // falls below zero. This stops once a break was seen, which keeps the count taken
                // before it.
                while (window->cursorShowCount() >= 0)
                    window->showCursor(false);
                cursorCountBefore = window->cursorShowCount();
            }
            // The run window may exist before its native window does; the press waits for a later
            // tick until windowHandle() is there.
            if (!entry.pressCtrlD || pressed || window == nullptr || window->windowHandle() == nullptr)
                return;
            // Set before the event is sent: the press may pump events itself, and a tick arriving
            // meanwhile must not send another Ctrl+D and cause a second break.
            pressed = true;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
            // Sent to the QWindow and not to a widget, the way input from the windowing system
            // enters.
            QCoreApplication::sendEvent(window->windowHandle(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::ControlModifier);
            QCoreApplication::sendEvent(window->windowHandle(), &release);
        });
        presser.start(1);
        // The dialog as it is shown: over the run window, never ending the program when it
        // closes, with the mouse cursor visible.
        arvella::testsupport::WatchingPrompts watching(prompts);
        // These start at the values that fail the checks below, so a dialog that does not open
        // cannot pass for a correct one.
        bool ownedByRunWindow = false;
        bool quitsOnClose = true;
        int cursorCountWhileOpen = -1;
        watching.onDialog = [&](QDialog& dialog) {
            arvella::RunWindow* window = arvella::RunWindow::current();
            ownedByRunWindow = window != nullptr && dialog.parentWidget() == window;
            quitsOnClose = dialog.testAttribute(Qt::WA_QuitOnClose);
            cursorCountWhileOpen = window != nullptr ? window->cursorShowCount() : -1;
        };
        arvella::platform::setPromptsForTesting(&watching);
        const int dialogsBefore = int(prompts.askedDialogs().size());
        QString subject = QStringLiteral("1");
        QString group = QStringLiteral("1");
        proxy->run(path, text, group, subject, QStringLiteral("monkey"), QString(), QString());
        // The watching prompts are local to this row, so the fixture's come back before the row
        // ends. Dialogs were still recorded in the fixture's prompts, which the watching ones
        // wrap.
        arvella::platform::setPromptsForTesting(&prompts);
        presser.stop();
        QObject::disconnect(connection);
        EXPECT_TRUE(ownedByRunWindow);
        EXPECT_FALSE(quitsOnClose);
        EXPECT_GE(cursorCountWhileOpen, 0);
        // The dialog raises the count to make the cursor visible and must undo exactly that: with
        // -1 before the break, the count is 0 or more while the dialog is open and -1 again
        // afterwards.
        EXPECT_EQ(cursorCountAfter, cursorCountBefore);
        // Proves that the cursor really was hidden; had the timer not got to it, both counts would
        // be 0 and the comparison above would hold by accident.
        EXPECT_LT(cursorCountBefore, 0);

        EXPECT_EQ(debugs, 1);
        EXPECT_TRUE(parentWasRunWindow);
        EXPECT_TRUE(scriptWasCurrent);
        // Stops the test here when no dialog came, because last() needs an entry in the list.
        ASSERT_EQ(prompts.askedDialogs().size(), dialogsBefore + 1);
        EXPECT_EQ(prompts.askedDialogs().last().objectName, QStringLiteral("DebugWatchDialog"));
    }
}

TEST_F(ARRuntimeProxyTest, ADebugCallWithoutWindowOrScriptDoesNothing)
{
    ARRuntimeProxy* proxy = ARRuntimeProxy::instance();
    QSignalSpy debugs(proxy, &ARRuntimeProxy::debug);
    ARRuntimeProxy::debugCallback(nullptr, nullptr);
    EXPECT_EQ(debugs.count(), 0);
    // The dialog list is checked besides the signal, since a dialog could open without the signal
    // being sent.
    EXPECT_TRUE(prompts.askedDialogs().isEmpty());
}

// ---- Single elements

TEST_F(ARRuntimeProxyTest, RunElementRunsOneElementOfTheLoadedScriptAndReleasesTheRun)
{
    // The first expt breaks into the debugger, which tells which expt ran.
    const char* const script = "<text greeting>\n/items = (\"Hello!\")\n</text>\n"
                               "<trial hello>\n/stimulustimes = [0 = greeting]\n/timeout = 20\n</trial>\n"
                               "<block main>\n/trials = [1 = hello]\n</block>\n"
                               "<expt first>\n/blocks = [1 = main]\n/onexptbegin = [script.debugbreak()]\n</expt>\n"
                               "<expt second>\n/blocks = [1 = main]\n</expt>\n";
    const QString path = writeScript("elements.arx", script);
    namespace element = arvella::element;
    // Result 0 means that the element ran, 1 that it did not. The block is asked for as "MAIN" but
    // declared as "main", so case does not matter in the lookup. The debugs column tells the two
    // expts apart: the first breaks once, the second not at all.
    const struct
    {
        const char* what;
        int type;
        const char* name;
        int result;
        const char* message; // the execution error sent, if any
        int debugs;          // breaks seen: the first expt ran
        bool hidesWindow;
    } cases[] = {
        {"defaults cannot run alone", element::defaults, "", 1, nullptr, 0, false},
        {"a missing trial", element::trial, "nosuch", 1, "Could not find trial 'nosuch'", 0, false},
        {"a missing stimulus", element::text, "nosuch", 1, "Could not find stimulus 'nosuch'", 0, false},
        {"a missing block", element::block, "nosuch", 1, "Could not find block 'nosuch'", 0, false},
        {"a missing expt", element::expt, "nosuch", 1, "Could not find expt 'nosuch'", 0, false},
        {"a missing page", element::page, "nosuch", 1, "Could not find page 'nosuch'", 0, false},
        {"a trial", element::trial, "hello", 0, nullptr, 0, true},
        {"a block", element::block, "MAIN", 0, nullptr, 0, true},
        {"a text stimulus", element::text, "greeting", 0, nullptr, 0, true},
        {"the first expt by an empty name", element::expt, "", 0, nullptr, 1, true},
        {"the second expt by name", element::expt, "second", 0, nullptr, 0, true},
    };
    ARRuntimeProxy* proxy = ARRuntimeProxy::instance();
    // The clock of the runs, on which a participant presses the space bar that ends a stimulus's
    // preview.
    arvella::platform::SimClock clock{1'000'000};
    // The clock is shared by all rows and keeps its count from one to the next, so events are
    // scheduled relative to its current count.
    arvella::platform::setClockForTesting(&clock);
    QWidget editor;
    editor.show();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // The handler looks the window up when it comes due, not now: no run window exists yet,
        // and a row that fails at once may leave its event waiting on the clock.
        clock.schedule(clock.counts() + 1'000'000, [] {
            if (arvella::RunWindow* window = arvella::RunWindow::current()) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QCoreApplication::sendEvent(window->windowHandle(), &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QCoreApplication::sendEvent(window->windowHandle(), &release);
            }
        });
        // A run releases the script when it ends, as checked below, so every row loads it again.
        ASSERT_TRUE(arvella::loadScript(path, QString::fromLatin1(script), QStringLiteral("1"), QStringLiteral("1"),
                                        QString()));
        ASSERT_NE(arvella::Manager::current(), nullptr);
        // The rows before may have hidden the editor and shown it again, which can cost it its
        // activation. It is made the active window anew and checked, as the watcher follows the
        // active window.
        QApplication::setActiveWindow(&editor);
        QWidget* active = QApplication::activeWindow();
        ASSERT_EQ(active, &editor);
        QSignalSpy starts(proxy, &ARRuntimeProxy::startRuntimeExecution);
        QSignalSpy ends(proxy, &ARRuntimeProxy::endRuntimeExecution);
        QStringList errors;
        bool hiddenWhileRunning = false;
        const auto published = QObject::connect(proxy, &ARRuntimeProxy::notify, [&](const RuntimeMessage& message) {
            if (message.kind() == RuntimeMessageKind::ExecutionError)
                errors << message.text();
        });
        int debugs = 0;
        const auto broke = QObject::connect(proxy, &ARRuntimeProxy::debug, [&](void*, void*) { ++debugs; });
        const auto started = QObject::connect(proxy, &ARRuntimeProxy::startRuntimeExecution, [] {});
        // The window is looked at while the element runs: at the trial's data step the run window
        // is up; the debug break and the monkey's pumps give the event loop a turn.
        QTimer watcher;
        // The flag is only ever set, so a single turn of the event loop with the run window up and
        // the editor hidden is enough.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (arvella::RunWindow::current() != nullptr && active != nullptr && !active->isVisible())
                hiddenWhileRunning = true;
        });
        // An interval of 0 fires whenever the event loop has nothing else to do, which gives the
        // best chance of a look during a short run.
        watcher.start(0);

        EXPECT_EQ(proxy->runElement(entry.type, QString::fromLatin1(entry.name)), entry.result);
        watcher.stop();
        // The handlers refer to variables of this row. Left connected, they would be called in the
        // next row after those variables are gone.
        QObject::disconnect(published);
        QObject::disconnect(broke);
        QObject::disconnect(started);

        // Unlike a run cancelled in the ids dialog, an element that cannot be found still sends
        // one start and one end.
        EXPECT_EQ(starts.count(), 1);
        EXPECT_EQ(ends.count(), 1);
        EXPECT_EQ(arvella::Manager::current(), nullptr);
        // Joining the texts makes a second, unexpected error fail the comparison too.
        EXPECT_EQ(errors.join(QLatin1Char('|')).toStdString(), entry.message ? entry.message : "");
        EXPECT_EQ(debugs, entry.debugs);
        // The editor must be back on screen after every row, whether or not the run had hidden it.
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(hiddenWhileRunning, entry.hidesWindow);
        // Nothing is recorded.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("elements.arx")});
    }
    // The clock is a local object and must be taken out before it is destroyed.
    arvella::platform::setClockForTesting(nullptr);
}

// ---- The command-line road

TEST_F(ARRuntimeProxyTest, ACommandLineRunGivesEveryUnclaimedMessageTheScriptsOrigin)
{
    // The stimulus does not exist, so the run is certain to send messages whose origin can be
    // looked at.
    const char* const script = "<trial t>\n/stimulustimes = [1 = nosuchstimulus]\n</trial>\n";
    const QString path = writeScript("road.arx", script);
    ARRuntimeProxy* proxy = ARRuntimeProxy::instance();
    QStringList origins;
    const auto published = QObject::connect(proxy, &ARRuntimeProxy::notify, [&](const RuntimeMessage& message) {
        origins << (message.documentInfo() ? message.documentInfo()->path() : QStringLiteral("none"));
    });
    {
        // The origin works for as long as this object lives, so it needs a name and a scope around
        // the run.
        const ScriptRunOrigin origin(path);
        EXPECT_EQ(origin.documentInfo()->controller(), nullptr);
        QString subject = QStringLiteral("1");
        QString group = QStringLiteral("1");
        proxy->run(path, QString::fromLatin1(script), group, subject, QStringLiteral("monkey"), QString(), QString());
        // Needed before the comparison: with no messages, both lists would be empty and equal.
        ASSERT_FALSE(origins.isEmpty());
        EXPECT_EQ(origins, QStringList(origins.size(), path));

        // A message that a document claimed first keeps its own origin.
        const DocumentInfoPointer claimed(new DocumentInfo);
        claimed->setPath(QStringLiteral("/elsewhere.arx"));
        RuntimeMessage message{arvella::RuntimeMessage(RuntimeMessageKind::Message, QStringLiteral("claimed"))};
        message.setDocumentInfo(claimed);
        // The signal is sent by hand with a document already set. The origin's handler has to
        // notice that and leave the message alone.
        emit proxy->decorate(message);
        EXPECT_EQ(message.documentInfo()->path(), QStringLiteral("/elsewhere.arx"));
    }
    // Afterwards messages are left alone.
    origins.clear();
    // The origin object ended with the block above. The callback runs on the GUI thread, so the
    // message is published before the next line.
    ARRuntimeProxy::notifyCallback(arvella::RuntimeMessage(RuntimeMessageKind::Message, QStringLiteral("later")));
    EXPECT_EQ(origins, QStringList{QStringLiteral("none")});
    QObject::disconnect(published);
}

} // namespace
