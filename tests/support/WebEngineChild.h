#pragma once

#include <QByteArray>
#include <QMap>

namespace arvella::testsupport {

// The variables of a child test that shows Qt WebEngine views: Chromium's part of the library
// frees some of its objects through a base of another size when a page goes, which the address
// sanitizer would stop the child for (not ours; the rest of its checks stay on).
inline QMap<QByteArray, QByteArray> webEngineChildEnvironment(QMap<QByteArray, QByteArray> environment = {})
{
    QByteArray options = qgetenv("ASAN_OPTIONS");
    if (!options.isEmpty())
        options += ':';
    environment.insert("ASAN_OPTIONS", options + "new_delete_type_mismatch=0");
    return environment;
}

} // namespace arvella::testsupport
