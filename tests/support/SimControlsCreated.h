#pragma once

// What the simulated controls' log says of the controls made, for tests that check where they went.

#include "platform/controls/SimControlLog.h"

#include <QString>
#include <QStringList>

namespace arvella::testsupport {

// "id kind x,y wxh text" of each control made, in order.
inline QStringList createdControls()
{
    QStringList found;
    for (const platform::SimControlRecord& record :
         platform::simControlLog().records(QStringLiteral("create")))
        found << QStringLiteral("%1 %2 %3,%4 %5x%6 %7")
                     .arg(record.id)
                     .arg(record.kind)
                     .arg(record.rect.x())
                     .arg(record.rect.y())
                     .arg(record.rect.width())
                     .arg(record.rect.height())
                     .arg(record.text);
    return found;
}

} // namespace arvella::testsupport
