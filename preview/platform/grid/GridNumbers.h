// Whether a cell's text reads as a number: General alignment puts numbers on
// the right. Private to the grid.
#pragma once

#include <QLocale>
#include <QString>
#include <bitset>
#include <optional>

namespace KOLVEPreview::grid {

// A text is a number when it has a digit, holds nothing but digits, blanks,
// punctuation, symbols and the letter e, and parses as a number in the C
// locale or the user's (blanks at its ends aside).
//
// Parsing through QLocale costs microseconds, and a page holds hundreds of
// cells, most of them plainly numbers (row numbers) or plainly not (dates,
// times, addresses): those are told by their characters alone, and only the
// rest are parsed. One object serves one picture: the user's locale is read
// once, when first needed.
class NumberTest {
  public:
    bool operator()(const QString& text);

  private:
    // Whether the ASCII character is part of the user's signs, separators
    // or exponent.
    bool InUserSymbols(char16_t ascii);
    bool Parses(const QString& text);
    const QLocale& User();

    std::optional<QLocale> user_;
    std::optional<std::bitset<0x80>> userSymbols_;
};

}  // namespace KOLVEPreview::grid
