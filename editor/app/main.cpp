/*
 * Prepares the web engine before constructing the application, then runs it.
 */
#include "editor/app/ArvellaApp.h"
#include "platform/webview/WebEngineSetup.h"

int main(int argc, char** argv)
{
    arvella::platform::prepareWebEngine();
    ArvellaApp app(argc, argv);
    return app.run();
}
