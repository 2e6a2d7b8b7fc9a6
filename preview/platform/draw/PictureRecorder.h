// Builds a Picture from drawing calls: each call appends one operation.
#pragma once

#include <vector>

#include "platform/draw/Picture.h"

namespace KOLVEPreview {

class PictureRecorder {
  public:
    void Text(double x, double y, const QString& text, const FontSpec& font, unsigned color = 0);
    void Line(double x1, double y1, double x2, double y2, unsigned color = 0, double width = 15);
    void Rect(double x1, double y1, double x2, double y2, unsigned color = 0, double width = 15);
    void FillRect(double x1, double y1, double x2, double y2, unsigned color = 0);
    // The picture at its own size, top left at (x, y).
    void Place(const Picture& picture, double x, double y);
    // The picture stretched into w × h; an empty picture adds nothing.
    void Place(const Picture& picture, double x, double y, double w, double h);
    void Append(DrawOp op) { ops_.push_back(std::move(op)); }

    bool IsEmpty() const { return ops_.empty(); }
    std::size_t Count() const { return ops_.size(); }
    const std::vector<DrawOp>& Operations() const { return ops_; }

    // The picture of everything recorded so far; the recorder is left empty.
    Picture Finish(double width, double height);
    void Clear() { ops_.clear(); }

  private:
    std::vector<DrawOp> ops_;
};

}  // namespace KOLVEPreview
