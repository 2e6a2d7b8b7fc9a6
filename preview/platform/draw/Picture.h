// A picture: an immutable display list of drawing operations in twips, with a
// width and a height. Cheap to copy (shared, immutable). Rasterised only when
// it reaches the screen; replayed as vectors on a printer or into a PDF.
#pragma once

#include <QRectF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

class QPainter;

namespace KOLVEPreview {

class Picture;

struct FontSpec {
    QString name;
    double size = 10;  // points
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

namespace ops {
// Text, top left of its line box at (x, y).
struct Text {
    double x, y;
    QString text;
    FontSpec font;
    unsigned color = 0;  // 0x00BBGGRR, 0 black
};
struct Line {
    double x1, y1, x2, y2;
    unsigned color = 0;
    double width = 15;  // pen width in twips (one pixel)
};
struct Rect {  // outline
    double x1, y1, x2, y2;
    unsigned color = 0;
    double width = 15;
};
struct FillRect {
    double x1, y1, x2, y2;
    unsigned color = 0;
};
// Another picture, its top left at (x, y), stretched to w × h.
struct Place {
    double x, y, w, h;
    std::shared_ptr<const Picture> picture;
};
}  // namespace ops

using DrawOp = std::variant<ops::Text, ops::Line, ops::Rect, ops::FillRect, ops::Place>;

class Picture {
  public:
    Picture() = default;  // the empty picture (nothing, 0 × 0)
    Picture(double width, double height, std::vector<DrawOp> operations);

    bool IsEmpty() const { return !data_; }
    double Width() const;   // twips
    double Height() const;  // twips
    const std::vector<DrawOp>& Operations() const;

    // Replays the picture with its top left at the painter's origin; the
    // painter's transform maps twips to device units.
    void Replay(QPainter& painter) const;

  private:
    struct Data {
        double width = 0, height = 0;
        std::vector<DrawOp> operations;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace KOLVEPreview
