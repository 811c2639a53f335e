#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella {

class Element;

// What blocks and expts need of the script's instruct element: its instruction pages shown in
// turn, and one page of text (a block's feedback). The script's instruct element (Instruct)
// implements it; an element without it shows nothing, and
// the flow goes on as if the pages had been read.
class InstructServices
{
public:
    virtual ~InstructServices() = default;

    // Shows the pages in order from the 0-based page first, each until the participant moves on;
    // returns at once when the run is stopping.
    virtual void showPages(const QList<Element*>& pages, qint32 first) = 0;
    // Shows the text as one instruction page.
    virtual void showTextPage(const QString& text) = 0;

    // The element's instruct services, or null (also for null).
    static InstructServices* of(Element* element);
};

} // namespace arvella
