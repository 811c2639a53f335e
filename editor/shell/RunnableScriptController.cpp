/*
 * Runs or validates the document's script and reports the outcome as status text. runScript() and
 * runMonkey() differ only in their opening status and the mode they hand to runDocument();
 * validateScript() wraps validateDocument() in the same way. Both paths need a document path
 * unless the script is empty, and both keep the proxy's decorate signal connected only for their
 * own duration. The element lookups give empty answers.
 */
#include "editor/shell/RunnableScriptController.h"

#include "editor/app/ARRuntimeProxy.h"
#include "engine/native/host/EngineHost.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

RunnableScriptController::RunnableScriptController(QObject* parent) : PlainScriptController(parent) {}

QString RunnableScriptController::runResultMessage(int result)
{
    switch (result) {
    case ARRuntimeProxy::CompletedWithoutErrors:
        return tr("Run complete. No errors were encountered.");
    case ARRuntimeProxy::CompletedWithErrors:
        return tr("Run complete. Errors were encountered.");
    case ARRuntimeProxy::Canceled:
        return tr("Run canceled.");
    case ARRuntimeProxy::EditorOpened:
        return tr("Editor opened.");
    default:
        // An unlisted result gives an empty status.
        return QString();
    }
}

QString RunnableScriptController::elementNameAt(int, bool)
{
    return QString();
}

QList<ElementNode*> RunnableScriptController::findElement(const QString&)
{
    return {};
}

void RunnableScriptController::elementAtCursor(arvella::ElementTypeCode& type, QString& name)
{
    // -1 with an empty name stands for no element at the cursor.
    type = -1;
    name.clear();
}

bool RunnableScriptController::runElement(const QString&)
{
    return false;
}

// Calls must come in pairs: connecting twice would deliver each message twice, as the connection
// is not a unique one.
void RunnableScriptController::connectDecoration(bool connected)
{
    ARRuntimeProxy* bridge = ARRuntimeProxy::instance();
    if (connected)
        connect(bridge, &ARRuntimeProxy::decorate, this, &RunnableScriptController::decorateRuntimeMessage);
    else
        disconnect(bridge, &ARRuntimeProxy::decorate, this, &RunnableScriptController::decorateRuntimeMessage);
}

bool RunnableScriptController::runDocument(const QString& mode, QString& status)
{
    // 1. Nothing to run.
    const QString text = contentText(false);
    // An empty script counts as success and leaves status as it came, which is empty for both
    // callers here.
    if (text.isEmpty())
        return true;
    // 2. A run needs the script's file.
    if (documentPath().isEmpty() && !saveAs())
        return false;
    // 3. The run's messages name this document; the editor makes way for the run.
    connectDecoration(true);
    // A QPointer turns null if the window is destroyed during the run, and the show() below is
    // then skipped.
    QPointer<QWidget> window = topLevelWidget();
    if (window)
        window->hide();
    // 4.
    QString groupId;
    QString subjectId;
    const int result = ARRuntimeProxy::instance()->run(documentPath(), text, groupId, subjectId, mode, QString(),
                                                       QString());
    status = runResultMessage(result);
    // 5.
    if (window)
        window->show();
    connectDecoration(false);
    // An opened editor counts as success too; a run with errors or a canceled one does not.
    return result == ARRuntimeProxy::CompletedWithoutErrors || result == ARRuntimeProxy::EditorOpened;
}

bool RunnableScriptController::runScript()
{
    emit statusChanged(tr("Running the script..."));
    QString status;
    const bool result = runDocument(QStringLiteral("human"), status);
    emit statusChanged(status);
    return result;
}

bool RunnableScriptController::runMonkey()
{
    emit statusChanged(tr("Running script with test monkey..."));
    QString status;
    const bool result = runDocument(QStringLiteral("monkey"), status);
    emit statusChanged(status);
    return result;
}

bool RunnableScriptController::validateDocument()
{
    connectDecoration(true);
    bool built = false;
    QWidget* page = documentWidget();
    // Kept so that the page gets its former cursor back, whatever the outcome.
    const QCursor cursor = page != nullptr ? page->cursor() : QCursor();
    if (page != nullptr)
        page->setCursor(Qt::WaitCursor);
    const QString text = contentText(false);
    if (text.isEmpty()) {
        built = true;
    } else if (!documentPath().isEmpty() || saveAs()) {
        QString subjectId;
        QString groupId;
        ARRuntimeProxy* bridge = ARRuntimeProxy::instance();
        // Validation goes on only for IdsRun; with another answer built stays false and no start
        // signal goes out.
        if (bridge->askSubjectAndGroupIds(subjectId, groupId) == ARRuntimeProxy::IdsRun) {
            emit bridge->startRuntimeExecution();
            // The start and end signals frame the load, and finishRun() follows whether or not the
            // script loaded.
            built = arvella::loadScript(documentPath(), text, groupId, subjectId, QString());
            emit bridge->endRuntimeExecution();
            arvella::finishRun();
        }
    }
    if (page != nullptr)
        page->setCursor(cursor);
    connectDecoration(false);
    return built;
}

bool RunnableScriptController::validateScript()
{
    emit statusChanged(tr("Validating script syntax..."));
    const bool built = validateDocument();
    emit statusChanged(built ? tr("Validation succeeded. No errors were found.")
                             : tr("Validation failed. The script contains errors."));
    return built;
}
