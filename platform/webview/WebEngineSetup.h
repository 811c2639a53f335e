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
    // Chromium's GPU process, which runs inside the program, gets no command buffer on an X server
    // without a graphics card (Xvfb's software OpenGL) and then shows nothing: pages are composed
    // in software, which every machine can do. Flags set already are kept.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace arvella::platform
