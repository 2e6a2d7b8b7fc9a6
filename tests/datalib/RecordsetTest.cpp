// Adding rows through a record set, on each engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "TestDatabase.h"

using namespace Zorvat::Application::Data;
using datalib_test::Engine;
using datalib_test::TestConnection;
using datalib_test::TestDatabase;

namespace {

// Puts rows into the report tables through AdoRecordset and, in most tests, reads them back
// through TestDatabase once the writing connection is gone. A row takes one of two ways in:
// AddNew, values through Fields, then Update; or a single AddRow with column positions. Rows
// gather in batches on the connection, so what is stored depends on batch size, on how the record
// set ends and on what the engine refuses. Many tests therefore write inside an inner block and
// check after it, when the destructors have run. The record set is declared after its connection
// so that it is destroyed first.
const char* kVisits = "tblList_Accessed_Items";
const char* kVisitsQuery = "SELECT * FROM tblList_Accessed_Items";

// Adds one complete row to an open record set on the visits table. Only the item URL depends on n,
// so that column alone identifies a row in ItemUrls and ExpectedUrls.
void AddVisit(AdoRecordset& rs, int n) {
    rs.AddNew();
    rs.Fields("SiteName") = "http://portal/";
    rs.Fields("ListName") = "Tasks";
    rs.Fields("Item URL") = "http://portal/Lists/Tasks/" + std::to_string(n);
    rs.Fields("Accessed By") = "DOMAIN\\user";
    rs.Fields("Accessed Date") = "2026-12-22";
    rs.Fields("Accessed Time") = "10:00:00";
    rs.Update();
}

std::set<std::string> ItemUrls(const TestDatabase& db) {
    // A set, because the order in which rows come back is not part of what is tested.
    std::set<std::string> urls;
    for (auto& row : db.Rows("SELECT \"Item URL\" FROM \"tblList_Accessed_Items\"")) {
        // A NULL becomes a marker that ExpectedUrls does not produce, so a lost value shows up as
        // a difference.
        urls.insert(row.at(0).value_or("<NULL>"));
    }
    return urls;
}

// The URLs of rows 0 to count - 1. The prefix must stay the same as in AddVisit, or every
// comparison fails.
std::set<std::string> ExpectedUrls(int count) {
    std::set<std::string> urls;
    for (int n = 0; n < count; ++n) {
        urls.insert("http://portal/Lists/Tasks/" + std::to_string(n));
    }
    return urls;
}

class RecordsetTest : public ::testing::TestWithParam<Engine> {
  protected:
    // Builds a database for the test's engine; the skip stops the body from running when the
    // server cannot be reached.
    void SetUp() override {
        db_.emplace(GetParam());
        if (!db_->Available()) {
            GTEST_SKIP() << "KOLVE_PG_URI is not set: no PostgreSQL server to test against";
        }
    }
    const TestDatabase& Db() const { return *db_; }

    std::optional<TestDatabase> db_;
};

// Every way an import can end leaves all its rows stored; a small batch puts
// committed and pending rows on both sides of each ending.
TEST_P(RecordsetTest, StoresEveryAddedRowOnEveryWayOut) {
    // One way to end an import: finish gets the connection and record set with 20 rows added, and
    // whatever it leaves open is closed by the destructors.
    struct Ending {
        const char* name;
        std::function<void(AdoConnection&, AdoRecordset&)> finish;
    };
    const Ending endings[] = {
        {"record set closed, then connection",
         [](AdoConnection& c, AdoRecordset& rs) {
             EXPECT_TRUE(rs.Close());
             EXPECT_TRUE(c.Close());
         }},
        {"connection closed under the open record set",
         [](AdoConnection& c, AdoRecordset& rs) {
             // Closing the connection has to store the pending rows first and then mark the record
             // set closed, so the extra visit 99 fails at its AddNew and is not among the rows
             // checked.
             EXPECT_TRUE(c.Close());
             EXPECT_FALSE(rs.IsRecordsetStateOpened());
             EXPECT_THROW(AddVisit(rs, 99), DataError);
         }},
        {"destructors only", [](AdoConnection&, AdoRecordset&) {}},
        {"a raised failure, then destructors only",
         [](AdoConnection&, AdoRecordset& rs) {
             // This row is begun but gets no Update, so it must not be stored, while the 20 rows
             // before it must be.
             rs.AddNew();
             EXPECT_THROW(rs.Fields("No Such Column") = "x", DataError);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        {
            TestConnection connection(Db());
            ASSERT_TRUE(connection.Open());
            // The endings share one database, so the rows of the previous ending are removed
            // first.
            connection.Execute("DELETE FROM \"tblList_Accessed_Items\"");
            // With a batch of 7, the 20 rows make two full batches and 6 rows that are still
            // pending when the ending runs.
            connection.SetBatchSize(7);
            AdoRecordset rs(connection);
            ASSERT_TRUE(rs.Open(kVisitsQuery));
            for (int n = 0; n < 20; ++n) {
                AddVisit(rs, n);
            }
            ending.finish(connection, rs);
        }
        // Compared outside the block, since two of the endings rely on the destructors to store
        // the last rows.
        EXPECT_EQ(ItemUrls(Db()), ExpectedUrls(20));
    }
}

// Enough rows for several default batches and, on a server, many sends.
TEST_P(RecordsetTest, StoresALargeImportAcrossBatches) {
    const int count = 25000;
    {
        // Nothing is closed by hand here, so the destructors must also store the rows after the
        // last full batch.
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        AdoRecordset rs(connection);
        ASSERT_TRUE(rs.Open(kVisitsQuery));
        for (int n = 0; n < count; ++n) {
            AddVisit(rs, n);
        }
    }
    EXPECT_EQ(ItemUrls(Db()), ExpectedUrls(count));
}

TEST_P(RecordsetTest, ValuesRoundTripExactly) {
    // Picked to clash with PostgreSQL's COPY text format, where a tab parts columns, a newline
    // parts rows, \N stands for NULL and \. ends the data. The empty text must stay distinct from
    // NULL.
    const std::vector<std::string> values = {
        "it's \"quoted\"",
        "tab\there, newline\nthere, return\r, backslash \\ and \\N and \\.",
        "Zürich – 東京 😀",
        "",
        "?; DROP TABLE \"tblList_Hits_Summary\"; --",
        "\\\\\t\t\n\n\r\r12345678\\",  // escapes in runs, at both ends
        // control bytes that stay as they are, escapes at each place in a word
        "a\x01b\x0b\x0c\x0d\x0e\x0f]\\^_\tg\nh12345678\x7f\\\xc3\xa9\r",
    };
    {
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        AdoRecordset rs(connection);
        ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Hits_Summary"));
        for (std::size_t i = 0; i < values.size(); ++i) {
            rs.AddNew();
            // The row's index serves as sort key. It is sorted as text, which matches the
            // insertion order only while the indexes have one digit, so with more than ten values
            // "10" would come before "2".
            rs.Fields("SiteName") = std::to_string(i);
            rs.Fields("ListName") = values[i];
            rs.Fields(3) = values[i];  // "Last Accessed Date", by position
            rs.Update();               // "List URL" left unset: NULL
        }
    }
    auto rows = Db().Rows(
        "SELECT \"ListName\", \"List URL\", \"Last Accessed Date\" FROM \"tblList_Hits_Summary\" "
        "ORDER BY \"SiteName\"");
    // Asserted, not just expected, because the loop below indexes rows by the position of each
    // value.
    ASSERT_EQ(rows.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(rows[i][0], values[i]) << "row " << i;
        // A column that was never set reads back as NULL and not as empty text.
        EXPECT_EQ(rows[i][1], std::nullopt) << "row " << i;
        EXPECT_EQ(rows[i][2], values[i]) << "row " << i;
    }
}

// Each row stores its own values, however the columns repeat, change in place
// (same length, short and long texts), go unset and come back between rows.
TEST_P(RecordsetTest, EachRowKeepsItsOwnValuesWhenColumnsRepeatOrGoUnset) {
    using Value = std::optional<std::string>;
    const std::string longText(300, 'x');
    std::string longOther = longText;
    // The changed byte lies in the middle of 300, so comparing lengths, beginnings or ends would
    // not notice it.
    longOther[150] = 'y';
    // Each entry gives SiteName, ListName and List URL; a missing value means that the column is
    // not set for that row.
    const std::vector<std::array<Value, 3>> rows = {
        {"a", "same", longText},
        {"b", "same", longText},         // repeated
        {"c", std::nullopt, longOther},  // unset; same length, other text
        {"d", "same", std::nullopt},     // back again
        {"e", "sbme", longText},         // same length, other text
        {"f", "", ""},
        {"g", std::nullopt, std::nullopt},
        {"h", "", longText},
    };
    {
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        AdoRecordset rs(connection);
        ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Hits_Summary"));
        for (const auto& row : rows) {
            rs.AddNew();
            rs.Fields("SiteName") = *row[0];
            // An unset column must become NULL and not repeat the previous row: row c leaves
            // ListName out after "same" in row b, and row d sets "same" again.
            if (row[1]) {
                rs.Fields("ListName") = *row[1];
            }
            // A refused value leaves the column as it was.
            EXPECT_THROW(rs.Fields("List URL") = "bad \xFF", DataError);
            // When the row has no URL, the refused assignment above was the only attempt, so the
            // column has to stay NULL, as in rows d and g.
            if (row[2]) {
                rs.Fields("List URL") = *row[2];
            }
            rs.Update();
        }
    }
    auto stored = Db().Rows(
        "SELECT \"SiteName\", \"ListName\", \"List URL\" FROM \"tblList_Hits_Summary\" "
        "ORDER BY \"SiteName\"");
    ASSERT_EQ(stored.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(*rows[i][0]);
        EXPECT_EQ(stored[i][1], rows[i][1]);
        EXPECT_EQ(stored[i][2], rows[i][2]);
    }
}

// A value that cannot be text is refused when it is set, before it can spoil
// the rows around it.
TEST_P(RecordsetTest, RefusesValuesThatAreNotTextAndKeepsTheRest) {
    // Five ways to be invalid: a zero byte (the length 9 counts it: 3 + 1 + 5), Latin-1 bytes that
    // start a UTF-8 sequence without continuing it, an overlong form of the slash, an encoded
    // surrogate, and a three-byte character cut after two bytes.
    const std::string bad[] = {std::string("cut\0short", 9), "latin-1 \xE9t\xE9", "\xC0\xAF",
                               "\xED\xA0\x80", "truncated \xE6\x9D"};
    {
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        AdoRecordset rs(connection);
        ASSERT_TRUE(rs.Open(kVisitsQuery));
        AddVisit(rs, 0);
        for (const std::string& value : bad) {
            // Starts a fresh row each time; the one before it was refused a value and got no
            // Update, so it is dropped.
            rs.AddNew();
            try {
                rs.Fields("Accessed By") = value;
                ADD_FAILURE() << "accepted " << value;
            } catch (const DataError& e) {
                // The message must name the column, so that a caller can tell which value was at
                // fault.
                EXPECT_NE(std::string(e.what()).find("Accessed By"), std::string::npos) << e.what();
            }
        }
        // A good row straight after the refused ones shows that the record set is still usable, so
        // rows 0 and 1 are the two expected.
        AddVisit(rs, 1);
    }
    EXPECT_EQ(ItemUrls(Db()), ExpectedUrls(2));
}

// A whole row in one call stores what the same values set field by field
// store: columns in any order, the rest unset, each row its own values; a
// refused value or a malformed call stores nothing of that row.
TEST_P(RecordsetTest, AddRowStoresWhatFieldsStoreAndChecksTheSame) {
    // Neither the order nor the case follows the table: its columns run SiteName, ListName, List
    // URL, Last Accessed Date, so these names stand for positions 2, 0 and 1.
    const std::array<std::string_view, 3> names = {"List URL", "SiteName", "listname"};
    const std::vector<std::array<std::string_view, 3>> rows = {
        {"a-url", "a", "same"},
        {"a-url", "b", "same"},  // repeated values
        {"", "c", "other"},
    };
    {
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        AdoRecordset rs(connection);
        EXPECT_THROW(rs.AddRow(std::vector<int>{0}, std::vector<std::string_view>{"x"}),
                     DataError);  // not open
        ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Hits_Summary"));
        // One unknown name fails the whole lookup, even though the other name exists.
        EXPECT_THROW(rs.ColumnPositions(std::vector<std::string_view>{"SiteName", "nope"}),
                     DataError);
        const std::vector<int> columns = rs.ColumnPositions(names);
        // Positions count from 0, so the number of columns, 4 here, is the first position that
        // does not exist.
        const int columnCount = static_cast<int>(rs.FieldNames().size());
        for (const auto& row : rows) {
            // A good row goes in first, then three calls that must fail: a value that is not text,
            // two values for three positions, and a position past the end. The good row of the
            // next round shows that they left nothing behind.
            rs.AddRow(columns, row);
            // The bad text stands in the middle, after a value that is fine on its own, so a row
            // already partly taken in has to be dropped whole.
            const std::array<std::string_view, 3> bad = {row[0], "bad \xFF", row[2]};
            EXPECT_THROW(rs.AddRow(columns, bad), DataError);
            EXPECT_THROW(rs.AddRow(columns, std::span(row.data(), 2)), DataError);
            EXPECT_THROW(rs.AddRow(std::vector<int>{columnCount}, std::span(row.data(), 1)),
                         DataError);
        }
        // A row begun with AddNew and then given up for AddRow is not stored.
        rs.AddNew();
        rs.Fields("SiteName") = "abandoned";
        // columns[1] is the position of SiteName, so row d has only its key and everything else is
        // NULL.
        rs.AddRow(std::vector<int>{columns[1]}, std::vector<std::string_view>{"d"});
        // AddRow ended the row begun by AddNew, so there is nothing left for Update to store.
        EXPECT_THROW(rs.Update(), DataError);
    }
    auto stored = Db().Rows(
        "SELECT \"SiteName\", \"ListName\", \"List URL\" FROM \"tblList_Hits_Summary\" "
        "ORDER BY \"SiteName\"");
    using Value = std::optional<std::string>;
    // Row c keeps its empty URL as empty text, while row d has NULL in the columns it did not
    // give.
    const std::vector<std::array<Value, 3>> expected = {{"a", "same", "a-url"},
                                                        {"b", "same", "a-url"},
                                                        {"c", "other", ""},
                                                        {"d", std::nullopt, std::nullopt}};
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((std::array<Value, 3>{stored[i][0], stored[i][1], stored[i][2]}), expected[i]);
    }
}

// A value set after another is compared, checked, kept and escaped in words:
// one that differs from the column's text only in its last or first byte, or
// only in its length, or holds a byte the server's text escapes, is stored as
// given, and a bad byte at the end of an equal-length value is refused, at
// every length around a word's.
TEST_P(RecordsetTest, AddRowSeesEveryByteOfAValueSetAfterAnother) {
    std::vector<std::string> stored;
    std::vector<std::string> expected;
    {
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        AdoRecordset rs(connection);
        ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Hits_Summary"));
        const std::vector<int> columns =
            rs.ColumnPositions(std::vector<std::string_view>{"SiteName", "List URL"});
        int n = 0;
        // Stores a value and notes it as expected. The key is padded to five digits, so sorting by
        // text gives the order of insertion: 00002 comes before 00010.
        auto add = [&](const std::string& value) {
            char key[8];
            std::snprintf(key, sizeof key, "%05d", n++);
            rs.AddRow(columns, std::vector<std::string_view>{key, value});
            expected.push_back(value);
        };
        // Lengths on, just under and just over 4, 8, 16 and 64, besides a few others.
        for (std::size_t size : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 63, 64, 65, 80}) {
            SCOPED_TRACE(size);
            std::string base;
            for (std::size_t i = 0; i < size; ++i) {
                // Runs through the alphabet and starts again after z, so neighbouring bytes
                // differ.
                base += static_cast<char>('a' + i % 26);
            }
            std::string last = base, first = base;
            last.back() = '#';
            first.front() = '#';
            // The order of these calls matters, because each value meets the one before it as the
            // column's current text: last differs from base in its final byte only.
            add(base);
            add(last);
            add(first);
            add(base + "z");
            // For size 1 this is the empty text.
            add(base.substr(0, size - 1));
            // Bytes a server's COPY text escapes, last and inside.
            for (char special : {'\\', '\t', '\n', '\r', '\x01'}) {
                std::string escaped = base;
                escaped.back() = special;
                add(escaped);
                escaped = base;
                // The middle byte: for size 8 it is the fifth, inside the first eight; for size 1
                // it is the same byte as the last.
                escaped[size / 2] = special;
                add(escaped);
            }
            // Makes base the column's text again, so each refused value below has the same length
            // and differs only in its last byte.
            add(base);
            // \xFF does not occur in UTF-8, \xC3 needs a byte after it, and a zero byte cannot be
            // stored as text.
            for (char bad : {'\xFF', '\xC3', '\0'}) {
                std::string refused = base;
                refused.back() = bad;
                // Bypasses add, so neither the key counter nor the expected list moves. Were such
                // a row stored, its key "x" would sort after the digits and the lists would
                // differ.
                EXPECT_THROW(rs.AddRow(columns, std::vector<std::string_view>{"x", refused}),
                             DataError);
            }
            // Not ASCII, yet text: the word check hands it to the full one.
            add(base.substr(0, size - 1) + "\xC3\xA9");
        }
    }
    for (auto& row : Db().Rows("SELECT \"List URL\" FROM \"tblList_Hits_Summary\" "
                               "ORDER BY \"SiteName\"")) {
        stored.push_back(row.at(0).value_or("<NULL>"));
    }
    EXPECT_EQ(stored, expected);
}

// A row the database refuses raises (at once, or on a server once for its
// batch, when the batch ends) and costs no other row: not the rest of its
// batch, nor the batches after it.
TEST_P(RecordsetTest, ARefusedRowRaisesAndCostsNoOtherRow) {
    // One import into a table that refuses certain rows, with the number of errors it has to raise
    // on a server; on SQLite that number is the size of refused.
    struct Case {
        const char* name;
        int rows;
        std::set<int> refused;
        std::size_t batch;  // 0: the default
        int serverRaises;   // a server: one per batch that held a refused row
    };
    // In the case of 25 rows with a batch of 10, the batches are 0-9, 10-19 and 20-24. Row 3 falls
    // in the first, 12 and 13 in the second, so a server raises twice and SQLite three times. In
    // the last case rows 3 and 12 lie in different batches, but both come to light in the one
    // Close, which can raise only once.
    const Case cases[] = {
        {"one refused, ended by Close", 5, {2}, 0, 1},
        {"the only row refused", 1, {0}, 0, 1},
        {"two refused in one batch of many pieces", 3000, {10, 2999}, 0, 1},
        {"refused rows in two batches ended by Update", 25, {3, 12, 13}, 10, 2},
        // The first batch's refusal is learnt while the next one is pending.
        {"a refused row learnt by Close, the rows after it pending", 15, {3}, 10, 1},
        {"refused rows in the ended batch and the pending one", 15, {3, 12}, 10, 1},
    };
    // Long enough that 3000 rows carry about 600,000 bytes of notes.
    const std::string note(200, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        if (c.batch > 0) {
            connection.SetBatchSize(c.batch);
        }
        // The cases share a database, so the table is made anew for each. Its check on note is
        // what refuses a row.
        connection.Execute(
            "DROP TABLE IF EXISTS picky; "
            "CREATE TABLE picky (n TEXT, note TEXT CHECK (note <> 'refused'))");
        AdoRecordset rs(connection);
        ASSERT_TRUE(rs.Open("SELECT * FROM picky"));
        int raised = 0;
        // Counts the error and checks that it comes from the constraint. The text is lowered first
        // because the engines write the word "check" in different case.
        auto expectRefusal = [&](const DataError& e) {
            ++raised;
            std::string message = e.what();
            std::transform(message.begin(), message.end(), message.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_NE(message.find("check constraint"), std::string::npos) << e.what();
        };
        for (int n = 0; n < c.rows; ++n) {
            // The try is inside the loop so that the import goes on after an error. On a server
            // the error can surface at the Update of a perfectly good row, the one that ends the
            // batch, so the catch does not tie it to row n.
            try {
                rs.AddNew();
                rs.Fields("n") = std::to_string(n);
                rs.Fields("note") = c.refused.count(n) ? "refused" : note;
                rs.Update();
            } catch (const DataError& e) {
                expectRefusal(e);
            }
        }
        // Close stores the pending rows, so it is the last place where a refusal can be raised.
        try {
            rs.Close();
        } catch (const DataError& e) {
            expectRefusal(e);
        }
        // SQLite refuses each row at its own Update.
        EXPECT_EQ(raised, GetParam() != Engine::Postgres ? static_cast<int>(c.refused.size())
                                                         : c.serverRaises);
        // Counting the good notes and then all rows shows both that no good row was lost and that
        // no refused one got in: 25 rows with 3 refused must give 22 twice.
        EXPECT_EQ(connection.Query("SELECT count(*) FROM picky WHERE note = ?", {note}),
                  (std::vector<AdoConnection::Row>{
                      {std::to_string(c.rows - static_cast<int>(c.refused.size()))}}));
        EXPECT_EQ(connection.Query("SELECT count(*) FROM picky"),
                  (std::vector<AdoConnection::Row>{
                      {std::to_string(c.rows - static_cast<int>(c.refused.size()))}}));
    }
}

TEST_P(RecordsetTest, MisuseRaisesClearErrors) {
    TestConnection connection(Db());
    ASSERT_TRUE(connection.Open());
    AdoRecordset rs(connection);
    EXPECT_THROW(rs.AddNew(), DataError) << "not open yet";
    ASSERT_TRUE(rs.Open(kVisitsQuery));
    EXPECT_EQ(rs.TableName(), kVisits);
    // Opening twice is misuse and raises, whereas a closed connection or a missing table makes
    // Open return false.
    EXPECT_THROW(rs.Open(kVisitsQuery), DataError) << "already open";
    EXPECT_THROW(rs.Update(), DataError) << "no AddNew";
    EXPECT_THROW(rs.Fields("SiteName") = "x", DataError) << "no AddNew";
    rs.AddNew();
    try {
        // Looking the column up is enough to raise; no value is assigned.
        rs.Fields("Accessed On");
        ADD_FAILURE() << "unknown column accepted";
    } catch (const DataError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("\"Accessed On\""), std::string::npos) << message;
        EXPECT_NE(message.find(kVisits), std::string::npos) << message;
    }
    // The table has six columns at positions 0 to 5, so 6 is the first one past the end.
    EXPECT_THROW(rs.Fields(6), DataError);
    EXPECT_THROW(rs.Fields(-1), DataError);
    // The failed lookups did not spoil the row begun above: it is stored with no column set, and
    // it is the single row counted at the end.
    EXPECT_TRUE(rs.Update());
    EXPECT_THROW(rs.Update(), DataError) << "one AddNew stores one row";
    EXPECT_TRUE(rs.Close());
    EXPECT_FALSE(rs.Close());
    EXPECT_EQ(Db().Count(kVisits), 1);
}

TEST_P(RecordsetTest, OpensAgainAfterItsConnectionWasClosedAndReopened) {
    TestConnection connection(Db());
    ASSERT_TRUE(connection.Open());
    AdoRecordset rs(connection);
    ASSERT_TRUE(rs.Open(kVisitsQuery));
    AddVisit(rs, 0);
    // Closes the record set as well, after storing row 0. The same object can be opened again, but
    // not before the connection is.
    EXPECT_TRUE(connection.Close());
    EXPECT_FALSE(rs.IsRecordsetStateOpened());
    EXPECT_FALSE(rs.Open(kVisitsQuery)) << "the connection is closed";
    ASSERT_TRUE(connection.Open());
    ASSERT_TRUE(rs.Open(kVisitsQuery));
    AddVisit(rs, 1);
    EXPECT_TRUE(rs.Close());
    // Row 0 from before the closing and row 1 from after it are both there.
    EXPECT_EQ(ItemUrls(Db()), ExpectedUrls(2));
}

TEST_P(RecordsetTest, OpensOnlySelectAllFromATable) {
    // Keywords and table name may be in either case, white space may vary or be absent around the
    // star, and the name may be quoted and followed by a semicolon.
    const char* accepted[] = {
        "SELECT * FROM tblList_Hits_Summary",
        "select * from TBLLIST_HITS_SUMMARY",
        "  SELECT\t*\nFROM \"tblList_Hits_Summary\" ; ",
        "SELECT*FROM tblList_Hits_Summary",
    };
    // Near misses of the accepted form: a column list, anything after the table name, a missing
    // space, an unclosed quote, a schema prefix, and a word that merely begins with SELECT.
    const char* refused[] = {
        "",
        "SELECT SiteName FROM tblList_Hits_Summary",
        "SELECT * FROM tblList_Hits_Summary WHERE 1 = 1",
        "SELECT * FROM tblList_Hits_Summary; DROP TABLE tblList_Hits_Summary",
        "SELECT * FROM tblList_Hits_Summary --",
        "SELECT * FROMtblList_Hits_Summary",
        "SELECT * FROM \"tblList_Hits_Summary",
        "SELECT * FROM main.tblList_Hits_Summary",
        "DELETE FROM tblList_Hits_Summary",
        "SELECTED * FROM tblList_Hits_Summary",
    };
    TestConnection connection(Db());
    ASSERT_TRUE(connection.Open());
    for (const char* query : accepted) {
        AdoRecordset rs(connection);
        EXPECT_TRUE(rs.Open(query)) << query;
        // TableName gives the table's own spelling even when the query wrote it in capitals.
        EXPECT_EQ(rs.TableName(), "tblList_Hits_Summary") << query;
    }
    for (const char* query : refused) {
        AdoRecordset rs(connection);
        EXPECT_THROW(rs.Open(query), DataError) << query;
        EXPECT_FALSE(rs.IsRecordsetStateOpened()) << query;
    }
    // The table can still be counted, so the DROP in one of the refused texts was not carried out.
    EXPECT_EQ(Db().Count("tblList_Hits_Summary"), 0);
}

TEST_P(RecordsetTest, LeavesTheRecordSetUnopenedWithoutDatabaseOrTable) {
    {
        AdoConnection connection(Db().MissingPath());
        EXPECT_FALSE(connection.Open());
        EXPECT_FALSE(connection.LastError().empty());
        AdoRecordset rs(connection);
        // The query is well formed, so Open answers false and does not raise; using the record set
        // afterwards does raise.
        EXPECT_FALSE(rs.Open(kVisitsQuery));
        EXPECT_FALSE(rs.IsRecordsetStateOpened());
        EXPECT_THROW(rs.AddNew(), DataError);
    }
    {
        TestConnection connection(Db());
        ASSERT_TRUE(connection.Open());
        AdoRecordset rs(connection);
        EXPECT_FALSE(rs.Open("SELECT * FROM tblList_No_Such_Table"));
        EXPECT_FALSE(rs.IsRecordsetStateOpened());
    }
}

TEST_P(RecordsetTest, ReadsTheColumnsOfTheTable) {
    TestConnection connection(Db());
    ASSERT_TRUE(connection.Open());
    // Inside a quoted SQL name a doubled quote stands for one, so the table is called Odd "Name"
    // and its columns a"b and c d.
    connection.Execute("CREATE TABLE \"Odd \"\"Name\"\"\" (\"a\"\"b\" TEXT, \"c d\" TEXT)");
    AdoRecordset rs(connection);
    ASSERT_TRUE(rs.Open("SELECT * FROM \"Odd \"\"Name\"\"\""));
    // Names come back without the SQL quoting, and Fields takes them in that same plain form.
    EXPECT_EQ(rs.FieldNames(), (std::vector<std::string>{"a\"b", "c d"}));
    rs.AddNew();
    rs.Fields("a\"b") = "1";
    rs.Fields("c d") = "2";
    rs.Update();
    rs.Close();
    auto rows = connection.Query("SELECT * FROM \"Odd \"\"Name\"\"\"", {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (AdoConnection::Row{"1", "2"}));
}

// Adds the second SQLite variant to the two engines. Tests that differ by engine ask only whether
// it is PostgreSQL, so both SQLite variants must behave alike.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsetTest,
                         ::testing::Values(Engine::Sqlite, Engine::SqliteSharedTurn,
                                           Engine::Postgres),
                         [](const auto& info) { return datalib_test::EngineName(info.param); });

}  // namespace
