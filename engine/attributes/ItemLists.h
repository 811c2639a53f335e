#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

class Element;

// The items a stimulus shows (or a port or xid stimulus sends): its own item texts in script
// order, or the item element whose list it uses instead.
struct StimulusItemList
{
    // How a port or xid stimulus reads its item texts: as 8-character bit strings (the starting
    // format) or as decimal numbers.
    static constexpr qint32 BitStrings = 0;
    static constexpr qint32 Decimal = 2;

    QStringList texts;
    // The item element named by /items = name; observed, null when the stimulus has its own list.
    Element* source = nullptr;
    qint32 format = BitStrings;
};

// The list of an item element: texts from its numbered attributes, or, when /items names trials,
// the responses of those trials collected as they run.
struct ItemElementList
{
    QStringList items;
    // Set by /items: the trials fill the list, the numbered attributes are not read.
    bool filledByTrials = false;
    // Observed.
    QList<Element*> trials;
};

} // namespace arvella
