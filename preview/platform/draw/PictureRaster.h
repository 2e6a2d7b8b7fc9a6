// Pictures on the screen: rasterised at the screen's scale and pixel density.
#pragma once

#include <QColor>
#include <QImage>

#include "platform/draw/Picture.h"

namespace KOLVEPreview {

// The picture as an image, `pixelsPerTwip` logical pixels per twip (1/15 at
// actual size) and `devicePixelRatio` device pixels per logical pixel, so a
// high-density screen gets a sharp image. The image's device pixel ratio is
// set, and it is filled with `background` first. An empty picture gives a
// null image.
QImage RasterisePicture(const Picture& picture, double pixelsPerTwip, qreal devicePixelRatio = 1,
                        const QColor& background = Qt::white);

}  // namespace KOLVEPreview
