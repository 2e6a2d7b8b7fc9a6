// The familiar paper size codes and their sheets in twips (portrait).
#pragma once

#include <QPageSize>
#include <optional>

namespace KOLVEPreview {

enum PaperSizeCode : int {
    kPaperLetter = 1,
    kPaperLetterSmall = 2,
    kPaperTabloid = 3,
    kPaperLedger = 4,
    kPaperLegal = 5,
    kPaperStatement = 6,
    kPaperExecutive = 7,
    kPaperA3 = 8,
    kPaperA4 = 9,
    kPaperA4Small = 10,
    kPaperA5 = 11,
    kPaperB4 = 12,  // JIS
    kPaperB5 = 13,  // JIS
    kPaperEnvelope10 = 20,
    kPaperEnvelopeDL = 27,
};

struct PaperSheet {
    int code;
    double width, height;  // twips, portrait
    QPageSize::PageSizeId qtId;
};

// The sheet of a code; nothing for a code not known here.
std::optional<PaperSheet> PaperSheetOf(int code);
// The code whose sheet a Qt page size is, within a point; nothing if none.
std::optional<int> PaperCodeOf(const QPageSize& size);

}  // namespace KOLVEPreview
