/*
 * Translates between paper codes and sheet sizes through one table in twips. A code is looked up
 * exactly, a Qt page size by its measurements with some slack, and both searches return nothing
 * when no entry fits.
 */
#include "platform/print/PaperSizes.h"

#include <QSizeF>
#include <array>
#include <cmath>

namespace KOLVEPreview {

namespace {
// An inch is 1440 twips or 25.4 mm, so 210 mm is 11905.5 twips, which the table holds as 11906.
constexpr double kTwipsPerMm = 1440 / 25.4;

// Sheets in twips, rounded to whole twips as the printers report them.
constexpr std::array<PaperSheet, 15> kSheets{{
    {kPaperLetter, 12240, 15840, QPageSize::Letter},
    {kPaperLetterSmall, 12240, 15840, QPageSize::Letter},
    {kPaperTabloid, 15840, 24480, QPageSize::Tabloid},
    {kPaperLedger, 24480, 15840, QPageSize::Ledger},
    {kPaperLegal, 12240, 20160, QPageSize::Legal},
    {kPaperStatement, 7920, 12240, QPageSize::Statement},
    {kPaperExecutive, 10440, 15120, QPageSize::Executive},
    {kPaperA3, 16838, 23811, QPageSize::A3},
    {kPaperA4, 11906, 16838, QPageSize::A4},
    {kPaperA4Small, 11906, 16838, QPageSize::A4},
    {kPaperA5, 8391, 11906, QPageSize::A5},
    {kPaperB4, 14570, 20636, QPageSize::JisB4},
    {kPaperB5, 10318, 14570, QPageSize::JisB5},
    {kPaperEnvelope10, 5940, 13680, QPageSize::Envelope10},
    {kPaperEnvelopeDL, 6236, 12472, QPageSize::EnvelopeDL},
}};
}  // namespace

std::optional<PaperSheet> PaperSheetOf(int code) {
    for (const PaperSheet& s : kSheets) {
        if (s.code == code) {
            return s;
        }
    }
    return std::nullopt;
}

std::optional<int> PaperCodeOf(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    for (const PaperSheet& s : kSheets) {
        // The slack of 20 twips is one point, enough for sizes rounded to whole points: A4 at 595
        // points is 11900 twips, 6 off. The first match wins, so Letter and A4 must stay ahead of
        // their Small twins. Width and height are not swapped, which keeps Tabloid and Ledger
        // apart.
        if (std::abs(s.width - mm.width() * kTwipsPerMm) <= 20 &&
            std::abs(s.height - mm.height() * kTwipsPerMm) <= 20) {
            return s.code;
        }
    }
    return std::nullopt;
}

}  // namespace KOLVEPreview
