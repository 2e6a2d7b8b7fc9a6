/*
 * Turns display-list operations into QPainter calls, holding back texts and lines so that many go
 * out in one call. Draw dispatches each operation to its overload: texts gather as glyphs of one
 * font and colour, lines as segments of one colour and width, and the other kinds flush both
 * before they draw. The cached pen and font are right only while nobody else changes the painter.
 * The painter must stay usable until the replayer is destroyed, because the destructor flushes
 * too.
 */
#include "platform/draw/OpReplayer.h"

#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QPen>

#include "platform/draw/TextMetrics.h"

namespace KOLVEPreview {

namespace {
QColor ColorOf(unsigned bgr) {
    // The lowest byte is red: 0x0000FF gives QColor(255, 0, 0).
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
}  // namespace

OpReplayer::OpReplayer(QPainter& painter) : painter_(painter), fonts_(ThreadFontCache()) {
    painter_.setBrush(Qt::NoBrush);
}

void OpReplayer::Play(const std::vector<DrawOp>& ops) {
    for (const DrawOp& op : ops) {
        Draw(op);
    }
    Flush();
}

void OpReplayer::Draw(const DrawOp& op) {
    // Each alternative needs its own Draw overload. Without one it would convert back to DrawOp
    // and this call would recurse without end.
    std::visit([this](const auto& o) { Draw(o); }, op);
}

void OpReplayer::Forget() {
    Flush();
    havePen_ = false;
    haveFont_ = false;
    painter_.setBrush(Qt::NoBrush);
}

void OpReplayer::Draw(const ops::Text& t) {
    const ResolvedFont& f = fonts_.Get(t.font);
    const QPointF baseline(t.x, t.y + f.ascent);
    // Fonts are compared by address, and runFont_ is read again in FlushText, so the cache entry
    // must stay alive and in place until then.
    if (runFont_ && (runFont_ != &f || runColor_ != t.color)) {
        FlushText();
    }
    if (f.AppendGlyphs(t.text, baseline, runGlyphs_, runPositions_)) {
        runFont_ = &f;
        runColor_ = t.color;
        return;
    }
    // No glyph run for this text: draw the held texts first to keep their order, then let QPainter
    // lay it out.
    FlushText();
    UseFont(t.font, f.font);
    UsePen(t.color, 0);
    painter_.drawText(baseline, t.text);
}

void OpReplayer::UseFont(const FontSpec& spec, const QFont& font) {
    if (!haveFont_ || !(font_ == spec)) {
        painter_.setFont(font);
        font_ = spec;
        haveFont_ = true;
    }
}

void OpReplayer::FlushText() {
    if (!runFont_) {
        return;
    }
    if (!runGlyphs_.isEmpty()) {
        UsePen(runColor_, 0);
        QGlyphRun run;
        run.setRawFont(runFont_->raw);
        run.setGlyphIndexes(runGlyphs_);
        run.setPositions(runPositions_);
        painter_.drawGlyphRun(QPointF(0, 0), run);
    }
    runFont_ = nullptr;
    runGlyphs_.clear();
    runPositions_.clear();
}

void OpReplayer::Draw(const ops::Line& l) {
    if (!lines_.isEmpty() && (lineColor_ != l.color || lineWidth_ != l.width)) {
        FlushLines();
    }
    lineColor_ = l.color;
    lineWidth_ = l.width;
    lines_.append(QLineF(l.x1, l.y1, l.x2, l.y2));
}

void OpReplayer::Draw(const ops::Rect& r) {
    Flush();
    UsePen(r.color, r.width);
    // The outline lies inside the corners, so a frame drawn round a picture
    // from (0, 0) to its size stays within the picture.
    QRectF box = QRectF(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2)).normalized();
    // A rectangle from (0, 0) to (300, 150) with width 15 is drawn from (7.5, 7.5) to (292.5,
    // 142.5), so its ink ends at the corners. A box no larger than the pen is left alone, as
    // shrinking it would leave no area or turn it inside out.
    const double half = r.width / 2;
    if (box.width() > r.width && box.height() > r.width) {
        box.adjust(half, half, -half, -half);
    }
    painter_.drawRect(box);
}

void OpReplayer::Draw(const ops::FillRect& r) {
    Flush();
    painter_.fillRect(QRectF(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2)).normalized(),
                      ColorOf(r.color));
}

void OpReplayer::Draw(const ops::Place& p) {
    Flush();
    if (!p.picture || p.picture->IsEmpty()) {
        return;
    }
    const Picture& pic = *p.picture;
    painter_.save();
    painter_.translate(p.x, p.y);
    // A side of zero would divide by zero, so such a picture is replayed unscaled.
    if (pic.Width() > 0 && pic.Height() > 0) {
        painter_.scale(p.w / pic.Width(), p.h / pic.Height());
    }
    {
        OpReplayer inner(painter_);
        inner.Play(pic.Operations());
    }
    // restore() brings back the pen, brush and font this replayer had set.
    painter_.restore();
}

void OpReplayer::UsePen(unsigned color, double width) {
    if (havePen_ && penColor_ == color && penWidth_ == width) {
        return;
    }
    QPen pen(ColorOf(color));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    havePen_ = true;
    penColor_ = color;
    penWidth_ = width;
}

void OpReplayer::Flush() {
    FlushText();
    FlushLines();
}

void OpReplayer::FlushLines() {
    if (lines_.isEmpty()) {
        return;
    }
    UsePen(lineColor_, lineWidth_);
    painter_.drawLines(lines_.constData(), int(lines_.size()));
    lines_.clear();
}

}  // namespace KOLVEPreview
