#pragma once

// The interfaces through which the main window talks to a script document and to the views that
// show its outline. A document controller that runs scripts implements IRuntimeSupport, one that
// answers questions about its script model IScriptModelSupport; the script editor and the outline's
// tree implement IScriptModelClient. The main window finds each with a dynamic cast: a controller
// or widget without the interface makes the command do nothing.

#include "editor/documents/DocumentController.h"

#include "engine/language/KeywordLookup.h"

#include <QList>
#include <QString>

class ElementNode;

// Running and building the script of a document.
class DocumentController::IRuntimeSupport
{
public:
    virtual ~IRuntimeSupport() = default;

    // The key of the element at a byte position of the script; with runnableOnly, only an element
    // that can run on its own. Empty when there is none.
    virtual QString elementNameAt(int position, bool runnableOnly) = 0;
    // The script model's elements under a key ("type.name" or a type alone).
    virtual QList<ElementNode*> findElement(const QString& key) = 0;
    // The closed element around the caret: its type and name, or -1 and an empty name.
    virtual void elementAtCursor(arvella::ElementTypeCode& type, QString& name) = 0;
    // Runs the whole script with the test monkey; true when the run ended without errors or
    // opened the editor.
    virtual bool runMonkey() = 0;
    // Runs the whole script for a person.
    virtual bool runScript() = 0;
    // Builds the script without running it; true when it built.
    virtual bool validateScript() = 0;
    // Runs one element of the script on its own.
    virtual bool runElement(const QString& key) = 0;
};

// Questions about the document's script model.
class DocumentController::IScriptModelSupport
{
public:
    virtual ~IScriptModelSupport() = default;

    // The file named by the first quoted string in a byte range, as an absolute path (relative
    // names are taken from the document's folder); empty when the range quotes nothing.
    virtual QString fileNameInRange(int start, int end) = 0;
    // The key of the selected element (runnableOnly: only one that can run on its own).
    virtual QString selectedElementName(bool runnableOnly) = 0;
    // The help topic at the caret ("elements/trial"), empty outside an element.
    virtual QString helpTopicAtCursor() = 0;
    // Always an empty text.
    virtual QString emptyText() = 0;
    // Every place that refers to an element of this name, in text order.
    virtual QList<SearchResult> findReferences(const QString& name) = 0;
};

// A view that shows a script model: the script editor and the outline's tree.
class IScriptModelClient
{
public:
    virtual ~IScriptModelClient() = default;

    // The key of the element the view has selected (runnableOnly: only one that can run on its
    // own); empty when there is none.
    virtual QString selectedElementName(bool runnableOnly) = 0;
    // The help topic of the selection: "elements/%1" or "attributes/%1"; empty when none.
    virtual QString helpTopic() = 0;
    // The name of the selected attribute (with fileAttributesOnly, only an attribute that names a
    // file), with its byte position in start and its element's end position in end; empty, the
    // outputs untouched, when there is none.
    virtual QString selectedElementRange(bool fileAttributesOnly, int& start, int& end) = 0;
    // The word at the view's current position; empty for views without one.
    virtual QString wordAtCursor() = 0;
};
