/*
 * Collects drawing operations in call order, and Finish hands them over as one immutable picture.
 * Coordinates are stored as given, without checks.
 */
#include "platform/draw/PictureRecorder.h"

namespace KOLVEPreview {

void PictureRecorder::Text(double x, double y, const QString& text, const FontSpec& font,
                           unsigned color) {
    ops_.push_back(ops::Text{x, y, text, font, color});
}

void PictureRecorder::Line(double x1, double y1, double x2, double y2, unsigned color,
                           double width) {
    ops_.push_back(ops::Line{x1, y1, x2, y2, color, width});
}

void PictureRecorder::Rect(double x1, double y1, double x2, double y2, unsigned color,
                           double width) {
    ops_.push_back(ops::Rect{x1, y1, x2, y2, color, width});
}

void PictureRecorder::FillRect(double x1, double y1, double x2, double y2, unsigned color) {
    ops_.push_back(ops::FillRect{x1, y1, x2, y2, color});
}

void PictureRecorder::Place(const Picture& picture, double x, double y) {
    Place(picture, x, y, picture.Width(), picture.Height());
}

void PictureRecorder::Place(const Picture& picture, double x, double y, double w, double h) {
    // An empty picture draws nothing, so no operation is recorded for it.
    if (picture.IsEmpty()) {
        return;
    }
    // This copy shares the picture's data, so the operation stays valid after the caller's object
    // is gone.
    ops_.push_back(ops::Place{x, y, w, h, std::make_shared<const Picture>(picture)});
}

Picture PictureRecorder::Finish(double width, double height) {
    Picture picture(width, height, std::move(ops_));
    // A moved-from vector has no promised content; clearing it lets the recorder start another
    // picture.
    ops_.clear();
    return picture;
}

}  // namespace KOLVEPreview
