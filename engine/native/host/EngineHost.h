#pragma once

#include "engine/host/RuntimeMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace arvella {

class RunContext;
class RunWindow;
class Script;

// How a run's responses come: the index of the mode word in "human", "monkey", "fast"; -1 when no
// run is in progress (or for an unknown word, which is not a simulated run).
enum RunMode : int { RunModeIdle = -1, RunModeHuman = 0, RunModeMonkey = 1, RunModeFast = 2 };

// The run mode of a word, compared ignoring case; -1 for any other word.
int runModeOfWord(const QString& word);

// The callbacks the host registers: every runtime message, synchronously on the reporting thread;
// and the debug window over the run window while a script breaks.
using HostNotifyCallback = void (*)(const RuntimeMessage& message);
using HostDebugCallback = void (*)(RunWindow* window, Script* script);

// The engine's host interface: the program calls initializeEngine once at start-up, then
// runScript for every run. Each run creates its run manager, loads and builds the script and runs
// it (or, for a batch script, its scripts one after another); the result is true when everything
// ran without errors. Every message of the run reaches the host through its notify callback.
//
// Initialises the engine: keeps the splash picture (PNG bytes), sets the desktop host kind and the
// version text, registers the callbacks (notifyProcedure when notify is null), creates the engine
// log. True on success.
bool initializeEngine(const QByteArray& splashImage, HostNotifyCallback notify, HostDebugCallback debug);
// Runs the script text read from path.
bool runScript(const QString& path, const QString& text, const QString& userId, const QString& groupId,
               const QString& subjectId, const QString& modeWord, const QString& password,
               const QString& finishPage);
// Reads the script at path (decrypting it with the password) and runs it: the entries of a batch.
bool runScriptFile(const QString& path, const QString& userId, const QString& groupId,
                   const QString& subjectId, int mode, const QString& password, const QString& finishPage);
// Runs the scripts a batch script collected, one after another; the first failure ends the batch.
bool runBatch(const QString& userId, const QString& groupId, const QString& subjectId, int mode,
              const QString& password, const QString& finishPage);
// Creates the run manager when none exists and loads and builds the script; the first half of a
// run, and of the editor's validation.
bool loadScript(const QString& path, const QString& text, const QString& groupId, const QString& subjectId,
                const QString& finishPage);
// The engine's own notify callback, used when the host registers none: it keeps the texts of
// script and execution errors, and the messages of those and of script warnings.
void notifyProcedure(const RuntimeMessage& message);
// What notifyProcedure kept, oldest first.
QStringList notifiedErrorTexts();
QList<RuntimeMessage> notifiedMessages();
// Reads a script as runScriptFile does (readScript), for a host that reads the script itself before
// it runs it: the reader's messages (a missing file, a wrong password) reach the notify callback
// like every message of a run, although no script exists yet.
bool readScriptAsHost(QString& text, const QString& path, const QString& password);
// Releases the devices after the host ran single elements.
void finishRun();
// Ends the host's single-element runs: finishRun, then the run manager (with its script, display
// and run window) is deleted. Nothing happens while a run is in progress or without a manager.
void releaseRun();

// The run mode now: the mode of the run in progress, -1 between runs.
int currentRunMode();
// True while a host call runs a script (from its start to its end, a batch's entries included)
// or loads one. A call of runScript, runScriptFile, runBatch or loadScript made meanwhile (a
// pumped event loop could deliver one) is refused: it sends the execution error "A script is
// already running: another run cannot start until it has ended." and answers false, and the run
// in progress goes on untouched.
bool isRunInProgress();
// The run context every run of this process uses (the host's side of the engine).
RunContext& hostRunContext();

} // namespace arvella
