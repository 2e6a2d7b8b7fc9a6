/*
 * Runs DUVEzo::LogParser over usage logs made for the purpose and compares the rows it leaves in a
 * report database, its return code and its messages. Import writes the encoded entries to a file
 * and calls Parse; ReportDatabase then reads the table back as sorted text. The ImportTest cases
 * run once on SQLite and once on PostgreSQL, the latter skipped when KOLVE_PG_URI is not set. A
 * test creates its own tables before importing, because some need them missing or differently
 * shaped. The last test stands apart and checks how the parser's life is counted by the data
 * library.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <DUVEzo/LogParser.h>
#include <Zorvat/Application/Data.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "LogFixture.h"
#include "ScratchDatabase.h"

namespace Data = Zorvat::Application::Data;
using logtest::Entry;

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// A fresh report database for one test: an SQLite file in the test's
// folder, or a database of its own on the PostgreSQL test server.
class ReportDatabase {
  public:
    // server_ is filled for PostgreSQL only, and lives as long as this object. path_ is a file
    // path in one case and a server URI in the other, and the rest of the class uses it without
    // asking which.
    ReportDatabase(bool postgres, const logtest::TempDir& dir) {
        if (!postgres) {
            path_ = dir.File("report.db");
            return;
        }
        server_.emplace("logparser");
        path_ = server_->Uri();
    }
    // An object stands for one database of its own, so it is not copied.
    ReportDatabase(const ReportDatabase&) = delete;
    ReportDatabase& operator=(const ReportDatabase&) = delete;

    const std::string& Path() const { return path_; }
    // Kept out of the constructor so that a test can import into a database without tables, or
    // with tables of its own making.
    void CreateSchema() const {
        Data::AdoConnection c(path_);
        ASSERT_TRUE(c.OpenOrCreate()) << c.LastError();
        Data::CreateReportSchema(c);
        c.Close();
    }
    // Returns the cells in the table's column order, so callers may index them: in
    // tblList_Accessed_Items made by CreateSchema, cell 3 is the user.
    Rows Read(const std::string& table) const {
        Data::AdoConnection c(path_);
        // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(c.Open()) << c.LastError();
        Rows rows;
        for (const Data::AdoConnection::Row& r : c.Query("SELECT * FROM \"" + table + "\"")) {
            Row row;
            for (const auto& v : r) {
                // NULL is spelled out so that a column never set differs from one set to an empty
                // string.
                row.push_back(v ? *v : "<null>");
            }
            rows.push_back(std::move(row));
        }
        // A SELECT without ORDER BY promises no order. Expected rows must be sorted in the same
        // way before they are compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

  private:
    std::optional<kolve_test::ScratchDatabase> server_;
    std::string path_;
};

constexpr const char* kFarm = R"({
  "computerName": "SRV01",
  "virtualServers": [
    {"urls": ["http://portal"], "hostName": "portal", "port": 80, "iisInstanceId": 1},
    {"urls": ["http://lonely"], "hostName": "lonely", "port": 80, "iisInstanceId": 2},
    {"urls": ["http://broken"], "hostName": "broken", "port": 80, "iisInstanceId": 3}],
  "metabase": {
    "1": {"ServerBindings": [":80:", "10.0.0.5:80:", ":80:intranet"]},
    "3": {"ServerBindings": [":80:", "broken", ":80:late"]}}})";

// The time of day stays at Entry's default, which is where the 10:20:30 in the expected rows comes
// from.
Entry At(const char* host, const char* web, const char* doc, const char* user) {
    Entry e;
    e.siteUrl = std::string("http://") + host;
    e.webPath = web;
    e.documentPath = doc;
    e.userName = user;
    return e;
}

// One log for every case of the tests table: each entry tells by its user
// which rows came from it.
const std::vector<Entry> kLog = {
    At("portal", "sites/a", "Lists/Tasks/AllItems.aspx", "u1"),
    At("SRV01", "sites/a", "Lists/Tasks", "u2"),
    At("INTRANET", "Sites/A", "lists/tasks/x.doc", "u3"),
    At("portal", "sites/a", "Lists/TasksOld/x.doc", "u4"),
    At("portal", "sites/a", "default.aspx", "u5"),
    At("portal", "sites/a", "logo.gif", "u6"),
    At("portal", "sites/a", "Shared Documents/a.doc", "u7"),
    At("portal", "sites/a", "_layouts/settings.aspx", "u8"),
    At("portal", "sites/a", "", "u9"),
    At("portal", "sites/a/sub", "logo.gif", "u10"),
    At("portal", "sites/ab", "logo.gif", "u11"),
    At("elsewhere", "sites/a", "Lists/Tasks/AllItems.aspx", "u12"),
    At("10.0.0.5", "sites/a/", "Lists/Tasks/y.doc", "u13"),
};

// Handed to Parse and expected back in the rows; the log entries made here carry no date of their
// own.
const std::string kDate = "2026-12-22";
const std::string kList = "http://portal/sites/a/Lists/Tasks";
// Stands for N, the list address built from webURL as the call gave it.
const std::string kN = "<N>";
const char* const kVisits = "tblList_Accessed_Items";
const char* const kHits = "tblList_Hits_Summary";

// Cells stand in the order of the table's columns: SiteName, ListName, Item URL, Accessed By,
// Accessed Date, Accessed Time. A change of the schema's column order has to be followed here,
// since Read selects with "*".
Row Visit(const std::string& listName, const std::string& item, const std::string& user) {
    return {kN, listName, item, user, kDate, "10:20:30"};
}
Row Hit(const std::string& listName, const std::string& listUrl) {
    return {kN, listName, listUrl, kDate};
}

class ImportTest : public testing::TestWithParam<bool> {
  protected:
    // A skip here keeps the test body from running, so db_ may stay null. The database is made
    // after that check, as the PostgreSQL one needs the server. Messages arrive as views and are
    // copied into strings, which outlive the call.
    void SetUp() override {
        if (GetParam() && std::getenv("KOLVE_PG_URI") == nullptr) {
            GTEST_SKIP() << "KOLVE_PG_URI is not set";
        }
        db_ = std::make_unique<ReportDatabase>(GetParam(), dir_);
        logtest::WriteFile(dir_.File("farm.json"), kFarm);
        parser_.SetFarmFile(dir_.File("farm.json"));
        parser_.SetMessageHandler([this](std::string_view m) { messages_.emplace_back(m); });
    }

    // Overwrites the same usage.log on each call and takes the path from db_ at that moment, so a
    // test may swap the database between imports. The list name and address are fixed to "Tasks"
    // and "Lists/Tasks". The tests below expect 1 for success, 0 with two messages for a raised
    // failure, and a negative code for trouble with the log or a table that does not open.
    std::int32_t Import(const std::string& report, std::int32_t type,
                        const std::string& log = logtest::Encode(kLog),
                        const std::string& webURL = "http://portal/sites/a") {
        const std::string path = dir_.File("usage.log");
        logtest::WriteFile(path, log);
        return parser_.Parse(report, path, db_->Path(), kDate, webURL, "Tasks", "Lists/Tasks",
                             type);
    }

    // Declared first and so destroyed last, after the database and the parser that work with files
    // in it.
    logtest::TempDir dir_;
    std::unique_ptr<ReportDatabase> db_;
    DUVEzo::LogParser parser_;
    std::vector<std::string> messages_;
};

TEST_P(ImportTest, TestsTableSelectsTheRows) {
    db_->CreateSchema();
    // Eight of the 13 entries belong to the web itself. u5 and u8 are .aspx pages outside the
    // list, u10 lies in a subweb, u11 in "sites/ab", which merely starts with the same letters,
    // and u12 on another host. Case is ignored when matching but kept in the stored address, as u3
    // shows, and the "/" that ends u13's web path is not doubled.
    const Rows visitsOfWeb = {
        Visit("", "http://portal/sites/a/Lists/Tasks/AllItems.aspx", "u1"),
        Visit("", "http://SRV01/sites/a/Lists/Tasks", "u2"),
        Visit("", "http://INTRANET/Sites/A/lists/tasks/x.doc", "u3"),
        Visit("", "http://portal/sites/a/Lists/TasksOld/x.doc", "u4"),
        Visit("", "http://portal/sites/a/logo.gif", "u6"),
        Visit("", "http://portal/sites/a/Shared Documents/a.doc", "u7"),
        Visit("", "http://portal/sites/a/", "u9"),
        Visit("", "http://10.0.0.5/sites/a/Lists/Tasks/y.doc", "u13"),
    };
    // Type 3 adds the subweb's entry, u10. "sites/ab" stays out, so the prefix has to end at a
    // "/".
    Rows visitsOfTree = visitsOfWeb;
    visitsOfTree.push_back(Visit("", "http://portal/sites/a/sub/logo.gif", "u10"));
    // Parentheses, not braces: four equal rows, one for each of u1, u2, u3 and u13. A hit does not
    // name its user.
    const Rows hitsOfList(4, Hit("Tasks", kN));
    const Rows hitsOfAll = {
        Hit("", kList),  // u1, u4, u6, u7, u9
        Hit("", kList),
        Hit("", kList),
        Hit("", kList),
        Hit("", kList),
        Hit("", "http://SRV01/sites/a/Lists/Tasks"),
        Hit("", "http://INTRANET/Sites/A/Lists/Tasks"),
        Hit("", "http://portal/sites/a/sub/Lists/Tasks"),
        Hit("", "http://portal/sites/ab/Lists/Tasks"),
        Hit("", "http://elsewhere/sites/a/Lists/Tasks"),
        Hit("", "http://10.0.0.5/sites/a/Lists/Tasks"),
    };
    struct Case {
        const char* report;
        std::int32_t type;
        const char* table;
        Rows rows;
    };
    // The report name is matched exactly: "list visits" and an empty name are treated like "Hits".
    // Types outside 1 to 3 still succeed but add no rows.
    const std::vector<Case> cases = {
        {"List Visits",
         1,
         kVisits,
         {
             Visit("Tasks", "http://portal/sites/a/Lists/Tasks/AllItems.aspx", "u1"),
             Visit("Tasks", "http://SRV01/sites/a/Lists/Tasks", "u2"),
             Visit("Tasks", "http://INTRANET/Sites/A/lists/tasks/x.doc", "u3"),
             Visit("Tasks", "http://10.0.0.5/sites/a/Lists/Tasks/y.doc", "u13"),
         }},
        {"List Visits", 2, kVisits, visitsOfWeb},
        {"List Visits", 3, kVisits, visitsOfTree},
        {"List Visits", 4, kVisits, {}},
        {"List Visits", 0, kVisits, {}},
        {"Hits", 1, kHits, hitsOfList},
        {"list visits", 1, kHits, hitsOfList},
        {"", 2, kHits, hitsOfAll},
        {"Hits", 3, kHits, hitsOfAll},
        {"Hits", 4, kHits, {}},
        {"Hits", -1, kHits, {}},
    };
    // With or without its "/", webURL gives the same N, in the case it was given.
    for (auto [webURL, n] :
         {std::pair{"http://portal/sites/a", "http://portal/sites/a/Lists/Tasks"},
          std::pair{"HTTP://Portal/sites/a/", "HTTP://Portal/sites/a/Lists/Tasks"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.report) + " " + std::to_string(c.type) + " " + webURL);
            // From the second round on this runs over tables that already exist, so creating the
            // schema has to put up with them.
            db_->CreateSchema();
            ASSERT_EQ(Import(c.report, c.type, logtest::Encode(kLog), webURL), 1);
            Rows expected = c.rows;
            for (Row& r : expected) {
                std::replace(r.begin(), r.end(), kN, std::string(n));
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(db_->Read(c.table), expected);
            // One parser serves the whole loop, so this also shows that the count starts anew with
            // each import.
            EXPECT_EQ(parser_.RowsAdded(), expected.size());
            // Each case starts from empty tables.
            Data::AdoConnection c2(db_->Path());
            c2.Open();
            c2.Execute(std::string("DELETE FROM \"") + c.table + "\"");
            c2.Close();
        }
    }
    EXPECT_TRUE(messages_.empty());
}

// The metabase has nothing for this site, and an entry from the site's own host is then dropped
// too. That is still a success, not an error.
TEST_P(ImportTest, NoBindingsKeepNoEntries) {
    db_->CreateSchema();
    std::vector<Entry> log = {At("lonely", "", "a.doc", "u1")};
    EXPECT_EQ(Import("List Visits", 2, logtest::Encode(log), "http://lonely/"), 1);
    EXPECT_TRUE(db_->Read(kVisits).empty());
}

// The table is looked at when the first entry arrives. An empty log gives its own code before
// that, and 20 bytes are too few for an entry, whose fixed part and terminators alone take 91, so
// that import ends well without a table.
TEST_P(ImportTest, TableNotOpenGivesMinus14AtTheFirstEntry) {
    // No schema: the table does not exist.
    EXPECT_EQ(Import("List Visits", 2, ""), -3);
    EXPECT_EQ(Import("List Visits", 2, std::string(20, 'x')), 1);  // no entry: no check
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Import("List Visits", 2), -14);
    EXPECT_EQ(messages_, std::vector<std::string>{"in else 14"});
}

// Byte 36 is where Encode puts the CR, and a line feed there makes the entry invalid. The four
// rows already added stay: an import is not undone when it stops halfway.
TEST_P(ImportTest, BadEntryKeepsTheRowsBeforeIt) {
    db_->CreateSchema();
    std::vector<Entry> good(4, At("portal", "sites/a", "logo.gif", "u"));
    std::string bad = logtest::Encode(At("portal", "sites/a", "logo.gif", "bad"));
    bad[36] = '\n';
    EXPECT_EQ(Import("List Visits", 2, logtest::Encode(good) + bad), -11);
    EXPECT_EQ(db_->Read(kVisits).size(), 4u);
    EXPECT_EQ(parser_.RowsAdded(), 4u);
    EXPECT_TRUE(messages_.empty());
}

// Bindings are tried in turn for each entry. SRV01 fits the first and is stored; "late" does not
// fit it, so the search goes on to "broken" and the import fails there, before the third entry is
// read. One row is left behind.
TEST_P(ImportTest, BindingWithoutTwoColonsFailsWhenFirstReached) {
    db_->CreateSchema();
    std::vector<Entry> log = {
        At("SRV01", "", "a.doc", "first binding"),
        At("late", "", "b.doc", "third binding"),
        At("SRV01", "", "c.doc", "never read"),
    };
    EXPECT_EQ(Import("List Visits", 2, logtest::Encode(log), "http://broken/"), 0);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "In exception handler");
    EXPECT_NE(messages_[1].find("\"broken\""), std::string::npos) << messages_[1];
    Rows rows = db_->Read(kVisits);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "first binding");

    // A selector without tests still tries every binding of the first entry.
    messages_.clear();
    EXPECT_EQ(Import("Hits", 4, logtest::Encode(log), "http://broken/"), 0);
    EXPECT_EQ(messages_.size(), 2u);
}

// One address names no known site and the other is no address at all. Both end in 0 rather than an
// exception, with a fixed first message and the cause in the second.
TEST_P(ImportTest, RaisedFailuresGiveZeroWithTwoMessages) {
    db_->CreateSchema();
    struct Case {
        const char* webURL;
        const char* text;
    };
    for (Case c : {Case{"http://nobody/", "No virtual server answers"},
                   Case{"not an address", "Invalid URI"}}) {
        SCOPED_TRACE(c.webURL);
        messages_.clear();
        EXPECT_EQ(Import("List Visits", 2, logtest::Encode(kLog), c.webURL), 0);
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[0], "In exception handler");
        EXPECT_NE(messages_[1].find(c.text), std::string::npos) << messages_[1];
    }
    // A bad farm file is such a failure too.
    messages_.clear();
    parser_.SetFarmFile(dir_.File("missing.json"));
    // The farm file is missed during the import; setting its path raises nothing.
    EXPECT_EQ(Import("List Visits", 2), 0);
    EXPECT_EQ(messages_.size(), 2u);
    // None of the three failures above got as far as storing a row.
    EXPECT_TRUE(db_->Read(kVisits).empty());
}

// Columns go by name, whatever order the table holds them in; a column the
// table lacks fails the first row that needs it, keeping nothing of it.
TEST_P(ImportTest, SetsTheColumnsByName) {
    auto createVisits = [this](const std::string& columns) {
        Data::AdoConnection c(db_->Path());
        ASSERT_TRUE(c.OpenOrCreate()) << c.LastError();
        c.Execute("CREATE TABLE \"tblList_Accessed_Items\" (" + columns + ")");
        c.Close();
    };
    // The columns are shuffled, and "Extra" is one the parser doesn't know. It is left NULL, which
    // Read shows as "<null>".
    createVisits(
        "\"Accessed Time\" TEXT, \"Accessed By\" TEXT, \"Extra\" TEXT, \"Item URL\" TEXT, "
        "\"ListName\" TEXT, \"SiteName\" TEXT, \"Accessed Date\" TEXT");
    const std::vector<Entry> log = {At("portal", "sites/a", "logo.gif", "u1"),
                                    At("portal", "sites/a", "a.doc", "u2")};
    EXPECT_EQ(Import("List Visits", 2, logtest::Encode(log)), 1);
    // The expected rows are written in Read's sorted order: the times are equal, so u1 comes
    // before u2.
    EXPECT_EQ(db_->Read(kVisits),
              (Rows{{"10:20:30", "u1", "<null>", "http://portal/sites/a/logo.gif", "",
                     "http://portal/sites/a/Lists/Tasks", kDate},
                    {"10:20:30", "u2", "<null>", "http://portal/sites/a/a.doc", "",
                     "http://portal/sites/a/Lists/Tasks", kDate}}));

    db_ = std::make_unique<ReportDatabase>(GetParam(), dir_);
    // The new object has the same SQLite path as the old one, so the file must go or the table
    // made above would still be there. On PostgreSQL the new object brings a database of its own.
    if (!GetParam()) {
        std::filesystem::remove(db_->Path());
    }
    createVisits(
        "\"SiteName\" TEXT, \"ListName\" TEXT, \"Item URL\" TEXT, \"Accessed By\" TEXT, "
        "\"Accessed Date\" TEXT");
    EXPECT_EQ(Import("List Visits", 2, logtest::Encode(log)), 0);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "In exception handler");
    EXPECT_NE(messages_[1].find("Accessed Time"), std::string::npos) << messages_[1];
    EXPECT_TRUE(db_->Read(kVisits).empty());
}

// Calls Parse directly, because Import would first write the log that has to be missing. The
// absent SQLite file afterwards shows that the log is opened before the database is created.
TEST_P(ImportTest, LogCodesComeBeforeTheDatabase) {
    const std::string log = dir_.File("missing.log");
    EXPECT_EQ(parser_.Parse("List Visits", log, db_->Path(), kDate, "http://portal/", "", "", 2),
              -1);
    if (!GetParam()) {
        EXPECT_FALSE(std::filesystem::exists(db_->Path()));
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_P(ImportTest, ReportsProgress) {
    db_->CreateSchema();
    std::vector<Entry> log(10000, At("portal", "sites/a", "logo.gif", "u"));
    std::vector<std::uint64_t> seen;
    std::uint64_t lastRows = 0, lastBytes = 0, total = 0;
    parser_.SetProgressHandler(
        [&](std::uint64_t done, std::uint64_t all, std::uint64_t entries, std::uint64_t rows) {
            seen.push_back(entries);
            lastRows = rows;
            lastBytes = done;
            total = all;
        });
    EXPECT_EQ(Import("List Visits", 2, logtest::Encode(log)), 1);
    // Progress is reported after every 4096 entries and once more at the end: 4096, 8192, then the
    // remaining 1808 to make 10000. At that last call the bytes done equal the total.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{4096, 8192, 10000}));
    EXPECT_EQ(lastRows, 10000u);
    EXPECT_EQ(lastBytes, total);
}

// Comparisons follow the current locale: under Turkish rules "IT" and "it"
// are different words, though ASCII would call them the same. The log's texts
// take the walk's fast paths (ASCII where it lies, lower-cased by bytes) or
// not (a windows-1252 letter, a Turkish capital I), and webURL may hold a
// letter that only ICU lowers; either way the plain rules decide.
TEST_P(ImportTest, ComparisonsFollowTheCurrentLocale) {
    db_->CreateSchema();
    std::vector<Entry> log = {At("portal", "sites/IT", "a.doc", "upper"),
                              At("portal", "sites/it", "a.doc", "lower"),
                              At("portal", "sites/Caf\xC9", "a.doc", "cafe"),
                              At("PORTAL", "sites/it", "LISTS/TASKS/x.doc", "list")};
    const icu::Locale saved = icu::Locale::getDefault();
    struct Case {
        const char* locale;
        std::int32_t type;
        const char* webURL;
        std::vector<std::string> users;
    };
    for (const Case& c : {
             Case{"en_US", 2, "http://portal/sites/IT", {"list", "lower", "upper"}},
             Case{"tr_TR", 2, "http://portal/sites/IT", {"upper"}},
             Case{"tr_TR", 2, "http://portal/sites/it", {"list", "lower"}},
             Case{"lt_LT", 2, "http://portal/sites/IT", {"list", "lower", "upper"}},
             Case{"tr_TR", 2, "http://portal/sites/\u0130t", {"list", "lower"}},
             Case{"en_US", 2, "http://portal/sites/\u0130t", {}},
             Case{"tr_TR", 2, "http://portal/sites/CAF\u00C9", {"cafe"}},
             Case{"en_US", 2, "http://portal/sites/caf\u00E9/", {"cafe"}},
             // The list test lower-cases D: "LISTS" is not "lists" in Turkish.
             Case{"en_US", 1, "http://portal/sites/it", {"list"}},
             Case{"tr_TR", 1, "http://portal/sites/it", {}},
         }) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.type) + " " + c.webURL);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(c.locale), status);
        // EXPECT on purpose: an ASSERT would leave the test before the next line, and ICU's
        // default locale, which holds for the whole process, would stay changed for later tests.
        EXPECT_EQ(Import("List Visits", c.type, logtest::Encode(log), c.webURL), 1);
        icu::Locale::setDefault(saved, status);
        std::vector<std::string> users;
        for (const Row& r : db_->Read(kVisits)) {
            users.push_back(r[3]);
        }
        // Read sorts by the whole row, where the item address comes before the user. For the first
        // case that gives list, upper, lower, so the names need sorting again.
        std::sort(users.begin(), users.end());
        EXPECT_EQ(users, c.users);
        Data::AdoConnection clear(db_->Path());
        clear.Open();
        clear.Execute("DELETE FROM \"tblList_Accessed_Items\"");
        clear.Close();
    }
}

// The library is set up for the parser's life and torn down once, whether
// it is disposed first or only destroyed.
TEST(LogParserLifeTest, TerminatesOnceWhetherDisposedOrNot) {
    // Initialize returns the count after adding to it, so one less is the count before; Terminate
    // then takes the probe's own step back.
    auto count = [] {
        const int now = Data::Initializer::Initialize() - 1;
        Data::Initializer::Terminate();
        return now;
    };
    // Other users of the library may already hold it, so the checks compare with this number
    // instead of 0.
    const int before = count();
    {
        DUVEzo::LogParser disposed;
        EXPECT_EQ(count(), before + 1);
        disposed.Dispose();
        disposed.Dispose();
        EXPECT_EQ(count(), before);
        DUVEzo::LogParser kept;
        EXPECT_EQ(count(), before + 1);
    }
    // Both parsers are now destroyed. If the one already disposed had been counted down again,
    // this would be one below the start.
    EXPECT_EQ(count(), before);
}

// The parameter chooses the backend, and the name function makes it readable in test names, such
// as Backends/ImportTest.ReportsProgress/SQLite.
INSTANTIATE_TEST_SUITE_P(Backends, ImportTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PostgreSQL" : "SQLite";
                         });

}  // namespace
