#include "ReportOptions.h"

#include <QRegularExpression>
#include <cmath>

namespace KolveReport {

namespace {

const QStringList kPageNumberPositions = {"Top Left", "Top Right", "Bottom Left", "Bottom Right"};

bool ParseWhole(const QString& text, int low, int high, int& out) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return false;
    }
    out = value;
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

ParseResult ParseReportOptions(const QStringList& arguments) {
    ParseResult result;
    ReportOptions& o = result.options;
    auto fail = [&](const QString& message) {
        result.error = message;
        return result;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        auto takeValue = [&](QString& out) {
            if (i + 1 >= arguments.size()) {
                return false;
            }
            out = arguments[++i];
            return true;
        };
        QString value;

        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--dialog") {
            o.dialog = true;
            continue;
        }
        if (arg == "--preview") {
            o.preview = true;
            continue;
        }
        if (arg == "--separator") {
            o.separator = true;
            continue;
        }
        if (arg == "--landscape") {
            o.landscape = true;
            continue;
        }
        if (!arg.startsWith("--")) {
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(arg));
        }

        static const QRegularExpression titleOption(
            QStringLiteral("^--title([1-4])(?:-(align|font|size))?$"));
        const QRegularExpressionMatch title = titleOption.match(arg);
        const bool known =
            title.hasMatch() ||
            QStringList{"--csv",        "--db",          "--table",     "--pdf",
                        "--printer",    "--date",        "--date-font", "--date-size",
                        "--start-row",  "--page-number", "--error-log", "--paper",
                        "--row-height", "--col-width"}
                .contains(arg);
        if (!known) {
            return fail(QStringLiteral("unknown option \"%1\"").arg(arg));
        }
        if (!takeValue(value)) {
            return fail(QStringLiteral("option %1 needs a value").arg(arg));
        }

        if (title.hasMatch()) {
            TitleOptions& t = o.titles[title.captured(1).toInt() - 1];
            const QString part = title.captured(2);
            if (part.isEmpty()) {
                t.text = value;
            } else if (part == "align") {
                const QStringList aligns = {"left", "center", "right"};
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
            } else if (!ParseWhole(value, 1, 32767, t.size)) {
                return fail(QStringLiteral("%1 must be a size in points, 1 to 32767").arg(arg));
            }
        } else if (arg == "--csv") {
            o.csvPath = value;
        } else if (arg == "--db") {
            o.dbPath = value;
        } else if (arg == "--table") {
            o.table = value;
        } else if (arg == "--pdf") {
            if (value.isEmpty()) {
                return fail(QStringLiteral("--pdf needs a file name"));
            }
            o.pdfPath = value;
        } else if (arg == "--printer") {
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
            if (!ParseWhole(value, 1, 32767, o.dateSize)) {
                return fail(QStringLiteral("--date-size must be a size in points, 1 to 32767"));
            }
        } else if (arg == "--start-row") {
            if (!ParseWhole(value, 1, 1 << 24, o.startRow)) {
                return fail(QStringLiteral("--start-row must be a row number from 1"));
            }
        } else if (arg == "--page-number") {
            if (value == "none") {
                o.pageNumber = QString();
            } else if (kPageNumberPositions.contains(value)) {
                o.pageNumber = value;
            } else {
                return fail(
                    QStringLiteral("--page-number must be \"Top Left\", \"Top Right\", "
                                   "\"Bottom Left\", \"Bottom Right\" or none"));
            }
        } else if (arg == "--error-log") {
            o.errorLog = value;
        } else if (arg == "--paper") {
            const QString paper = value.toLower();
            if (paper != "letter" && paper != "a4") {
                return fail(QStringLiteral("--paper must be letter or a4"));
            }
            o.a4 = paper == "a4";
            o.paperGiven = true;
        } else if (arg == "--row-height") {
            if (!ParseLength(value, o.rowHeight)) {
                return fail(QStringLiteral("--row-height must be a length in twips above 0"));
            }
        } else if (arg == "--col-width") {
            if (!ParseLength(value, o.colWidth)) {
                return fail(QStringLiteral("--col-width must be a length in twips above 0"));
            }
        }
    }

    if (o.help) {
        return result;
    }
    const bool csv = !o.csvPath.isEmpty();
    const bool db = !o.dbPath.isEmpty() || !o.table.isEmpty();
    if (csv == db) {
        return fail(QStringLiteral("give either --csv FILE or --db PATH --table NAME"));
    }
    if (db && (o.dbPath.isEmpty() || o.table.isEmpty())) {
        return fail(QStringLiteral("--db and --table go together"));
    }
    if (!o.preview && o.pdfPath.isEmpty() && o.printerName.isEmpty()) {
        return fail(
            QStringLiteral("say where the report goes: --pdf FILE, --printer NAME or "
                           "--preview"));
    }
    if (o.preview && o.dialog) {
        return fail(QStringLiteral("--dialog is for printing; the preview has its own Setup"));
    }
    if (!o.pdfPath.isEmpty() && !o.printerName.isEmpty()) {
        return fail(QStringLiteral("--pdf and --printer exclude each other"));
    }
    return result;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: kolve-report (--csv FILE | --db PATH --table NAME)\n"
        "                    (--pdf FILE | --printer NAME | --preview) [options]\n"
        "\n"
        "Reads a report into a grid and prints it, prints it to a PDF file, or\n"
        "previews it. Column 0 of the grid is a row-number column that every page\n"
        "repeats; the first CSV record or the table's column names head the columns.\n"
        "\n"
        "Input:\n"
        "  --csv FILE            a CSV file (RFC 4180, UTF-8); its first record is the\n"
        "                        heading row\n"
        "  --db PATH             an SQLite report database, read only\n"
        "  --table NAME          tblList_Accessed_Items or tblList_Hits_Summary\n"
        "Output:\n"
        "  --pdf FILE            print to this PDF file\n"
        "  --printer NAME        print on this printer queue\n"
        "  --dialog              show the print-setup dialog first; cancel prints nothing\n"
        "                        (not with --preview, which has its own Setup)\n"
        "  --preview             open the preview window; its Print goes to --printer\n"
        "                        or --pdf, else the default printer, else (no\n"
        "                        printers) to report.pdf in the current folder\n"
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
        "                        letter for a PDF)\n"
        "  --landscape           landscape orientation\n"
        "  --row-height TWIPS    every row this high (default: sized to the grid's font)\n"
        "  --col-width TWIPS     every column this wide (default: its widest text)\n"
        "Other:\n"
        "  --error-log FILE      append printing failures to this file\n"
        "  --help                this text\n"
        "\n"
        "Exit status: 0 done, 1 printing failed, 2 bad options, unreadable input, a\n"
        "PDF file that cannot be written or a printer that does not exist.\n");
}

}  // namespace KolveReport
