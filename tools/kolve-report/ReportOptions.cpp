/*
 * Turns a command line into ReportOptions, or into one error text. ParseReportArguments is the
 * real entry: it makes text of the raw bytes, lets QCommandLineParser split options from values,
 * checks each value in the order given, and last checks which options may go together. File names
 * must survive as exact bytes, so a value Qt cannot spell travels through the parser as a numbered
 * placeholder and is swapped back at the end. The first problem found ends the work, and the
 * options filled so far then mean nothing.
 */
#include "ReportOptions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <vector>

#include "FileNames.h"

namespace KolveReport {

namespace {

// The largest font a printer takes (an inch and a half).
constexpr int kMaxFontPoints = 2160;
// CUPS's own limit on a job's copies.
constexpr int kMaxCopies = 9999;

// Matched letter for letter, so "top left" is refused.
const QStringList kPageNumberPositions = {"Top Left", "Top Right", "Bottom Left", "Bottom Right"};

// Both bounds are included. `out` is written only on success, so a refused value leaves the option
// as it was.
bool ParseWhole(const QString& text, int low, int high, int& out) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// A page list as lp -P takes it: "1-3,7,10-12", and "10-" for page 10 to
// the last, which the spooler reads as a range with no end.
bool IsPageList(const QString& pages) {
    // The pattern settles the shape only; the numbers are checked below. An empty item, as in
    // "1,,3", or a range with no start, as in "-5", already fails here.
    static const QRegularExpression list(QStringLiteral(R"(^\d+(-\d*)?(,\d+(-\d*)?)*$)"));
    if (!list.match(pages).hasMatch()) {
        return false;
    }
    // Each range stands alone: "0" fails for being below 1, "5-3" for running backwards, and a
    // number too large for an int because toInt refuses it. Ranges are not compared with each
    // other, so "7,1-3" passes.
    for (const QString& range : pages.split(u',')) {
        const QStringList ends = range.split(u'-');
        bool ok = false;
        const int first = ends[0].toInt(&ok);
        if (!ok || first < 1) {
            return false;
        }
        // "10-" splits into "10" and an empty end, which has nothing to compare; a single page has
        // no second part at all.
        if (ends.size() == 2 && !ends[1].isEmpty()) {
            const int last = ends[1].toInt(&ok);
            if (!ok || last < first) {
                return false;
            }
        }
    }
    return true;
}

bool ParseLength(const QString& text, double& out) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Lengths are twips held as 32-bit sums by the layout; keep them sane.
    if (!ok || !std::isfinite(value) || value <= 0 || value > 1'000'000) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

namespace {

// Marks a value that stands in for bytes Qt cannot spell (a private-use
// character no command line holds).
const QChar kStandIn(0xF8FF);

// Options that take a value, besides the title lines' own.
const QStringList kValueOptions = {
    "csv",        "db",        "table",     "pdf",         "printer",   "date",
    "date-font",  "date-size", "start-row", "page-number", "error-log", "paper",
    "row-height", "col-width", "delimiter", "copies",      "pages"};
// One list serves three uses: it registers the flags, words the error for a flag given a value,
// and tells the value loop which names to skip. A new flag also needs its own isSet line.
const QStringList kFlagOptions = {"dialog",    "preview",   "quiet",
                                  "separator", "landscape", "version"};

QString TitleOption(int line, const char* part) {
    return QStringLiteral("title%1%2").arg(line).arg(QLatin1String(part));
}

QStringList TitleOptionNames() {
    QStringList names;
    for (int line = 1; line <= 4; ++line) {
        for (const char* part : {"", "-align", "-font", "-size"}) {
            names.append(TitleOption(line, part));
        }
    }
    return names;
}

// The parser's own complaint in our words: the option as it was written.
QString ParserError(const QCommandLineParser& parser, const QStringList& arguments) {
    // Unknown names are looked at first, as they are the plainest cause; only the first one is
    // reported.
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        const QString& name = unknown.front();
        return QStringLiteral("unknown option \"%1%2\"")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), Clipped(name));
    }
    // Otherwise a value is missing (a value option last on the line) or a
    // flag was given one.
    for (const QString& arg : arguments) {
        // For "--quiet=1" the sign is at 7, so mid(2, 5) is "quiet", a flag that cannot take the
        // 1. Asking for more than 2 leaves out "--=", which has no name.
        const qsizetype equals = arg.indexOf(u'=');
        if (arg.startsWith(QLatin1String("--")) && equals > 2 &&
            kFlagOptions.contains(arg.mid(2, equals - 2))) {
            return QStringLiteral("option --%1 takes no value").arg(arg.mid(2, equals - 2));
        }
    }
    if (!arguments.isEmpty() && arguments.back().startsWith(QLatin1String("--"))) {
        return QStringLiteral("option %1 needs a value").arg(Clipped(arguments.back()));
    }
    // Whatever the cases above do not cover keeps Qt's wording, less its full stop, since the
    // messages here end without one.
    QString text = parser.errorText();
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

// For callers that hold text: the arguments are turned back into file-name bytes, so both entries
// share one set of rules.
ParseResult ParseReportOptions(const QStringList& arguments) {
    QList<QByteArray> bytes;
    for (const QString& arg : arguments) {
        bytes.append(QFile::encodeName(arg));
    }
    return ParseReportArguments(bytes);
}

ParseResult ParseReportArguments(const QList<QByteArray>& rawArguments) {
    // The parser works on text; a value Qt cannot spell goes through it as a
    // stand-in and comes back as its bytes.
    QStringList arguments;
    // The bytes of each value that went in as a placeholder; the number between the two marks is
    // its index here.
    std::vector<QByteArray> unspelled;
    // The first such value becomes mark, "0", mark, the next mark, "1", mark. This is plain text
    // to the parser, which passes it on unchanged.
    auto standIn = [&](const QByteArray& raw) {
        unspelled.push_back(raw);
        return kStandIn + QString::number(unspelled.size() - 1) + kStandIn;
    };
    for (const QByteArray& arg : rawArguments) {
        if (QtCanSpell(arg)) {
            arguments.append(QFile::decodeName(arg));
        } else if (const qsizetype equals = arg.indexOf('='); arg.startsWith("--") && equals > 0) {
            // Only the part after the sign is replaced. The option's name has to stay readable, or
            // the parser could not tell which option the value belongs to.
            arguments.append(QFile::decodeName(arg.left(equals + 1)) +
                             standIn(arg.mid(equals + 1)));
        } else {
            // With no name to keep, the whole argument is replaced. It is then either the value of
            // the option before it or a stray argument, which the parser decides.
            arguments.append(standIn(arg));
        }
    }
    // The way back: gives the stored bytes for a placeholder, or null for ordinary text. Two marks
    // and a digit make at least 3 characters, and an index past the list is taken as ordinary
    // text. The pointer stays good because nothing is added to the list after the loop above.
    auto standsIn = [&](const QString& value) -> const QByteArray* {
        if (value.size() < 3 || !value.startsWith(kStandIn) || !value.endsWith(kStandIn)) {
            return nullptr;
        }
        bool ok = false;
        const auto index = value.mid(1, value.size() - 2).toULongLong(&ok);
        return ok && index < unspelled.size() ? &unspelled[index] : nullptr;
    };
    // For values that are shown or compared as text. Bytes Qt cannot spell are decoded with loss
    // here, so a path must go through fileName instead.
    auto text = [&](const QString& value) {
        const QByteArray* raw = standsIn(value);
        return raw ? QFile::decodeName(*raw) : value;
    };
    // For paths: the bytes exactly as given, so the file that is opened is the one the user named.
    // It needs the parser's own value, not one already passed through text, which no longer holds
    // the placeholder.
    auto fileName = [&](const QString& value) {
        const QByteArray* raw = standsIn(value);
        return raw ? *raw : QFile::encodeName(value);
    };

    ParseResult result;
    ReportOptions& o = result.options;
    // Returns a copy of the whole result with the error set, so each check can end the parse in
    // one statement.
    auto fail = [&](const QString& message) {
        result.error = message;
        return result;
    };

    QCommandLineParser parser;
    // Makes "-pdf" mean "--pdf"; by default Qt would read it as the single letters p, d and f.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options after a stray word are still read as options, so the error below names the stray
    // word itself.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const QString& name : kFlagOptions) {
        parser.addOption(QCommandLineOption(name));
    }
    for (const QString& name : kValueOptions + TitleOptionNames()) {
        // The value name is what makes Qt expect a value; without it the option would be
        // registered as a flag.
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    }
    // The parser takes the first entry for the program's name and skips it, so one is put in
    // front. Unlike process, parse does not end the program on an error but returns false, which
    // lets ParserError word it.
    if (!parser.parse(QStringList{QStringLiteral("kolve-report")} + arguments)) {
        return fail(ParserError(parser, arguments));
    }
    // No input is taken by position, so a file name without --csv, or the second word of an
    // unquoted title, ends up here.
    if (const QStringList stray = parser.positionalArguments(); !stray.isEmpty()) {
        return fail(QStringLiteral("unexpected argument \"%1\"").arg(Clipped(text(stray.front()))));
    }

    o.help = parser.isSet(QStringLiteral("help"));
    o.version = parser.isSet(QStringLiteral("version"));
    o.dialog = parser.isSet(QStringLiteral("dialog"));
    o.preview = parser.isSet(QStringLiteral("preview"));
    o.quiet = parser.isSet(QStringLiteral("quiet"));
    o.separator = parser.isSet(QStringLiteral("separator"));
    o.landscape = parser.isSet(QStringLiteral("landscape"));
    // Each check in the order the options were given, as the user wrote them.
    for (const QString& name : parser.optionNames()) {
        // Flags and help were read above and have no value to check.
        if (!parser.isSet(name) || kFlagOptions.contains(name) || name == QLatin1String("h") ||
            name == QLatin1String("help")) {
            continue;
        }
        const QString arg = QStringLiteral("--") + name;
        const QString value = text(parser.value(name));

        // "title3-size" gives the captures "3" and "size", which lead to titles[2].size; plain
        // "title3" leaves the second capture empty and means the text.
        static const QRegularExpression titleOption(
            QStringLiteral("^title([1-4])(?:-(align|font|size))?$"));
        const QRegularExpressionMatch title = titleOption.match(name);
        if (title.hasMatch()) {
            TitleOptions& t = o.titles[title.captured(1).toInt() - 1];
            const QString part = title.captured(2);
            if (part.isEmpty()) {
                t.text = value;
            } else if (part == "align") {
                const QStringList aligns = {"left", "center", "right"};
                // Case does not matter. The stored number is the place in the list plus one: left
                // 1, center 2, right 3.
                const int index = static_cast<int>(aligns.indexOf(value.toLower()));
                if (index < 0) {
                    return fail(QStringLiteral("%1 must be left, center or right").arg(arg));
                }
                t.align = index + 1;
            } else if (part == "font") {
                if (value.isEmpty()) {
                    return fail(QStringLiteral("%1 needs a font name").arg(arg));
                }
                t.font = value;
            } else if (!ParseWhole(value, 1, kMaxFontPoints, t.size)) {
                return fail(QStringLiteral("%1 must be a size in points, 1 to %2")
                                .arg(arg)
                                .arg(kMaxFontPoints));
            }
        } else if (arg == "--csv") {
            // An empty name is not refused here; the check of the inputs further down treats it as
            // no --csv at all.
            o.csvPath = fileName(parser.value(name));
        } else if (arg == "--delimiter") {
            // The word stands for a character that is awkward to type in a shell. Otherwise one
            // character from 0x21 to 0x7E is taken, which leaves out the space, and the quote is
            // barred because CSV uses it to enclose fields.
            if (value == QLatin1String("tab")) {
                o.delimiter = '\t';
            } else if (value.size() == 1 && value[0].unicode() > 0x20 &&
                       value[0].unicode() < 0x7F && value[0] != u'"') {
                o.delimiter = value[0].toLatin1();
            } else {
                return fail(QStringLiteral(
                    "--delimiter must be one printable ASCII character other than \" or tab"));
            }
        } else if (arg == "--db") {
            o.dbPath = fileName(parser.value(name));
        } else if (arg == "--table") {
            o.table = value;
        } else if (arg == "--pdf") {
            // An empty path counts as "no --pdf" in the checks below, so an empty value has to be
            // refused while it is still known that the option was given.
            if (value.isEmpty()) {
                return fail(QStringLiteral("--pdf needs a file name"));
            }
            o.pdfPath = fileName(parser.value(name));
        } else if (arg == "--printer") {
            // Refused for the same reason as an empty --pdf: an empty name later reads as no
            // printer chosen.
            if (value.isEmpty()) {
                return fail(QStringLiteral("--printer needs a printer name"));
            }
            o.printerName = value;
        } else if (arg == "--date") {
            o.date = value;
        } else if (arg == "--date-font") {
            if (value.isEmpty()) {
                return fail(QStringLiteral("--date-font needs a font name"));
            }
            o.dateFont = value;
        } else if (arg == "--date-size") {
            if (!ParseWhole(value, 1, kMaxFontPoints, o.dateSize)) {
                return fail(QStringLiteral("--date-size must be a size in points, 1 to %1")
                                .arg(kMaxFontPoints));
            }
        } else if (arg == "--start-row") {
            // The upper bound is 1 << 24, or 16,777,216.
            if (!ParseWhole(value, 1, 1 << 24, o.startRow)) {
                return fail(QStringLiteral("--start-row must be a row number from 1"));
            }
        } else if (arg == "--page-number") {
            if (value == "none") {
                // Stores a null string, which matches none of the four positions.
                o.pageNumber = QString();
            } else if (kPageNumberPositions.contains(value)) {
                o.pageNumber = value;
            } else {
                return fail(
                    QStringLiteral("--page-number must be \"Top Left\", \"Top Right\", "
                                   "\"Bottom Left\", \"Bottom Right\" or none"));
            }
        } else if (arg == "--error-log") {
            o.errorLog = fileName(parser.value(name));
        } else if (arg == "--paper") {
            const QString paper = value.toLower();
            if (paper != "letter" && paper != "a4") {
                return fail(QStringLiteral("--paper must be letter or a4"));
            }
            o.a4 = paper == "a4";
            // Tells an explicit "letter" from no --paper at all, as a4 is false after either; the
            // caller can then look up the default paper only when none was asked for.
            o.paperGiven = true;
        } else if (arg == "--row-height") {
            if (!ParseLength(value, o.rowHeight)) {
                return fail(QStringLiteral("--row-height must be a length in twips above 0"));
            }
        } else if (arg == "--col-width") {
            if (!ParseLength(value, o.colWidth)) {
                return fail(QStringLiteral("--col-width must be a length in twips above 0"));
            }
        } else if (arg == "--copies") {
            if (!ParseWhole(value, 1, kMaxCopies, o.copies)) {
                return fail(
                    QStringLiteral("--copies must be a number from 1 to %1").arg(kMaxCopies));
            }
        } else if (arg == "--pages") {
            if (!IsPageList(value)) {
                return fail(
                    QStringLiteral("--pages must be pages and ranges from 1, as 1-3,7,10-12"));
            }
            // Kept as written; the spooler reads the list itself, so nothing is expanded or
            // sorted.
            o.pages = value;
        }
    }

    if (o.help || o.version) {
        // Anything beside them would be ignored; a script that wrote it meant
        // something else.
        if (arguments.size() > 1) {
            return fail(QStringLiteral("--%1 takes no other argument")
                            .arg(o.help ? QStringLiteral("help") : QStringLiteral("version")));
        }
        return result;
    }
    // Either of --db and --table marks a database report. "--csv a.csv --table T" is thus refused
    // as two inputs, and --table alone passes the next test and gets the more exact message that
    // the two go together.
    const bool csv = !o.csvPath.isEmpty();
    const bool db = !o.dbPath.isEmpty() || !o.table.isEmpty();
    // Equal means both inputs or neither, and one message serves for the two cases.
    if (csv == db) {
        return fail(QStringLiteral("give either --csv FILE or --db PATH --table NAME"));
    }
    // A delimiter of 0 means none was given; the checks above never store 0 for a given one.
    if (db && o.delimiter != 0) {
        return fail(QStringLiteral("--delimiter is for --csv"));
    }
    if (db && (o.dbPath.isEmpty() || o.table.isEmpty())) {
        return fail(QStringLiteral("--db and --table go together"));
    }
    if (o.preview && o.dialog) {
        return fail(QStringLiteral("--dialog is for printing; the preview has its own Setup"));
    }
    if (o.preview && o.quiet) {
        return fail(QStringLiteral("--quiet is for printing; the preview is a window"));
    }
    if (!o.pdfPath.isEmpty() && !o.printerName.isEmpty()) {
        return fail(QStringLiteral("--pdf and --printer exclude each other"));
    }
    // A given --copies is at least 1 and a given --pages is never empty, so these two tests tell
    // whether the options were used. The default queue is allowed: --printer need not be there.
    if ((o.copies > 0 || !o.pages.isEmpty()) && (!o.pdfPath.isEmpty() || o.preview || o.dialog)) {
        return fail(QStringLiteral(
            "--copies and --pages are for a job sent to a queue (not with --pdf, --preview or "
            "--dialog)"));
    }
    return result;
}

// Written by hand, not built from kFlagOptions and kValueOptions, so a new option, default or
// limit has to be entered here as well. The four title lines share one entry, with N for the
// number.
QString UsageText() {
    return QStringLiteral(
        "Usage: kolve-report (--csv FILE | --db PATH --table NAME)\n"
        "                    [--pdf FILE | --printer NAME | --preview] [options]\n"
        "       kolve-report --help | --version\n"
        "\n"
        "Reads a report into a grid and prints it, prints it to a PDF file, or\n"
        "previews it. Column 0 of the grid is a row-number column that every page\n"
        "repeats; the first CSV record or the table's column names head the columns.\n"
        "\n"
        "Input:\n"
        "  --csv FILE            a CSV file (RFC 4180, UTF-8); its first record is the\n"
        "                        heading row; - reads standard input\n"
        "  --delimiter CHAR      the CSV's field delimiter, one character or tab\n"
        "                        (default: guessed from the heading line: comma,\n"
        "                        semicolon or tab)\n"
        "  --db PATH             a report database, read only: an SQLite file, or a\n"
        "                        PostgreSQL server as postgresql://... or libpq's\n"
        "                        key=value form\n"
        "  --table NAME          tblList_Accessed_Items or tblList_Hits_Summary\n"
        "Output:\n"
        "  --pdf FILE            print to this PDF file; a link's target gets it, a FIFO\n"
        "                        or a device is written through, - is standard output\n"
        "  --printer NAME        print on this printer queue (default: $PRINTER, else\n"
        "                        the lpoptions default, else the CUPS default); the\n"
        "                        job's request id goes to standard output, as lp says it\n"
        "  --copies N            copies of a job sent to a queue\n"
        "  --pages LIST          pages of a job sent to a queue, as lp -P: 1-3,7,10-\n"
        "                        (10- is page 10 to the last)\n"
        "  --dialog              show the print-setup dialog first; cancel prints nothing\n"
        "                        (not with --preview, which has its own Setup)\n"
        "  --preview             open the preview window; its Print goes to --printer\n"
        "                        or --pdf, else the default printer, else (no\n"
        "                        printers) to report.pdf in the current folder\n"
        "  --quiet               print without the status window, starting at once\n"
        "Header:\n"
        "  --titleN TEXT         title line N, 1 to 4 (line 4 shows in the preview only)\n"
        "  --titleN-align A      left, center or right (default center)\n"
        "  --titleN-font NAME    font of title line N (default Times New Roman)\n"
        "  --titleN-size PT      size in points (defaults 16, 12, 10, 10)\n"
        "  --date TEXT           the date line, right-aligned beside title line 2\n"
        "  --date-font NAME      font of the date line (default Times New Roman)\n"
        "  --date-size PT        size of the date line (default 10)\n"
        "  --separator           draw a line under the header\n"
        "Pages:\n"
        "  --start-row N         first data row (1-based) for a report that fits one page\n"
        "  --page-number POS     \"Top Left\", \"Top Right\", \"Bottom Left\", \"Bottom Right\"\n"
        "                        or none (default: the component's own, Bottom Right)\n"
        "  --paper P             letter or a4 (default: the printer queue's own paper;\n"
        "                        for a PDF the system's: $PAPERSIZE, /etc/papersize,\n"
        "                        else letter)\n"
        "  --landscape           landscape orientation\n"
        "  --row-height TWIPS    every row this high (default: sized to the grid's font)\n"
        "  --col-width TWIPS     every column this wide (default: its widest text)\n"
        "Other:\n"
        "  --error-log FILE      append printing failures to this file\n"
        "  --help                this text\n"
        "  --version             the program's version\n"
        "\n"
        "Columns are at most as wide as a page holds; longer texts wrap in taller\n"
        "rows, and a row taller than a page goes on over the following pages. The\n"
        "PDF is put in place only when the job has ended well.\n"
        "\n"
        "Limits: at most 32,767 pages and 32,767 columns; a cell of a row taller\n"
        "than a page holds at most 4,194,304 characters. A report beyond them fails\n"
        "with a message saying what it needs.\n"
        "\n"
        "Exit status: 0 done, 1 printing failed (or the report does not fit in\n"
        "memory, or a job's request id, the help or the version cannot be written),\n"
        "2 bad options, unreadable input (--csv - on a closed standard input), an\n"
        "output that names an input, a PDF file that cannot be written (--pdf -,\n"
        "--help or --version on a closed standard output) or a printer that does not\n"
        "exist (or none to print on), 128+N ended by signal N (SIGINT, SIGTERM,\n"
        "SIGHUP; no temporary file is left).\n");
}

}  // namespace KolveReport
