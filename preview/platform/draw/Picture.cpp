/*
 * Implements a picture as a pointer to shared constant data, which copies have in common. The
 * default picture has no data, so it reports size 0 and no operations; one built with an empty
 * list still counts as not empty.
 */
#include "platform/draw/Picture.h"

#include <QPainter>

#include "platform/draw/OpReplayer.h"

namespace KOLVEPreview {

namespace {

const std::vector<DrawOp>& NoOperations() {
    // Static, because Operations returns a reference.
    static const std::vector<DrawOp> none;
    return none;
}

}  // namespace

Picture::Picture(double width, double height, std::vector<DrawOp> operations)
    : data_(std::make_shared<const Data>(Data{width, height, std::move(operations)})) {}

double Picture::Width() const {
    return data_ ? data_->width : 0;
}

double Picture::Height() const {
    return data_ ? data_->height : 0;
}

const std::vector<DrawOp>& Picture::Operations() const {
    return data_ ? data_->operations : NoOperations();
}

void Picture::Replay(QPainter& painter) const {
    if (!data_) {
        return;
    }
    painter.save();
    OpReplayer(painter).Play(data_->operations);
    painter.restore();
}

}  // namespace KOLVEPreview
