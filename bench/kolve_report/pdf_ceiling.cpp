// The ceiling of kolve-report --pdf: a bare QPdfWriter program that reads
// the same CSV and draws the same pages (Letter, a quarter-inch margin, the
// header block, the page number, a grid of Arial 8 with its heading row and
// row-number column, rows and column bands cut as the report's layout cuts
// them), with nothing else: no grid object, no pictures, no windows.
//   kolve_report_pdf_ceiling CSV PDF [landscape]
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QStringList>
#include <algorithm>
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

QFont TwipsFont(const QString& family, double points, bool bold) {
    QFont font(family);
    font.setPixelSize(static_cast<int>(std::lround(points * 20)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text as glyph runs made once per font and text, the quickest way Qt has
// to put text on a page.
class GlyphRuns {
  public:
    explicit GlyphRuns(const QFont& font) : raw_(QRawFont::fromFont(font)) {}
    void Draw(QPainter& p, QPointF baseline, const QString& text) {
        auto it = runs_.find(text);
        if (it == runs_.end()) {
            QGlyphRun run;
            run.setRawFont(raw_);
            const QList<quint32> glyphs = raw_.glyphIndexesForString(text);
            const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
            QList<QPointF> positions;
            QPointF at;
            for (const QPointF& a : advances) {
                positions.append(at);
                at += a;
            }
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            it = runs_.insert(text, run);
        }
        p.drawGlyphRun(baseline, *it);
    }

  private:
    QRawFont raw_;
    QHash<QString, QGlyphRun> runs_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kolve_report_pdf_ceiling CSV PDF [landscape]\n");
        return 2;
    }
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
    const QFontMetricsF fm(cellFont);
    const double lineHeight = fm.ascent() + fm.descent();
    const double rowHeight = lineHeight + 60;
    const auto cols = static_cast<int>(rows.front().size());
    std::vector<double> widths(static_cast<size_t>(cols), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < cols && c < row.size(); ++c) {
            widths[c] = std::max(widths[c], fm.horizontalAdvance(row[c]));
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
    const QFont titleFont = TwipsFont("Times New Roman", 16, true);
    const QFont dateFont = TwipsFont("Times New Roman", 10, true);
    const QFont pageFont = TwipsFont("Arial", 8, false);
    const QPen linePen(QColor(0x80, 0x80, 0x80), 15);
    GlyphRuns cellRuns(cellFont), titleRuns(titleFont), dateRuns(dateFont);
    int page = 0;
    for (const auto& [firstRow, lastRow] : rowBands) {
        for (const auto& [firstCol, lastCol] : bands) {
            if (page++ > 0) {
                writer.newPage();
            }
            p.resetTransform();
            p.translate(360, 360);
            p.setFont(titleFont);
            const QString title = QStringLiteral("List Visits");
            titleRuns.Draw(
                p,
                QPointF(drawW / 2 - QFontMetricsF(titleFont).horizontalAdvance(title) / 2,
                        300 + QFontMetricsF(titleFont).ascent()),
                title);
            p.setFont(dateFont);
            const QString date = QStringLiteral("2026-12-22");
            dateRuns.Draw(p,
                          QPointF(drawW - QFontMetricsF(dateFont).horizontalAdvance(date) - 100,
                                  700 + QFontMetricsF(dateFont).ascent()),
                          date);
            p.setPen(QPen(Qt::black, 15));
            p.drawLine(QPointF(100, 1100), QPointF(drawW - 100, 1100));
            p.setFont(pageFont);
            cellRuns.Draw(p, QPointF(drawW - 1200, drawH - 500 + fm.ascent()),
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
            p.translate(std::fabs(drawW / 2 - gridW / 2), 1500);
            p.fillRect(QRectF(0, 0, gridW, rowHeight), QColor(0xE0, 0xE0, 0xE0));
            p.fillRect(QRectF(0, rowHeight, widths[0], gridH - rowHeight),
                       QColor(0xE0, 0xE0, 0xE0));
            p.setPen(linePen);
            for (size_t i = 0; i <= rowIds.size(); ++i) {
                const double y = std::clamp(rowHeight * static_cast<double>(i), 7.5, gridH - 7.5);
                p.drawLine(QPointF(0, y), QPointF(gridW, y));
            }
            double x = 0;
            for (size_t i = 0; i <= colIds.size(); ++i) {
                const double cx = std::clamp(x, 7.5, gridW - 7.5);
                p.drawLine(QPointF(cx, 0), QPointF(cx, gridH));
                if (i < colIds.size())
                    x += widths[colIds[i]];
            }
            p.setPen(Qt::black);
            p.setFont(cellFont);
            double y = 30 + fm.ascent();
            for (int r : rowIds) {
                double cx = 0;
                for (int c : colIds) {
                    if (c < rows[r].size())
                        p.drawText(QPointF(cx + 45, y), rows[r][c]);
                    cx += widths[c];
                }
                y += rowHeight;
            }
        }
    }
    p.end();
    return 0;
}
