/*
 * Carries control from the editor into the in-process engine and carries the engine's callbacks
 * back out as Qt signals. A whole script goes through the id check and then straight to the
 * engine, while a single element is classified into a family, looked up in the loaded script and
 * run through the call that suits its family. Both roads put a start and an end signal around the
 * execution. The static callbacks have no object of their own, so they reach the single instance,
 * whose thread decides whether a message is handled at once or queued.
 */
#include "editor/app/ARRuntimeProxy.h"

#include "editor/app/ArvellaApp.h"
#include "editor/shell/DebugWatchDialog.h"
#include "editor/shell/SubjectCodeDialog.h"
#include "tobiiplugin/EyeTrackerBuiltinLoader.h"
#include "engine/eyetracking/AREyeTrackerBuiltinLoader.h"
#include "engine/display/GraphicsBase.h"
#include "engine/flow/EventServices.h"
#include "engine/flow/InstructServices.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/native/host/EngineHost.h"
#include "engine/native/host/Manager.h"
#include "engine/data/DataManager.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/ConsoleWriter.h"
#include "platform/prompts/Prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

using arvella::RuntimeMessageKind;

ARRuntimeProxy::ARRuntimeProxy()
{
    arvella::registerRuntimeMessageType();
    registerShellRuntimeMessageType();
    // The built-in eye-tracker plug-ins, asked before plug-in libraries are searched.
    m_eyeTrackerLoader = std::make_unique<EyeTrackerBuiltinLoader>();
    // The engine gets only a raw pointer; m_eyeTrackerLoader keeps the ownership, so the loader
    // has to outlive its registration.
    arvella::setBuiltinEyeTrackerLoader(m_eyeTrackerLoader.get());
}

ARRuntimeProxy::~ARRuntimeProxy()
{
    // Members are destroyed after this body, so the engine lets go of the pointer while the loader
    // still exists.
    arvella::setBuiltinEyeTrackerLoader(nullptr);
}

ARRuntimeProxy* ARRuntimeProxy::instance()
{
    // Built once, on the thread that makes the first call. That thread becomes the object's
    // thread, which notifyCallback compares against, so a first call from a worker thread would
    // send GUI-thread messages through the queue.
    static ARRuntimeProxy proxy;
    return &proxy;
}

int ARRuntimeProxy::askSubjectAndGroupIds(QString& subjectId, QString& groupId)
{
    // One missing id is enough to ask: subject "7" with an empty group opens the dialog with "7"
    // filled in.
    if (!subjectId.isEmpty() && !groupId.isEmpty())
        return IdsRun;

    const auto* app = qobject_cast<const ArvellaApp*>(QCoreApplication::instance());
    // The cast gives null when the application object is not an ArvellaApp, and the Edit button is
    // then not offered.
    const bool offerEdit = app != nullptr && app->isCommandLineRun();
    SubjectCodeDialog dialog(offerEdit, subjectId, groupId);
    const int answer = arvella::platform::prompts().execDialog(dialog);
    if (answer == SubjectCodeDialog::Run) {
        subjectId = dialog.subjectId();
        groupId = dialog.groupId();
        return IdsRun;
    }
    // Any answer other than Run or Edit, such as closing the dialog, counts as a cancel, and the
    // caller's ids stay as they were.
    return answer == SubjectCodeDialog::Edit ? IdsEdit : IdsCancel;
}

int ARRuntimeProxy::run(const QString& path, const QString& scriptText, QString& groupId, QString& subjectId,
                        const QString& mode, const QString& password, const QString& finishText)
{
    const int answer = askSubjectAndGroupIds(subjectId, groupId);
    const int runMode = arvella::runModeOfWord(mode);
    // The answer can be returned as a run result because the numbers agree: IdsCancel and Canceled
    // are both 2, IdsEdit and EditorOpened are both 3. Keep the two enums in step. Leaving here
    // also means that neither execution signal is sent for a run that never began.
    if (answer != IdsRun)
        return answer;

    emit startRuntimeExecution();
    const bool completed = arvella::runScript(path, scriptText, QString(), groupId, subjectId, mode, password,
                                              finishText);
    emit endRuntimeExecution();

    if (completed)
        return CompletedWithoutErrors;
    if (runMode == arvella::RunModeMonkey || runMode == arvella::RunModeFast)
        return CompletedWithErrors;
    return EditorOpened;
}

namespace {

// How an element type runs on its own.
enum class ElementRunFamily
{
    // Marks a type that cannot run alone; runElement then skips the lookup and reports
    // CompletedWithErrors.
    None,
    Stimulus,
    Trial,
    Block,
    Expt,
    Page,
};

// The family decides both where the name is looked up and how the element is started. An openended
// element, for example, is searched for among the trials and run as one, and a survey is handled
// as a block.
ElementRunFamily elementRunFamily(int type)
{
    namespace element = arvella::element;
    switch (type) {
    case element::clock:
    case element::html:
    case element::picture:
    case element::port:
    case element::shape:
    case element::sound:
    case element::text:
    case element::video:
    case element::xid:
        return ElementRunFamily::Stimulus;
    case element::likert:
    case element::openended:
    case element::surveypage:
    case element::trial:
        return ElementRunFamily::Trial;
    case element::block:
    case element::survey:
        return ElementRunFamily::Block;
    case element::expt:
        return ElementRunFamily::Expt;
    case element::htmlpage:
    case element::page:
        return ElementRunFamily::Page;
    default:
        return ElementRunFamily::None;
    }
}

// The element of the family under the name; an expt with an empty name is the script's first
// own expt. A missing element is reported as an execution error naming it.
arvella::Element* findRunElement(const arvella::Script& script, ElementRunFamily family, const QString& name)
{
    using arvella::ElementFamily;
    arvella::Element* found = nullptr;
    QString missing;
    switch (family) {
    case ElementRunFamily::Stimulus:
        found = script.findElement(ElementFamily::Stimuli, name);
        missing = QStringLiteral("Could not find stimulus '%1'");
        break;
    case ElementRunFamily::Trial:
        found = script.findElement(ElementFamily::Trials, name);
        missing = QStringLiteral("Could not find trial '%1'");
        break;
    case ElementRunFamily::Block:
        found = script.findElement(ElementFamily::Blocks, name);
        missing = QStringLiteral("Could not find block '%1'");
        break;
    case ElementRunFamily::Expt:
        if (name.isEmpty()) {
            for (arvella::Element* expt : script.family(ElementFamily::Expts)) {
                // The placeholder entry is not an expt the script wrote itself, so it is passed
                // over, whatever the case of its name, as are null entries.
                if (expt != nullptr && expt->name().compare(arvella::PlaceholderElementName, Qt::CaseInsensitive) != 0) {
                    found = expt;
                    break;
                }
            }
        } else {
            found = script.findElement(ElementFamily::Expts, name);
        }
        missing = QStringLiteral("Could not find expt '%1'");
        break;
    case ElementRunFamily::Page:
        found = script.findElement(ElementFamily::Pages, name);
        missing = QStringLiteral("Could not find page '%1'");
        break;
    case ElementRunFamily::None:
        // Leaves before the error report below, so an unsupported type produces no message from
        // here.
        return nullptr;
    }
    if (found == nullptr)
        arvella::notifyExecutionError(missing, name);
    return found;
}

// Runs the element as its family runs alone; false when it cannot.
bool runFoundElement(arvella::Script& script, ElementRunFamily family, arvella::Element* element)
{
    switch (family) {
    case ElementRunFamily::Stimulus: {
        arvella::Stimulus* stimulus = arvella::Stimulus::fromElement(element);
        return stimulus != nullptr && stimulus->cycleItems(1);
    }
    case ElementRunFamily::Trial: {
        arvella::EventServices* event = arvella::EventServices::of(element);
        return event != nullptr && event->run(1, 1);
    }
    case ElementRunFamily::Block:
    case ElementRunFamily::Expt: {
        arvella::EventServices* event = arvella::EventServices::of(element);
        return event != nullptr && event->run(1, 0);
    }
    case ElementRunFamily::Page: {
        // A page is not run by itself: the script's instruct object shows it, as a list holding
        // just this page.
        arvella::InstructServices* instruct = arvella::InstructServices::of(script.instruct());
        if (instruct == nullptr)
            return false;
        instruct->showPages({element}, 0);
        return true;
    }
    case ElementRunFamily::None:
        break;
    }
    return false;
}

} // namespace

int ARRuntimeProxy::runElement(int elementType, const QString& elementName)
{
    emit startRuntimeExecution();
    // Starts as a failure, so a missing manager, script or element, or a refused start, needs no
    // code of its own to return 1.
    int result = CompletedWithErrors;
    const ElementRunFamily family = elementRunFamily(elementType);
    // A guarded pointer, because the window may be destroyed while the element runs; it then reads
    // as null and is not shown again.
    QPointer<QWidget> window = QApplication::activeWindow();
    bool hidden = false;
    // Nothing may escape from this block, since the cursor, the window, the engine's run and the
    // end signal are all still to be dealt with below.
    try {
        arvella::Manager* manager = arvella::Manager::current();
        arvella::Script* script = manager != nullptr ? manager->script() : nullptr;
        arvella::Element* element =
            family != ElementRunFamily::None && script != nullptr ? findRunElement(*script, family, elementName) : nullptr;
        // A found element implies that manager and script are not null, which is why both are used
        // below without a check.
        if (element != nullptr) {
            // An element tried out alone records nothing.
            if (auto* data = dynamic_cast<arvella::DataManager*>(script->dataElement()))
                data->setRecordsData(false);
            if (family == ElementRunFamily::Stimulus)
                manager->setSpeechRequested(false);
            if (manager->prepareRun()) {
                if (window) {
                    window->hide();
                    // Set only after a real hide, so a start that fails in prepareRun does not
                    // call show() on a window this method never touched.
                    hidden = true;
                }
                runFoundElement(*script, family, element);
                result = CompletedWithoutErrors;
            }
        }
    } catch (...) {
        result = CompletedWithErrors;
    }

    if (arvella::Manager* manager = arvella::Manager::current()) {
        if (arvella::RunWindow* runWindow = manager->runWindow()) {
            runWindow->setMouseMode(true, true);
            // A negative count means the cursor is still hidden, and hides can be nested, so one
            // call may not be enough.
            while (runWindow->cursorShowCount() < 0)
                runWindow->showCursor(true);
        }
    }
    if (window && hidden)
        window->show();
    // Comes after the last use of the run window above and before the end signal, so listeners to
    // that signal find the run already released.
    arvella::releaseRun();
    emit endRuntimeExecution();
    return result;
}

void ARRuntimeProxy::shutdownRuntime()
{
    arvella::finishRun();
}

void ARRuntimeProxy::notifyCallback(const arvella::RuntimeMessage& engineMessage)
{
    // The queued branch copies this wrapper into its lambda, because the local is gone by the time
    // the other thread's message is handled.
    const RuntimeMessage message(engineMessage);
    ARRuntimeProxy* proxy = instance();
    // Automatic connection: the engine reports on the GUI thread during every run, and there the
    // message is published before notify returns; only another thread's message is queued.
    if (QThread::currentThread() == proxy->thread())
        proxy->onNotify(message);
    else
        QMetaObject::invokeMethod(proxy, [proxy, message] { proxy->onNotify(message); }, Qt::QueuedConnection);
}

bool ARRuntimeProxy::isEchoed(RuntimeMessageKind kind)
{
    switch (kind) {
    case RuntimeMessageKind::ScriptError:
    case RuntimeMessageKind::ExecutionError:
    case RuntimeMessageKind::ScriptWarning:
    case RuntimeMessageKind::Debug:
    case RuntimeMessageKind::Message:
        return true;
    // A kind added later stays off the console until it is listed above.
    default:
        return false;
    }
}

QString ARRuntimeProxy::consoleLine(const arvella::RuntimeMessage& message)
{
    QString line = message.kindName() + QStringLiteral(": ");
    // An element counts as named when it has a type code of 0 or more, or a name. If kindName()
    // gives "Debug", element() "trial.t1", the attribute is "timeout" and the text is "x=3", the
    // line reads "Debug: trial.t1 timeout: x=3"; with neither type nor name it is "Debug: x=3".
    if (message.elementType() >= 0 || !message.elementName().isEmpty()) {
        line += message.element();
        if (!message.attribute().isEmpty())
            line += QLatin1Char(' ') + message.attribute();
        line += QStringLiteral(": ");
    }
    return line + message.text();
}

void ARRuntimeProxy::onNotify(RuntimeMessage runtimeMessage)
{
    // Must precede notify: the message is passed by reference so that a directly connected slot
    // can set its origin, and notify then hands out the completed message.
    emit decorate(runtimeMessage);
    emit notify(runtimeMessage);

    if (!isEchoed(runtimeMessage.kind()))
        return;
    const bool error = runtimeMessage.kind() == RuntimeMessageKind::ScriptError
                       || runtimeMessage.kind() == RuntimeMessageKind::ExecutionError;
    // The writer shows every control character of script text as "?" and colours only a terminal.
    arvella::platform::ConsoleWriter(m_consoleFd)
        .writeLine(error ? arvella::platform::ConsoleColour::BrightRed : arvella::platform::ConsoleColour::BrightYellow,
                   consoleLine(runtimeMessage.engineMessage()));
}

void ARRuntimeProxy::debugCallback(arvella::RunWindow* window, arvella::Script* script)
{
    instance()->onDebug(window, script);
}

void ARRuntimeProxy::onDebug(void* parent, void* script)
{
    if (parent == nullptr || script == nullptr)
        return;
    // The pointer passed through void* has to be exactly a RunWindow pointer, as debugCallback
    // supplies; a pointer to one of its base classes would not convert back correctly.
    auto* window = static_cast<arvella::RunWindow*>(parent);
    {
        // A top-level dialog that belongs to the run window, so it stays in front of it. Closing
        // it must never end the program: a command-line run has no other window.
        DebugWatchDialog dialog(window, static_cast<arvella::Script*>(script));
        dialog.setAttribute(Qt::WA_QuitOnClose, false);
        // Counts the calls that reveal the cursor so that the same number can be undone. If the
        // count is -2 and each call raises it by one, two calls show the cursor and two hide it
        // again after the dialog closes.
        int shown = 0;
        while (window->cursorShowCount() < 0) {
            window->showCursor(true);
            ++shown;
        }
        arvella::platform::prompts().execDialog(dialog);
        // The dialog may have covered the run's picture.
        if (arvella::GraphicsBase* display = arvella::GraphicsBase::current())
            display->present(false, true);
        for (; shown > 0; --shown)
            window->showCursor(false);
    }
    // Sent outside the block, when the dialog has been destroyed and the cursor count put back.
    emit debug(parent, script);
}
