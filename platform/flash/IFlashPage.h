#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

namespace arvella::platform {

// What the Flash player tells of a loaded movie.
struct FlashMovieInfo
{
    qint32 width = 0;
    qint32 height = 0;
    // Frames per second; 0 when unknown.
    double frameRate = 0;
    // 0 when unknown.
    qint32 frameCount = 0;
};

// The page of ours that plays Flash movies with the player package (the npm package
// @ruffle-rs/ruffle, a Flash player compiled to WebAssembly), shown in a web view over a
// rectangle of the run window. The calls only ask: the page answers later, through state(), which
// the caller watches while its messages are pumped (page events arrive through Qt's event loop,
// or on the clock's time on the simulated platform).
//
// The player runs without splash screen, unmute overlay or context menu, and a loaded movie stays
// suspended until resume().
class IFlashPage
{
public:
    enum class State
    {
        Opening, // the page and the player are on their way
        Ready,   // the player exists and can load
        Loading, // a load was asked for
        Loaded,  // the player took the movie; movieInfo may follow
        Failed,  // see errorText
    };

    virtual ~IFlashPage() = default;

    // Makes the web view (hidden, a child of parent, which may be null) and opens the page with
    // the package in packageFolder.
    virtual void open(QWidget* parent, const QString& packageFolder) = 0;
    // Loads the movie file (a local path), suspended.
    virtual void load(const QString& moviePath) = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;

    virtual State state() const = 0;
    // Why the page failed.
    virtual QString errorText() const = 0;
    // The movie's size, rate and frame count once the player knows them.
    virtual bool movieInfo(FlashMovieInfo& info) const = 0;

    // The view's rectangle in its parent's coordinates.
    virtual void setGeometry(const QRect& rect) = 0;
    virtual QRect geometry() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
};

// The page of the selected backend: RuffleFlashPage on QtWebEngine, or SimFlashPage, its twin
// that answers from the movie's header on the simulated clock.
std::unique_ptr<IFlashPage> createFlashPage();
// Tests replace the factory (an empty function restores the backend's).
void setFlashPageFactoryForTesting(std::function<std::unique_ptr<IFlashPage>()> factory);

// The folder the player package is looked for in: ARVELLA_RUFFLE_DIR when set; else
// "share/arvella/ruffle" beside the program's folder when it exists (an installed program); else
// the source tree's "resources/ruffle" (where scripts/setup installs it).
QString flashPackageFolder();
// The folder holds the package: its "ruffle.js".
bool isFlashPackageInstalled(const QString& folder);

} // namespace arvella::platform
