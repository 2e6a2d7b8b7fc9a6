// The host's grid: every member passes to the implementation behind the
// pointer, so the grid's data can change without changing what hosts link.
#include <KOLVEPreview/VSFlexGrid.h>

#include "platform/grid/FlexGrid.h"

namespace KOLVEPreview {

// Each grid owns its own FlexGrid, and no member here replaces d_ afterwards, so the pointer is
// never null, even in a grid that was moved from.
VSFlexGrid::VSFlexGrid() : d_(std::make_unique<FlexGrid>()) {}
VSFlexGrid::VSFlexGrid(int rows, int cols) : d_(std::make_unique<FlexGrid>(rows, cols)) {}
// Copies the implementation itself, so later changes to one grid do not show in the other.
VSFlexGrid::VSFlexGrid(const VSFlexGrid& other) : d_(std::make_unique<FlexGrid>(*other.d_)) {}

// Assigns into the FlexGrid already held, so references obtained through GridOf stay valid.
VSFlexGrid& VSFlexGrid::operator=(const VSFlexGrid& other) {
    *d_ = *other.d_;
    return *this;
}

// Moves the contents into a new FlexGrid instead of taking the pointer, which leaves the other
// grid with an object its members can still call. The allocation may throw, so this constructor is
// not noexcept, unlike the move assignment.
VSFlexGrid::VSFlexGrid(VSFlexGrid&& other) : d_(std::make_unique<FlexGrid>(std::move(*other.d_))) {}

VSFlexGrid& VSFlexGrid::operator=(VSFlexGrid&& other) noexcept {
    *d_ = std::move(*other.d_);
    return *this;
}

// Defined here, where FlexGrid is a complete type, as deleting it through the pointer requires.
VSFlexGrid::~VSFlexGrid() = default;

// Gives the library's own code the implementation behind a host's grid. The reference lasts as
// long as the grid does.
FlexGrid& GridOf(VSFlexGrid& grid) {
    return *grid.d_;
}

// Constness does not pass through the smart pointer by itself; this overload's return type is what
// keeps a const grid's data read-only.
const FlexGrid& GridOf(const VSFlexGrid& grid) {
    return *grid.d_;
}

// For the same reason the compiler would not stop a const member here from calling a setter on d_,
// so keep const members to const calls.
int VSFlexGrid::Rows() const {
    return d_->Rows();
}

void VSFlexGrid::SetRows(int rows) {
    d_->SetRows(rows);
}

int VSFlexGrid::Cols() const {
    return d_->Cols();
}

void VSFlexGrid::SetCols(int cols) {
    d_->SetCols(cols);
}

int VSFlexGrid::FixedRows() const {
    return d_->FixedRows();
}

void VSFlexGrid::SetFixedRows(int fixedRows) {
    d_->SetFixedRows(fixedRows);
}

int VSFlexGrid::FixedCols() const {
    return d_->FixedCols();
}

void VSFlexGrid::SetFixedCols(int fixedCols) {
    d_->SetFixedCols(fixedCols);
}

// Indexes and values pass on unchecked, here and below; any range rule is up to FlexGrid.
double VSFlexGrid::ColWidth(int col) const {
    return d_->ColWidth(col);
}

void VSFlexGrid::SetColWidth(int col, double width) {
    d_->SetColWidth(col, width);
}

double VSFlexGrid::RowHeight(int row) const {
    return d_->RowHeight(row);
}

// Height also decides wrapping: GetPicture breaks a long text into lines once the cell has room
// for two.
void VSFlexGrid::SetRowHeight(int row, double height) {
    d_->SetRowHeight(row, height);
}

double VSFlexGrid::DefaultColWidth() const {
    return d_->DefaultColWidth();
}

double VSFlexGrid::DefaultRowHeight() const {
    return d_->DefaultRowHeight();
}

QString VSFlexGrid::TextMatrix(int row, int col) const {
    return d_->TextMatrix(row, col);
}

void VSFlexGrid::SetTextMatrix(int row, int col, const QString& text) {
    d_->SetTextMatrix(row, col, text);
}

int VSFlexGrid::ColAlignment(int col) const {
    return d_->ColAlignment(col);
}

void VSFlexGrid::SetColAlignment(int col, int alignment) {
    d_->SetColAlignment(col, alignment);
}

bool VSFlexGrid::MergeCol(int col) const {
    return d_->MergeCol(col);
}

// The flag has no effect in the picture while the merge mode is kMergeNever.
void VSFlexGrid::SetMergeCol(int col, bool merge) {
    d_->SetMergeCol(col, merge);
}

int VSFlexGrid::MergeCells() const {
    return d_->MergeCells();
}

void VSFlexGrid::SetMergeCells(int mode) {
    d_->SetMergeCells(mode);
}

QString VSFlexGrid::FontName() const {
    return d_->FontName();
}

void VSFlexGrid::SetFontName(const QString& name) {
    d_->SetFontName(name);
}

double VSFlexGrid::FontSize() const {
    return d_->FontSize();
}

void VSFlexGrid::SetFontSize(double points) {
    d_->SetFontSize(points);
}

bool VSFlexGrid::FontBold() const {
    return d_->FontBold();
}

void VSFlexGrid::SetFontBold(bool bold) {
    d_->SetFontBold(bold);
}

int VSFlexGrid::GridLines() const {
    return d_->GridLines();
}

// GetPicture tests only for kGridNone; every other style gets the same lines.
void VSFlexGrid::SetGridLines(int style) {
    d_->SetGridLines(style);
}

double VSFlexGrid::Width() const {
    return d_->Width();
}

void VSFlexGrid::SetWidth(double width) {
    d_->SetWidth(width);
}

double VSFlexGrid::Height() const {
    return d_->Height();
}

void VSFlexGrid::SetHeight(double height) {
    d_->SetHeight(height);
}

void VSFlexGrid::AutoSizeColumns() {
    d_->AutoSizeColumns();
}

void VSFlexGrid::AutoSize(int col) {
    d_->AutoSize(col);
}

void VSFlexGrid::AutoSize(int firstCol, int lastCol) {
    d_->AutoSize(firstCol, lastCol);
}

void VSFlexGrid::AutoSizeRows() {
    d_->AutoSizeRows();
}

double VSFlexGrid::TotalWidth() const {
    return d_->TotalWidth();
}

double VSFlexGrid::TotalHeight() const {
    return d_->TotalHeight();
}

void VSFlexGrid::Clear() {
    d_->Clear();
}

}  // namespace KOLVEPreview
