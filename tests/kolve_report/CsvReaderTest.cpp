#include "CsvReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using KolveReport::InputError;
using KolveReport::ParseCsv;
using KolveReport::ReadCsvFile;

namespace {

KolveReport::ReportTable Parse(const char* text) {
    return ParseCsv(QByteArray(text), "t.csv");
}

}  // namespace

TEST(CsvReader, QuotingAndLineEnds) {
    // Quoted commas, doubled quotes, a line break inside quotes, CRLF and a
    // last record without a line end.
    const auto t = Parse("Url,User\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",x\nlast,");
    ASSERT_EQ(t.headings, (QStringList{"Url", "User"}));
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0], (QStringList{"a,b", "say \"hi\""}));
    EXPECT_EQ(t.rows[1], (QStringList{"two\nlines", "x"}));
    EXPECT_EQ(t.rows[2], (QStringList{"last", ""}));
}

TEST(CsvReader, Utf8WithByteOrderMarkAndRaggedRows) {
    const auto t = Parse("\xEF\xBB\xBFName,K\xC3\xB6ln\n1\n1,2,3\n\n");
    EXPECT_EQ(t.headings, (QStringList{"Name", QString::fromUtf8("K\xC3\xB6ln")}));
    ASSERT_EQ(t.rows.size(), 2u);  // the blank line is no record
    EXPECT_EQ(t.rows[0], (QStringList{"1"}));
    EXPECT_EQ(t.ColumnCount(), 3);
}

TEST(CsvReader, MalformedInputNamesTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a,b\n\"open,x\ny\n", "t.csv: line 2: quoted field is not closed"},
        {"a\n\"x\"y\n", "t.csv: line 2: text after a closing quote"},
        {"a\nb\n\xC3(\n", "t.csv: line 3: not valid UTF-8"},
        {"", "t.csv: no heading row"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CsvReader, UnreadableFile) {
    EXPECT_THROW(ReadCsvFile(QDir::tempPath() + "/no-such-dir-kolve/x.csv"), InputError);
    EXPECT_THROW(ReadCsvFile(QDir::tempPath()), InputError);  // a folder
}
