/*
 * Passes each open request to the installed test opener, else to the desktop; the opener lives in
 * one function-local static.
 */
#include "editor/shell/UrlLauncher.h"

#include <QDesktopServices>

namespace {

UrlLauncher::Opener& testOpener()
{
    static UrlLauncher::Opener opener;
    return opener;
}

} // namespace

bool UrlLauncher::openUrl(const QUrl& url)
{
    if (testOpener())
        return testOpener()(url);
    return QDesktopServices::openUrl(url);
}

void UrlLauncher::setOpenerForTesting(Opener opener)
{
    testOpener() = std::move(opener);
}
