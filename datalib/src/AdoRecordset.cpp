#include <cctype>
#include <cstring>

#include "Backend.h"
#include "TextBytes.h"

namespace Zorvat::Application::Data {

// The open table: its columns, the row being built and the writer behind it.
class AdoRecordset::Cursor {
  public:
    Cursor(TableInfo table, std::unique_ptr<RowWriter> writer)
        : table_(std::move(table)), writer_(std::move(writer)) {
        row_.Reset(table_.columns.size());
    }

    const TableInfo& Table() const { return table_; }
    RowWriter& Writer() { return *writer_; }
    RowValues& Row() { return row_; }
    bool rowStarted = false;

    // Column names are few: a scan beats a hash map here. Callers set the
    // columns in table order, so the one after the last is tried first. The
    // exact name is what callers pass; the engines treat names without
    // regard to case.
    int ColumnIndex(std::string_view name) {
        const auto& columns = table_.columns;
        if (next_ < columns.size() && SameText(columns[next_], name)) {
            return static_cast<int>(next_++);
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == name) {
                next_ = i + 1;
                return static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (EqualNoCase(columns[i], name)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

  private:
    static bool SameText(const std::string& a, std::string_view b) {
        return a.size() == b.size() &&
               (b.empty() || std::memcmp(a.data(), b.data(), b.size()) == 0);
    }
    static bool EqualNoCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }

    TableInfo table_;
    std::unique_ptr<RowWriter> writer_;
    RowValues row_;
    std::size_t next_ = 0;
};

namespace {
const std::string kNoTable;
const std::vector<std::string> kNoColumns;

[[noreturn, gnu::noinline, gnu::cold]] void RefuseValue(const AdoRecordset::Cursor& cursor,
                                                        std::size_t column, const char* problem) {
    throw DataError("the value of column \"" + cursor.Table().columns[column] + "\" " + problem);
}

// Sets a column of the cursor's row. Local to this file so that AddRow's
// loop keeps it inline (a member would be called through the PLT).
[[gnu::always_inline]] inline void StoreValue(AdoRecordset::Cursor& cursor, int column,
                                              std::string_view value) {
    RowValues& row = cursor.Row();
    const auto at = static_cast<std::size_t>(column);
    std::string& text = row.text[at];
    // The text the column already holds passed the checks when it was set.
    if (text.size() != value.size() || !SameBytes(text.data(), value.data(), value.size())) {
        if (!PlainAscii(value)) {
            if (const char* problem = TextProblem(value)) {
                RefuseValue(cursor, at, problem);
            }
        }
        text.clear();
        text.append(value);
        ++row.version[at];
    }
    row.isSet[at] = 1;
}
}  // namespace

FieldRef& FieldRef::operator=(std::string_view value) {
    rs_.setField(column_, value);
    return *this;
}

AdoRecordset::AdoRecordset(AdoConnection& connection) : connection_(connection) {}

AdoRecordset::~AdoRecordset() {
    try {
        Close();
    } catch (const std::exception&) {
        // A destructor cannot report; Close is the call that raises.
    }
}

bool AdoRecordset::Open(std::string_view query) {
    TableReference wanted = ParseSelectAllQuery(query);
    if (cursor_ && !cursor_->Writer().IsAttached()) {
        cursor_.reset();  // its connection was closed under it
    }
    if (cursor_) {
        throw DataError("the record set is already open on " + cursor_->Table().name);
    }
    AdoConnection::Backend* backend = connection_.backend();
    if (!backend->IsOpen()) {
        return false;
    }
    std::optional<TableInfo> table = backend->FindTable(wanted);
    if (!table) {
        return false;
    }
    auto writer = backend->OpenWriter(*table);
    cursor_ = std::make_unique<Cursor>(std::move(*table), std::move(writer));
    return true;
}

bool AdoRecordset::IsRecordsetStateOpened() const {
    return cursor_ && cursor_->Writer().IsAttached();
}

void AdoRecordset::AddNew() {
    if (!IsRecordsetStateOpened()) {
        throw DataError("the record set is not open");
    }
    cursor_->Row().Reset(cursor_->Table().columns.size());
    cursor_->rowStarted = true;
}

FieldRef AdoRecordset::Fields(std::string_view columnName) {
    if (!cursor_) {
        throw DataError("the record set is not open");
    }
    int column = cursor_->ColumnIndex(columnName);
    if (column < 0) {
        throw DataError("no column \"" + std::string(columnName) + "\" in table " +
                        cursor_->Table().name);
    }
    return FieldRef(*this, column);
}

FieldRef AdoRecordset::Fields(int columnIndex) {
    if (!cursor_) {
        throw DataError("the record set is not open");
    }
    if (columnIndex < 0 ||
        static_cast<std::size_t>(columnIndex) >= cursor_->Table().columns.size()) {
        throw DataError("no column " + std::to_string(columnIndex) + " in table " +
                        cursor_->Table().name);
    }
    return FieldRef(*this, columnIndex);
}

const std::vector<std::string>& AdoRecordset::FieldNames() const {
    return cursor_ ? cursor_->Table().columns : kNoColumns;
}

void AdoRecordset::setField(int column, std::string_view value) {
    if (!cursor_ || !cursor_->rowStarted) {
        throw DataError("no new row to set: call AddNew first");
    }
    setValue(column, value);
}

void AdoRecordset::setValue(int column, std::string_view value) {
    StoreValue(*cursor_, column, value);
}

bool AdoRecordset::Update() {
    if (!IsRecordsetStateOpened()) {
        throw DataError("the record set is not open");
    }
    if (!cursor_->rowStarted) {
        throw DataError("no new row to store: call AddNew first");
    }
    // The row is done with whether or not the engine took it: a failed row is
    // reported once, not stored by a later Update.
    cursor_->rowStarted = false;
    cursor_->Writer().Write(cursor_->Row());
    return true;
}

std::vector<int> AdoRecordset::ColumnPositions(Values<std::string_view> names) {
    std::vector<int> positions;
    positions.reserve(names.size());
    for (std::string_view name : names) {
        positions.push_back(Fields(name).column_);
    }
    return positions;
}

bool AdoRecordset::AddRow(Values<int> columns, Values<std::string_view> values) {
    if (!cursor_ || !cursor_->Writer().IsAttached()) {
        throw DataError("the record set is not open");
    }
    const std::size_t count = cursor_->Table().columns.size();
    if (columns.size() != values.size()) {
        throw DataError("a row of " + std::to_string(values.size()) + " values for " +
                        std::to_string(columns.size()) + " columns");
    }
    for (int column : columns) {
        if (column < 0 || static_cast<std::size_t>(column) >= count) {
            throw DataError("no column " + std::to_string(column) + " in table " +
                            cursor_->Table().name);
        }
    }
    // A row started with AddNew and not yet stored is given up, as AddNew
    // would give it up.
    cursor_->rowStarted = false;
    RowValues& row = cursor_->Row();
    row.Reset(count);
    try {
        for (std::size_t i = 0; i < values.size(); ++i) {
            StoreValue(*cursor_, columns[i], values[i]);
        }
    } catch (...) {
        row.Reset(count);
        throw;
    }
    cursor_->Writer().Write(row);
    return true;
}

bool AdoRecordset::Close() {
    if (!cursor_) {
        return false;
    }
    // Release the table even when the last commit fails, then report it.
    std::unique_ptr<Cursor> closing = std::move(cursor_);
    bool wasOpen = closing->Writer().IsAttached();
    closing->Writer().Finish();
    return wasOpen;
}

const std::string& AdoRecordset::TableName() const {
    return cursor_ ? cursor_->Table().name : kNoTable;
}

}  // namespace Zorvat::Application::Data
