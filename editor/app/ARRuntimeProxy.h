#pragma once

#include "editor/documents/RuntimeMessage.h"
#include "engine/host/RuntimeMessage.h"

#include <QObject>
#include <QString>

#include <memory>

namespace arvella {
class AREyeTrackerBuiltinLoader;
class RunWindow;
class Script;
} // namespace arvella

// The one object through which the program starts the in-process engine and through which the
// engine's messages come back. It runs a whole script, asks for the subject and group ids when
// they are missing, announces the start and end of every execution, turns every engine message
// into a signal (decorated by the document that started the run, then published to the message
// panels) and echoes errors and warnings to the console. Everything happens on the GUI thread: a
// run returns only when the engine has finished, and every message of the run has been published
// and echoed by then.
class ARRuntimeProxy : public QObject
{
    Q_OBJECT

public:
    // Outcomes of run(), shared with the status texts of the script documents.
    enum RunResult
    {
        CompletedWithoutErrors = 0, // "Run complete. No errors were encountered."
        CompletedWithErrors = 1,    // "Run complete. Errors were encountered."
        Canceled = 2,               // "Run canceled."
        EditorOpened = 3,           // "Editor opened."
    };

    // Answers of the subject-id dialog.
    enum IdsAnswer
    {
        IdsRun = 0,
        IdsCancel = 2,
        IdsEdit = 3,
    };

    // The process's bridge, made on the first call (which happens on the GUI thread).
    static ARRuntimeProxy* instance();

    // Runs a whole script. The ids are in and out: the subject-id dialog may fill them. The mode is
    // "human", "monkey" or "fast" in any case (anything else runs as human); the finish text goes
    // to the engine unchanged. A run that fails returns CompletedWithErrors in monkey and fast mode
    // and EditorOpened otherwise, so that a person at the machine sees the script's problems.
    int run(const QString& path, const QString& scriptText, QString& groupId, QString& subjectId,
            const QString& mode, const QString& password, const QString& finishText);

    // Runs one element of the script loaded with loadScript (a stimulus, trial, block, expt or
    // page by its element type keyword code), without recording data: 0 when it ran, 1 when it
    // did not (no such element, a type that cannot run alone, a failed start or an exception).
    // The active window is hidden while the element runs. Afterwards the engine's run is released
    // whatever happened. An expt with an empty name is the first expt the script defines.
    int runElement(int elementType, const QString& elementName);

    // When the engine still holds a run, releases its devices.
    void shutdownRuntime();

    // Both ids given: IdsRun at once. Otherwise the subject-id dialog, pre-filled with the ids,
    // with its Edit button only during a command-line run; Run copies the ids back.
    int askSubjectAndGroupIds(QString& subjectId, QString& groupId);

    // The engine's notify callback: wraps the message with an empty origin and publishes it through
    // onNotify, directly on the GUI thread (so it is listed and echoed before the engine goes on),
    // queued from any other thread.
    static void notifyCallback(const arvella::RuntimeMessage& message);
    // The engine's debug callback (Ctrl+D, script.debugbreak()): onDebug with the run window and
    // the script.
    static void debugCallback(arvella::RunWindow* window, arvella::Script* script);

    // The console line of a message: "Kind: text", with "type.name attribute: " before the text
    // when the message names an element. The same shape as the engine's own last-resort lines.
    static QString consoleLine(const arvella::RuntimeMessage& message);

    // Whether a message of this kind is echoed to the console: errors in red; warnings, debug
    // messages and messages (where a backup save put the data that could not go to their file) in
    // yellow; nothing else.
    static bool isEchoed(arvella::RuntimeMessageKind kind);

    // Where the console echo goes (standard error by default); a test may point it elsewhere.
    void setConsoleDescriptor(int fd) { m_consoleFd = fd; }

signals:
    // A message is about to be published; the document that started the run sets itself as the
    // message's origin.
    void decorate(RuntimeMessage& runtimeMessage);
    // A message is published, with its origin.
    void notify(RuntimeMessage runtimeMessage);
    // The debug-watch dialog shown over a run has closed; parent is the run window.
    void debug(void* parent, void* script);
    // A run starts; it has ended.
    void startRuntimeExecution();
    void endRuntimeExecution();

private slots:
    void onNotify(RuntimeMessage runtimeMessage);
    // Shows the debug-watch dialog over the run window (parent, an arvella::RunWindow) through the
    // prompts, with the mouse cursor visible while it is open; then presents the display again
    // and emits debug. Nothing happens when either is null.
    void onDebug(void* parent, void* script);

private:
    ARRuntimeProxy();
    ~ARRuntimeProxy() override;

    int m_consoleFd = 2;
    // The eye-tracker plug-ins the program carries, installed in the engine while the proxy lives.
    std::unique_ptr<arvella::AREyeTrackerBuiltinLoader> m_eyeTrackerLoader;
};
