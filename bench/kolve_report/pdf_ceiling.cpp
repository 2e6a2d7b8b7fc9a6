// The ceiling of kolve-report --pdf: a bare QPdfWriter program that reads
// the same CSV and draws the same pages (Letter, a quarter-inch margin, the
// header block, the page number, a grid of Arial 8 with its heading row and
// row-number column, rows and column bands cut as the report's layout cuts
// them), with nothing else: no grid object, no pictures, no windows. It
// hands Qt each page the cheapest way Qt takes it: a page's text in one font
// as one glyph run, its grid lines in one call, the fonts, whole-twip glyph
// positions and page compression the tool used.
//
// The same pages go through the other writers measured against Qt's engine
// when they are built in: the report's own (kolve), libharu (haru) and
// PoDoFo (podofo).
//   kolve_report_pdf_ceiling CSV PDF [landscape] [qt|kolve|haru|podofo]
#include <malloc.h>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef KOLVE_BENCH_OWN_WRITER
#include "platform/draw/TextMetrics.h"
#include "platform/print/pdf/PdfDocument.h"
#include "platform/print/pdf/PdfPagePainter.h"
#endif
#ifdef KOLVE_BENCH_HARU
#include <hpdf.h>
#endif
#ifdef KOLVE_BENCH_PODOFO
#include <podofo/podofo.h>
#endif

namespace {

// Simple CSV: the benchmark's rows have no quotes.
std::vector<QStringList> ReadRows(const QString& path) {
    QFile f(path);
    std::vector<QStringList> rows;
    // A file that cannot be opened gives the same empty result as a file with no text, and main
    // ends with exit code 1 on both.
    if (!f.open(QIODevice::ReadOnly)) {
        return rows;
    }
    while (!f.atEnd()) {
        // Trimming drops the line end along with outer spaces, so a line of spaces counts as blank
        // and gets no row number. Commas stay: "a,b," splits into three fields, the last one
        // empty.
        const QByteArray line = f.readLine().trimmed();
        if (!line.isEmpty()) {
            rows.push_back(QString::fromUtf8(line).split(u','));
        }
    }
    return rows;
}

// The fonts as the component makes them: pixel size 20 a point, no hinting,
// no kerning, outlines.
QFont TwipsFont(const QString& family, double points, bool bold) {
    QFont font(family);
    // Twenty pixels a point makes one font pixel one twip, so 8 points become 160 pixels and
    // metrics can be added straight to page coordinates.
    font.setPixelSize(static_cast<int>(std::lround(points * 20)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    return font;
}

// A page's text in one font as one glyph run: glyphs and design advances
// looked up once per character, each glyph on the nearest whole twip. This
// is the least Qt's PDF writer can be given for a page's text.
class PageText {
  public:
    // Fills both tables for the characters U+0000 to U+00FF, one glyph a character, so that a
    // character code is also its index. Width and Add then need no further font lookups.
    explicit PageText(const QFont& font) : raw_(QRawFont::fromFont(font)) {
        QString chars(256, QChar(0));
        for (int c = 0; c < 256; ++c) {
            chars[c] = QChar(c);
        }
        const QList<quint32> glyphs = raw_.glyphIndexesForString(chars);
        const QList<QPointF> advances =
            raw_.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        // The second bound covers a font that returns fewer glyphs than characters; entries past
        // its answer keep glyph 0 and advance 0.
        for (int c = 0; c < 256 && c < glyphs.size(); ++c) {
            glyph_[c] = glyphs[c];
            advance_[c] = advances[c].x();
        }
        run_.setRawFont(raw_);
    }
    // Sums the same unrounded advances that Add steps by, so measured and drawn widths agree to
    // within the rounding of a glyph's position. The mask keeps the index inside the 256 entries.
    double Width(const QString& text) const {
        double w = 0;
        for (QChar ch : text) {
            w += advance_[ch.unicode() & 0xFF];
        }
        return w;
    }
    double Ascent() const { return raw_.ascent(); }
    // Only the stored position is rounded, while x runs on unrounded, so rounding errors do not
    // pile up along a text. With advances of 10.4 the glyphs land on 0, 10, 21 and 31; rounding
    // each advance first would give 0, 10, 20 and 30.
    void Add(QPointF baseline, const QString& text) {
        double x = baseline.x();
        const double y = std::round(baseline.y());
        for (QChar ch : text) {
            const int c = ch.unicode() & 0xFF;
            glyphs_.append(glyph_[c]);
            positions_.append(QPointF(std::round(x), y));
            x += advance_[c];
        }
    }
    // Positions are already page coordinates, hence the zero origin. Both lists are emptied
    // afterwards, or the next page would repeat this page's text.
    void Draw(QPainter& p) {
        run_.setGlyphIndexes(glyphs_);
        run_.setPositions(positions_);
        p.drawGlyphRun(QPointF(0, 0), run_);
        glyphs_.clear();
        positions_.clear();
    }

  private:
    QRawFont raw_;
    std::array<quint32, 256> glyph_{};
    std::array<double, 256> advance_{};
    QGlyphRun run_;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

// Where the pages go: each writer is handed a page's operations in twips of
// the drawing area (a quarter inch in from the sheet's corner), y down.
class Canvas {
  public:
    virtual ~Canvas() = default;
    // Starts each page, the first one included; the drawing calls, EndPage and the next BeginPage
    // follow, with one Finish after the last page. False makes main stop at once, without calling
    // Finish.
    virtual bool BeginPage() = 0;
    // Text in font 0 (cells), 1 (title) or 2 (date), `baseline` its baseline.
    virtual void Text(int font, double x, double baseline, const QString& text) = 0;
    virtual void Lines(const std::vector<QLineF>& lines, bool gray) = 0;
    // Must come before the lines and text that lie on the box, because a writer may paint
    // operations in the order they arrive.
    virtual void Fill(const QRectF& box) = 0;  // light grey
    // Does nothing by default, for writers with no work left at the end of a page.
    virtual void EndPage() {}
    virtual bool Finish() = 0;
};

struct FontChoice {
    QString family;
    double points;
    bool bold;
};
// The index is the font number that Canvas::Text takes. Layout, Qt's fonts and the other writers
// all read this table, so its order must match the cells, titles, dates order in main.
const FontChoice kFonts[3] = {
    {"Arial", 8, false}, {"Times New Roman", 16, true}, {"Times New Roman", 10, true}};

// Qt's engine as the tool drove it: a page's text in one font as one glyph
// run, its lines in one call.
class QtCanvas : public Canvas {
  public:
    // The PageText objects are borrowed, not owned, and must outlive the canvas; main declares
    // them before it.
    QtCanvas(const QString& path, bool landscape, std::array<PageText*, 3> fonts)
        : writer_(path), fonts_(fonts) {
        // At 1440 dots an inch one device unit is one twip, so coordinates need no scaling. The
        // page margins stay zero because BeginPage moves the origin itself.
        writer_.setResolution(1440);
        writer_.setPageLayout(QPageLayout(
            QPageSize(QPageSize::Letter),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer_.setTitle(QStringLiteral("List Visits"));
        for (QPen* pen : {&blackPen_, &linePen_}) {
            pen->setCapStyle(Qt::FlatCap);
            pen->setJoinStyle(Qt::MiterJoin);
        }
    }
    bool BeginPage() override {
        // Beginning the painter already opens the writer's first page, so newPage is called from
        // the second page on; calling it for the first would leave a blank sheet in front.
        if (!painter_.isActive()) {
            if (!painter_.begin(&writer_)) {
                return false;
            }
        } else if (!writer_.newPage()) {
            return false;
        }
        // The painter stays active from page to page, so the old shift is cleared first. Otherwise
        // the second page would start at 720 instead of 360.
        painter_.resetTransform();
        painter_.translate(360, 360);
        return true;
    }
    void Text(int font, double x, double baseline, const QString& text) override {
        // Text is only collected here and reaches the page in EndPage, while fills and lines are
        // painted at once.
        fonts_[static_cast<size_t>(font)]->Add(QPointF(x, baseline), text);
    }
    void Lines(const std::vector<QLineF>& lines, bool gray) override {
        painter_.setPen(gray ? linePen_ : blackPen_);
        painter_.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    void Fill(const QRectF& box) override { painter_.fillRect(box, QColor(0xE0, 0xE0, 0xE0)); }
    void EndPage() override {
        // Glyphs take the pen's colour, and the last Lines call may have left the grey pen set.
        // Drawing the runs now puts the text above the page's fills and lines.
        painter_.setPen(Qt::black);
        for (PageText* f : fonts_) {
            f->Draw(painter_);
        }
    }
    bool Finish() override { return painter_.end(); }

  private:
    QPdfWriter writer_;
    // Declared after writer_ so that it is destroyed first, while the device it paints on still
    // exists.
    QPainter painter_;
    std::array<PageText*, 3> fonts_;
    QPen blackPen_{Qt::black, 15}, linePen_{QColor(0x80, 0x80, 0x80), 15};
};

#ifdef KOLVE_BENCH_OWN_WRITER
// The report's own writer, fed the display-list operations the printer
// replays.
class KolveCanvas : public Canvas {
  public:
    KolveCanvas(const QString& path, bool landscape) : landscape_(landscape) {
        // A value returned from Open means failure. The constructor has no result of its own, so
        // the flag is kept and BeginPage reports it.
        failed_ = document_.Open(path, {QStringLiteral("List Visits"), QStringLiteral("bench")})
                      .has_value();
        for (int f = 0; f < 3; ++f) {
            specs_[f] = {kFonts[f].family, kFonts[f].points, kFonts[f].bold};
            // Kept because this writer's text operation is placed by its top: Text subtracts the
            // ascent from the baseline it is given.
            ascent_[f] = KOLVEPreview::ThreadFontCache().Get(specs_[f]).ascent;
        }
    }
    bool BeginPage() override {
        // This canvas has no EndPage, so the previous page is flushed here, before the document
        // moves on to a new one. Finish does the same for the last page.
        painter_.Flush();
        document_.BeginPage(landscape_ ? 792 : 612, landscape_ ? 612 : 792, 360, 360);
        painter_.Forget();
        return !failed_;
    }
    void Text(int font, double x, double baseline, const QString& text) override {
        painter_.Draw(KOLVEPreview::DrawOp{
            KOLVEPreview::ops::Text{x, baseline - ascent_[font], text, specs_[font], 0}});
    }
    void Lines(const std::vector<QLineF>& lines, bool gray) override {
        for (const QLineF& l : lines) {
            painter_.Draw(KOLVEPreview::DrawOp{KOLVEPreview::ops::Line{
                l.x1(), l.y1(), l.x2(), l.y2(), gray ? 0x808080u : 0u, 15}});
        }
    }
    void Fill(const QRectF& box) override {
        painter_.Draw(KOLVEPreview::DrawOp{KOLVEPreview::ops::FillRect{
            box.left(), box.top(), box.right(), box.bottom(), 0xE0E0E0}});
    }
    bool Finish() override {
        painter_.Flush();
        return !document_.Finish().has_value();
    }

  private:
    bool landscape_;
    bool failed_ = false;
    KOLVEPreview::PdfDocument document_;
    // Bound to document_, which must therefore stay declared above it.
    KOLVEPreview::PdfPagePainter painter_{document_};
    KOLVEPreview::FontSpec specs_[3];
    double ascent_[3] = {};
};
#endif

// The font file fontconfig gives a family, as Qt's lookup does.
std::string FontFile(const FontChoice& f) {
    const std::string pattern = f.family.toStdString() + (f.bold ? ":bold" : "");
    // The single quotes keep a family with spaces, such as Times New Roman, in one shell argument,
    // so a name in kFonts must not contain a single quote.
    const std::string command = "fc-match -f '%{file}' '" + pattern + "'";
    std::string file;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        // A path longer than the buffer arrives in pieces and is joined. If the command cannot be
        // started, the result stays empty.
        while (std::fgets(buf, sizeof buf, p)) {
            file += buf;
        }
        pclose(p);
    }
    return file;
}

// Points from the sheet's bottom left, for the libraries that want them.
struct Sheet {
    double heightPt;
    // Adds the 360-twip margin and divides by 20 twips a point: x = 0 becomes 18.
    double X(double x) const { return (360 + x) / 20; }
    // Also turns the axis over, since y grows upwards from the bottom here. On a sheet 792 high, y
    // = 0 becomes 774 and y = 1100 becomes 719.
    double Y(double y) const { return heightPt - (360 + y) / 20; }
};

#ifdef KOLVE_BENCH_HARU
// libharu: TrueType fonts embedded, text in windows-1252, the whole
// document kept in memory until it is saved.
class HaruCanvas : public Canvas {
  public:
    HaruCanvas(const QString& path, bool landscape)
        : path_(QFile::encodeName(path).toStdString()),
          pdf_(HPDF_New(nullptr, nullptr)),
          sheet_{landscape ? 612.0 : 792.0},
          widthPt_(landscape ? 792 : 612) {
        HPDF_SetCompressionMode(pdf_, HPDF_COMP_ALL);
        for (int f = 0; f < 3; ++f) {
            const char* name =
                HPDF_LoadTTFontFromFile(pdf_, FontFile(kFonts[f]).c_str(), HPDF_TRUE);
            // A font that fails to load stays null, and BeginPage then returns false on the first
            // page, before any text uses it.
            fonts_[f] = name ? HPDF_GetFont(pdf_, name, "CP1252") : nullptr;
        }
    }
    ~HaruCanvas() override { HPDF_Free(pdf_); }
    bool BeginPage() override {
        page_ = HPDF_AddPage(pdf_);
        HPDF_Page_SetWidth(page_, static_cast<HPDF_REAL>(widthPt_));
        HPDF_Page_SetHeight(page_, static_cast<HPDF_REAL>(sheet_.heightPt));
        return page_ && fonts_[0] && fonts_[1] && fonts_[2];
    }
    void Text(int font, double x, double baseline, const QString& text) override {
        HPDF_Page_BeginText(page_);
        HPDF_Page_SetFontAndSize(page_, fonts_[font], static_cast<HPDF_REAL>(kFonts[font].points));
        HPDF_Page_TextOut(page_, static_cast<HPDF_REAL>(sheet_.X(x)),
                          static_cast<HPDF_REAL>(sheet_.Y(baseline)), Cp1252(text).c_str());
        HPDF_Page_EndText(page_);
    }
    void Lines(const std::vector<QLineF>& lines, bool gray) override {
        // 0.75 point is the same 15 twips the other writers use.
        HPDF_Page_SetLineWidth(page_, 0.75f);
        HPDF_Page_SetRGBStroke(page_, gray ? 0.5f : 0, gray ? 0.5f : 0, gray ? 0.5f : 0);
        for (const QLineF& l : lines) {
            HPDF_Page_MoveTo(page_, float(sheet_.X(l.x1())), float(sheet_.Y(l.y1())));
            HPDF_Page_LineTo(page_, float(sheet_.X(l.x2())), float(sheet_.Y(l.y2())));
        }
        // The loop only builds one path from all the segments; this single stroke paints them
        // together.
        HPDF_Page_Stroke(page_);
    }
    void Fill(const QRectF& box) override {
        HPDF_Page_SetRGBFill(page_, 0.88f, 0.88f, 0.88f);
        // A PDF rectangle starts at its lower left corner, so the box's bottom edge is passed.
        // Width and height are only scaled, because the margin shift applies to positions and not
        // to sizes.
        HPDF_Page_Rectangle(page_, float(sheet_.X(box.left())), float(sheet_.Y(box.bottom())),
                            float(box.width() / 20), float(box.height() / 20));
        HPDF_Page_Fill(page_);
        // Text is painted in the fill colour, so without going back to black the text after a box
        // would come out grey.
        HPDF_Page_SetRGBFill(page_, 0, 0, 0);
    }
    bool Finish() override { return HPDF_SaveToFile(pdf_, path_.c_str()) == HPDF_OK; }

  private:
    static std::string Cp1252(const QString& text) {
        std::string s;
        for (QChar c : text) {
            // One byte for each UTF-16 unit: codes below 256 pass unchanged and the rest become a
            // question mark.
            s += c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?';
        }
        return s;
    }
    std::string path_;
    HPDF_Doc pdf_;
    HPDF_Page page_ = nullptr;
    HPDF_Font fonts_[3] = {};
    Sheet sheet_;
    double widthPt_;
};
#endif

#ifdef KOLVE_BENCH_PODOFO
// PoDoFo: its streamed document writes pages as they end; fonts embedded
// whole (its subsetting needs a document kept in memory).
class PodofoCanvas : public Canvas {
  public:
    PodofoCanvas(const QString& path, bool landscape)
        : doc_(QFile::encodeName(path).constData()),
          sheet_{landscape ? 612.0 : 792.0},
          widthPt_(landscape ? 792 : 612) {
        for (int f = 0; f < 3; ++f) {
            fonts_[f] = doc_.CreateFont(
                kFonts[f].family.toUtf8().constData(), kFonts[f].bold, false, false,
                PoDoFo::PdfEncodingFactory::GlobalWinAnsiEncodingInstance(),
                PoDoFo::PdfFontCache::eFontCreationFlags_None, true, FontFile(kFonts[f]).c_str());
        }
    }
    bool BeginPage() override {
        PoDoFo::PdfPage* page = doc_.CreatePage(PoDoFo::PdfRect(0, 0, widthPt_, sheet_.heightPt));
        painter_.SetPage(page);
        return page && fonts_[0] && fonts_[1] && fonts_[2];
    }
    void Text(int font, double x, double baseline, const QString& text) override {
        // The size belongs to the font object, so it is set before the painter takes the font.
        fonts_[font]->SetFontSize(static_cast<float>(kFonts[font].points));
        painter_.SetFont(fonts_[font]);
        painter_.DrawText(sheet_.X(x), sheet_.Y(baseline),
                          PoDoFo::PdfString(text.toLatin1().constData()));
    }
    void Lines(const std::vector<QLineF>& lines, bool gray) override {
        painter_.SetStrokeWidth(0.75);
        painter_.SetStrokingColor(gray ? 0.5 : 0, gray ? 0.5 : 0, gray ? 0.5 : 0);
        for (const QLineF& l : lines) {
            painter_.DrawLine(sheet_.X(l.x1()), sheet_.Y(l.y1()), sheet_.X(l.x2()),
                              sheet_.Y(l.y2()));
        }
    }
    void Fill(const QRectF& box) override {
        painter_.SetColor(0.88, 0.88, 0.88);
        painter_.Rectangle(sheet_.X(box.left()), sheet_.Y(box.bottom()), box.width() / 20,
                           box.height() / 20);
        painter_.Fill();
        // Text shares this colour with fills, so it goes back to black after each box.
        painter_.SetColor(0, 0, 0);
    }
    // The painter has to finish its page before BeginPage hands it another one.
    void EndPage() override { painter_.FinishPage(); }
    bool Finish() override {
        doc_.Close();
        // PoDoFo reports errors by throwing, so there is no status to pass on.
        return true;
    }

  private:
    PoDoFo::PdfStreamedDocument doc_;
    PoDoFo::PdfPainter painter_;
    PoDoFo::PdfFont* fonts_[3] = {};
    Sheet sheet_;
    double widthPt_;
};
#endif

}  // namespace

// Measures every cell, cuts rows and columns into pages, then replays those pages into the chosen
// canvas. Qt's font metrics decide the layout for all writers, so each gets the same pages. Exit
// code 2 means wrong usage or a writer not built in, 1 means no rows or a failed page or finish.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr, "usage: kolve_report_pdf_ceiling CSV PDF [landscape] [qt|kolve|haru|podofo]\n");
        return 2;
    }
    bool landscape = false;
    std::string writerName = "qt";
    for (int a = 3; a < argc; ++a) {
        if (std::strcmp(argv[a], "landscape") == 0) {
            landscape = true;
        } else {
            // Anything but "landscape" is taken as a writer's name, and the last one given wins.
            // It is checked only when the canvas is made.
            writerName = argv[a];
        }
    }
    // The tool's allocator settings, so both keep page buffers alike.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // Set before the application object exists, because that is when Qt picks its platform plugin.
    // No display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<QStringList> rows = ReadRows(QString::fromLocal8Bit(argv[1]));
    if (rows.empty()) {
        return 1;
    }
    // Column 0: the row numbers under "#".
    for (size_t r = 0; r < rows.size(); ++r) {
        // The CSV's first line is the heading, so data rows count from 1 and the CSV's own columns
        // move up by one.
        rows[r].prepend(r == 0 ? QStringLiteral("#") : QString::number(r));
    }

    const QFont cellFont = TwipsFont(kFonts[0].family, kFonts[0].points, kFonts[0].bold);
    const QFont titleFont = TwipsFont(kFonts[1].family, kFonts[1].points, kFonts[1].bold);
    const QFont dateFont = TwipsFont(kFonts[2].family, kFonts[2].points, kFonts[2].bold);
    PageText cells(cellFont), titles(titleFont), dates(dateFont);
    const QFontMetricsF fm(cellFont);
    const double lineHeight = fm.ascent() + fm.descent();
    // The 60 twips are 30 above and 30 below the text; the baseline in the drawing loop starts
    // from the same 30.
    const double rowHeight = lineHeight + 60;
    // The heading row sets the column count. Further fields in a longer row are neither measured
    // nor drawn, and a shorter row is guarded wherever cells are read.
    const auto cols = static_cast<int>(rows.front().size());
    std::vector<double> widths(static_cast<size_t>(cols), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < cols && c < row.size(); ++c) {
            widths[c] = std::max(widths[c], cells.Width(row[c]));
        }
    }
    for (double& w : widths) {
        // Leaves 45 twips on each side of the widest text and rounds up: 412.3 becomes 503.
        w = std::ceil(w + 90);
    }

    // Letter in twips, 8.5 by 11 inches at 1440 an inch. Taking off 360 on each side leaves a
    // portrait drawing area of 11520 by 15120.
    const double sheetW = landscape ? 15840 : 12240, sheetH = landscape ? 12240 : 15840;
    const double drawW = sheetW - 720, drawH = sheetH - 720;
    const double band = drawW - 3000, pageH = drawH - 3000;
    // Column bands after column 0, rows after row 0, as the layout cuts them.
    std::vector<std::pair<int, int>> bands;
    double total = 0;
    for (double w : widths) {
        total += w + 30;
    }
    // The whole drawing width counts here, but the cutting below fills only the narrower band. In
    // portrait a total of 11000 stays on one page across, while 11600 is cut into bands of at most
    // 8520.
    if (total <= drawW) {
        bands.push_back({1, cols - 1});
    } else {
        for (int c = 1; c < cols;) {
            // Column 0 is repeated in every band, so its width is spent first.
            double sum = widths[0] + 30;
            const int start = c;
            // The first column is taken even if it is too wide, or the loop would never move on.
            // With column 0 at 600 and six others at 2000, the sum runs 630, 2660, 4690, 6720; a
            // fourth would make 8750, over 8520, so the bands are 1 to 3 and 4 to 6.
            while (c < cols && (c == start || sum + widths[c] + 30 <= band)) {
                sum += widths[c] + 30;
                ++c;
            }
            bands.push_back({start, c - 1});
        }
    }
    std::vector<std::pair<int, int>> rowBands;
    for (int r = 1; r < static_cast<int>(rows.size());) {
        // Starts with the heading row, which each page repeats. With a row height of 240 in
        // portrait, 44 rows of 270 fit into 12120, so a page holds 43 data rows.
        double sum = rowHeight + 30;
        const int start = r;
        while (r < static_cast<int>(rows.size()) && (r == start || sum + rowHeight + 30 <= pageH)) {
            sum += rowHeight + 30;
            ++r;
        }
        rowBands.push_back({start, r - 1});
    }
    // Needed before the first page is drawn, because each page prints the total.
    const int pages = static_cast<int>(rowBands.size() * bands.size());

    const QString out = QString::fromLocal8Bit(argv[2]);
    std::unique_ptr<Canvas> canvas;
    if (writerName == "qt") {
        canvas = std::make_unique<QtCanvas>(out, landscape,
                                            std::array<PageText*, 3>{&cells, &titles, &dates});
#ifdef KOLVE_BENCH_OWN_WRITER
    } else if (writerName == "kolve") {
        canvas = std::make_unique<KolveCanvas>(out, landscape);
#endif
#ifdef KOLVE_BENCH_HARU
    } else if (writerName == "haru") {
        canvas = std::make_unique<HaruCanvas>(out, landscape);
#endif
#ifdef KOLVE_BENCH_PODOFO
    } else if (writerName == "podofo") {
        canvas = std::make_unique<PodofoCanvas>(out, landscape);
#endif
    } else {
        std::fprintf(stderr, "kolve_report_pdf_ceiling: no writer \"%s\" in this build\n",
                     writerName.c_str());
        return 2;
    }
    const QString title = QStringLiteral("List Visits");
    const QString date = QStringLiteral("2026-12-22");
    std::vector<QLineF> lines;
    int page = 0;
    for (const auto& [firstRow, lastRow] : rowBands) {
        // Bands run inside rows: all column bands of one set of rows are printed before the next
        // rows begin.
        for (const auto& [firstCol, lastCol] : bands) {
            ++page;
            if (!canvas->BeginPage()) {
                return 1;
            }
            // The header: title, date, separator, page number.
            canvas->Text(1, drawW / 2 - titles.Width(title) / 2, 300 + titles.Ascent(), title);
            canvas->Text(2, drawW - dates.Width(date) - 100, 700 + dates.Ascent(), date);
            canvas->Lines({QLineF(100, 1100, drawW - 100, 1100)}, false);
            canvas->Text(0, drawW - 1200, drawH - 500 + cells.Ascent(),
                         QStringLiteral("Page %1 of %2").arg(page).arg(pages));

            // The grid: row 0 and column 0 beside the page's rows and band.
            std::vector<int> rowIds = {0}, colIds = {0};
            for (int r = firstRow; r <= lastRow; ++r)
                rowIds.push_back(r);
            for (int c = firstCol; c <= lastCol; ++c)
                colIds.push_back(c);
            double gridW = 0;
            for (int c : colIds)
                gridW += widths[c];
            const double gridH = rowHeight * static_cast<double>(rowIds.size());
            // Centres the grid. The absolute value keeps the left edge from going negative: a grid
            // 12000 wide on 11520 starts at 240, not at -240.
            const double left = std::fabs(drawW / 2 - gridW / 2), top = 1500;
            canvas->Fill(QRectF(left, top, gridW, rowHeight));
            // Starts below the heading row, so the two grey boxes meet without overlapping.
            canvas->Fill(QRectF(left, top + rowHeight, widths[0], gridH - rowHeight));
            lines.clear();
            // One line more than there are rows, for the bottom edge.
            for (size_t i = 0; i <= rowIds.size(); ++i) {
                // Half the 15-twip pen is kept inside the grid at the outer edges. Three rows of
                // 240 give lines at 7.5, 240, 480 and 712.5.
                const double y =
                    top + std::clamp(rowHeight * static_cast<double>(i), 7.5, gridH - 7.5);
                lines.emplace_back(left, y, left + gridW, y);
            }
            double x = 0;
            for (size_t i = 0; i <= colIds.size(); ++i) {
                // Only the drawn position is clamped; x keeps the exact sum of widths, so the
                // inner lines stay in step with the cells.
                const double cx = left + std::clamp(x, 7.5, gridW - 7.5);
                lines.emplace_back(cx, top, cx, top + gridH);
                // The last pass draws the right edge and has no column width left to add.
                if (i < colIds.size())
                    x += widths[colIds[i]];
            }
            canvas->Lines(lines, true);
            double y = top + 30 + cells.Ascent();
            for (int r : rowIds) {
                double cx = left;
                for (int c : colIds) {
                    // Cells a short row lacks stay blank, while cx still moves on by the column's
                    // width.
                    if (c < rows[r].size())
                        canvas->Text(0, cx + 45, y, rows[r][c]);
                    cx += widths[c];
                }
                y += rowHeight;
            }
            canvas->EndPage();
        }
    }
    return canvas->Finish() ? 0 : 1;
}
