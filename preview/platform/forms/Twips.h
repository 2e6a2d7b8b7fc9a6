// Placing widgets in twips. A pixel is 15 twips; a widget remembers the exact
// twips it was given, so reading back a length that is not a whole number of
// pixels gives what was set as long as the widget has not been moved or
// resized otherwise.
#pragma once

#include <QRect>
#include <QSize>
#include <cmath>

class QWidget;

namespace KOLVEPreview {

inline constexpr double kTwipsPerPixel = 15;

inline int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline double PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

struct TwipsRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};

namespace twips {

// The widget's geometry within its parent (for a window: its outer frame on
// the screen) in twips.
TwipsRect Geometry(const QWidget& widget);
// Sets it; a negative width or height raises PlatformError 380.
void Place(QWidget& widget, const TwipsRect& rect);
void Place(QWidget& widget, double left, double top, double width, double height);

double Left(const QWidget& widget);
double Top(const QWidget& widget);
double Width(const QWidget& widget);
double Height(const QWidget& widget);
void SetLeft(QWidget& widget, double left);
void SetTop(QWidget& widget, double top);
void SetWidth(QWidget& widget, double width);
void SetHeight(QWidget& widget, double height);

}  // namespace twips
}  // namespace KOLVEPreview
