/*
 * Translates drawing operations into PDF page operators, appended to out_. Adjoining texts share
 * one text object and adjoining strokes one path; inText_ and inPath_ tell which is open, and each
 * operation closes what it cannot continue. state_ mirrors the colours, pen width and font already
 * set in the page, so the Use methods write only changes. Flush has to run before the page content
 * is taken, or the last path stays unstroked or the last text object open.
 */
#include "platform/print/pdf/PdfPagePainter.h"

#include <QGlyphRun>
#include <QRectF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/draw/TextMetrics.h"
#include "platform/print/pdf/PdfContent.h"
#include "platform/print/pdf/PdfDocument.h"

namespace KOLVEPreview {

using pdfcontent::Append;

namespace {

// The lowest byte is red, so 0x0000FF is written as "1 0 0 ".
void AppendColor(std::string& out, unsigned bgr) {
    for (unsigned shift : {0u, 8u, 16u}) {
        Append(out, std::round(((bgr >> shift) & 0xFF) / 255.0 * 1000) / 1000);
    }
}

// Texts and glyphs closer than this to where the font's widths put them
// need no correction.
constexpr double kSlack = 0.01;  // twips

}  // namespace

PdfPagePainter::PdfPagePainter(PdfDocument& document)
    : document_(document), out_(document.Content()), fonts_(ThreadFontCache()) {}

void PdfPagePainter::Draw(const DrawOp& op) {
    std::visit([this](const auto& o) { Draw(o); }, op);
}

void PdfPagePainter::Flush() {
    EndPath();
    EndText();
}

// Writes nothing, so open work must be flushed beforehand. The empty state matches the defaults a
// new page's content starts with.
void PdfPagePainter::Forget() {
    inText_ = false;
    inPath_ = false;
    state_ = State{};
}

void PdfPagePainter::EndPath() {
    if (inPath_) {
        out_ += "S\n";
        inPath_ = false;
    }
}

void PdfPagePainter::BeginText() {
    EndPath();
    if (!inText_) {
        out_ += "BT\n";
        inText_ = true;
        // BT resets the text position, so the next MoveText must write a full matrix instead of a
        // relative move.
        haveLine_ = false;
    }
}

void PdfPagePainter::MoveText(double x, double y) {
    // Whole hundredths, so relative moves add up to exactly where each text
    // belongs.
    const long long hx = pdfcontent::Hundredths(x), hy = pdfcontent::Hundredths(y);
    if (!haveLine_) {
        out_ += "1 0 0 -1 ";  // text upright in the page's downward y
        pdfcontent::AppendHundredths(out_, hx);
        pdfcontent::AppendHundredths(out_, hy);
        out_ += "Tm";
    } else {
        // Td moves relative to the start of the previous text, in the flipped text space, which is
        // why y is subtracted the other way round. Going from y = 100 down to y = 340 writes -240.
        pdfcontent::AppendHundredths(out_, hx - lineX_);
        pdfcontent::AppendHundredths(out_, lineY_ - hy);
        out_ += "Td";
    }
    haveLine_ = true;
    lineX_ = hx;
    lineY_ = hy;
}

void PdfPagePainter::EndText() {
    if (inText_) {
        out_ += "ET\n";
        inText_ = false;
    }
}

// A change of pen first strokes the pending path, since its lines belong to the old pen and these
// operators may not stand inside a path. Black is the initial colour, so a first stroke in colour
// 0 writes no RG; the first width is always written.
void PdfPagePainter::UseStroke(unsigned color, double width) {
    if (!state_.haveWidth || state_.width != width) {
        EndPath();
        Append(out_, width);
        out_ += "w\n";
        state_.haveWidth = true;
        state_.width = width;
    }
    if (!state_.haveStroke ? color != 0 : state_.stroke != color) {
        EndPath();
        AppendColor(out_, color);
        out_ += "RG\n";
    }
    state_.haveStroke = true;
    state_.stroke = color;
}

void PdfPagePainter::UseFill(unsigned color) {
    if (!state_.haveFill ? color != 0 : state_.fill != color) {
        EndPath();  // no colour may be set inside a path
        AppendColor(out_, color);
        out_ += "rg\n";
    }
    state_.haveFill = true;
    state_.fill = color;
}

// The font is compared by address, which works because the document keeps its fonts in a deque
// whose elements do not move. The setting outlives ET, so a later text object can reuse it.
void PdfPagePainter::UseFont(const PdfFont& font, double size) {
    if (state_.font != &font || state_.size != size) {
        out_ += font.ResourceName();
        out_ += ' ';
        Append(out_, size);
        out_ += "Tf\n";
        state_.font = &font;
        state_.size = size;
    }
}

// A short list searched by address, which spares the document's lookup by face name. A hit is
// swapped to the front, so a row of texts in the same font is found at the first comparison.
PdfFont& PdfPagePainter::FontOf(const ResolvedFont& f) {
    for (std::size_t i = 0; i < embedded_.size(); ++i) {
        if (embedded_[i].first == &f) {
            if (i) {
                std::swap(embedded_[i], embedded_[0]);
            }
            return *embedded_[0].second;
        }
    }
    PdfFont& font = document_.FontFor(f.raw);
    embedded_.insert(embedded_.begin(), {&f, &font});
    return font;
}

void PdfPagePainter::Draw(const ops::Text& t) {
    if (t.text.isEmpty()) {
        return;
    }
    const ResolvedFont& f = fonts_.Get(t.font);
    const double baseline = t.y + f.ascent;
    // A single character without a simple slot, or with glyph 0, sends the whole text to
    // DrawShaped; nothing has been written by then.
    bool simple = f.raw.isValid();
    for (QChar ch : t.text) {
        const int slot = ResolvedFont::SimpleSlot(ch.unicode());
        if (!simple || slot < 0 || f.glyph[slot] == 0) {
            simple = false;
            break;
        }
    }
    if (!simple) {
        DrawShaped(t, f, baseline);
        return;
    }
    // The fast path's glyphs, drawn from the advances the text was measured
    // with: the font's widths put each glyph where the measuring did.
    PdfFont& font = FontOf(f);
    UseFill(t.color);
    BeginText();
    UseFont(font, f.raw.pixelSize());
    MoveText(t.x, baseline);
    out_ += '(';
    for (QChar ch : t.text) {
        const quint32 glyph = f.glyph[ResolvedFont::SimpleSlot(ch.unicode())];
        // Recording the glyph is what brings its outline, width and character into the embedded
        // font; drawing it alone would not.
        font.Use(glyph, ch.unicode());
        pdfcontent::AppendGlyphBytes(out_, glyph);
    }
    out_ += ")Tj\n";
}

void PdfPagePainter::DrawShaped(const ops::Text& t, const ResolvedFont& f, double baseline) {
    QTextLayout layout(t.text, f.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) {
        return;
    }
    // Runs of other fonts (a mark the font lacks) come in no set order;
    // drawn left to right, readers put the characters at the text's start.
    QList<QGlyphRun> runs = layout.glyphRuns();
    // A run is placed by its first glyph, and the stable sort keeps the given order where two runs
    // start at the same x.
    const auto left = [](const QGlyphRun& r) {
        const QList<QPointF> p = r.positions();
        return p.isEmpty() ? 0.0 : p.front().x();
    };
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const QGlyphRun& a, const QGlyphRun& b) { return left(a) < left(b); });
    // The marked span must enclose whole text objects, so an open one ends before BDC and the
    // span's own ends before EMC.
    Flush();
    // The characters go with the glyphs, however the shaping joined or
    // reordered them.
    out_ += "/Span<</ActualText<FEFF";
    char hex[8];
    for (QChar c : t.text) {
        std::snprintf(hex, sizeof hex, "%04X", unsigned(c.unicode()));
        out_ += hex;
    }
    out_ += ">>>BDC\n";
    UseFill(t.color);
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (!raw.isValid() || glyphs.isEmpty()) {
            continue;
        }
        // Looked up by the run's own font, which may be a substitute and not the one the text
        // asked for.
        PdfFont& font = document_.FontFor(raw);
        const double size = raw.pixelSize();
        BeginText();
        UseFont(font, size);
        const QList<QPointF> advances =
            raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        bool open = false;
        double penX = 0, penY = 0;
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const double x = t.x + positions[i].x();
            // Glyph positions count from the top of the layout. Taking off the line's own ascent
            // puts its baseline on the requested one, even when a substitute font makes the line
            // taller.
            const double y = baseline - line.ascent() + positions[i].y();
            // A new height needs a new MoveText, because an adjustment inside TJ shifts only along
            // the line.
            if (!open || std::abs(y - penY) > kSlack) {
                if (open) {
                    out_ += ">]TJ\n";
                }
                MoveText(x, y);
                out_ += "[<";
                open = true;
                penX = x;
                penY = y;
            } else if (std::abs(x - penX) > kSlack) {
                // A shift of the text position, in thousandths of the size.
                out_ += '>';
                // TJ subtracts its numbers, so a move to the right is negative: 1 twip at size 200
                // writes -5.
                Append(out_, -(x - penX) * 1000 / size);
                out_ += '<';
                penX = x;
            }
            // Recorded without text because ActualText carries the characters. If the fast path
            // draws the same glyph, Use fills in its character.
            font.Use(glyphs[i], 0);
            pdfcontent::AppendGlyph(out_, glyphs[i]);
            // The pen follows the widths the font will embed, so the next glyph is corrected only
            // where shaping departs from them.
            penX += i < advances.size() ? advances[i].x() : 0;
        }
        if (open) {
            out_ += ">]TJ\n";
        }
    }
    EndText();
    out_ += "EMC\n";
}

void PdfPagePainter::Draw(const ops::Line& l) {
    EndText();
    // The pen must be set before the path begins. With an unchanged pen the line joins the open
    // path, and one S strokes them together.
    UseStroke(l.color, l.width);
    Append(out_, {l.x1, l.y1});
    out_ += "m ";
    Append(out_, {l.x2, l.y2});
    out_ += "l\n";
    inPath_ = true;
}

void PdfPagePainter::Draw(const ops::Rect& r) {
    EndText();
    UseStroke(r.color, r.width);
    // The outline lies inside the corners, so a frame drawn round a picture
    // from (0, 0) to its size stays within the picture.
    QRectF box = QRectF(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2)).normalized();
    const double half = r.width / 2;
    // With a pen of 20, a box of 1000 by 600 at (0, 0) becomes 980 by 580 at (10, 10). A box no
    // larger than the pen keeps its size, as shrinking would leave nothing or turn it inside out.
    if (box.width() > r.width && box.height() > r.width) {
        box.adjust(half, half, -half, -half);
    }
    Append(out_, {box.x(), box.y(), box.width(), box.height()});
    out_ += "re\n";
    inPath_ = true;
}

void PdfPagePainter::Draw(const ops::FillRect& r) {
    // A path still open here would be filled along with the rectangle instead of stroked.
    Flush();
    UseFill(r.color);
    const QRectF box = QRectF(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2)).normalized();
    Append(out_, {box.x(), box.y(), box.width(), box.height()});
    out_ += "re f\n";
}

void PdfPagePainter::Draw(const ops::Place& p) {
    Flush();
    if (!p.picture || p.picture->IsEmpty()) {
        return;
    }
    const Picture& pic = *p.picture;
    double sx = 1, sy = 1;
    if (pic.Width() > 0 && pic.Height() > 0) {
        sx = p.w / pic.Width();
        sy = p.h / pic.Height();
    }
    // Copied after the flush and just before q, so it matches what the page saves. The picture's
    // operations start from the same state, since q leaves the current settings in force.
    const State outer = state_;
    out_ += "q ";
    // Six digits of scale: a stretch must not drift across a page.
    char m[96];
    // Append would cut a third to 0.33, which is off by about 33 twips over 10000.
    std::snprintf(m, sizeof m, "%.6g 0 0 %.6g ", sx, sy);
    out_ += m;
    Append(out_, {p.x, p.y});
    out_ += "cm\n";
    for (const DrawOp& op : pic.Operations()) {
        Draw(op);
    }
    // Q may not stand inside a text object or a path, and the picture's last strokes need its own
    // scale and pen.
    Flush();
    out_ += "Q\n";
    state_ = outer;  // what Q brings back
}

}  // namespace KOLVEPreview
