// The ceiling of kolve-report --pdf: a bare QPdfWriter program that reads
// the same CSV and draws the same pages (Letter, a quarter-inch margin, the
// header block, the page number, a grid of Arial 8 with its heading row and
// row-number column, rows and column bands cut as the report's layout cuts
// them), with nothing else: no grid object, no pictures, no windows. It
// hands Qt each page the cheapest way Qt takes it: a page's text in one font
// as one glyph run, its grid lines in one call, the fonts, whole-twip glyph
// positions and page compression the tool uses.
//   kolve_report_pdf_ceiling CSV PDF [landscape]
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
#include <vector>

namespace {

// Simple CSV: the benchmark's rows have no quotes.
std::vector<QStringList> ReadRows(const QString& path) {
    QFile f(path);
    std::vector<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly)) {
        return rows;
    }
    while (!f.atEnd()) {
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
    explicit PageText(const QFont& font) : raw_(QRawFont::fromFont(font)) {
        QString chars(256, QChar(0));
        for (int c = 0; c < 256; ++c) {
            chars[c] = QChar(c);
        }
        const QList<quint32> glyphs = raw_.glyphIndexesForString(chars);
        const QList<QPointF> advances =
            raw_.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        for (int c = 0; c < 256 && c < glyphs.size(); ++c) {
            glyph_[c] = glyphs[c];
            advance_[c] = advances[c].x();
        }
        run_.setRawFont(raw_);
    }
    double Width(const QString& text) const {
        double w = 0;
        for (QChar ch : text) {
            w += advance_[ch.unicode() & 0xFF];
        }
        return w;
    }
    double Ascent() const { return raw_.ascent(); }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kolve_report_pdf_ceiling CSV PDF [landscape]\n");
        return 2;
    }
    // The tool's allocator settings, so both keep page buffers alike.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool landscape = argc > 3;
    std::vector<QStringList> rows = ReadRows(QString::fromLocal8Bit(argv[1]));
    if (rows.empty()) {
        return 1;
    }
    // Column 0: the row numbers under "#".
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].prepend(r == 0 ? QStringLiteral("#") : QString::number(r));
    }

    const QFont cellFont = TwipsFont("Arial", 8, false);
    const QFont titleFont = TwipsFont("Times New Roman", 16, true);
    const QFont dateFont = TwipsFont("Times New Roman", 10, true);
    PageText cells(cellFont), titles(titleFont), dates(dateFont);
    const QFontMetricsF fm(cellFont);
    const double lineHeight = fm.ascent() + fm.descent();
    const double rowHeight = lineHeight + 60;
    const auto cols = static_cast<int>(rows.front().size());
    std::vector<double> widths(static_cast<size_t>(cols), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < cols && c < row.size(); ++c) {
            widths[c] = std::max(widths[c], cells.Width(row[c]));
        }
    }
    for (double& w : widths) {
        w = std::ceil(w + 90);
    }

    const double sheetW = landscape ? 15840 : 12240, sheetH = landscape ? 12240 : 15840;
    const double drawW = sheetW - 720, drawH = sheetH - 720;
    const double band = drawW - 3000, pageH = drawH - 3000;
    // Column bands after column 0, rows after row 0, as the layout cuts them.
    std::vector<std::pair<int, int>> bands;
    double total = 0;
    for (double w : widths) {
        total += w + 30;
    }
    if (total <= drawW) {
        bands.push_back({1, cols - 1});
    } else {
        for (int c = 1; c < cols;) {
            double sum = widths[0] + 30;
            const int start = c;
            while (c < cols && (c == start || sum + widths[c] + 30 <= band)) {
                sum += widths[c] + 30;
                ++c;
            }
            bands.push_back({start, c - 1});
        }
    }
    std::vector<std::pair<int, int>> rowBands;
    for (int r = 1; r < static_cast<int>(rows.size());) {
        double sum = rowHeight + 30;
        const int start = r;
        while (r < static_cast<int>(rows.size()) && (r == start || sum + rowHeight + 30 <= pageH)) {
            sum += rowHeight + 30;
            ++r;
        }
        rowBands.push_back({start, r - 1});
    }
    const int pages = static_cast<int>(rowBands.size() * bands.size());

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setResolution(1440);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("List Visits"));
    QPainter p(&writer);
    QPen blackPen(Qt::black, 15), linePen(QColor(0x80, 0x80, 0x80), 15);
    for (QPen* pen : {&blackPen, &linePen}) {
        pen->setCapStyle(Qt::FlatCap);
        pen->setJoinStyle(Qt::MiterJoin);
    }
    const QString title = QStringLiteral("List Visits");
    const QString date = QStringLiteral("2026-12-22");
    std::vector<QLineF> lines;
    int page = 0;
    for (const auto& [firstRow, lastRow] : rowBands) {
        for (const auto& [firstCol, lastCol] : bands) {
            if (page++ > 0) {
                writer.newPage();
            }
            p.resetTransform();
            p.translate(360, 360);
            // The header: title, date, separator, page number.
            titles.Add(QPointF(drawW / 2 - titles.Width(title) / 2, 300 + titles.Ascent()), title);
            titles.Draw(p);
            dates.Add(QPointF(drawW - dates.Width(date) - 100, 700 + dates.Ascent()), date);
            dates.Draw(p);
            p.setPen(blackPen);
            p.drawLine(QPointF(100, 1100), QPointF(drawW - 100, 1100));
            cells.Add(QPointF(drawW - 1200, drawH - 500 + cells.Ascent()),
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
            const double left = std::fabs(drawW / 2 - gridW / 2), top = 1500;
            p.fillRect(QRectF(left, top, gridW, rowHeight), QColor(0xE0, 0xE0, 0xE0));
            p.fillRect(QRectF(left, top + rowHeight, widths[0], gridH - rowHeight),
                       QColor(0xE0, 0xE0, 0xE0));
            lines.clear();
            for (size_t i = 0; i <= rowIds.size(); ++i) {
                const double y =
                    top + std::clamp(rowHeight * static_cast<double>(i), 7.5, gridH - 7.5);
                lines.emplace_back(left, y, left + gridW, y);
            }
            double x = 0;
            for (size_t i = 0; i <= colIds.size(); ++i) {
                const double cx = left + std::clamp(x, 7.5, gridW - 7.5);
                lines.emplace_back(cx, top, cx, top + gridH);
                if (i < colIds.size())
                    x += widths[colIds[i]];
            }
            p.setPen(linePen);
            p.drawLines(lines.data(), static_cast<int>(lines.size()));
            double y = top + 30 + cells.Ascent();
            for (int r : rowIds) {
                double cx = left;
                for (int c : colIds) {
                    if (c < rows[r].size())
                        cells.Add(QPointF(cx + 45, y), rows[r][c]);
                    cx += widths[c];
                }
                y += rowHeight;
            }
            p.setPen(Qt::black);
            cells.Draw(p);
        }
    }
    p.end();
    return 0;
}
