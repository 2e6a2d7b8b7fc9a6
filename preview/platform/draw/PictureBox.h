// A picture box: a drawing surface that records what is drawn on it. A hidden
// box needs no widget; a visible one gets a face with Widget(parent), which
// shows its picture and drawings rasterised at the screen's pixel density and
// is placed in twips by Left, Top, Width and Height.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/draw/SurfaceCommon.h"

namespace KOLVEPreview {

class PictureBoxWidget;

class PictureBox : public SurfaceCommon<DrawingSurface> {
  public:
    PictureBox();
    ~PictureBox() override;
    PictureBox(const PictureBox&) = delete;
    PictureBox& operator=(const PictureBox&) = delete;

    // The drawing area: the box less its border.
    double ScaleWidth() const override;
    double ScaleHeight() const override;
    // Coordinates of the drawing area's top left corner (0, 0 unless set).
    double ScaleLeft() const { return scaleLeft_; }
    double ScaleTop() const { return scaleTop_; }
    void SetScaleLeft(double left);
    void SetScaleTop(double top);

    // Position within the parent and outer size, twips. A negative size
    // raises PlatformError 380.
    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    void SetLeft(double left);
    void SetTop(double top);
    void SetWidth(double width);
    void SetHeight(double height);
    void Move(double left, double top, double width, double height);

    // 0 none, 1 fixed single; Appearance 0 flat (a one-pixel border), 1 3D
    // (two pixels).
    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int style);
    int Appearance() const { return appearance_; }
    void SetAppearance(int appearance);

    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& color);

    // The background picture. Setting it (an empty picture clears it) drops
    // everything drawn so far; with AutoSize the box takes its size.
    const Picture& GetPicture() const { return picture_; }
    void SetPicture(const Picture& picture);
    // The background picture with everything drawn on it while AutoRedraw
    // was on, as one picture of the drawing area's size.
    Picture Image() const;

    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool on) { autoRedraw_ = on; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // Drops the drawings (not the background picture); the current position
    // goes back to the top left.
    void Cls();

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // The operations drawn since the last Cls or Picture, in order.
    const std::vector<DrawOp>& Drawings() const { return drawn_; }

    // The box's widget, made on the first call as a child of `parent`
    // (later calls may pass nullptr; a different parent reparents it). The
    // box owns it. Inside another box's widget it is placed in that box's
    // drawing area, inside its border, and clipped to it.
    QWidget* Widget(QWidget* parent = nullptr);
    // The widget if there is one, else nullptr.
    QWidget* hWnd() const;

    // Mouse button pressed on the widget: button 1 left, 2 right, 4 middle;
    // shift state; position in the box's coordinates.
    std::function<void(int button, int shift, double x, double y)> onMouseDown;
    // The box changed size (Width, Height or Move).
    std::function<void()> onResize;

    // Everything shown on the widget, as one picture.
    Picture Face() const;

  protected:
    void Emit(DrawOp op) override;

  private:
    friend class PictureBoxWidget;
    double Border() const;
    void Changed();
    void ApplyGeometry();
    static double CheckedSize(double v, const char* what);

    Picture picture_;
    std::vector<DrawOp> drawn_;      // drawn while AutoRedraw was on
    std::vector<DrawOp> transient_;  // drawn while it was off: shown, not kept
    double left_ = 0, top_ = 0, width_ = 1500, height_ = 1500;
    double scaleLeft_ = 0, scaleTop_ = 0;
    int borderStyle_ = 0;
    int appearance_ = 1;
    QColor backColor_ = Qt::white;
    bool autoRedraw_ = false;
    bool autoSize_ = false;
    bool visible_ = true;
    QPointer<PictureBoxWidget> widget_;
};

// The face of a visible picture box.
class PictureBoxWidget : public QWidget {
    Q_OBJECT
  public:
    PictureBoxWidget(PictureBox& box, QWidget* parent);
    ~PictureBoxWidget() override;
    // Forgets the box (it is going away).
    void Detach() { box_ = nullptr; }
    void Invalidate();
    // Where the widgets of boxes inside this one live: the drawing area.
    QWidget* ChildArea() const { return area_; }
    void PlaceChildArea();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    PictureBox* box_;
    QWidget* area_;  // a child: transparent, its unhandled clicks reach this widget
    QImage cache_;
    bool stale_ = true;
};

}  // namespace KOLVEPreview
