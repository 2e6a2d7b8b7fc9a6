// Draws display-list operations on a painter whose transform maps twips to
// device units. Pen, brush and font are set only when they change; runs of
// lines, and runs of texts in one font and colour, go out in one call each,
// so keep one replayer for a whole page and Flush before the painter is used
// otherwise. Lines and texts held back together may swap their order (ink on
// ink); every other operation first draws what is held back.
#pragma once

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QVarLengthArray>

#include "platform/draw/Picture.h"

class QPainter;

namespace KOLVEPreview {

class FontCache;
struct ResolvedFont;

class OpReplayer {
  public:
    explicit OpReplayer(QPainter& painter);
    ~OpReplayer() { Flush(); }
    OpReplayer(const OpReplayer&) = delete;
    OpReplayer& operator=(const OpReplayer&) = delete;

    void Draw(const DrawOp& op);
    void Play(const std::vector<DrawOp>& ops);
    // Draws the lines and texts held back.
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
    void UseFont(const FontSpec& spec, const QFont& font);
    void FlushLines();
    void FlushText();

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
    // Glyphs of the texts held back, all in one font and colour.
    const ResolvedFont* runFont_ = nullptr;
    unsigned runColor_ = 0;
    QList<quint32> runGlyphs_;
    QList<QPointF> runPositions_;
};

}  // namespace KOLVEPreview
