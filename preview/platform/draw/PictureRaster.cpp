/*
 * Rasterises a picture by replaying it on an image through a painter scaled from twips to device
 * pixels.
 */
#include "platform/draw/PictureRaster.h"

#include <QPainter>
#include <cmath>

namespace KOLVEPreview {

QImage RasterisePicture(const Picture& picture, double pixelsPerTwip, qreal devicePixelRatio,
                        const QColor& background) {
    if (picture.IsEmpty() || !(pixelsPerTwip > 0) || !(devicePixelRatio > 0)) {
        return {};
    }
    const double scale = pixelsPerTwip * devicePixelRatio;
    // At 1/15 pixel per twip and ratio 2, 1500 twips give 200 pixels. The small subtraction keeps
    // a rounding error just above 200 from adding a pixel.
    const int w = int(std::ceil(picture.Width() * scale - 1e-6));
    const int h = int(std::ceil(picture.Height() * scale - 1e-6));
    if (w <= 0 || h <= 0) {
        return {};
    }
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};  // too large to allocate
    }
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.scale(scale, scale);
        picture.Replay(painter);
    }
    // Set after painting, as the painter's scale already includes the ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

}  // namespace KOLVEPreview
