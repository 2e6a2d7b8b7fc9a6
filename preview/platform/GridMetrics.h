// What the grid control's parts share: its measured font and the spacing of
// text in a cell. Private to the grid.
#pragma once

#include <QString>

#include "platform/Picture.h"

namespace KOLVEPreview {

// Plain numbers, so that a grid may outlive the application object.
struct GridMetrics {
    FontSpec font;
    double lineHeight = 0;  // twips
    double defaultRowHeight = 0;
    double defaultColWidth = 0;
};

namespace grid {

// Room between a cell's edge and its text, twips.
inline constexpr double kPadX = 45;
inline constexpr double kPadY = 30;

// A cell shows one line: line breaks and tabs show as blanks.
inline QString OneLine(const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() < 0x20) {
            QString line = text;
            for (QChar& c : line)
                if (c.unicode() < 0x20)
                    c = QLatin1Char(' ');
            return line;
        }
    }
    return text;
}

}  // namespace grid
}  // namespace KOLVEPreview
