#include "CsvReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <deque>
#include <string>
#include <thread>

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
        // Bad UTF-8 anywhere is said before a malformed record earlier on.
        {"a\n\"x\"y\n\xC3(\n", "t.csv: line 3: not valid UTF-8"},
        {"a\nb\n\xE2\x82", "t.csv: line 3: not valid UTF-8"},
    };
    // Whole, and in pieces as small as reads can be.
    for (const qsizetype piece : {0, 1, 2, 3}) {
        for (const Case& c : cases) {
            try {
                ParseCsv(QByteArray(c.text), "t.csv", {}, piece);
                ADD_FAILURE() << "accepted: " << c.text;
            } catch (const InputError& e) {
                EXPECT_STREQ(e.what(), c.message) << "pieces of " << piece;
            }
        }
    }
}

// Records, quoted fields (a doubled quote, CRLF inside), multi-byte
// characters, CRLF and a last empty field, cut at every place a read can end.
TEST(CsvReader, ReadBoundariesCutNothing) {
    const QByteArray csv =
        "\xEF\xBB\xBFSite;K\xC3\xB6ln\r\n\"a;\"\"b\"\"\r\nc\";\xE2\x82\xAC\xF0\x9F\x98\x80\r\n"
        "x;y;z\r\n\r\nlast;";
    const std::deque<QStringList> rows = {
        {"a;\"b\"\r\nc", QString::fromUtf8("\xE2\x82\xAC\xF0\x9F\x98\x80")},
        {"x", "y", "z"},
        {"last", ""}};
    const QStringList notes = {
        "t.csv: columns split at semicolons, as the heading line has them (--delimiter says "
        "otherwise)",
        "t.csv: line 4 has 3 cells, the heading 2"};
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
    for (qsizetype piece = 1; piece <= csv.size(); ++piece) {
        SCOPED_TRACE(piece);
        for (const auto& t :
             {ParseCsv(csv, "t.csv", {}, piece), ReadCsvFile(QFile::encodeName(path), {}, piece)}) {
            EXPECT_EQ(t.headings, (QStringList{"Site", QString::fromUtf8("K\xC3\xB6ln")}));
            EXPECT_EQ(t.rows, rows);
            // The file's notes name it by its path, which ends in t.csv.
            ASSERT_EQ(t.notes.size(), notes.size());
            for (qsizetype i = 0; i < notes.size(); ++i) {
                EXPECT_TRUE(t.notes[i].endsWith(notes[i])) << t.notes[i].toStdString();
            }
        }
    }
}

TEST(CsvReader, Dialects) {
    struct Case {
        const char* text;
        char delimiter;  // 0: guessed
        std::deque<QStringList> rows;
        QStringList notes;
    };
    const Case cases[] = {
        // Semicolons with decimal commas, guessed.
        {"Site;Hits\nportal;1,5\n\"a;b\";2\n",
         0,
         {{"portal", "1,5"}, {"a;b", "2"}},
         {"t.csv: columns split at semicolons, as the heading line has them (--delimiter says "
          "otherwise)"}},
        {"\xEF\xBB\xBF"
         "A\tB\r\nx,1\ty\r\n",
         0,
         {{"x,1", "y"}},
         {"t.csv: columns split at tabs, as the heading line has them (--delimiter says "
          "otherwise)"}},
        // A comma heading wins over a semicolon in its data; told, nothing is said.
        {"A,B\nx;y,z\n", 0, {{"x;y", "z"}}, {}},
        {"A|B\nx,y|z\n", '|', {{"x,y", "z"}}, {}},
        // "" is a row of one empty cell, a blank line no row.
        {"A\n\"\"\n\nb\n", ',', {{""}, {"b"}}, {}},
        // Rows that do not match the heading: said once, with the first line.
        {"A,B\nx,y\n1\n\"two\nlines\",2,3\n",
         ',',
         {{"x", "y"}, {"1"}, {"two\nlines", "2", "3"}},
         {"t.csv: line 3 has 1 cells, the heading 2 (and 1 more rows differ)"}},
        {"A,B\nx,y\n\"two\nlines\",2,3\n",
         ',',
         {{"x", "y"}, {"two\nlines", "2", "3"}},
         {"t.csv: line 3 has 3 cells, the heading 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = ParseCsv(QByteArray(c.text), "t.csv", KolveReport::CsvDialect{c.delimiter});
        EXPECT_EQ(t.rows, c.rows);
        EXPECT_EQ(t.notes, c.notes);
    }
}

TEST(CsvReader, UnreadableFile) {
    EXPECT_THROW(ReadCsvFile(QFile::encodeName(QDir::tempPath() + "/no-such-dir-kolve/x.csv")),
                 InputError);
    EXPECT_THROW(ReadCsvFile(QFile::encodeName(QDir::tempPath())), InputError);  // a folder
}

TEST(CsvReader, UnopenableFileSaysTheSystemsReason) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain.csv"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath("absent.csv"), "absent.csv: cannot read: No such file or directory"},
        {dir.filePath("plain.csv/x.csv"), "cannot read: Not a directory"},
    };
    for (const auto& c : cases) {
        try {
            ReadCsvFile(QFile::encodeName(c.path));
            ADD_FAILURE() << "read " << c.path.toStdString();
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// A file cut, grown or rewritten while it is read is refused, not printed in
// part.
TEST(CsvReader, AFileThatChangesWhileItIsReadIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("growing.csv");
    QByteArray csv = "a,b\n";
    while (csv.size() < 8 * 1024 * 1024) {
        csv += "some text,more text\n";
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
    std::atomic<bool> reading{true};
    std::atomic<int> written{0};
    std::thread writer([&] {
        QFile f(path);
        if (!f.open(QIODevice::Append | QIODevice::Unbuffered)) {
            return;
        }
        while (reading) {
            f.write("x,y\n");
            ++written;
        }
    });
    while (written == 0) {
        std::this_thread::yield();
    }
    // A read that the writer did not overlap is a whole read; on a busy
    // machine that can happen, so a few tries may be needed.
    std::string refused;
    for (int attempt = 0; attempt < 50 && refused.empty(); ++attempt) {
        try {
            ReadCsvFile(QFile::encodeName(path));
        } catch (const InputError& e) {
            refused = e.what();
        }
    }
    reading = false;
    writer.join();
    EXPECT_NE(refused.find("growing.csv: the file changed while it was read"), std::string::npos)
        << refused;
    // Left alone, the same file reads.
    EXPECT_GT(ReadCsvFile(QFile::encodeName(path)).rows.size(), 100'000u);
}
