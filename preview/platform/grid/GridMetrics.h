// What the grid control's parts share: its measured font and the spacing of
// text in a cell. Private to the grid.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "platform/draw/Picture.h"

class QFontMetricsF;

namespace KOLVEPreview {

// Plain numbers, so that a grid may outlive the application object.
struct GridMetrics {
    FontSpec font;
    double lineHeight = 0;  // twips
    double defaultRowHeight = 0;
    double defaultColWidth = 0;
    // Advances of the common Latin characters, measured on first use (-1:
    // not yet; -2: never, for characters that are not one glyph). Measuring
    // a whole text through Qt costs microseconds; a page of cells is laid
    // out hundreds of times a second while printing.
    std::vector<double> advances;
    double ellipsis = -1;
    // Texts that Qt measured whole (other scripts, texts cut with an
    // ellipsis): the rows of a report repeat them page after page.
    QHash<QString, double> shapedWidths;
};

namespace grid {

// Room between a cell's edge and its text, twips.
inline constexpr double kPadX = 45;
inline constexpr double kPadY = 30;

// A cell of a one-line row shows one line: line breaks, tabs and other
// control characters show as blanks. A taller row wraps its texts (Wrapped).
inline bool IsLineControl(char16_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch == 0x2028 || ch == 0x2029;
}

inline QString OneLine(const QString& text) {
    for (QChar ch : text) {
        if (IsLineControl(ch.unicode())) {
            QString line = text;
            for (QChar& c : line) {
                if (IsLineControl(c.unicode())) {
                    c = QLatin1Char(' ');
                }
            }
            return line;
        }
    }
    return text;
}

// Widths of one-line texts in the grid's font. Texts of common Latin
// characters are summed from the advance table (the fonts we use apply no
// kerning to them); any other text is measured whole by Qt.
class TextWidths {
  public:
    TextWidths(GridMetrics& metrics, const QFontMetricsF& fm) : metrics_(metrics), fm_(fm) {}
    double Width(const QString& text);
    // The width from the advance table alone; false when the text has a
    // character outside it (a line break, another script). Summing stops
    // once the width passes `limit`: a text that does not fit is cut anyway.
    bool TableWidth(QStringView text, double& width, double limit);
    // The text cut at the end with an ellipsis to fit room; empty when not
    // even the ellipsis fits.
    QString Elided(const QString& text, double room);
    // The text's lines in a cell `room` wide: broken at its line breaks, then
    // at blanks, and a word wider than the room wherever it must be.
    QStringList Wrapped(const QString& text, double room);
    // The number of those lines, without keeping them.
    qsizetype WrappedCount(const QString& text, double room);
    // Whether the text shows whole on one line of `room`.
    bool FitsOneLine(const QString& text, double room);

  private:
    template <class Take>
    void WrapLines(const QString& text, double room, Take&& take);
    const double* Table();
    double Ellipsis();
    double ShapedWidth(const QString& text);
    GridMetrics& metrics_;
    const QFontMetricsF& fm_;
};

}  // namespace grid
}  // namespace KOLVEPreview
