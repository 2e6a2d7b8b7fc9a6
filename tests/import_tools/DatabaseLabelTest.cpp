#include <gtest/gtest.h>

#include <DatabaseLabel.h>

#include <string>
#include <vector>

using KolveImport::DatabaseLabel;

TEST(DatabaseLabel, HidesPasswordsOfServerAddresses) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/var/lib/reports/r.db", "/var/lib/reports/r.db"},
        {"user:pw@odd-file.db", "user:pw@odd-file.db"},
        {"postgresql://kolve@/reports?host=/run/pg", "postgresql://kolve@/reports?host=/run/pg"},
        {"postgresql://kolve:s3cret@db.example.com:5432/reports",
         "postgresql://kolve:***@db.example.com:5432/reports"},
        {"POSTGRES://kolve:p%40ss@db", "POSTGRES://kolve:***@db"},
        {"postgresql://db/reports?user=kolve&password=s3cret&sslmode=require",
         "postgresql://db/reports?user=kolve&password=***&sslmode=require"},
        {"postgresql://kolve:a@b@db/r?PASSWORD=x", "postgresql://kolve:***@db/r?PASSWORD=***"},
        {"postgresql://", "postgresql://"},
    };
    for (const auto& [path, shown] : cases) {
        EXPECT_EQ(DatabaseLabel(path), shown) << path;
    }
}
