// Draws display-list operations on a painter whose transform maps twips to
// device units. Pen, brush and font are set only when they change and runs
// of lines go out in one call, so keep one replayer for a whole page and
// Flush before the painter is used otherwise.
#pragma once

#include <QLineF>
#include <QVarLengthArray>

#include "platform/Picture.h"

class QPainter;

namespace KOLVEPreview {

class FontCache;

class OpReplayer {
  public:
    explicit OpReplayer(QPainter& painter);
    ~OpReplayer() { Flush(); }
    OpReplayer(const OpReplayer&) = delete;
    OpReplayer& operator=(const OpReplayer&) = delete;

    void Draw(const DrawOp& op);
    void Play(const std::vector<DrawOp>& ops);
    // Draws the lines held back.
    void Flush();
    // Forgets what it set on the painter (after someone else changed it).
    void Forget();

  private:
    void Draw(const ops::Text& t);
    void Draw(const ops::Line& l);
    void Draw(const ops::Rect& r);
    void Draw(const ops::FillRect& r);
    void Draw(const ops::Place& p);
    void UsePen(unsigned color, double width);

    QPainter& painter_;
    FontCache& fonts_;
    bool havePen_ = false;
    unsigned penColor_ = 0;
    double penWidth_ = 0;
    bool haveFont_ = false;
    FontSpec font_;
    QVarLengthArray<QLineF, 64> lines_;
    unsigned lineColor_ = 0;
    double lineWidth_ = 0;
};

}  // namespace KOLVEPreview
