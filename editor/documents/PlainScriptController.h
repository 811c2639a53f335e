#pragma once

#include "editor/documents/PlainTextController.h"

class RuntimeMessage;

// The script document until the script editor takes its place: an editable plain text.
class PlainScriptController : public PlainTextController
{
    Q_OBJECT

public:
    explicit PlainScriptController(QObject* parent = nullptr);

    int documentKind() const override { return ScriptDocument; }
    // Appends the text.
    void loadText(const QString& text) override;

public slots:
    // Kind 1: line and index; kind 4: the match; kind 2: the element's byte offsets in the UTF-8
    // text. Other kinds are not resolved here.
    void goToPosition(DocumentPosition documentPosition) override;
    // Names this document as the origin of a message of a run it started (connected to the
    // runtime bridge's decorate while the run lasts).
    void decorateRuntimeMessage(RuntimeMessage& runtimeMessage);
};
