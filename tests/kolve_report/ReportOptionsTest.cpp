/*
 * Checks how a command line becomes report options or is refused with a message. Each test passes
 * an argument list to ParseReportOptions and gets back an error text together with an options
 * value. An empty error means the line was accepted, and then the options are compared with what
 * was typed. Refused lines are judged by their error alone, in places by its exact wording. The
 * tests share no state and can run in any order.
 */
#include "ReportOptions.h"

#include <gtest/gtest.h>

using KolveReport::ParseReportOptions;

TEST(ReportOptions, FullLine) {
    const auto r = ParseReportOptions({"--db",
                                       "r.db",
                                       "--table",
                                       "tblList_Accessed_Items",
                                       "--pdf",
                                       "out.pdf",
                                       "--title1",
                                       "List Visits",
                                       "--title1-align",
                                       "left",
                                       "--title2-font",
                                       "Arial",
                                       "--title4-size",
                                       "9",
                                       "--date",
                                       "1/2/2026",
                                       "--date-size",
                                       "11",
                                       "--separator",
                                       "--start-row",
                                       "3",
                                       "--page-number",
                                       "Top Left",
                                       "--paper",
                                       "A4",
                                       "--landscape",
                                       "--row-height",
                                       "300",
                                       "--col-width",
                                       "1500",
                                       "--error-log",
                                       "e.log"});
    // Fatal, and it prints the parser's message, so a refused line shows its reason instead of a
    // row of failed option checks.
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_EQ(o.dbPath, "r.db");
    // Option names count titles from 1 and the array from 0: --title1 lands in titles[0] and
    // --title4-size in titles[3]. The word "left" is stored as the number 1.
    EXPECT_EQ(o.titles[0].text, "List Visits");
    EXPECT_EQ(o.titles[0].align, 1);
    EXPECT_EQ(o.titles[1].font, "Arial");
    EXPECT_EQ(o.titles[3].size, 9);
    EXPECT_EQ(o.dateSize, 11);
    EXPECT_TRUE(o.separator);
    EXPECT_EQ(o.startRow, 3);
    EXPECT_EQ(o.pageNumber, QString("Top Left"));
    EXPECT_TRUE(o.a4);
    EXPECT_TRUE(o.landscape);
    EXPECT_EQ(o.rowHeight, 300);
    EXPECT_EQ(o.colWidth, 1500);
    EXPECT_EQ(o.errorLog, "e.log");
}

// Page numbering has three outcomes: option absent, a position, or "none". Absent leaves the
// optional without a value, while "none" stores an empty string. The last check tells them apart,
// since an optional without a value never equals a string.
TEST(ReportOptions, PageNumberNoneAndDefault) {
    auto r = ParseReportOptions({"--csv", "a.csv", "--preview"});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.pageNumber.has_value());
    r = ParseReportOptions({"--csv", "a.csv", "--preview", "--page-number", "none"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.pageNumber, QString());
}

TEST(ReportOptions, BadLinesAreRefused) {
    // A complete, accepted line. Most cases below add one fault to it, so that fault is the only
    // reason for refusal; this holds only while the line itself parses, which is checked before
    // the loop.
    const QStringList good = {"--csv", "a.csv", "--pdf", "o.pdf"};
    // The copies and pages cases that test a bad value leave out --pdf, because copies next to a
    // PDF target are refused anyway and would hide the fault in the value. Bounds are tested just
    // outside the range: sizes 0 and 2161, start row 0, copies 0 and 10000. Words are matched
    // exactly, so "top left" fails where "Top Left" passes.
    const QList<QStringList> bad = {
        {"--pdf", "o.pdf"},  // no input
        {"--csv", "a.csv", "--db", "d", "--table", "t", "--pdf", "o.pdf"},
        {"--db", "d", "--pdf", "o.pdf"},  // no table
        good + QStringList{"--printer", "P"},
        {"--csv", "a.csv", "--preview", "--dialog"},
        {"--csv", "a.csv", "--preview", "--quiet"},
        good + QStringList{"--bogus"},
        good + QStringList{"stray"},
        good + QStringList{"--title1"},  // value missing
        good + QStringList{"--title5", "x"},
        good + QStringList{"--title2-align", "middle"},
        good + QStringList{"--title3-size", "0"},
        good + QStringList{"--date-size", "big"},
        good + QStringList{"--title1-size", "2161"},  // more than a printer takes
        good + QStringList{"--delimiter", "ab"},
        good + QStringList{"--delimiter", "\""},
        {"--db", "d", "--table", "t", "--pdf", "o.pdf", "--delimiter", ";"},
        good + QStringList{"--start-row", "0"},
        good + QStringList{"--page-number", "top left"},
        good + QStringList{"--paper", "legal"},
        good + QStringList{"--row-height", "-5"},
        good + QStringList{"--col-width", "inf"},
        // Copies and pages are a queue's.
        good + QStringList{"--copies", "2"},
        {"--csv", "a.csv", "--preview", "--pages", "1"},
        {"--csv", "a.csv", "--dialog", "--copies", "2"},
        {"--csv", "a.csv", "--copies", "0"},
        {"--csv", "a.csv", "--copies", "10000"},
        // Page lists as lp -P takes them.
        {"--csv", "a.csv", "--pages", "0"},
        {"--csv", "a.csv", "--pages", "3-2"},
        {"--csv", "a.csv", "--pages", "1,,2"},
        {"--csv", "a.csv", "--pages", "-3"},
        {"--csv", "a.csv", "--pages", "-"},
        {"--csv", "a.csv", "--pages", "2--"},
        {"--csv", "a.csv", "--pages", "0-"},
        // --help and --version stand alone.
        {"--help", "--csv", "a.csv"},
        {"--version", "--bogus"},
        {"--version", "--help"},
        {"--help", "stray"},
    };
    EXPECT_EQ(ParseReportOptions(good).error, "");
    // Only the presence of an error is checked here, not which one, so a line refused for a
    // different reason would still pass. A new case should therefore carry a single fault.
    for (const QStringList& line : bad) {
        EXPECT_NE(ParseReportOptions(line).error, "") << line.join(' ').toStdString();
    }
}

// Help lifts the demand for an input and an output, which an ordinary line without --csv or --db
// fails.
TEST(ReportOptions, HelpNeedsNothingElse) {
    const auto r = ParseReportOptions({"--help"});
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.options.help);
}

TEST(ReportOptions, QueueJobsAndStandardInput) {
    // A lone "-" is accepted as the value of --csv although it starts with a dash. With neither a
    // PDF nor a printer named the line is still valid, as the check on both being empty shows.
    const auto r = ParseReportOptions({"--csv", "-", "--copies", "3", "--pages", "1-3,7,10-12"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.csvPath, "-");
    EXPECT_EQ(r.options.copies, 3);
    EXPECT_EQ(r.options.pages, "1-3,7,10-12");
    // A range with no end runs to the last page; the spooler takes it as is.
    for (const QString pages : {"1-", "3,5-", "2-4,9-"}) {
        EXPECT_EQ(ParseReportOptions({"--csv", "-", "--pages", pages}).options.pages, pages)
            << pages.toStdString();
    }
    EXPECT_TRUE(r.options.pdfPath.isEmpty() && r.options.printerName.isEmpty());
    // An outside text in a message is cut short.
    const QString huge(1'000'000, u'x');
    const QString error = ParseReportOptions({"--csv", "a.csv", "--" + huge}).error;
    EXPECT_LT(error.size(), 300);
    EXPECT_TRUE(error.contains("(1000000 characters)")) << error.toStdString();
}

TEST(ReportOptions, ValueAfterEqualsOrSpaceAndVersion) {
    // Both spellings must give the same options. In the joined form only the first equals sign
    // splits name from value, so "--csv=a=b.csv" yields the path "a=b.csv".
    const auto spaced = ParseReportOptions({"--csv", "a=b.csv", "--pdf", "o.pdf", "--title2-size",
                                            "14", "--page-number", "Top Right"});
    const auto joined = ParseReportOptions(
        {"--csv=a=b.csv", "--pdf=o.pdf", "--title2-size=14", "--page-number=Top Right"});
    ASSERT_EQ(spaced.error, "");
    ASSERT_EQ(joined.error, "");
    for (const auto* r : {&spaced, &joined}) {
        EXPECT_EQ(r->options.csvPath, "a=b.csv");
        EXPECT_EQ(r->options.titles[1].size, 14);
        EXPECT_EQ(r->options.pageNumber, QString("Top Right"));
    }
    // A value that looks like an option is still the value.
    EXPECT_EQ(ParseReportOptions({"--csv", "a.csv", "--pdf", "o.pdf", "--title1", "--x"})
                  .options.titles[0]
                  .text,
              "--x");
    // Like help, version is accepted without any input or output.
    EXPECT_TRUE(ParseReportOptions({"--version"}).options.version);

    // Pairs a line with the full message it must produce; the comparison is exact, so rewording a
    // message means changing its case here.
    struct Case {
        QStringList line;
        const char* error;
    };
    // An unknown option is named without its value: "--bogus=1" is reported as "--bogus". A switch
    // such as --landscape refuses a joined value, and --pdf as the last argument has nothing left
    // to take.
    const Case cases[] = {
        {{"--csv", "a.csv", "--pdf", "o.pdf", "--bogus=1"}, "unknown option \"--bogus\""},
        {{"--csv", "a.csv", "--pdf", "o.pdf", "--landscape=yes"},
         "option --landscape takes no value"},
        {{"--csv", "a.csv", "--pdf"}, "option --pdf needs a value"},
        {{"--csv", "a.csv", "--pdf", "o.pdf", "x"}, "unexpected argument \"x\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseReportOptions(c.line).error, c.error) << c.line.join(' ').toStdString();
    }
}
