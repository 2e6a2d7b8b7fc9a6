/*
 * Checks that ReadSqliteTable returns a table's headings and rows as strings, and throws
 * InputError for what it will not read. Each test builds its database in a temporary folder
 * through Exec, then gives the reader the path in the file system's encoding.
 */
#include "SqliteTableReader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using KolveReport::InputError;
using KolveReport::ReadSqliteTable;

namespace {

// Opening creates a missing file, and one call may run several statements. A failed ASSERT leaves
// this helper only, so the calling test still goes on.
void Exec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace

TEST(SqliteTableReader, ReadsColumnsAndRowsInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.db");
    Exec(path,
         "CREATE TABLE tblList_Accessed_Items (Url TEXT, UserName TEXT);"
         "INSERT INTO tblList_Accessed_Items VALUES ('http://a/1', 'bob'), ('http://a/2', NULL);");
    const auto t = ReadSqliteTable(QFile::encodeName(path), "tblList_Accessed_Items");
    EXPECT_EQ(t.headings, (QStringList{"Url", "UserName"}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0], (QStringList{"http://a/1", "bob"}));
    // NULL comes back as an empty string, so the two can't be told apart in the result.
    EXPECT_EQ(t.rows[1], (QStringList{"http://a/2", ""}));
}

TEST(SqliteTableReader, RefusesOtherTablesAndBadFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.db");
    Exec(path, "CREATE TABLE other (x TEXT);");
    // Only the two report tables, whatever the database holds.
    EXPECT_THROW(ReadSqliteTable(QFile::encodeName(path), "other"), InputError);
    // An accepted name with more SQL behind it is refused just like an unknown name.
    EXPECT_THROW(
        ReadSqliteTable(QFile::encodeName(path), "tblList_Accessed_Items; DROP TABLE other"),
        InputError);
    EXPECT_THROW(ReadSqliteTable(QFile::encodeName(path), "tblList_Hits_Summary"),
                 InputError);  // missing
    EXPECT_THROW(
        ReadSqliteTable(QFile::encodeName(dir.filePath("absent.db")), "tblList_Hits_Summary"),
        InputError);
    // This file has no SQLite header. sqlite3_open does not notice that, since the file is first
    // read when a statement needs it, so the reader must also turn later errors into InputError.
    QFile junk(dir.filePath("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(ReadSqliteTable(QFile::encodeName(junk.fileName()), "tblList_Hits_Summary"),
                 InputError);
}
