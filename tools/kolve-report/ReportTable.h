// A report as the tool reads it: one heading per column, then the data rows,
// all text. Rows may be shorter than the headings; missing cells are empty.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <stdexcept>

namespace KolveReport {

struct ReportTable {
    QStringList headings;
    // A deque, so the rows can be let go from the front as the grid takes
    // them, their storage with them (a vector keeps all of it to the end).
    std::deque<QStringList> rows;
    // What the reader has to say about the input (standard error).
    QStringList notes;

    // The widest row or the headings, whichever has more columns.
    int ColumnCount() const;
};

// An input that cannot be read: the message names the file and, for a CSV
// file, the line.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace KolveReport
