#include <gtest/gtest.h>

#include <DatabaseLabel.h>
#include <Zorvat/Application/Data.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ToolRunner.h"

using KolveImport::DatabaseLabel;
using Zorvat::Application::Data::ParseServerAddress;

TEST(DatabaseLabel, HidesPasswordsInEitherForm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/var/lib/reports/r.db", "/var/lib/reports/r.db"},
        {"user:pw@odd-file.db", "user:pw@odd-file.db"},
        {"a=b.db", "a=b.db"},
        {"postgresql://kolve@/reports?host=/run/pg", "postgresql://kolve@/reports?host=/run/pg"},
        {"postgresql://kolve:s3cret@db.example.com:5432/reports",
         "postgresql://kolve:***@db.example.com:5432/reports"},
        {"POSTGRES://kolve:p%40ss@db", "POSTGRES://kolve:***@db"},
        // A password in the query moves to where a URI's password goes.
        {"postgresql://db/reports?user=kolve&password=s3cret&sslmode=require",
         "postgresql://kolve:***@db/reports?sslmode=require"},
        // libpq takes the first "@" as the end of the user part.
        {"postgresql://kolve:a@b@db/r", "postgresql://kolve:***@b%40db/r"},
        {"postgresql://:only@h", "postgresql://:***@h"},
        {"postgresql://h1:5432,[::1]:5433/db", "postgresql://h1:5432,[::1]:5433/db"},
        {"postgresql://", "postgresql://"},
        {"host=/run/pg dbname=reports password=s3cret", "password=*** dbname=reports host=/run/pg"},
        {"user=kolve password='s3 cret' dbname='my reports'",
         "user=kolve password=*** dbname='my reports'"},
        // What libpq cannot read shows nothing of itself.
        {"postgresql://kolve:s3cret@db/r?PASSWORD=x", "postgresql://..."},
        {"host=db password=se cret", "(a PostgreSQL address)"},
    };
    for (const auto& [path, shown] : cases) {
        EXPECT_EQ(DatabaseLabel(path), shown) << path;
    }
}

TEST(DatabaseLabel, UnreadableAddressesSayWhyWithoutQuotingThemselves) {
    const auto uri = ParseServerAddress("postgresql://u:p%zz@h");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->problem, "invalid percent-encoded token: \"...\"");
    const auto keywords = ParseServerAddress("host=db password=se cret");
    ASSERT_TRUE(keywords);
    EXPECT_EQ(keywords->problem, "missing \"=\" after \"...\" in connection info string");
    EXPECT_EQ(ParseServerAddress("Postgres://u@h")->connect, "postgres://u@h");
    EXPECT_TRUE(ParseServerAddress("postgresql://u@h")->problem.empty());
}

// Both tools name an address they cannot reach, in either form, readable or
// not, without any part of its password.
TEST(DatabaseLabel, ToolsNeverShowThePassword) {
    const import_tools_test::TempFolder dir;
    const std::string log = dir / "empty.log";
    std::fclose(std::fopen(log.c_str(), "w"));
    const std::string none = dir / "no-server";
    const std::vector<std::string> addresses = {
        "host=" + none + " dbname=reports user=kolve password=s3cret",
        "postgresql://kolve:s3cret@/reports?host=" + none,
        "postgresql:///reports?host=" + none + "&password=s3cret",
        "host=" + none + " password=s3 cret",
        "postgresql://kolve:s3cret@/reports?host=" + none + "&bad=%zz",
    };
    for (const std::string& address : addresses) {
        const import_tools_test::ToolResult import = import_tools_test::RunTool(
            "kolve-import",
            {"--report", "List Visits", "--log", log, "--db", address, "--date", "d", "--web",
             "http://portal", "--list", "l", "--folder", "f", "--type", "1", "--quiet"});
        const import_tools_test::ToolResult report = import_tools_test::RunTool(
            "kolve-report",
            {"--db", address, "--table", "tblList_Hits_Summary", "--pdf", dir / "r.pdf"});
        EXPECT_NE(import.status, 0) << address;
        EXPECT_EQ(report.status, 2) << address;
        for (const std::string& said : {import.out + import.err, report.out + report.err}) {
            EXPECT_EQ(said.find("s3"), std::string::npos) << said;
            EXPECT_EQ(said.find("cret"), std::string::npos) << said;
        }
        EXPECT_NE(import.err.find("cannot open the database"), std::string::npos) << import.err;
    }
}
