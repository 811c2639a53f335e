#pragma once

#include "platform/webview/WebEngineSetup.h"

#include <QApplication>
#include <QtGlobal>

namespace arvella::testsupport {

// The widget application of a test program: made on first use on the platform QT_QPA_PLATFORM
// names (offscreen when unset) and kept for the life of the process, as Qt expects of its
// application object, ready for web views. Null when the program already made a non-widget application.
inline QApplication* widgetApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "arvella-test";
        static char* argv[] = {name, nullptr};
        platform::prepareWebEngine();
        // Reachable through this pointer until the process ends; never destroyed on purpose.
        static QApplication* application = new QApplication(argc, argv);
        return application;
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace arvella::testsupport
