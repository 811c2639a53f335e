#pragma once

#include <QCoreApplication>
#include <QtGlobal>

#include <unistd.h>

namespace arvella::platform {

// What Qt WebEngine needs before the application object exists: contexts of OpenGL shared
// between the web views and the presenter, and, for a process of root (which Chromium refuses to
// sandbox), its sandbox turned off. The program's and the tests' main call it first thing; the
// first web view made says so on stderr when the sandbox is off. A value of
// QTWEBENGINE_DISABLE_SANDBOX set already is kept.
inline void prepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace arvella::platform
