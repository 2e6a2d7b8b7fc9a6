/*
 * Records drawing operations in twips and shows them through an optional widget. Emit files each
 * operation under drawn_ or transient_, depending on AutoRedraw, and marks the widget stale; the
 * next paint gets the whole content from Face and rasterises it into a cached image. Geometry
 * setters go through Move, which checks, stores, places the widget and reports a new size. The box
 * deletes its widget, but a Qt parent may do so earlier, so widget_ is a QPointer and is tested
 * before use.
 */
#include "platform/draw/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/draw/PictureRaster.h"
#include "platform/forms/Twips.h"

namespace KOLVEPreview {

namespace {

// The operation moved by (dx, dy): drawing coordinates to the box's own.
void Shift(DrawOp& op, double dx, double dy) {
    std::visit(
        [dx, dy](auto& o) {
            using T = std::decay_t<decltype(o)>;
            // These two have a single anchor point, and the other kinds have two corners that must
            // move together. A new operation kind has to fit one of these branches.
            if constexpr (std::is_same_v<T, ops::Text> || std::is_same_v<T, ops::Place>) {
                o.x += dx;
                o.y += dy;
            } else {
                o.x1 += dx;
                o.y1 += dy;
                o.x2 += dx;
                o.y2 += dy;
            }
        },
        op);
}

}  // namespace

PictureBox::PictureBox() = default;

PictureBox::~PictureBox() {
    if (widget_) {
        // Detach comes first so that the widget holds no pointer to a half-destroyed box while it
        // is being deleted.
        widget_->Detach();
        delete widget_.data();
    }
}

double PictureBox::Border() const {
    if (borderStyle_ == 0) {
        return 0;
    }
    return appearance_ == 0 ? kTwipsPerPixel : 2 * kTwipsPerPixel;
}

double PictureBox::ScaleWidth() const {
    // A box 1500 wide with a two-pixel border of 30 twips on each side has 1440 left. A box
    // narrower than its borders gives 0, not a negative width.
    return std::max(0.0, width_ - 2 * Border());
}

double PictureBox::ScaleHeight() const {
    return std::max(0.0, height_ - 2 * Border());
}

double PictureBox::CheckedSize(double v, const char* what) {
    // The isfinite test also catches NaN, which would pass a plain v < 0.
    if (!std::isfinite(v) || v < 0) {
        throw PlatformError(kErrInvalidPropertyValue,
                            QString("Invalid property value: %1 %2").arg(what).arg(v));
    }
    return v;
}

void PictureBox::SetScaleLeft(double left) {
    scaleLeft_ = Checked(left, "ScaleLeft");
}

void PictureBox::SetScaleTop(double top) {
    scaleTop_ = Checked(top, "ScaleTop");
}

void PictureBox::SetLeft(double left) {
    Move(left, top_, width_, height_);
}

void PictureBox::SetTop(double top) {
    Move(left_, top, width_, height_);
}

void PictureBox::SetWidth(double width) {
    Move(left_, top_, width, height_);
}

void PictureBox::SetHeight(double height) {
    Move(left_, top_, width_, height);
}

void PictureBox::Move(double left, double top, double width, double height) {
    // All four values are checked before one is stored, so a throw leaves the box as it was.
    Checked(left, "Left");
    Checked(top, "Top");
    CheckedSize(width, "Width");
    CheckedSize(height, "Height");
    // Compared before the members are overwritten. A pure move therefore neither repaints the
    // content nor calls onResize.
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
    if (resized) {
        Changed();
        // Called last, so the handler sees the new size and a widget already in place.
        if (onResize) {
            onResize();
        }
    }
}

void PictureBox::SetBorderStyle(int style) {
    if (style != 0 && style != 1) {
        throw PlatformError(kErrInvalidPropertyValue,
                            QString("Invalid property value: BorderStyle %1").arg(style));
    }
    borderStyle_ = style;
    // The outer size stays the same, but the drawing area changes, so the area holding inner boxes
    // has to be placed again.
    if (widget_) {
        widget_->PlaceChildArea();
    }
    Changed();
}

void PictureBox::SetAppearance(int appearance) {
    if (appearance != 0 && appearance != 1) {
        throw PlatformError(kErrInvalidPropertyValue,
                            QString("Invalid property value: Appearance %1").arg(appearance));
    }
    appearance_ = appearance;
    if (widget_) {
        widget_->PlaceChildArea();
    }
    Changed();
}

void PictureBox::SetBackColor(const QColor& color) {
    backColor_ = color;
    Changed();
}

void PictureBox::SetPicture(const Picture& picture) {
    // The new picture is in place and the old drawings are gone before Move, because Move may call
    // onResize and the handler may look at the box.
    picture_ = picture;
    drawn_.clear();
    transient_.clear();
    if (autoSize_ && !picture_.IsEmpty()) {
        // The border is added on both sides so that the drawing area equals the picture: 3000
        // twips wide with a 30-twip border makes the box 3060.
        const double b = 2 * Border();
        Move(left_, top_, picture_.Width() + b, picture_.Height() + b);
    }
    Changed();
}

void PictureBox::SetAutoSize(bool on) {
    autoSize_ = on;
    if (on && !picture_.IsEmpty()) {
        const double b = 2 * Border();
        Move(left_, top_, picture_.Width() + b, picture_.Height() + b);
    }
}

Picture PictureBox::Image() const {
    std::vector<DrawOp> ops;
    ops.reserve(drawn_.size() + 1);
    // The background goes in as the first operation, so the drawings land on top of it. Transient
    // drawings are left out; Face adds them.
    if (!picture_.IsEmpty()) {
        ops.push_back(ops::Place{0, 0, picture_.Width(), picture_.Height(),
                                 std::make_shared<const Picture>(picture_)});
    }
    ops.insert(ops.end(), drawn_.begin(), drawn_.end());
    return Picture(ScaleWidth(), ScaleHeight(), std::move(ops));
}

Picture PictureBox::Face() const {
    if (transient_.empty()) {
        return Image();
    }
    // The operations are copied while the temporary picture is still alive; a reference to them
    // would dangle.
    std::vector<DrawOp> ops = Image().Operations();
    ops.insert(ops.end(), transient_.begin(), transient_.end());
    return Picture(ScaleWidth(), ScaleHeight(), std::move(ops));
}

void PictureBox::Cls() {
    drawn_.clear();
    transient_.clear();
    ResetPosition();
    Changed();
}

void PictureBox::SetVisible(bool visible) {
    visible_ = visible;
    if (widget_) {
        widget_->setVisible(visible);
    }
}

void PictureBox::Emit(DrawOp op) {
    // Stored operations are relative to the drawing area's corner: with ScaleLeft 100, a text at x
    // 250 is stored at 150. The shift happens once, here, so a later change of ScaleLeft does not
    // move what is already recorded.
    if (scaleLeft_ != 0 || scaleTop_ != 0) {
        Shift(op, -scaleLeft_, -scaleTop_);
    }
    (autoRedraw_ ? drawn_ : transient_).push_back(std::move(op));
    Changed();
}

void PictureBox::Changed() {
    if (widget_) {
        widget_->Invalidate();
    }
}

QWidget* PictureBox::Widget(QWidget* parent) {
    // A box's origin is inside its border: boxes within it sit in its drawing area.
    if (auto* box = qobject_cast<PictureBoxWidget*>(parent)) {
        parent = box->ChildArea();
    }
    if (!widget_) {
        widget_ = new PictureBoxWidget(*this, parent);
        ApplyGeometry();
        widget_->setVisible(visible_);
    } else if (parent && widget_->parentWidget() != parent) {
        // Qt hides a widget when its parent changes, so the visibility has to be set again.
        widget_->setParent(parent);
        ApplyGeometry();
        widget_->setVisible(visible_);
    }
    return widget_;
}

QWidget* PictureBox::hWnd() const {
    return widget_.data();
}

void PictureBox::ApplyGeometry() {
    if (widget_) {
        widget_->setGeometry(TwipsToPixels(left_), TwipsToPixels(top_), TwipsToPixels(width_),
                             TwipsToPixels(height_));
    }
}

PictureBoxWidget::PictureBoxWidget(PictureBox& box, QWidget* parent)
    : QWidget(parent), box_(&box), area_(new QWidget(this)) {
    // Tells Qt not to erase the background first; paintEvent fills the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    PlaceChildArea();
}

void PictureBoxWidget::PlaceChildArea() {
    const int border = box_ ? TwipsToPixels(box_->Border()) : 0;
    area_->setGeometry(rect().adjusted(border, border, -border, -border));
}

void PictureBoxWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceChildArea();
}

PictureBoxWidget::~PictureBoxWidget() = default;

void PictureBoxWidget::Invalidate() {
    stale_ = true;
    update();
}

void PictureBoxWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!box_) {
        return;
    }
    const int border = TwipsToPixels(box_->Border());
    const QRect inner = rect().adjusted(border, border, -border, -border);
    painter.fillRect(rect(), box_->BackColor());
    const qreal dpr = devicePixelRatioF();
    // A move to a screen of another density also needs a new raster, even if nothing was drawn
    // since.
    if (stale_ || cache_.devicePixelRatio() != dpr) {
        // Only what changed since the last paint is rasterised again.
        const Picture face = box_->Face();
        cache_ = face.Operations().empty()
                     ? QImage()
                     : RasterisePicture(face, 1.0 / kTwipsPerPixel, dpr, box_->BackColor());
        stale_ = false;
    }
    if (!cache_.isNull()) {
        painter.drawImage(inner.topLeft(), cache_);
    }
    if (border > 0) {
        painter.setPen(palette().color(QPalette::WindowText));
        for (int i = 0; i < border; ++i) {
            // A one-pixel outline covers one pixel more than the rectangle's width and height,
            // hence the -1. For a widget 100 pixels wide and a border of 2, the rings run from
            // pixel 0 to 99 and from 1 to 98.
            painter.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
        }
    }
}

void PictureBoxWidget::mousePressEvent(QMouseEvent* event) {
    if (!box_ || !box_->onMouseDown) {
        // With no handler, the default treatment lets the click pass on to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    int button = 0;
    switch (event->button()) {
        case Qt::LeftButton:
            button = 1;
            break;
        case Qt::RightButton:
            button = 2;
            break;
        case Qt::MiddleButton:
            button = 4;
            break;
        // Other buttons are still reported, as button 0.
        default:
            break;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    // The keys add up as bits, so Shift with Alt gives 5.
    const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                      (m & Qt::AltModifier ? 4 : 0);
    // The reverse of the shift in Emit, after taking off the border: with a border of 2 pixels and
    // ScaleLeft 100, a click at pixel 12 gives (12 - 2) * 15 + 100 = 250.
    const int border = TwipsToPixels(box_->Border());
    const QPointF at = event->position() - QPointF(border, border);
    box_->onMouseDown(button, shift, at.x() * kTwipsPerPixel + box_->ScaleLeft(),
                      at.y() * kTwipsPerPixel + box_->ScaleTop());
}

}  // namespace KOLVEPreview
