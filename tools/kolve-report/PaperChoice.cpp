/*
 * Turns a sheet of paper into the code the print side knows it by. The sheet comes from libpaper
 * or from a print queue's default, and both routes end in PaperCodeOf, which compares sizes with
 * kKnown. A sheet outside that table, or an invalid one, gives 0.
 */
#include "PaperChoice.h"

#include <paper.h>

#include <KOLVEPreview/HostSettings.h>

#include <QPrinterInfo>
#include <cstdlib>

namespace KolveReport {

namespace {

struct Known {
    QPageSize::PageSizeId id;
    int code;
};
// The sheets the print side knows by code.
constexpr Known kKnown[] = {
    {QPageSize::Letter, 1}, {QPageSize::Tabloid, 3},   {QPageSize::Ledger, 4},
    {QPageSize::Legal, 5},  {QPageSize::Executive, 7}, {QPageSize::A3, 8},
    {QPageSize::A4, 9},     {QPageSize::A5, 11},       {QPageSize::JisB4, 12},
    {QPageSize::JisB5, 13},
};

}  // namespace

int PaperCodeOf(const QPageSize& size) {
    if (!size.isValid()) {
        return 0;
    }
    // The id is worked out again from the size in points, with some tolerance, so a sheet known
    // only by its measurements, such as 595 by 842, is still found as A4.
    const QPageSize::PageSizeId id =
        QPageSize::id(size.size(QPageSize::Point), QPageSize::Point, QPageSize::FuzzyMatch);
    for (const Known& k : kKnown) {
        if (k.id == id) {
            return k.code;
        }
    }
    return 0;
}

int SystemPaperCode(QString* name) {
    // libpaper reads PAPERCONF, PAPERSIZE and /etc/papersize; its built-in
    // default, when none is set, is Letter.
    paperinit();
    char* system = systempapername();
    int code = 0;
    if (system) {
        if (name) {
            *name = QString::fromLocal8Bit(system);
        }
        // A name libpaper has no measurements for leaves the code at 0, though `name` is already
        // filled in.
        if (const struct paper* info = paperinfo(system)) {
            code = PaperCodeOf(
                QPageSize(QSizeF(paperpswidth(info), paperpsheight(info)), QPageSize::Point));
        }
        std::free(system);
    }
    paperdone();
    return code;
}

int QueuePaperCode(const QString& queue) {
    return PaperCodeOf(QPrinterInfo::printerInfo(queue).defaultPageSize());
}

}  // namespace KolveReport
