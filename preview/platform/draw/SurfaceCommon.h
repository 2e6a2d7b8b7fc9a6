// What the printer and the picture boxes share: the current position, the
// font, text measurement, Print, Line and PaintPicture. Each drawing call
// becomes one operation handed to the surface's Emit.
#pragma once

#include <cmath>

#include "platform/base/PlatformError.h"
#include "platform/draw/DrawingSurface.h"
#include "platform/draw/TextMetrics.h"

namespace KOLVEPreview {

template <class Base>
class SurfaceCommon : public Base {
  public:
    double CurrentX() const override { return currentX_; }
    double CurrentY() const override { return currentY_; }
    void SetCurrentX(double x) override { currentX_ = Checked(x, "CurrentX"); }
    void SetCurrentY(double y) override { currentY_ = Checked(y, "CurrentY"); }

    QString FontName() const override { return font_.name; }
    double FontSize() const override { return font_.size; }
    bool FontBold() const override { return font_.bold; }
    const FontSpec& Font() const { return font_; }
    void SetFontName(const QString& name) override {
        if (name.trimmed().isEmpty()) {
            throw PlatformError(kErrInvalidPropertyValue,
                                "Invalid property value: empty font name");
        }
        font_.name = name;
    }
    void SetFontSize(double points) override {
        if (!std::isfinite(points) || points <= 0 || points > 2160) {
            throw PlatformError(kErrInvalidPropertyValue,
                                QString("Invalid property value: font size %1").arg(points));
        }
        font_.size = points;
    }
    void SetFontBold(bool bold) override { font_.bold = bold; }

    // Colour of lines and text when none is given (0x00BBGGRR).
    unsigned ForeColor() const { return foreColor_; }
    void SetForeColor(unsigned color) { foreColor_ = color; }
    // Pen width of lines in pixels (15 twips each).
    int DrawWidth() const { return drawWidth_; }
    void SetDrawWidth(int pixels) {
        if (pixels < 1 || pixels > 32767) {
            throw PlatformError(kErrInvalidPropertyValue,
                                QString("Invalid property value: DrawWidth %1").arg(pixels));
        }
        drawWidth_ = pixels;
    }

    double TextWidth(const QString& text) const override {
        return KOLVEPreview::TextWidth(font_, text);
    }
    double TextHeight(const QString& text) const override {
        return KOLVEPreview::TextHeight(font_, text);
    }

    void Print(const QString& text) override {
        const ResolvedFont& f = ThreadFontCache().Get(font_);
        double x = currentX_;
        double y = currentY_;
        qsizetype start = 0;
        for (;;) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            QString line = text.mid(start, end < 0 ? -1 : end - start);
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
            if (!line.isEmpty()) {
                Emit(ops::Text{x, y, std::move(line), font_, foreColor_});
            }
            if (end < 0) {
                break;
            }
            // Later lines start at the left edge, one line spacing lower.
            x = 0;
            y += f.lineSpacing;
            start = end + 1;
        }
        currentX_ = 0;
        currentY_ = y + f.lineHeight;
    }

    void Line(double x1, double y1, double x2, double y2, unsigned color = 0) override {
        Emit(ops::Line{Checked(x1, "x1"), Checked(y1, "y1"), Checked(x2, "x2"), Checked(y2, "y2"),
                       color, PenWidth()});
        currentX_ = x2;
        currentY_ = y2;
    }
    // The rectangle with corners (x1, y1) and (x2, y2): its outline, or
    // filled. Afterwards the current position is (x2, y2).
    void LineBox(double x1, double y1, double x2, double y2, unsigned color = 0,
                 bool filled = false) {
        Checked(x1, "x1"), Checked(y1, "y1"), Checked(x2, "x2"), Checked(y2, "y2");
        if (filled) {
            Emit(ops::FillRect{x1, y1, x2, y2, color});
        } else {
            Emit(ops::Rect{x1, y1, x2, y2, color, PenWidth()});
        }
        currentX_ = x2;
        currentY_ = y2;
    }

    void PaintPicture(const Picture& picture, double x, double y) override {
        PaintPicture(picture, x, y, picture.Width(), picture.Height());
    }
    // The whole picture stretched into the target rectangle.
    void PaintPicture(const Picture& picture, double x, double y, double width, double height) {
        Checked(x, "x"), Checked(y, "y"), Checked(width, "width"), Checked(height, "height");
        if (picture.IsEmpty()) {
            return;
        }
        Emit(ops::Place{x, y, width, height, std::make_shared<const Picture>(picture)});
    }

  protected:
    // Takes one drawing operation in the surface's own coordinates.
    virtual void Emit(DrawOp op) = 0;

    void ResetPosition() { currentX_ = currentY_ = 0; }
    double PenWidth() const { return drawWidth_ * 15.0; }

    static double Checked(double v, const char* what) {
        if (!std::isfinite(v)) {
            throw PlatformError(kErrInvalidPropertyValue,
                                QString("Invalid property value: %1 is not a number").arg(what));
        }
        return v;
    }

    FontSpec font_{QStringLiteral("Arial"), 8.25, false};

  private:
    double currentX_ = 0, currentY_ = 0;
    unsigned foreColor_ = 0;
    int drawWidth_ = 1;
};

}  // namespace KOLVEPreview
