#pragma once

#include <QUrl>

#include <functional>

// Opens web pages and files in the programs the desktop chooses for them (the default browser,
// the file type's application). The program never builds a shell command for that: every request
// goes through Qt's desktop services, that is xdg-open. A test puts a recorder in place.
class UrlLauncher
{
public:
    using Opener = std::function<bool(const QUrl& url)>;

    // Hands url to the desktop (or to the opener a test installed); false when nothing took it.
    static bool openUrl(const QUrl& url);
    // Puts opener in place of the desktop until called again with an empty one.
    static void setOpenerForTesting(Opener opener);
};
