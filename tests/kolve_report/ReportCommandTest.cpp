// kolve-report run as a command: the PDF it writes is read back with
// pdfinfo and pdftotext -bbox, so positions are in points (twips / 20) on the
// sheet, the printer's quarter-inch margin included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include "Sanitizers.h"

namespace {

// A status of -1 means the program did not end by exiting: it could not start, ran out of time or
// died by a signal. No exit code equals it, so a test that expects 0, 1 or 2 fails in those cases
// too.
struct RunResult {
    int status = -1;
    QString out;
    QString err;
};

// Standard input is the null device, so a program that reads it meets the end at once instead of
// waiting. A program that cannot start takes the same path as one that runs longer than two
// minutes: the wait returns false and the message lands in err with the status still -1.
RunResult RunProgram(const QString& program, const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    RunResult r;
    if (!p.waitForFinished(120'000)) {
        p.kill();
        // The second wait collects the killed child, so the QProcess is not destroyed while its
        // program still runs.
        p.waitForFinished();
        r.err = QStringLiteral("did not finish: ") + program;
        return r;
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // After a crash the exit code means nothing, so it is taken only from a normal exit and the -1
    // stays otherwise.
    if (p.exitStatus() == QProcess::NormalExit) {
        r.status = p.exitCode();
    }
    return r;
}

RunResult Report(const QStringList& args) {
    return RunProgram(QStringLiteral(KOLVE_REPORT_BIN), args);
}

// With C linkage this declaration names the C library's own variable, although it stands inside a
// namespace. posix_spawn is handed it so that the child gets this process's environment, the
// PAPERSIZE set below included.
extern "C" char** environ;

// The command with arguments as bytes, which QProcess would decode; its
// standard error goes through `errFile`, its standard output is this
// process's descriptor `output` (-1: closed).
RunResult ReportWithBytes(const QList<QByteArray>& args, const QByteArray& errFile,
                          int output = STDOUT_FILENO) {
    // This list owns the bytes that argv points into, so it must not change or go away between the
    // loop and the spawn. The loop takes each element by reference because a pointer into a copy
    // would dangle.
    QList<QByteArray> all = {KOLVE_REPORT_BIN};
    all += args;
    std::vector<char*> argv;
    for (QByteArray& a : all) {
        argv.push_back(a.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // The child carries out these actions in the order they are added. Nothing is added when the
    // output is this process's own standard output, since the child inherits that descriptor. For
    // another descriptor, dup2 makes a copy without the close-on-exec flag, so a descriptor opened
    // with O_CLOEXEC reaches the command as its standard output and under no other number.
    if (output < 0) {
        posix_spawn_file_actions_addclose(&files, STDOUT_FILENO);
    } else if (output != STDOUT_FILENO) {
        posix_spawn_file_actions_adddup2(&files, output, STDOUT_FILENO);
    }
    // O_TRUNC empties the file for each run, so a caller may pass the same errFile again and read
    // the messages of the latest run alone.
    posix_spawn_file_actions_addopen(&files, 2, errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    RunResult r;
    pid_t pid = 0;
    // posix_spawn takes a path and does not search PATH. Unlike RunProgram there is no time limit
    // here: waitpid blocks until the command ends.
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Death by a signal makes WIFEXITED false and leaves the status at -1, which is how a
        // command killed by SIGPIPE would show up.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            r.status = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&files);
    // The file is read after the wait, when the command can write no more to it.
    QFile err(QFile::decodeName(errFile));
    if (err.open(QIODevice::ReadOnly)) {
        r.err = QString::fromUtf8(err.readAll());
    }
    return r;
}

// The title as pdfinfo prints it, or an empty string when there is no such line. The exit status
// of pdfinfo is not looked at, so a missing PDF also gives an empty title and fails in the
// caller's comparison.
QString PdfTitle(const QString& pdf) {
    const RunResult r = RunProgram("pdfinfo", {pdf});
    static const QRegularExpression title(R"(^Title:\s+(.*)$)",
                                          QRegularExpression::MultilineOption);
    const auto m = title.match(r.out);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Coordinates count from the top left corner of the sheet, y growing downwards, so a smaller yMin
// is higher on the page.
struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;

    // Finds the first word whose whole text is equal, in the order pdftotext gives them. Words are
    // split at spaces, so a phrase such as "Page 1 of 9" must be looked up one word at a time.
    std::optional<Word> Find(const QString& text) const {
        for (const Word& w : words) {
            if (w.text == text) {
                return w;
            }
        }
        return std::nullopt;
    }
};

// The ampersand has to come last. A text that reads &lt; on the page arrives as &amp;lt; and must
// end as &lt; again; replacing &amp; first would produce &lt; too early, and the next step would
// turn it into a bare <.
QString Unescape(QString s) {
    return s.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&apos;", "'")
        .replace("&amp;", "&");
}

// Turns the output of pdftotext into pages in order, each with its words in order. The check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value; callers go on with
// whatever was read and check the number of pages or the words themselves.
std::vector<Page> ReadPdfWords(const QString& pdf) {
    const RunResult r = RunProgram("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_EQ(r.status, 0) << "pdftotext (poppler-utils) on " << pdf.toStdString() << ": "
                           << r.err.toStdString();
    // One pattern with two alternatives: groups 1 and 2 are filled by a page tag, groups 3 to 7 by
    // a word. Matching both in a single pass keeps them in document order, which is what assigns a
    // word to its page. The text may be matched as [^<]* because a < inside a word is escaped.
    static const QRegularExpression tag(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Page> pages;
    for (auto it = tag.globalMatch(r.out); it.hasNext();) {
        const auto m = it.next();
        // A filled first group means a page tag. Otherwise the match is a word, and it belongs to
        // the page pushed last.
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.empty()) {
            pages.back().words.push_back({m.captured(3).toDouble(), m.captured(4).toDouble(),
                                          m.captured(5).toDouble(), m.captured(6).toDouble(),
                                          Unescape(m.captured(7))});
        }
    }
    return pages;
}

// Returns -1 when no page count can be read, so a comparison with a real count fails.
int PdfPageCount(const QString& pdf) {
    const RunResult r = RunProgram("pdfinfo", {pdf});
    EXPECT_EQ(r.status, 0) << "pdfinfo (poppler-utils): " << r.err.toStdString();
    static const QRegularExpression pages(R"(^Pages:\s+(\d+)$)",
                                          QRegularExpression::MultilineOption);
    const auto m = pages.match(r.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The ASSERT leaves this helper, not the test that called it. The file is flushed and closed as
// `f` goes out of scope, so a command started next reads all of it.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Url,User,Date,Time with rows u1,user1,d1,t1 ... so every cell says where
// it came from.
QByteArray NumberedCsv(int rows) {
    QByteArray csv = "Url,User,Date,Time\n";
    for (int i = 1; i <= rows; ++i) {
        // arg() replaces every %1 in the string at once, so i = 2 gives "u2,user2,d2,t2".
        csv += QStringLiteral("u%1,user%1,d%1,t%1\n").arg(i).toUtf8();
    }
    return csv;
}

// The tolerance of 0.6 pt is 12 twips, room for rounding and for the small gap between a text's
// origin and its box, yet far less than a row or a column.
void ExpectNear(double actual, double expected, const char* what, const QString& text) {
    EXPECT_NEAR(actual, expected, 0.6) << what << " of \"" << text.toStdString() << "\"";
}

// The pages' geometry below is Letter's, whatever this system's paper.
[[maybe_unused]] const bool kLetterPaper = qputenv("PAPERSIZE", "letter");

// googletest makes a new fixture object for each test, so every test starts with an empty folder
// of its own, and QTemporaryDir removes it with its contents afterwards. Tests can therefore reuse
// names such as r.csv and can compare the whole folder listing.
class ReportCommand : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Letter portrait with 360-twip margins: the drawing area is 11520 x 15120
// twips and starts at (18 pt, 18 pt).
constexpr double kMargin = 18;

// Prints the same rows with and without --quiet and compares the page counts.
TEST_F(ReportCommand, QuietPrintsTheSamePagesWithNoWindow) {
    WriteFile(Path("r.csv"), NumberedCsv(300));
    const RunResult shown = Report({"--csv", Path("r.csv"), "--pdf", Path("shown.pdf")});
    const RunResult quiet = Report({"--csv", Path("r.csv"), "--pdf", Path("quiet.pdf"), "--quiet"});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    ASSERT_EQ(quiet.status, 0) << quiet.err.toStdString();
    EXPECT_EQ(quiet.err, "");
    // Needed before the comparison below: PdfPageCount gives -1 for a PDF it cannot read, and two
    // unreadable files would compare as equal.
    EXPECT_GT(PdfPageCount(Path("quiet.pdf")), 1);
    EXPECT_EQ(PdfPageCount(Path("quiet.pdf")), PdfPageCount(Path("shown.pdf")));
}

// Checks the layout of a report of several pages against positions worked out by hand: the titles,
// the date, the page number and the first and last row of each page.
TEST_F(ReportCommand, PagesOfAFewHundredRows) {
    WriteFile(Path("r.csv"), NumberedCsv(300));
    const RunResult r =
        Report({"--csv",    Path("r.csv"),    "--pdf",  Path("r.pdf"), "--row-height",
                "300",      "--col-width",    "1800",   "--title1",    "Visits",
                "--title2", "Portal",         "--date", "2026-12-22",  "--title3",
                "Third",    "--title3-align", "left",   "--title4",    "Footline"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // Page height 15120 - 3000; rows cost 300 + 30: the heading and 35 rows
    // a page, so 300 rows take 9 pages, the last with 20.
    ASSERT_EQ(PdfPageCount(Path("r.pdf")), 9);
    const std::vector<Page> pages = ReadPdfWords(Path("r.pdf"));
    ASSERT_EQ(pages.size(), 9u);

    // Five columns of 90 pt centred across 576 pt; the grid 1500 twips down.
    const double gridLeft = kMargin + (576 - 5 * 90) / 2.0;
    const double gridTop = kMargin + 75;
    // Row 0 is the heading and column 0 the row numbers. The whole box of the word must lie in its
    // cell: row 1, column 1 spans x from 171 to 261 and y from 108 to 123. The ASSERT leaves only
    // the lambda, so one missing text does not stop the checks of the other cells.
    auto expectCell = [&](const Page& page, int row, int col, const QString& text) {
        const auto w = page.Find(text);
        ASSERT_TRUE(w) << "no \"" << text.toStdString() << "\"";
        const double left = gridLeft + col * 90, top = gridTop + row * 15;
        EXPECT_TRUE(w->xMin >= left && w->xMax <= left + 90 && w->yMin >= top &&
                    w->yMax <= top + 15)
            << text.toStdString() << " at " << w->xMin << "," << w->yMin << " not in cell " << row
            << "," << col;
    };

    for (int p = 1; p <= 9; ++p) {
        SCOPED_TRACE(p);
        const Page& page = pages[static_cast<size_t>(p - 1)];
        EXPECT_EQ(page.width, 612);
        EXPECT_EQ(page.height, 792);

        // "Page p of 9" from (ScaleWidth - 1200, ScaleHeight - 500) in 8 pt.
        const auto word = page.Find("Page");
        ASSERT_TRUE(word);
        // 10320 / 20 is 516, and the margin puts the word at 534 pt; the y below is 731 + 18 = 749
        // pt.
        ExpectNear(word->xMin, kMargin + (11520 - 1200) / 20.0, "x", "Page");
        ExpectNear(word->yMin, kMargin + (15120 - 500) / 20.0, "y", "Page");
        EXPECT_TRUE(page.Find(QString::number(p)) && page.Find("of") && page.Find("9"));

        const auto title1 = page.Find("Visits");
        ASSERT_TRUE(title1);
        // The title's middle is compared, not its left end, so the check does not depend on how
        // wide the font makes the word. 288 is half of the 576 pt drawing area.
        ExpectNear((title1->xMin + title1->xMax) / 2, kMargin + 288, "centre", "Visits");
        ExpectNear(title1->yMin, kMargin + 15, "y", "Visits");
        const auto title2 = page.Find("Portal");
        ASSERT_TRUE(title2);
        ExpectNear((title2->xMin + title2->xMax) / 2, kMargin + 288, "centre", "Portal");
        ExpectNear(title2->yMin, kMargin + 35, "y", "Portal");
        const auto date = page.Find("2026-12-22");
        ASSERT_TRUE(date);
        // The date is aligned by its right end, 5 pt inside the drawing area, so xMax is the side
        // to compare.
        ExpectNear(date->xMax, kMargin + 576 - 5, "right end", "2026-12-22");
        ExpectNear(date->yMin, kMargin + 35, "y", "2026-12-22");
        const auto title3 = page.Find("Third");
        ASSERT_TRUE(title3);
        ExpectNear(title3->xMin, kMargin + 5, "x", "Third");
        // The third title has no fixed y here; it has to lie below the second and above the grid.
        EXPECT_GT(title3->yMin, title2->yMin);
        EXPECT_LT(title3->yMax, gridTop);
        EXPECT_FALSE(page.Find("Footline")) << "printed pages carry no fourth title line";

        // The heading row and the row-number column on every page.
        const QStringList headings = {"#", "Url", "User", "Date", "Time"};
        for (int c = 0; c < headings.size(); ++c) {
            expectCell(page, 0, c, headings[c]);
        }
        // On page 9 this gives 281, and the last row is min(315, 300) = 300. Row 300 then stands
        // at 300 - 281 + 1 = 20, twenty rows below the heading.
        const int first = (p - 1) * 35 + 1;
        const int last = std::min(p * 35, 300);
        for (int row : {first, last}) {
            const QString n = QString::number(row);
            const int at = row - first + 1;
            expectCell(page, at, 0, n);
            expectCell(page, at, 1, "u" + n);
            expectCell(page, at, 4, "t" + n);
        }
        // The neighbours of the page's rows must not be on it. Page 2 holds 36 to 70, so u35 and
        // u71 are looked for; a row repeated or moved across a page break would be caught.
        EXPECT_FALSE(page.Find("u" + QString::number(first - 1)));
        EXPECT_FALSE(page.Find("u" + QString::number(last + 1)));
    }
}

// No --col-width is given, so the columns take their width from the text. The address is far
// longer than its heading, and neither the next column's heading nor its cell may begin before the
// address ends.
TEST_F(ReportCommand, ColumnsFitTheirWidestText) {
    QByteArray csv = "Item URL,Accessed By\n";
    csv += "http://portal/sites/team/Lists/Tasks/DispForm.aspx?ID=1,DOMAIN\\someone\n";
    csv += "x,y\n";
    WriteFile(Path("w.csv"), csv);
    const RunResult r = Report({"--csv", Path("w.csv"), "--pdf", Path("w.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<Page> pages = ReadPdfWords(Path("w.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const auto url = pages[0].Find("http://portal/sites/team/Lists/Tasks/DispForm.aspx?ID=1");
    const auto user = pages[0].Find("DOMAIN\\someone");
    const auto heading = pages[0].Find("Accessed");
    ASSERT_TRUE(url && user && heading);
    EXPECT_LT(url->xMax, user->xMin);
    EXPECT_LT(url->xMax, heading->xMin);
    EXPECT_LT(user->yMin, pages[0].Find("y")->yMin);  // one line a row
}

TEST_F(ReportCommand, PaperOrientationAndPageNumberCorner) {
    WriteFile(Path("r.csv"), NumberedCsv(5));
    // The 720 in the positions is the two 360-twip margins together. On A4 the right corner is
    // (11906 - 720 - 1200) / 20 = 499.3 pt into the drawing area, 517.3 pt from the edge of the
    // sheet. With --landscape the two sides of the sheet change places before the margins come
    // off.
    struct Case {
        QStringList args;
        double width, height;        // the sheet, points
        std::optional<double> x, y;  // where "Page" starts; none: not printed
    };
    // A4 is 11906 x 16838 twips; landscape Letter 15840 x 12240.
    const Case cases[] = {
        {{"--page-number", "Top Left"}, 612, 792, kMargin + 7.5, kMargin + 5},
        {{"--page-number", "Top Right", "--paper", "a4"},
         595.3,
         841.9,
         kMargin + (11906 - 720 - 1200) / 20.0,
         kMargin + 5},
        {{"--page-number", "Bottom Left", "--landscape"},
         792,
         612,
         kMargin + 7.5,
         kMargin + (12240 - 720 - 500) / 20.0},
        {{"--page-number", "Bottom Right", "--paper", "a4", "--landscape"},
         841.9,
         595.3,
         kMargin + (16838 - 720 - 1200) / 20.0,
         kMargin + (11906 - 720 - 500) / 20.0},
        {{"--page-number", "none"}, 612, 792, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const RunResult r =
            Report(QStringList{"--csv", Path("r.csv"), "--pdf", Path("c.pdf")} + c.args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const std::vector<Page> pages = ReadPdfWords(Path("c.pdf"));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].width, c.width, 0.5);
        EXPECT_NEAR(pages[0].height, c.height, 0.5);
        const auto word = pages[0].Find("Page");
        // Comparing the two has_value() results covers both directions: a page number that is
        // missing and one printed despite "none". Past this line a found word implies that the
        // case has coordinates, so reading them is valid.
        ASSERT_EQ(word.has_value(), c.x.has_value());
        if (word) {
            ExpectNear(word->xMin, *c.x, "x", "Page");
            ExpectNear(word->yMin, *c.y, "y", "Page");
        }
        // The last data row must still be there, whichever corner the page number takes.
        EXPECT_TRUE(pages[0].Find("u5"));
    }
}

// Two kinds of long cell: 80 words that can break at spaces, and an address of 14 + 386 = 400
// characters without a space, which has to be broken inside. Nothing may run off the sheet or get
// lost in either.
TEST_F(ReportCommand, LongTextsWrapOnTheSheet) {
    QStringList words;
    for (int i = 0; i < 80; ++i) {
        words.append(QStringLiteral("word%1").arg(i));
    }
    const QString url = "http://portal/" + QString(386, 'x');
    WriteFile(Path("long.csv"),
              ("Url,User\n\"" + words.join(' ') + "\",bob\n" + url + ",al\n").toUtf8());
    // capNote says whether standard error must mention a capped width. 20000 twips is wider than
    // the 11520 of portrait Letter and than the 16838 - 720 = 16118 of landscape A4, so both wide
    // cases expect the note.
    struct Case {
        QStringList args;
        bool capNote;
    };
    const Case cases[] = {
        {{}, false},
        {{"--col-width", "20000"}, true},
        {{"--col-width", "20000", "--landscape", "--paper", "a4"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const RunResult r =
            Report(QStringList{"--csv", Path("long.csv"), "--pdf", Path("long.pdf")} + c.args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.contains("capped at"), c.capNote) << r.err.toStdString();
        QString text;     // every word in the order printed
        QString address;  // the pieces of the address, line by line
        for (const Page& page : ReadPdfWords(Path("long.pdf"))) {
            for (const Word& w : page.words) {
                EXPECT_TRUE(w.xMin >= 0 && w.xMax <= page.width && w.yMax <= page.height)
                    << w.text.toStdString() << " at " << w.xMin << ".." << w.xMax;
                // The space after each word marks its end for the search below.
                text += w.text + ' ';
                // The pieces of the broken address are put together in printing order. The sum
                // must equal the original exactly, so a character lost or doubled at a line break
                // shows.
                if (w.text.startsWith("http:") || w.text.startsWith("xx")) {
                    address += w.text;
                }
            }
        }
        for (const QString& word : words) {
            // The space keeps a longer word from standing in for a shorter one: without it word1
            // would be found in word10.
            EXPECT_TRUE(text.contains(word + ' ')) << word.toStdString();
        }
        EXPECT_EQ(address, url);
    }
}

// Runs any number of statements separated by semicolons. A failed ASSERT returns from this helper
// only, so the test goes on and its own checks fail as well.
void ExecSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closing matters beyond the handle: when the last connection to a database in WAL mode closes
    // cleanly, SQLite moves the log into the database and removes the -wal file, on which
    // WalDatabaseInAReadOnlyFolder depends.
    sqlite3_close(db);
}

// The second row holds a NULL and a name outside ASCII, and it becomes the first row printed, so
// both must pass through the database reader without costing the row.
TEST_F(ReportCommand, VisitsTableOfAReportDatabase) {
    ExecSql(Path("report.db"),
            "CREATE TABLE \"tblList_Accessed_Items\" (\"SiteName\" TEXT, \"ListName\" TEXT, "
            "\"Item URL\" TEXT, \"Accessed By\" TEXT, \"Accessed Date\" TEXT, "
            "\"Accessed Time\" TEXT);"
            "INSERT INTO \"tblList_Accessed_Items\" VALUES "
            "('Portal', 'Tasks', '/Lists/Tasks/1_.000', 'DOMAIN\\jo', '2026-12-01', '08:00:01'),"
            "('Portal', 'Tasks', '/Lists/Tasks/2_.000', 'DOMAIN\\m\xC3\xBCller', '2026-12-02', "
            "NULL),"
            "('Portal', 'Tasks', '/Lists/Tasks/3_.000', 'DOMAIN\\ann', '2026-12-03', '10:00:03');");
    // --start-row puts the one-page report's first row at the given one.
    const RunResult r = Report({"--db", Path("report.db"), "--table", "tblList_Accessed_Items",
                                "--pdf", Path("v.pdf"), "--start-row", "2"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<Page> pages = ReadPdfWords(Path("v.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const Page& page = pages[0];
    // Headings of two words, such as "Item URL", come back from the PDF as separate words and are
    // looked up that way.
    for (const char* heading : {"SiteName", "ListName", "Item", "URL", "Accessed", "Time"}) {
        EXPECT_TRUE(page.Find(heading)) << heading;
    }
    EXPECT_FALSE(page.Find("/Lists/Tasks/1_.000"));
    const auto second = page.Find("/Lists/Tasks/2_.000");
    const auto third = page.Find("/Lists/Tasks/3_.000");
    ASSERT_TRUE(second && third);
    EXPECT_TRUE(page.Find(QString::fromUtf8("DOMAIN\\m\xC3\xBCller")));
    EXPECT_LT(second->yMin, third->yMin);
    EXPECT_LT(page.Find("SiteName")->yMin, second->yMin);
}

// Every case is a command line or an input that must be refused with status 2, a message that says
// why, and no PDF.
TEST_F(ReportCommand, BadLinesAndUnreadableInputExitWithTwo) {
    WriteFile(Path("good.csv"), NumberedCsv(3));
    WriteFile(Path("open.csv"), "a,b\n\"never closed,x\n");
    // Refused at its end, when its rows are already in the grid.
    WriteFile(Path("late.csv"), NumberedCsv(3000) + "u,\xC3(\n");
    WriteFile(Path("notadb.db"), QByteArray(4096, 'x'));
    ExecSql(Path("empty.db"), "CREATE TABLE other (x TEXT);");
    // Nobody writes to this FIFO, so simply opening it to read would block. The command has to
    // look at the type of the file first; if it waited, RunProgram would end it after two minutes
    // and the status would be -1.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.csv")).constData(), 0600), 0);
    const QString out = Path("out.pdf");
    struct Case {
        QStringList args;
        const char* message;  // in the error text
    };
    // good.csv has three data rows, which makes 4 the first --start-row past the end. The table
    // `other` does exist in empty.db and is refused all the same, unlike tblList_Hits_Summary,
    // whose name is accepted but which the database lacks.
    const Case cases[] = {
        {{"--csv", Path("good.csv"), "--pdf", out, "--bogus"}, "unknown option \"--bogus\""},
        {{"--csv", Path("good.csv"), "--pdf", out, "--paper", "legal"}, "letter or a4"},
        {{"--csv", Path("good.csv"), "--pdf", out, "--title2-size"}, "needs a value"},
        {{"--csv", Path("absent.csv"), "--pdf", out}, "absent.csv: cannot read"},
        {{"--csv", dir_.path(), "--pdf", out}, "cannot read"},
        {{"--csv", Path("fifo.csv"), "--pdf", out}, "it is not a regular file"},
        {{"--csv", "/dev/zero", "--pdf", out}, "it is not a regular file"},
        {{"--csv", Path("open.csv"), "--pdf", out}, "line 2: quoted field is not closed"},
        {{"--csv", Path("late.csv"), "--pdf", out}, "late.csv: line 3002: not valid UTF-8"},
        {{"--db", Path("absent.db"), "--table", "tblList_Accessed_Items", "--pdf", out},
         "cannot open database: unable to open database file (No such file or directory)"},
        {{"--db", Path("notadb.db"), "--table", "tblList_Accessed_Items", "--pdf", out},
         "notadb.db"},
        {{"--db", Path("empty.db"), "--table", "tblList_Hits_Summary", "--pdf", out},
         "no such table"},
        {{"--db", Path("empty.db"), "--table", "other", "--pdf", out}, "unknown table"},
        {{"--csv", Path("good.csv"), "--pdf", Path("no-folder/out.pdf")}, "cannot write"},
        {{"--csv", Path("good.csv"), "--pdf", dir_.path()}, "it is a folder"},
        {{"--csv", Path("good.csv"), "--printer", "No Such Queue"}, "no printer named"},
        {{"--csv", Path("good.csv"), "--pdf", out, "--start-row", "4"},
         "--start-row 4 is past the last data row (3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const RunResult r = Report(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // Most cases share one output name, so this catches a PDF left by a run that failed late,
        // as the one on late.csv does after reading 3000 good rows.
        EXPECT_FALSE(QFile::exists(out));
    }
    // A name of thousands of characters is quoted cut short.
    const QString longName = Path(QString(3000, u'n'));
    const QStringList longNames[] = {
        {"--csv", longName, "--pdf", out},
        {"--csv", Path("good.csv"), "--pdf", longName + "/out.pdf"},
        {"--db", longName, "--table", "tblList_Accessed_Items", "--pdf", out},
    };
    for (const QStringList& args : longNames) {
        SCOPED_TRACE(args.first().toStdString());
        const RunResult r = Report(args);
        EXPECT_EQ(r.status, 2);
        // The name alone has 3000 characters, so a message below 500 proves it was shortened.
        EXPECT_LT(r.err.size(), 500) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("characters)")) << r.err.toStdString();
    }
}

// A file that cannot be opened gives "(missing)" and not an empty array, so a file that has gone
// does not look like one that was emptied.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The same input is reached in several ways: by its own name, through "sub/..", over a symbolic
// link and a hard link, and as the error log in place of the PDF. Each must be refused before a
// byte of the input changes.
TEST_F(ReportCommand, OutputsNeverReplaceInputs) {
    WriteFile(Path("r.csv"), NumberedCsv(3));
    ExecSql(Path("r.db"),
            "CREATE TABLE \"tblList_Hits_Summary\" (\"Site\" TEXT); "
            "INSERT INTO \"tblList_Hits_Summary\" VALUES ('portal');");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(Path("r.csv"), Path("link.csv")));
    // A hard link is a second name with a path of its own. Resolving paths does not show that it
    // is the same file; only the file's identity does.
    ASSERT_EQ(::link(QFile::encodeName(Path("r.db")).constData(),
                     QFile::encodeName(Path("hard.db")).constData()),
              0);
    const QByteArray csvBefore = ReadBytes(Path("r.csv"));
    const QByteArray dbBefore = ReadBytes(Path("r.db"));
    const QStringList csv = {"--csv", Path("r.csv")};
    const QStringList db = {"--db", Path("r.db"), "--table", "tblList_Hits_Summary"};
    // SQLite keeps its log and its journal beside the database as r.db-wal and r.db-journal and
    // reads them when it opens the database, so these names count as input even while no such file
    // exists.
    const QList<QStringList> lines = {
        csv + QStringList{"--pdf", Path("r.csv")},
        csv + QStringList{"--pdf", Path("sub/../r.csv")},
        csv + QStringList{"--pdf", Path("link.csv")},
        csv + QStringList{"--pdf", Path("o.pdf"), "--error-log", Path("r.csv")},
        db + QStringList{"--pdf", Path("r.db")},
        db + QStringList{"--pdf", Path("hard.db")},
        db + QStringList{"--pdf", Path("r.db-wal")},
        db + QStringList{"--pdf", Path("sub/../r.db-journal")},
    };
    for (const QStringList& line : lines) {
        SCOPED_TRACE(line.join(' ').toStdString());
        const RunResult r = Report(line);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains("would write over the input")) << r.err.toStdString();
    }
    EXPECT_EQ(ReadBytes(Path("r.csv")), csvBefore);
    EXPECT_EQ(ReadBytes(Path("r.db")), dbBefore);
    EXPECT_FALSE(QFile::exists(Path("r.db-wal")));
    EXPECT_FALSE(QFile::exists(Path("o.pdf")));
    // Names that begin with a dot are hidden, so QDir::Hidden is needed for the listing to show
    // them; filter() then keeps the names that contain ".kolve".
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(".kolve"),
              QStringList())
        << "no temporary file left";
}

// The first title line becomes the PDF's title. Without one it is the name of the CSV without its
// folder, and a second title line does not take its place.
TEST_F(ReportCommand, JobAndPdfTitle) {
    WriteFile(Path("visits.csv"), NumberedCsv(2));
    struct Case {
        QStringList args;
        QString title;
    };
    const Case cases[] = {
        {{"--title1", "List Visits", "--title2", "Portal"}, "List Visits"},
        {{"--title2", "Portal"}, "visits.csv"},
    };
    for (const Case& c : cases) {
        const RunResult r =
            Report(QStringList{"--csv", Path("visits.csv"), "--pdf", Path("t.pdf")} + c.args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(PdfTitle(Path("t.pdf")), c.title);
    }
}

TEST_F(ReportCommand, NamesAreTheBytesGiven) {
    // Latin-1 bytes, not UTF-8, in the folder, the CSV and the PDF name.
    const QByteArray dir = QFile::encodeName(dir_.path());
    // A lone E9 or E0 byte followed by an ASCII character is not valid UTF-8, so a command that
    // decoded its arguments and encoded them again would look for another name.
    const QByteArray folder = dir + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray csv = folder + "/caf\xE9.csv";
    const QByteArray pdf = folder + "/r\xE9sum\xE9.pdf";
    const QByteArray log = folder + "/\xFF.log";
    {
        // WriteFile takes a QString, which cannot be relied on to hold such a name, so the CSV is
        // written with plain system calls that take the bytes.
        const QByteArray text = NumberedCsv(2);
        const int fd = ::open(csv.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.constData(), text.size()), text.size());
        ::close(fd);
    }
    const QByteArray err = dir + "/err.txt";
    // The PDF's name is joined to its option by "=" while the others are arguments of their own,
    // so both ways of giving a value are run with raw bytes.
    RunResult r = ReportWithBytes({"--csv", csv, "--pdf=" + pdf, "--error-log", log}, err);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(pdf.constData(), &info), 0) << "not written under the name given";
    EXPECT_GT(info.st_size, 0);
    // The title names the file as the system shows it.
    const QString copy = Path("copy.pdf");
    // PdfTitle needs a name that a QString can hold, so the PDF is copied to one. The source is
    // opened by its bytes and then read through its descriptor's entry in /proc, which has a plain
    // ASCII path.
    ASSERT_TRUE(
        QFile::copy("/proc/self/fd/" + QString::number(::open(pdf.constData(), O_RDONLY)), copy));
    EXPECT_EQ(PdfTitle(copy), QFile::decodeName("caf\xE9.csv"));
    // A name that is not there is named in the message as well as Qt can.
    r = ReportWithBytes({"--csv", folder + "/absent\xE9.csv", "--pdf", pdf}, err);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("absent")) << r.err.toStdString();
}

// A schema of its own on the test server, dropped at the end.
class ServerSchema {
  public:
    // Without KOLVE_PG_URI name_ stays empty, and that is the mark the other methods go by:
    // Available() is false and the destructor has nothing to drop.
    ServerSchema() : uri_(qgetenv("KOLVE_PG_URI")) {
        if (uri_.isEmpty()) {
            return;
        }
        // The process id keeps test runs that share a server apart. The DROP before the CREATE
        // clears a schema that an aborted run with the same id left behind.
        name_ = "kolve_report_" + QByteArray::number(getpid());
        Exec("DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
    }
    ~ServerSchema() {
        if (!name_.isEmpty()) {
            Exec("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
        }
    }
    bool Available() const { return !name_.isEmpty(); }
    // The address with the schema first on the search path.
    QByteArray Uri() const {
        // Inside the address the "=" of the setting has to be written %3D. With process id 42 the
        // address ends in "?options=-csearch_path%3Dkolve_report_42", or starts that part with "&"
        // when it already has a query.
        return uri_ + (uri_.contains('?') ? "&" : "?") + "options=-csearch_path%3D" + name_;
    }
    const QByteArray& Name() const { return name_; }
    // Each call opens and closes a connection of its own on the plain address, not on Uri(), so
    // the statements must name the schema themselves.
    void Exec(const QByteArray& sql) {
        PGconn* c = PQconnectdb(uri_.constData());
        ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        PGresult* r = PQexec(c, sql.constData());
        // PQexec returns the result of the last statement it ran and stops at the first that
        // fails, so one check covers a string of several statements.
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
    }

  private:
    QByteArray uri_;
    QByteArray name_;
};

TEST_F(ReportCommand, TableOfAPostgresServer) {
    ServerSchema schema;
    if (!schema.Available()) {
        GTEST_SKIP() << "KOLVE_PG_URI is not set";
    }
    schema.Exec("CREATE TABLE " + schema.Name() +
                ".\"tblList_Hits_Summary\" (\"SiteName\" TEXT, \"Hits\" TEXT);"
                "INSERT INTO " +
                schema.Name() +
                ".\"tblList_Hits_Summary\" VALUES ('portal', '12'), ('K\xC3\xB6ln', NULL);");
    // The key=value form of the same server, where its folder is known.
    QStringList addresses = {QString::fromUtf8(schema.Uri())};
    // The folder is where the server's socket lies; libpq takes a host that begins with a slash as
    // such a folder. In this form the "=" after search_path needs no percent encoding.
    if (const QByteArray dir = qgetenv("KOLVE_PG_DIR"); !dir.isEmpty()) {
        addresses.append(QString::fromUtf8("host=" + dir +
                                           " dbname=kolve_test user=kolve "
                                           "options=-csearch_path=" +
                                           schema.Name()));
    }
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        const RunResult r =
            Report({"--db", address, "--table", "tblList_Hits_Summary", "--pdf", Path("pg.pdf")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const std::vector<Page> pages = ReadPdfWords(Path("pg.pdf"));
        ASSERT_EQ(pages.size(), 1u);
        for (const char* word : {"SiteName", "Hits", "portal", "12", "K\xC3\xB6ln"}) {
            EXPECT_TRUE(pages[0].Find(QString::fromUtf8(word))) << word;
        }
        // No title is given, so the table's name becomes the title, as the file's name does for a
        // CSV.
        EXPECT_EQ(PdfTitle(Path("pg.pdf")), "tblList_Hits_Summary");
    }

    struct Case {
        QString address, table, message;
    };
    // pg_class exists on every PostgreSQL server, yet the command must call it unknown, while
    // tblList_Accessed_Items is a name it accepts and the server reports as absent. The last two
    // point at a socket folder that does not exist, once for each form of address.
    const Case bad[] = {
        {QString::fromUtf8(schema.Uri()), "tblList_Accessed_Items", "does not exist"},
        {QString::fromUtf8(schema.Uri()), "pg_class", "unknown table"},
        {"postgresql://kolve@/kolve_test?host=" + Path("no-server"), "tblList_Hits_Summary",
         "cannot reach the server"},
        {"host=" + Path("no-server") + " dbname=kolve_test", "tblList_Hits_Summary",
         "cannot reach the server"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.address.toStdString());
        const RunResult r = Report({"--db", c.address, "--table", c.table, "--pdf", Path("x.pdf")});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("x.pdf")));
    }
}

// Without XDG_RUNTIME_DIR Qt would print a warning about the missing runtime folder, so the empty
// standard error shows that the command deals with this itself. TMPDIR leads to an empty folder,
// where anything left behind can be seen.
TEST_F(ReportCommand, ANormalRunSaysNothing) {
    WriteFile(Path("r.csv"), NumberedCsv(3));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("tmp"));
    env.insert("TMPDIR", Path("tmp"));
    const RunResult r = RunProgram(QStringLiteral(KOLVE_REPORT_BIN),
                                   {"--csv", Path("r.csv"), "--pdf", Path("r.pdf")}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(QDir(Path("tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList())
        << "the private runtime folder is left behind";
}

// A report beyond a limit is refused in one line that names the limit; the
// error log, when asked for, gets it in the log's own form.
TEST_F(ReportCommand, AReportBeyondALimitSaysWhichOnce) {
    QByteArray heading = "c0";
    QByteArray cells = "x";
    // The first column, c0, is already there and the loop adds 1 to 32,767, so the total is
    // 32,768, one more than can be printed.
    for (int i = 1; i < 32'768; ++i) {
        heading += ",c" + QByteArray::number(i);
        cells += ",x";
    }
    WriteFile(Path("wide.csv"), heading + "\n" + cells + "\n");
    const QString limit = "the report has 32,768 columns; at most 32,767 can be printed";
    RunResult r = Report({"--csv", Path("wide.csv"), "--pdf", Path("w.pdf")});
    // A limit met by a readable input ends with 1; command lines and inputs that are refused end
    // with 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.count(limit), 1) << r.err.toStdString();
    // The component's name belongs to the form of the error log and must not show on the screen.
    EXPECT_FALSE(r.err.contains("PrinterComponent")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("w.pdf")));

    r = Report({"--csv", Path("wide.csv"), "--pdf", Path("w.pdf"), "--error-log", Path("e.log")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.count(limit), 1) << r.err.toStdString();
    const QByteArray log = ReadBytes(Path("e.log"));
    EXPECT_TRUE(log.contains("PrinterComponent.") && log.contains(limit.toUtf8())) << log.data();
}

TEST_F(ReportCommand, HelpNamesEveryOption) {
    const RunResult r = Report({"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* option :
         {"--csv",         "--db",          "--table",     "--pdf",          "--printer",
          "--dialog",      "--preview",     "--titleN",    "--titleN-align", "--titleN-font",
          "--titleN-size", "--date",        "--date-font", "--date-size",    "--separator",
          "--start-row",   "--page-number", "--error-log", "--paper",        "--landscape",
          "--row-height",  "--col-width",   "--help",      "--delimiter",    "--version"}) {
        // The space after the name keeps a longer option from standing in for a shorter one:
        // "--date" must be listed itself, not just "--date-font".
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(option) + ' ')) << option;
    }
}

// --help and --version are the whole output of theirs. A standard output
// closed or open only for reading is refused as it is for --pdf - (exit 2);
// one that fails when written fails the run (exit 1), with no death by
// SIGPIPE.
TEST_F(ReportCommand, HelpAndVersionThatCannotBeWrittenFail) {
    const QByteArray err = QFile::encodeName(Path("err"));
    const struct {
        const char* name;
        int status;
        const char* why;
    } cases[] = {
        {"/dev/full", 1, "No space left on device"},
        {"a pipe nobody reads", 1, "Broken pipe"},
        {"closed", 2, "it is closed"},
        {"read only", 2, "it is not open for writing"},
    };
    for (const char* option : {"--help", "--version"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(option) + " onto " + c.name);
            // For "closed" the value stays -1, which tells ReportWithBytes to close the child's
            // standard output.
            int output = -1;
            const std::string_view name = c.name;
            if (name == "/dev/full") {
                // Writing to /dev/full fails with "No space left on device" although opening it
                // succeeds, so the error shows only when the text is written.
                output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            } else if (name == "read only") {
                output = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            } else if (name != "closed") {
                int ends[2];
                // With the read end closed before the command starts, a write fails with EPIPE and
                // also raises SIGPIPE unless that is ignored. O_CLOEXEC keeps stray copies of the
                // ends out of the child.
                ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
                ::close(ends[0]);
                output = ends[1];
            }
            const RunResult r = ReportWithBytes({option}, err, output);
            if (output >= 0) {
                ::close(output);
            }
            // A command killed by SIGPIPE would give -1 here, not 1.
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(
                r.err.toStdString(),
                std::string("kolve-report: cannot write the standard output: ") + c.why + "\n");
        }
    }
}

}  // namespace

namespace {

// The command's standard output as bytes, run in `folder`.
QByteArray ReportOutputIn(const QString& folder, const QStringList& args, int& status) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(KOLVE_REPORT_BIN), args);
    // Any end but a normal exit within two minutes counts as -1, the same rule as in RunProgram.
    // The output is returned undecoded, since reading a PDF as UTF-8 would spoil its binary parts.
    status =
        p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// Both ends are checked so that a PDF cut short fails; trimmed() allows for the line break after
// the end marker.
bool IsPdf(const QByteArray& bytes) {
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

}  // namespace

TEST_F(ReportCommand, PdfGoesWhereItsNameLeads) {
    WriteFile(Path("r.csv"), NumberedCsv(3));
    int status = -1;

    // A link stays a link; its target (new here) gets the PDF.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
    // The link's target is relative, and the system resolves it from the folder the link is in.
    // The file does not exist yet, so the command must follow a link that leads nowhere so far.
    ASSERT_EQ(::symlink("sub/real.pdf", QFile::encodeName(Path("link.pdf")).constData()), 0);
    EXPECT_EQ(Report({"--csv", Path("r.csv"), "--pdf", Path("link.pdf")}).status, 0);
    EXPECT_TRUE(QFileInfo(Path("link.pdf")).isSymLink());
    EXPECT_EQ(PdfPageCount(Path("sub/real.pdf")), 1);
    // The exact listing shows that the PDF went to the target and that no temporary file stayed
    // beside it.
    EXPECT_EQ(QDir(Path("sub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"real.pdf"});

    // Standard output, and no file named "-".
    EXPECT_TRUE(IsPdf(ReportOutputIn(dir_.path(), {"--csv", "r.csv", "--pdf", "-"}, status)));
    EXPECT_EQ(status, 0);
    // The run above had this folder as its working directory, so a file wrongly named "-" would
    // lie here.
    EXPECT_FALSE(QFile::exists(Path("-")));

    // A device stays the device.
    EXPECT_EQ(Report({"--csv", Path("r.csv"), "--pdf", "/dev/null"}).status, 0);
    struct stat null {};
    // An output written by renaming a finished file over the name would have turned the device
    // into a regular file.
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));

    // A FIFO's reader gets the whole PDF, and the end of it.
    const QByteArray fifo = QFile::encodeName(Path("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QByteArray read;
    // Opening a FIFO blocks until its other end is opened too, so the reader needs a thread of its
    // own while the command writes. readAll() returns when the writer closes, which makes the end
    // of the PDF part of the test.
    std::thread reader([&] {
        QFile f(QFile::decodeName(fifo));
        if (f.open(QIODevice::ReadOnly)) {
            read = f.readAll();
        }
    });
    EXPECT_EQ(Report({"--csv", Path("r.csv"), "--pdf", QFile::decodeName(fifo)}).status, 0);
    // The thread fills `read` without a lock, so it may be looked at only after the join.
    reader.join();
    EXPECT_TRUE(IsPdf(read)) << read.left(40).toStdString();
}

// A report too large for memory: the grid's out-of-memory error ends the
// run with a message and status 1. A wide row makes every later row's block
// of cells take 4 MB, so a limit of the address space stops the grid early.
TEST_F(ReportCommand, AReportTooLargeForMemorySaysSo) {
    if (kolve_test::kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    }
    // A million commas make 1,000,001 cells. At 4 MB for each of the 200 rows that follow, the
    // grid would want some 800 MB.
    QByteArray csv = "a\n" + QByteArray(1'000'000, ',') + "\n";
    for (int i = 0; i < 200; ++i) {
        csv += "x\n";
    }
    WriteFile(Path("wide.csv"), csv);
    // The limit of 262144 KiB, 256 MiB, is set in a shell so that it binds the command and not the
    // test. The argument after the script becomes $0 and the rest "$@", quoted so that paths stay
    // whole; exec puts the command in the shell's place, so its exit status is the one seen.
    const RunResult r = RunProgram(
        "sh", {"-c", "ulimit -v 262144 && exec \"$0\" \"$@\"", QStringLiteral(KOLVE_REPORT_BIN),
               "--csv", Path("wide.csv"), "--pdf", Path("w.pdf")});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("kolve-report: the report does not fit in memory ("))
        << r.err.toStdString();
    // The input is the only entry, so neither a partial PDF nor a temporary file was left.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"wide.csv"});
}

// A thread that cannot start (its stack larger than the address space
// left) before any input is read: one line and status 1, not an abort.
TEST_F(ReportCommand, AThreadThatCannotStartEndsTheRunWithOneLine) {
    if (kolve_test::kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    }
    WriteFile(Path("r.csv"), NumberedCsv(3));
    // Both limits are in KiB. A new thread's default stack size follows the stack limit, so it
    // would ask for 4,000,000 KiB where the whole address space may take 3,000,000.
    const RunResult r = RunProgram(
        "sh", {"-c", "ulimit -s 4000000 && ulimit -v 3000000 && exec \"$0\" \"$@\"",
               QStringLiteral(KOLVE_REPORT_BIN), "--csv", Path("r.csv"), "--pdf", Path("r.pdf")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("kolve-report: cannot go on: ")) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"r.csv"});
}

// A standard stream the run needs that is closed or open the wrong way: said
// as such before anything is read or printed, and nothing written anywhere.
// (A closed standard input was the run's first descriptor, which --csv -
// then read and waited on for ever.)
TEST_F(ReportCommand, StandardStreamsTheRunNeedsButCannotUse) {
    WriteFile(Path("r.csv"), NumberedCsv(3));
    const QStringList toStandardOutput = {"--csv", Path("r.csv"), "--pdf", "-"};
    const QStringList fromStandardInput = {"--csv", "-", "--pdf", Path("r.pdf")};
    // `redirect` is shell text: ">&-" and "<&-" close a descriptor, while "1<" and "0>" open it in
    // the wrong direction. Opening succeeds in the latter two, so the command has to ask how the
    // descriptor was opened.
    const struct {
        const char* redirect;
        QStringList args;
        const char* why;
    } cases[] = {
        {">&-", toStandardOutput, "cannot write the standard output: it is closed"},
        {"1</dev/null", toStandardOutput,
         "cannot write the standard output: it is not open for writing"},
        {"<&-", fromStandardInput, "cannot read the standard input: it is closed"},
        {"0>/dev/null", fromStandardInput,
         "cannot read the standard input: it is not open for reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirect);
        // The redirection is appended to the exec line and so applies to the command itself, in
        // place of the null input and the pipe that RunProgram sets up.
        const RunResult r = RunProgram(
            "sh", QStringList{"-c", QStringLiteral("exec \"$0\" \"$@\" %1").arg(c.redirect),
                              QStringLiteral(KOLVE_REPORT_BIN)} +
                      c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, QStringLiteral("kolve-report: %1\n").arg(c.why));
        EXPECT_EQ(
            QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"r.csv"});
    }
}

// SIGINT, SIGTERM or SIGHUP in the middle of a print: no temporary file
// stays, beside the output or in the temporary folder, and the exit status
// says the signal.
TEST_F(ReportCommand, ASignalLeavesNoTemporaryFile) {
    // 200,000 rows make the print last long enough for a signal to arrive in the middle of it.
    WriteFile(Path("big.csv"), NumberedCsv(200'000));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("tmp"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As in ANormalRunSaysNothing, the command then has to make its private runtime folder under
    // TMPDIR, where the test can see whether it goes away again.
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", Path("tmp"));
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KOLVE_REPORT_BIN),
                {"--csv", Path("big.csv"), "--pdf", Path("out/r.pdf")});
        ASSERT_TRUE(p.waitForStarted());
        // Once the PDF's temporary file is there, the print is under way.
        QElapsedTimer clock;
        clock.start();
        // Signalling before the print has begun would prove nothing, so the loop looks every 20
        // ms, for at most a minute, until something appears in the output folder.
        while (entries(Path("out")).isEmpty() && clock.elapsed() < 60'000) {
            QThread::msleep(20);
        }
        ASSERT_FALSE(entries(Path("out")).isEmpty());
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(60'000));
        // The command has to catch the signal, clean up and exit by itself, so the exit is a
        // normal one. The code follows the shell's custom: 130 for SIGINT (2), 143 for SIGTERM
        // (15) and 129 for SIGHUP (1).
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signal);
        EXPECT_EQ(entries(Path("out")), QStringList());
        EXPECT_EQ(entries(Path("tmp")), QStringList());
    }
}

TEST_F(ReportCommand, PdfPaperIsTheSystemsUnlessGiven) {
    WriteFile(Path("r.csv"), NumberedCsv(3));
    struct Case {
        const char* papersize;
        QStringList extra;
        double width, height;  // points
        const char* note;      // on standard error
    };
    // A --paper option wins over the system's paper, and --landscape swaps the sides. A system
    // paper that cannot be used is no error: the run still ends with 0, prints on Letter and says
    // so.
    const Case cases[] = {
        {"a4", {}, 595, 842, ""},
        {"letter", {}, 612, 792, ""},
        {"A4", {}, 595, 842, ""},
        {"legal", {}, 612, 1008, ""},
        {"a4", {"--paper", "letter"}, 612, 792, ""},
        {"letter", {"--paper", "a4", "--landscape"}, 842, 595, ""},
        // A sheet the print side has no code for, and no sheet at all.
        {"b5", {}, 612, 792, "the system's paper \"b5\" is not one the report prints on"},
        {"nonsense", {}, 612, 792, "is not one the report prints on; Letter is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.papersize);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replaces the "letter" that this test program sets for itself, in the child's environment
        // alone.
        env.insert("PAPERSIZE", c.papersize);
        // The cases share one name, so a PDF from the case before must not be there to be measured
        // in place of this one.
        QFile::remove(Path("r.pdf"));
        const RunResult r =
            RunProgram(QStringLiteral(KOLVE_REPORT_BIN),
                       QStringList{"--csv", Path("r.csv"), "--pdf", Path("r.pdf")} + c.extra, env);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        if (*c.note == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.note))) << r.err.toStdString();
        }
        const std::vector<Page> pages = ReadPdfWords(Path("r.pdf"));
        ASSERT_EQ(pages.size(), 1u);
        // The expected sizes are rounded to whole points (A4 is 595.3 x 841.9), hence the
        // tolerance of one point.
        EXPECT_NEAR(pages[0].width, c.width, 1);
        EXPECT_NEAR(pages[0].height, c.height, 1);
    }
}

// QProcess is used directly because RunProgram ties standard input to the null device.
TEST_F(ReportCommand, CsvFromStandardInput) {
    QProcess p;
    p.start(QStringLiteral(KOLVE_REPORT_BIN), {"--csv", "-", "--pdf", Path("r.pdf")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(NumberedCsv(3));
    // Closing the channel is what ends the CSV for the command; without it the command would wait
    // for more rows.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60'000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::vector<Page> pages = ReadPdfWords(Path("r.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].Find("user3").has_value());
    // The job's name is no file's.
    EXPECT_EQ(PdfTitle(Path("r.pdf")), "standard input");
}

// Jobs on queues of a private CUPS scheduler: the queue lp would choose
// ($PRINTER, the lpoptions default, the CUPS default), the request id on
// standard output, the queue's own paper, copies and pages.
TEST_F(ReportCommand, PrintsWhereLpWouldAndSaysTheRequestId) {
    const QString script = QStringLiteral(KOLVE_CUPS_TEST_SERVER);
    // The scheduler's helpers run as lp: its folder must be theirs to reach.
    const QTemporaryDir scheduler(QDir::tempPath() + "/kolve-cups-XXXXXX");
    const QString cups = scheduler.path();
    const RunResult started = RunProgram(script, {"start", cups});
    // The script must print the CUPS_SERVER setting when the scheduler is up; anything else means
    // that it cannot run here, and the test is skipped.
    if (!started.out.contains("CUPS_SERVER")) {
        GTEST_SKIP() << "no CUPS scheduler: " << started.err.toStdString();
    }
    // The destructor stops the scheduler on every way out, an ASSERT that returns early included.
    // `stop` is declared after `scheduler`, so it is destroyed first and the scheduler ends before
    // its folder is removed.
    struct StopServer {
        QString script, folder;
        ~StopServer() { RunProgram(script, {"stop", folder}); }
    } stop{script, cups};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", cups + "/cups.sock");
    // A home folder of the test's own and no PRINTER or LPDEST keep the settings of the user who
    // runs the test from choosing a queue.
    env.insert("HOME", Path("home"));
    env.remove("PRINTER");
    env.remove("LPDEST");
    ASSERT_TRUE(QDir(dir_.path()).mkpath("home/.cups"));
    WriteFile(Path("r.csv"), NumberedCsv(60));
    const QStringList print = {"--csv", Path("r.csv")};

    // Nothing to choose from.
    RunResult r = RunProgram(QStringLiteral(KOLVE_REPORT_BIN), print, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("no printer to print on")) << r.err.toStdString();

    static const QRegularExpression requestId(
        R"(^request id is (kolve-[a-z0-9]+)-(\d+) \(1 file\(s\)\)\n$)");
    // Each job lands in its queue's file, on the queue's own paper.
    auto expectJob = [&](const QString& queue, const QStringList& extra, int pages) {
        const QString out = cups + "/out/" + queue + ".out";
        // Several jobs go to the same queue, so what an earlier one left must not pass for the
        // output of this one.
        QFile::remove(out);
        QFile::remove(out + ".options");
        const RunResult job = RunProgram(QStringLiteral(KOLVE_REPORT_BIN), print + extra, env);
        ASSERT_EQ(job.status, 0) << job.err.toStdString();
        EXPECT_EQ(job.err, "");
        const QRegularExpressionMatch m = requestId.match(job.out);
        ASSERT_TRUE(m.hasMatch()) << job.out.toStdString();
        EXPECT_EQ(m.captured(1), queue);
        QElapsedTimer clock;
        clock.start();
        // The command returns once the job is sent, and the scheduler writes the file later. The
        // loop waits up to 20 seconds for a PDF that pdfinfo can read; after that ReadPdfWords
        // reports the failure.
        while (RunProgram("pdfinfo", {out}).status != 0 && clock.elapsed() < 20'000) {
            QThread::msleep(100);
        }
        const std::vector<Page> sheets = ReadPdfWords(out);
        ASSERT_FALSE(sheets.empty());
        EXPECT_NEAR(sheets[0].width, queue == "kolve-a4" ? 595 : 612, 1);
        EXPECT_TRUE(ReadBytes(out + ".options").contains(pages > 0 ? "page-ranges=" : "media="));
    };
    // From here each step adds a stronger choice than the one before: the scheduler's default, the
    // default in lpoptions, $PRINTER, and at last --printer. The expected queue changes at each
    // step, so a choice that was ignored would show.
    ASSERT_EQ(RunProgram("lpadmin", {"-h", cups + "/cups.sock", "-d", "kolve-letter"}).status, 0);
    expectJob("kolve-letter", {}, 0);
    WriteFile(Path("home/.cups/lpoptions"), "Default kolve-a4\n");
    expectJob("kolve-a4", {}, 0);
    env.insert("PRINTER", "kolve-letter");
    expectJob("kolve-letter", {"--copies", "2", "--pages", "1"}, 1);
    // From a page to the last, as lp -P takes it.
    expectJob("kolve-letter", {"--pages", "2-"}, 1);
    // A range without an end is sent with 2147483647, the largest signed 32-bit integer, as its
    // last page.
    EXPECT_TRUE(
        ReadBytes(cups + "/out/kolve-letter.out.options").contains("page-ranges=2-2147483647"));
    expectJob("kolve-a4", {"--printer", "kolve-a4"}, 0);
    EXPECT_TRUE(ReadBytes(cups + "/out/kolve-a4.out.options").contains("media=iso_a4_210x297mm"));

    // The job is sent, but its id cannot be told: a failure, with the id on
    // standard error.
    r = RunProgram(
        "sh",
        QStringList{"-c", "exec \"$0\" \"$@\" >/dev/full", QStringLiteral(KOLVE_REPORT_BIN)} +
            print,
        env);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QRegularExpression(
        R"(^kolve-report: the job was sent as kolve-letter-\d+, but the standard output cannot )"
        R"(be written: No space left on device\n$)")))
        << r.err.toStdString();

    // A queue named by $PRINTER that does not exist is an error; the command does not fall back to
    // the default that lpoptions still holds.
    env.insert("PRINTER", "kolve-nowhere");
    r = RunProgram(QStringLiteral(KOLVE_REPORT_BIN), print, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("no printer named \"kolve-nowhere\"")) << r.err.toStdString();
}

// A cleanly closed WAL database in a folder the user cannot write: read as
// it is on disk, with a warning that a live writer would not be seen.
TEST_F(ReportCommand, WalDatabaseInAReadOnlyFolder) {
    // The fixture's folder is open to its owner alone, as QTemporaryDir makes it, so another user
    // could not reach a database in it. This one is opened to all below.
    QTemporaryDir shared(QDir::tempPath() + "/kolve-ro-XXXXXX");
    ASSERT_TRUE(QDir(shared.path()).mkdir("ro"));
    const QString db = shared.path() + "/ro/r.db";
    ExecSql(db,
            "PRAGMA journal_mode=WAL; CREATE TABLE \"tblList_Hits_Summary\" (\"Site\" TEXT); "
            "INSERT INTO \"tblList_Hits_Summary\" VALUES ('portal');");
    // The database stays in WAL mode but its log is gone. Opening such a database normally means
    // creating files beside it, which the folder is about to forbid.
    ASSERT_FALSE(QFile::exists(db + "-wal"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path() + "/ro").constData(), 0555), 0);
    // Root writes in any folder: run as nobody there.
    QString program = QStringLiteral(KOLVE_REPORT_BIN);
    // The PDF goes to /dev/null because the user the command runs as may have no folder to write
    // in.
    QStringList args = {"--db", db, "--table", "tblList_Hits_Summary", "--pdf", "/dev/null"};
    // Permission bits do not hold root back, so the 0555 folder would still be writable. setpriv
    // drops the user, the group and the extra groups before it starts the command, whose path has
    // to come after its own options.
    if (::geteuid() == 0) {
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = QStringLiteral("setpriv");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The runtime folder named there may belong to the user who started the test and not to the
    // one the command runs as.
    env.remove("XDG_RUNTIME_DIR");
    const RunResult r = RunProgram(program, args, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("read as it is on disk: a writer working on it now would not be "
                       "seen"))
        << r.err.toStdString();
    ::chmod(QFile::encodeName(shared.path() + "/ro").constData(), 0755);
}
