#include "editor/app/ARRuntimeProxy.h"

#include "editor/app/ArvellaApp.h"
#include "editor/shell/SubjectCodeDialog.h"
#include "tobiiplugin/EyeTrackerBuiltinLoader.h"
#include "engine/eyetracking/AREyeTrackerBuiltinLoader.h"
#include "engine/native/host/EngineHost.h"
#include "platform/core/ConsoleWriter.h"
#include "platform/prompts/Prompts.h"

#include <QCoreApplication>
#include <QThread>

using arvella::RuntimeMessageKind;

ARRuntimeProxy::ARRuntimeProxy()
{
    arvella::registerRuntimeMessageType();
    registerShellRuntimeMessageType();
    // The built-in eye-tracker plug-ins, asked before plug-in libraries are searched.
    m_eyeTrackerLoader = std::make_unique<EyeTrackerBuiltinLoader>();
    arvella::setBuiltinEyeTrackerLoader(m_eyeTrackerLoader.get());
}

ARRuntimeProxy::~ARRuntimeProxy()
{
    arvella::setBuiltinEyeTrackerLoader(nullptr);
}

ARRuntimeProxy* ARRuntimeProxy::instance()
{
    static ARRuntimeProxy proxy;
    return &proxy;
}

int ARRuntimeProxy::askSubjectAndGroupIds(QString& subjectId, QString& groupId)
{
    if (!subjectId.isEmpty() && !groupId.isEmpty())
        return IdsRun;

    const auto* app = qobject_cast<const ArvellaApp*>(QCoreApplication::instance());
    const bool offerEdit = app != nullptr && app->isCommandLineRun();
    SubjectCodeDialog dialog(offerEdit, subjectId, groupId);
    const int answer = arvella::platform::prompts().execDialog(dialog);
    if (answer == SubjectCodeDialog::Run) {
        subjectId = dialog.subjectId();
        groupId = dialog.groupId();
        return IdsRun;
    }
    return answer == SubjectCodeDialog::Edit ? IdsEdit : IdsCancel;
}

int ARRuntimeProxy::run(const QString& path, const QString& scriptText, QString& groupId, QString& subjectId,
                        const QString& mode, const QString& password, const QString& finishText)
{
    const int answer = askSubjectAndGroupIds(subjectId, groupId);
    const int runMode = arvella::runModeOfWord(mode);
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

void ARRuntimeProxy::shutdownRuntime()
{
    arvella::finishRun();
}

void ARRuntimeProxy::notifyCallback(const arvella::RuntimeMessage& engineMessage)
{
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
    default:
        return false;
    }
}

QString ARRuntimeProxy::consoleLine(const arvella::RuntimeMessage& message)
{
    QString line = message.kindName() + QStringLiteral(": ");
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
