/*
 * Shows an image file as a visual stimulus, in three stages that share the display's image cache.
 * While the script is built, loadItem checks and decodes the file of each item, and validate
 * readies the transparent variants. At prepare, render resolves the current item, works out its
 * size and copies the image into an off-screen surface, which layout and placeOnScreen then
 * position. For each frame, draw or drawTo goes through drawInto, which has ensureSurface renew a
 * discarded surface before copying it. The surface, its size and its generation must therefore
 * stay in step between render and ensureSurface.
 */
#include "engine/stimuli/Picture.h"

#include "engine/display/GraphicsBase.h"
#include "engine/files/Path.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/script/Script.h"

#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String FileNotFound{"File not found. Please verify that the file path '%1' is correct."};
const QLatin1String UnableToLoad{
    "Unable to load the picture '%1'. Verify the file is of a supported image format."};
const QLatin1String UnableToInitialize{
    "Unable to initialize <picture %1> item number %2. Verify the item exists and is correctly defined."};

} // namespace

Picture::Picture(const QString& name)
    : VisualStimulus(name, QString(), element::picture), m_transparentColor(this)
{
    initialize();
}

Picture::Picture(Element* owner, const QString& text, int creationKind)
    : VisualStimulus(owner, text, creationKind, element::picture), m_transparentColor(this)
{
    initialize();
}

Picture::~Picture() = default;

// Runs from both constructors, once the base and m_transparentColor exist. The index is cast to
// ColorSetting::Channel, so the channel codes have to run from 0 without gaps.
void Picture::initialize()
{
    // Transparent black: no pixel is taken out until /transparentcolor names a colour.
    for (int channel = 0; channel < ColorSetting::ChannelCount; ++channel)
        m_transparentColor.setConstant(ColorSetting::Channel(channel), 0);
}

// ---- Element -----------------------------------------------------------------------------------

bool Picture::setAttribute(AttributeCommand& command)
{
    if (command.code != attr::transparentcolor)
        return VisualStimulus::setAttribute(command);
    try {
        // Named before parsing, so that an error is reported against this attribute.
        setCurrentAttribute(attributeKeyword(command.code));
        m_hasTransparentColor = true;
        return parseColorInto(command.value, m_transparentColor) >= 0;
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

void Picture::validate()
{
    VisualStimulus::validate();
    if (!m_hasTransparentColor)
        return;
    // Without a display there is no image cache to hold the variants, so there is nothing to do.
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return;
    for (int index = 0; index < itemCount(); ++index) {
        QString path;
        if (itemPath(index, path))
            display->setTransparentColor(path, m_transparentColor);
    }
}

// ---- Stimulus ----------------------------------------------------------------------------------

void Picture::loadItem()
{
    GraphicsBase* display = GraphicsBase::current();
    Script* script = Script::current();
    // A failing item is reported and the loop goes on, so one pass reports every bad file.
    for (int index = 0; index < itemCount(); ++index) {
        QString path;
        if (!itemPath(index, path))
            continue;
        if (Path::exists(path)) {
            // Without a display (a script checked, not run) only the file's presence is judged.
            if (display && !display->loadImage(path))
                formatSettingError(QString(UnableToLoad), path);
        } else {
            formatSettingError(QString(FileNotFound), path);
        }
        // Reached for missing and unreadable files too: the script lists what it refers to, not
        // what loaded.
        if (script)
            script->addReferencedPath(path);
    }
}

bool Picture::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    if (!VisualStimulus::prepare())
        return false;
    // The && stops at the first failure, and the order matters: render sets the display and
    // surface sizes before the picture is laid out and placed.
    return render() && layout() && placeOnScreen();
}

bool Picture::draw()
{
    return drawInto(nullptr);
}

bool Picture::drawTo(GraphicsSurface* target)
{
    return drawInto(target);
}

bool Picture::drawInto(GraphicsSurface* target)
{
    // Nothing to draw, or a surface lost for good: this frame goes without the picture.
    if (isSkipped() || !m_surface || !ensureSurface())
        return true;
    // The surface is tested again because ensureSurface hands m_surface to the display, which may
    // change it.
    GraphicsBase* display = GraphicsBase::current();
    if (!display || !m_surface)
        return true;
    return display->drawSurface(toQRect(m_rect), m_surface, toQRect(m_sourceRect), 0, target);
}

// ---- The picture's own -------------------------------------------------------------------------

bool Picture::render()
{
    if (isSkipped())
        return true;
    GraphicsBase* display = GraphicsBase::current();
    qint32 imageWidth = 0;
    qint32 imageHeight = 0;
    // Cleared first so that a failed lookup cannot leave the previous item's path behind.
    m_imagePath.clear();
    // Item numbers count from 1 and itemPath from 0. The display is part of the condition, so the
    // code below can use it without another test.
    const bool found = itemPath(currentItemNumber() - 1, m_imagePath) && display &&
                       display->imageSize(m_imagePath, imageWidth, imageHeight);
    if (!found) {
        reportTextIntegerError(QString(UnableToInitialize), name(), currentItemNumber());
        return false;
    }

    // The box: both sides given, the image keeps its proportions inside it.
    m_displayWidth = imageWidth;
    m_displayHeight = imageHeight;
    // With only one side given, or none, the image keeps its own size. An 800 x 600 image in a 400
    // x 400 box becomes 400 x 300, and in a 1600 x 1600 box 1600 x 1200.
    if (m_width && m_height)
        display->fitToAspectRounded(m_displayWidth, m_displayHeight, sizePixels(m_width.get()),
                                    sizePixels(m_height.get()));
    // Reduced, the surface holds the reduced picture; otherwise the image's own pixels, stretched
    // when they are drawn.
    if (m_displayHeight < imageHeight) {
        // The 400 x 300 case: 300 is below 600, so the surface is made at 400 x 300. The 1600 x
        // 1200 case takes the other branch and keeps 800 x 600. Height alone can decide because
        // the proportions are kept.
        m_surfaceWidth = m_displayWidth;
        m_surfaceHeight = m_displayHeight;
    } else {
        m_surfaceWidth = imageWidth;
        m_surfaceHeight = imageHeight;
    }
    if (m_surfaceWidth < 1 || m_surfaceHeight < 1)
        return true;

    releaseSurface();
    quint64 generation = 0;
    if (!display->createImageSurface(m_imagePath, m_surfaceWidth, m_surfaceHeight, 0, m_transparentColor,
                                     m_surface, &generation)) {
        // A null surface is what drawInto tests, so a failed render leaves nothing to draw.
        m_surface = nullptr;
        reportTextIntegerError(QString(UnableToInitialize), name(), currentItemNumber());
        return false;
    }
    m_surfaceGeneration = generation;
    return true;
}

// Has to pass the same path, size and colour as render, or the renewed surface would differ from
// the one laid out. A false result makes drawInto leave the picture out of the frame without
// failing.
bool Picture::ensureSurface()
{
    if (m_surfaceWidth <= 0 || m_surfaceHeight <= 0)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    // Works on a copy, so the stored generation changes only once the surface is known to be good.
    quint64 generation = m_surfaceGeneration;
    if (!display->ensureImageSurface(m_imagePath, m_surfaceWidth, m_surfaceHeight, 0, m_transparentColor,
                                     m_surface, &generation))
        return false;
    m_surfaceGeneration = generation;
    return true;
}

} // namespace arvella
