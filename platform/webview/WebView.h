#pragma once

#include "platform/webview/IWebView.h"

namespace arvella::platform {

// A web view whose window will be a child of parent: SimWebView when selectedBackend() is Sim;
// otherwise QtWebView, or, where the web engine cannot start here (webEngineStartProblem), the
// text browser view, which is said on stderr once per process with the reason.
std::unique_ptr<IWebView> createWebView(QWidget* parent);

// Why Qt WebEngine cannot start in this process (empty: it can): no widget application, the
// application made without prepareWebEngine, a Qt platform without it (offscreen, minimal), or
// no web engine process installed.
QString webEngineStartProblem();

} // namespace arvella::platform
