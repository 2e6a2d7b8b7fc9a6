/*
 * Places widgets in twips and reads their place back. Place rounds to pixels, moves the widget,
 * then stores two properties on it: the exact twips and the pixel rectangle that resulted.
 * Geometry trusts the stored twips only while that rectangle still matches, and otherwise converts
 * the pixels. The one-side setters read with Geometry and write with Place, so the other sides
 * keep their exact values.
 */
#include "platform/forms/Twips.h"

#include <QRectF>
#include <QVariant>
#include <QWidget>

#include "platform/base/PlatformError.h"

namespace KOLVEPreview::twips {

namespace {
// The twips last set, and the pixel rectangle they gave.
constexpr char kExactTwips[] = "_kolve_twips";
constexpr char kExactPixels[] = "_kolve_twips_px";

// Windows are placed by their outer frame; children by their geometry.
QRect PixelRect(const QWidget& widget) {
    // For a window, pos() includes the frame but geometry() does not, so the position is paired
    // with the frame's size.
    if (widget.isWindow()) {
        return QRect(widget.pos(), widget.frameGeometry().size());
    }
    return widget.geometry();
}

void SetPixelRect(QWidget& widget, const QRect& rect) {
    if (widget.isWindow()) {
        // resize() takes the size without the frame: for an outer width of 300 with 16 pixels of
        // frame, it gets 284.
        const QSize frameExtra = widget.frameGeometry().size() - widget.size();
        widget.move(rect.topLeft());
        widget.resize(rect.size() - frameExtra);
    } else {
        widget.setGeometry(rect);
    }
}
}  // namespace

TwipsRect Geometry(const QWidget& widget) {
    const QRect pixels = PixelRect(widget);
    const QVariant exact = widget.property(kExactTwips);
    // A width of 100 twips becomes 7 pixels and still reads back as 100. If something else makes
    // the widget 8 pixels wide, the rectangles differ and it reads 120.
    if (exact.isValid() && widget.property(kExactPixels).toRect() == pixels) {
        const QRectF r = exact.toRectF();
        return {r.x(), r.y(), r.width(), r.height()};
    }
    return {PixelsToTwips(pixels.x()), PixelsToTwips(pixels.y()), PixelsToTwips(pixels.width()),
            PixelsToTwips(pixels.height())};
}

void Place(QWidget& widget, const TwipsRect& rect) {
    // The negated comparison catches NaN as well as negative sizes; the other tests catch
    // infinities and a NaN position.
    if (!(rect.width >= 0 && rect.height >= 0) || !std::isfinite(rect.left) ||
        !std::isfinite(rect.top) || !std::isfinite(rect.width) || !std::isfinite(rect.height)) {
        throw PlatformError(kErrInvalidPropertyValue,
                            QStringLiteral("Invalid property value (size %1 x %2)")
                                .arg(rect.width)
                                .arg(rect.height));
    }
    // Edges rounded, not lengths, so adjacent widgets stay adjacent.
    const int left = TwipsToPixels(rect.left), top = TwipsToPixels(rect.top);
    // A widget at 100 twips, 100 wide, has its edges at pixels 7 and 13, so it gets 6 pixels.
    // Rounding the length alone would give 7 and overlap a neighbour starting at 200 twips.
    const QRect pixels(left, top, TwipsToPixels(rect.left + rect.width) - left,
                       TwipsToPixels(rect.top + rect.height) - top);
    SetPixelRect(widget, pixels);
    widget.setProperty(kExactTwips, QRectF(rect.left, rect.top, rect.width, rect.height));
    // Read back from the widget, not copied from the request: a minimum size, for instance, may
    // have changed the result, and the requested rectangle would then never match in Geometry.
    widget.setProperty(kExactPixels, PixelRect(widget));
}

void Place(QWidget& widget, double left, double top, double width, double height) {
    Place(widget, TwipsRect{left, top, width, height});
}

double Left(const QWidget& widget) {
    return Geometry(widget).left;
}
double Top(const QWidget& widget) {
    return Geometry(widget).top;
}
double Width(const QWidget& widget) {
    return Geometry(widget).width;
}
double Height(const QWidget& widget) {
    return Geometry(widget).height;
}

void SetLeft(QWidget& widget, double left) {
    TwipsRect r = Geometry(widget);
    r.left = left;
    Place(widget, r);
}
void SetTop(QWidget& widget, double top) {
    TwipsRect r = Geometry(widget);
    r.top = top;
    Place(widget, r);
}
// A negative width is rejected inside Place before the widget or its stored twips change.
void SetWidth(QWidget& widget, double width) {
    TwipsRect r = Geometry(widget);
    r.width = width;
    Place(widget, r);
}
void SetHeight(QWidget& widget, double height) {
    TwipsRect r = Geometry(widget);
    r.height = height;
    Place(widget, r);
}

}  // namespace KOLVEPreview::twips
