// A report as the tool reads it: one heading per column, then the data rows,
// all text. Rows may be shorter than the headings; missing cells are empty.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <stdexcept>

namespace KolveReport {

// Where a reader puts the report as it reads it, row by row, so that no
// reader holds the whole report: the headings first, then each data row.
class RowSink {
  public:
    virtual void Headings(QStringList headings) = 0;
    virtual void Row(QStringList row) = 0;

  protected:
    ~RowSink() = default;
};

// A report held whole: what a reader gives when asked for a table.
struct ReportTable final : RowSink {
    QStringList headings;
    std::deque<QStringList> rows;
    // What the reader has to say about the input (standard error).
    QStringList notes;

    // The widest row or the headings, whichever has more columns.
    int ColumnCount() const;
    // Every row into `sink`, as a reader would put them.
    void PutInto(RowSink& sink) const;

    void Headings(QStringList h) override { headings = std::move(h); }
    void Row(QStringList row) override { rows.push_back(std::move(row)); }
};

// An input that cannot be read: the message names the file and, for a CSV
// file, the line.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace KolveReport
