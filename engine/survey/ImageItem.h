#pragma once

#include "engine/survey/CaptionItem.h"

#include <memory>

namespace arvella {

class Picture;

// A picture on a survey page, one caption gap below its caption and with the same gap below
// itself: at its own pixel size, or at /imagesize. The picture is the item's own and is drawn into
// the page's surface.
class ImageItem : public CaptionItem
{
public:
    explicit ImageItem(const QString& name);
    ~ImageItem() override;

    bool setAttribute(AttributeCommand& command) override;
    void registerProperties() override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void destroyControls() override;

    Picture& picture() { return *m_picture; }
    const PixelRect& imageRect() const { return m_imageRect; }

protected:
    bool sizeControl(bool reentry) override;
    bool showControls() override;
    void adjustRects() override;

private:
    std::unique_ptr<Picture> m_picture;
    std::unique_ptr<ExpressionSetting> m_imageWidth;
    std::unique_ptr<ExpressionSetting> m_imageHeight;
    PixelRect m_imageRect{0, 0, 0, 0};
};

} // namespace arvella
