// The ceiling of an import into SQLite as a program of its own: the rows of
// a file inserted 16 to a prepared statement, the rest one by one, in one
// transaction, with the engine's defaults and the file's own rollback
// journal with full syncs. The file holds each value as its length (4 bytes,
// the machine's order) and its bytes, rows of 6 values one after another:
// the cheapest input to read, so that the program's time is its inserts.
//   bare_sqlite_insert ROWS DATABASE
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kColumns = 6;
constexpr int kGroup = 16;

std::string InsertSql(int rows) {
    std::string sql =
        "INSERT INTO tblList_Accessed_Items (\"SiteName\", \"ListName\", \"Item URL\", "
        "\"Accessed By\", \"Accessed Date\", \"Accessed Time\") VALUES ";
    for (int r = 0; r < rows; ++r) {
        sql += r > 0 ? ", (?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?)";
    }
    return sql;
}

bool Fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "bare_sqlite_insert: %s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

bool Insert(sqlite3* db, const std::vector<std::string_view>& values) {
    sqlite3_stmt* group = nullptr;
    sqlite3_stmt* single = nullptr;
    if (sqlite3_prepare_v2(db, InsertSql(kGroup).c_str(), -1, &group, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, InsertSql(1).c_str(), -1, &single, nullptr) != SQLITE_OK) {
        return Fail(db, "prepare");
    }
    const std::size_t rows = values.size() / kColumns;
    std::size_t row = 0;
    bool ok = true;
    auto run = [&](sqlite3_stmt* st, std::size_t count) {
        for (std::size_t i = 0; i < count * kColumns; ++i) {
            const std::string_view v = values[row * kColumns + i];
            sqlite3_bind_text(st, static_cast<int>(i) + 1, v.data(), static_cast<int>(v.size()),
                              SQLITE_STATIC);
        }
        ok = sqlite3_step(st) == SQLITE_DONE && ok;
        sqlite3_reset(st);
        row += count;
    };
    while (ok && row + kGroup <= rows) {
        run(group, kGroup);
    }
    while (ok && row < rows) {
        run(single, 1);
    }
    sqlite3_finalize(group);
    sqlite3_finalize(single);
    return ok || Fail(db, "insert");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_sqlite_insert ROWS DATABASE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    std::string data(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) {
        std::fprintf(stderr, "bare_sqlite_insert: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string_view> values;
    for (std::size_t at = 0; at + 4 <= data.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, data.data() + at, 4);
        at += 4;
        if (size > data.size() - at) {
            break;
        }
        values.emplace_back(data.data() + at, size);
        at += size;
    }
    if (values.size() % kColumns != 0) {
        std::fprintf(stderr, "bare_sqlite_insert: %s: rows of %d values expected\n", argv[1],
                     kColumns);
        return 1;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        return Fail(db, "open") ? 0 : 1;
    }
    const bool ok =
        (sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr) ==
             SQLITE_OK ||
         Fail(db, "begin")) &&
        Insert(db, values) &&
        (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK || Fail(db, "commit"));
    sqlite3_close(db);
    return ok ? 0 : 1;
}
