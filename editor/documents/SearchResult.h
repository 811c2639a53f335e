#pragma once

#include "editor/documents/DocumentPosition.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One hit of "find all": where it is and the text shown for it.
struct SearchResult
{
    DocumentPosition position;
    QString text;
};

using SearchResultList = QList<SearchResult>;

Q_DECLARE_METATYPE(SearchResult)
