#pragma once

#include "editor/documents/PlainScriptController.h"
#include "editor/shell/ScriptModelInterfaces.h"

// The plain-text script document with the run commands: it runs, monkey-runs and validates its
// script through the runtime bridge, naming itself as the origin of the run's messages. It has no
// script model yet: the element queries and an element run answer empty or false. The main window
// makes its script documents of this kind.
class RunnableScriptController : public PlainScriptController, public DocumentController::IRuntimeSupport
{
    Q_OBJECT

public:
    explicit RunnableScriptController(QObject* parent = nullptr);

    // The status text of a run result of the bridge; empty for an unknown code.
    static QString runResultMessage(int result);

    QString elementNameAt(int position, bool runnableOnly) override;
    QList<ElementNode*> findElement(const QString& key) override;
    void elementAtCursor(arvella::ElementTypeCode& type, QString& name) override;
    bool runMonkey() override;
    bool runScript() override;
    bool validateScript() override;
    bool runElement(const QString& key) override;

private:
    // Runs the whole script in a mode ("human", "monkey"); status gets the run's status text. True
    // when the run ended without errors or opened the editor, and for an empty script.
    bool runDocument(const QString& mode, QString& status);
    // Builds the script in the engine without running it; true when it built.
    bool validateDocument();
    void connectDecoration(bool connected);
};
