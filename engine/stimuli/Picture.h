#pragma once

#include "engine/expressions/ColorSetting.h"
#include "engine/stimuli/VisualStimulus.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

class GraphicsSurface;

// The <picture> element: a visual stimulus whose items are image files (PNG, JPEG, BMP, GIF's
// first frame, TIFF), named relative to the script's folder or by URL.
//
// Each file is looked up and decoded into the display's image cache when the items are set, so
// that a missing or unreadable file is reported while the script is built. At prepare the current
// item's image is fitted into the optional size box (/size, or /width and /height together: the
// largest size of the image's proportions inside the box), copied once into an off-screen surface
// and placed; every frame copies that surface to the screen. A picture is never decoded larger than
// its own size: one fitted larger keeps a surface of the image's size and is stretched pixel by
// pixel when it is drawn.
//
// /transparentcolor names a colour of which every pixel is left out (exactly that colour, in all
// four channels); the screen shows through there. Other pictures of the same file keep those
// pixels.
class Picture : public VisualStimulus
{
public:
    explicit Picture(const QString& name);
    // A picture that owner makes for itself (the survey's image item), sized with setSize and
    // drawn into the owner's surface with drawTo.
    Picture(Element* owner, const QString& text, int creationKind);
    ~Picture() override;

    // ---- Element
    // /transparentcolor; the rest to the visual stimulus.
    bool setAttribute(AttributeCommand& command) override;
    // With a transparent colour: the cached image of every item is given its transparent variant
    // now, rather than at the first trial that shows it.
    void validate() override;

    // ---- Stimulus
    // Every item resolved against the script's folder, checked and decoded into the image cache;
    // "File not found. Please verify that the file path '%1' is correct." or "Unable to load the
    // picture '%1'. Verify the file is of a supported image format." for the ones that fail. Each
    // path is listed once among the script's referenced paths.
    void loadItem() override;
    // Unless prepared or skipped: the base's prepare, then render, layout and placeOnScreen.
    bool prepare() override;
    // The surface (made again when a lost display discarded it) copied to rect. Nothing to draw,
    // or a surface that cannot be made again: true, nothing drawn.
    bool draw() override;

    // ---- The picture's own
    // The current item's image fitted into the box and copied into a new surface. Skipped, or a
    // surface of no size: true without a surface. "Unable to initialize <picture %1> item number
    // %2. Verify the item exists and is correctly defined." and false when the image is not there
    // or no surface can be made.
    bool render();
    // The surface made again when it is missing or stale; true when there is nothing to make.
    bool ensureSurface();
    // As draw, into target (another element's surface) rather than the screen.
    bool drawTo(GraphicsSurface* target);

    // ---- State
    // The resolved path of the image on show (the image cache's name for it).
    const QString& imagePath() const { return m_imagePath; }
    ColorSetting& transparentColor() { return m_transparentColor; }
    bool hasTransparentColor() const { return m_hasTransparentColor; }

private:
    void initialize();
    bool drawInto(GraphicsSurface* target);

    QString m_imagePath;
    // Transparent black, the colour no pixel is taken out for, until /transparentcolor.
    ColorSetting m_transparentColor;
    bool m_hasTransparentColor = false;
};

} // namespace arvella
