// The range of one scroll bar of the actual-size view, for a page that
// overhangs the viewport by a given length.
#pragma once

#include <QtGlobal>

namespace KOLVEPreview {

struct ScrollRange {
    qint16 max = 0;
    qint16 largeChange = 1;
    // Twips the page moves per scroll value: 1, or more when the overhang
    // exceeds what a 16-bit bar holds.
    double unit = 1;
};

// Max is the overhang in whole twips, LargeChange a 25th of it and never
// below 1 (a bar rejects 0).
ScrollRange ScrollRangeFor(double overhang);

}  // namespace KOLVEPreview
