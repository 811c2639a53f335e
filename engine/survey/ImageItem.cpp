/*
 * Puts a picture under a caption and draws it on the page's surface. The item passes file, size,
 * anchor and position on to the picture it owns; sizeControl() settles all of these and prepares
 * the picture, which showControls() then draws. m_imageWidth and m_imageHeight are shared by the
 * attribute, the properties and the layout, and a null one leaves that side at the file's own
 * pixels.
 */
#include "engine/survey/ImageItem.h"

#include "engine/display/GraphicsBase.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/stimuli/Picture.h"
#include "engine/survey/SurveyPage.h"

#include <exception>

namespace arvella {

namespace {

// Gives the picture one of its own attributes.
void applyToPicture(Picture& picture, AttributeCode code, const QString& value)
{
    AttributeCommand command;
    command.code = code;
    command.value = value;
    picture.setAttribute(command);
}

} // namespace

ImageItem::ImageItem(const QString& name)
    : CaptionItem(name, element::image),
      m_picture(makeElement<Picture>(this, QStringLiteral("image"), int(Element::NamedAfterOwner)))
{
}

ImageItem::~ImageItem() = default;

bool ImageItem::setAttribute(AttributeCommand& command)
{
    switch (command.code) {
    case attr::imagesize: {
        int result = -1;
        try {
            result = parseSize(command.value, m_imageWidth, m_imageHeight, ARExtent::Pct);
        } catch (const std::exception&) {
            return reportUnparsable();
        }
        if (result < 0)
            return false;
        m_picture->setSize(m_imageWidth.get(), m_imageHeight.get());
        return true;
    }
    case attr::items:
        // The picture reports a file it cannot load.
        return m_picture->setAttribute(command);
    default:
        return CaptionItem::setAttribute(command);
    }
}

void ImageItem::registerProperties()
{
    CaptionItem::registerProperties();
    addProperty(prop::imageheight, false, -1, -1);
    addProperty(prop::imagewidth, false, -1, -1);
}

bool ImageItem::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::imageheight:
        readExtent(m_imageHeight.get(), itemRect().height, value);
        return true;
    case prop::imagewidth:
        readExtent(m_imageWidth.get(), itemRect().width, value);
        return true;
    default:
        return CaptionItem::getProperty(property, value);
    }
}

bool ImageItem::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::imageheight:
        // A refused value returns before the picture is given a new height.
        if (!writeExtent(m_imageHeight, ExpressionSetting::Vertical, value))
            return false;
        m_picture->setSize(nullptr, m_imageHeight.get());
        return true;
    case prop::imagewidth:
        if (!writeExtent(m_imageWidth, ExpressionSetting::Horizontal, value))
            return false;
        m_picture->setSize(m_imageWidth.get(), nullptr);
        return true;
    default:
        return CaptionItem::setProperty(property, value);
    }
}

bool ImageItem::sizeControl(bool)
{
    QString path;
    if (!m_picture->itemPath(0, path))
        return false;
    GraphicsBase* display = GraphicsBase::current();
    qint32 width = 0;
    qint32 height = 0;
    // The file's own size is asked for even when both extents are set, so a file the display
    // cannot measure fails the layout.
    if (display == nullptr || !display->imageSize(path, width, height))
        return false;
    // Each side is replaced on its own: a file of 400 by 300 with only a width of 200 pixels set
    // is laid out as 200 by 300.
    if (m_imageWidth)
        width = pixels(m_imageWidth.get());
    if (m_imageHeight)
        height = pixels(m_imageHeight.get());
    const qint32 gap = captionSpacing();
    // The gap is used twice. With the caption ending at 120, a gap of 5 and a height of 300, the
    // rectangle starts at 125 and is 305 high, its last 5 pixels being the space below the
    // picture.
    m_imageRect = PixelRect{m_itemRect.left, m_itemRect.top + m_itemRect.height + gap, width, height + gap};
    uniteNonEmpty(m_itemRect, m_imageRect);
    // Anchored at its top-left corner, where the layout puts it (here: the script's defaults may
    // have given the picture their alignment since it was made).
    applyToPicture(*m_picture, attr::halign, QStringLiteral("left"));
    applyToPicture(*m_picture, attr::valign, QStringLiteral("top"));
    m_picture->setPosition(m_imageRect.left, m_imageRect.top);
    // Comes last, when the picture has its size, anchor and position.
    return m_picture->prepare();
}

bool ImageItem::showControls()
{
    return page() != nullptr && m_picture->drawTo(page()->surface());
}

void ImageItem::destroyControls()
{
    // Asked before the base call, which may end the laid-out state; the picture is released only
    // if the item had been laid out.
    const bool laidOut = isLaidOut();
    CaptionItem::destroyControls();
    if (laidOut)
        m_picture->release();
}

void ImageItem::adjustRects()
{
    CaptionItem::adjustRects();
    // The base class does not know this rectangle, so it has to be moved here as well.
    toWindow(m_imageRect);
}

} // namespace arvella
