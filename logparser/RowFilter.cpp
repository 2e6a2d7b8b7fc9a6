/*
 * Decides whether a log entry becomes a row of the chosen report, and fills that row. The
 * constructor turns the report name and type into a mode and prepares lower-case forms of the site
 * and folder once. Test builds the entry's web address, compares it with the site and the
 * bindings' mapped addresses where the mode asks for it, and lets Row assemble the values. The
 * helper tests read per-entry members that Test must set first, and the row's views point into the
 * same buffers, so a filter handles one entry at a time.
 */
#include "RowFilter.h"

namespace DUVEzo {

const ReportTable kVisitsTable = {
    "SELECT * FROM tblList_Accessed_Items",
    {"SiteName", "ListName", "Item URL", "Accessed By", "Accessed Date", "Accessed Time"},
    6};
const ReportTable kHitsSummaryTable = {
    "SELECT * FROM tblList_Hits_Summary",
    {"SiteName", "ListName", "List URL", "Last Accessed Date", "", ""},
    4};

const ReportTable& TableOf(std::string_view reportName) {
    return reportName == "List Visits" ? kVisitsTable : kHitsSummaryTable;
}

namespace {

bool EndsWithSlash(std::string_view text) {
    return !text.empty() && text.back() == '/';
}

}  // namespace

RowFilter::RowFilter(std::string_view reportName, std::int32_t type, std::string_view webURL,
                     std::string_view listName, std::string_view rootFolderName,
                     std::string_view date, BindingAddresses& bindings, const LowerCaser& lower)
    : bindings_(bindings),
      lower_(lower),
      listName_(listName),
      date_(date),
      site_(webURL),
      rootFolder_(rootFolderName) {
    const bool visits = reportName == "List Visits";
    table_ = &TableOf(reportName);
    if (visits) {
        mode_ = type == 1   ? Mode::VisitsList
                : type == 2 ? Mode::VisitsWeb
                : type == 3 ? Mode::VisitsTree
                            : Mode::NoRows;
    } else {
        // Types 2 and 3 differ only in the visits report; here both skip the site comparison.
        mode_ = type == 1                  ? Mode::HitsList
                : (type == 2 || type == 3) ? Mode::HitsAll
                                           : Mode::NoRows;
    }
    // The web address in Test also ends with a slash, so a prefix match stops at a path boundary:
    // a site ending in "/team/" does not take in "/teams/".
    if (!EndsWithSlash(site_)) {
        site_ += '/';
    }
    siteLower_ = lower_.Lower(site_);
    listAddress_ = site_ + rootFolder_;
    rootLower_ = lower_.Lower(rootFolder_);
    // The slash keeps the match on whole folder names: for "Docs", "docs/a.doc" passes and
    // "docs2/a.doc" does not.
    prefixLower_ = lower_.Lower(rootFolder_ + "/");
}

bool RowFilter::SiteEquals(const std::string& mapped) const {
    return webIsSite_ || webLower_ == mapped;
}

bool RowFilter::SiteContains(const std::string& mapped) const {
    return webInSite_ || webLower_.starts_with(mapped);
}

std::string_view RowFilter::DocLower() {
    // Only an entry that passes a site test needs D.
    if (!docLowered_) {
        docLower_ = lower_.LowerInto(doc_, docBuffer_);
        docLowered_ = true;
    }
    return docLower_;
}

bool RowFilter::ListTest() {
    const std::string_view d = DocLower();
    return d.starts_with(prefixLower_) || d == rootLower_;
}

// "default.aspx" and "_layouts/x.aspx" fail, while "plan.doc", "docs/default.aspx" and an empty
// path pass.
bool RowFilter::DocumentTest() {
    const std::string_view d = DocLower();
    if (d.find('/') == std::string_view::npos) {
        // A page of the web's root is the web itself, not a document of it.
        return !d.ends_with(".aspx");
    }
    // Pages below "_" are the server's own (_layouts, _vti_bin).
    return !d.starts_with("_");
}

const RowValues* RowFilter::Test(const UsageLogEntryText& entry) {
    const std::size_t count = bindings_.Count();
    if (mode_ == Mode::NoRows) {
        // No test applies, yet every binding is still tried.
        for (std::size_t i = 0; i < count; ++i) {
            // The result is dropped, but forming it raises SiteError for a malformed binding, so
            // that failure still surfaces in this mode.
            bindings_.LowerMapped(i);
        }
        return nullptr;
    }
    // Without bindings no entry is kept, even one whose web equals the site.
    if (count == 0) {
        return nullptr;
    }
    web_.clear();
    web_.append(entry.SiteUrl).append(1, '/').append(entry.WebPath);
    if (!EndsWithSlash(web_)) {
        web_ += '/';
    }
    if (mode_ != Mode::HitsAll) {
        webLower_ = lower_.LowerInto(web_, webBuffer_);
        // The halves of the site tests that are the same under every binding.
        webIsSite_ = webLower_ == siteLower_;
        webInSite_ = webLower_.starts_with(siteLower_);
    }
    doc_ = entry.DocumentPath;
    // Without this reset DocLower would return the previous entry's path.
    docLowered_ = false;

    for (std::size_t i = 0; i < count; ++i) {
        // Formed before the site flags are looked at, so a malformed binding raises even when the
        // web equals the site. Bindings after the deciding one are not reached.
        const std::string& mapped = bindings_.LowerMapped(i);
        switch (mode_) {
            case Mode::VisitsList:
                // A failed list test goes on to the next binding here, whereas HitsList stops.
                // ListTest gives the same answer under each binding, so the difference is only
                // that later bindings are still formed and may raise.
                if (SiteEquals(mapped) && ListTest()) {
                    return Row(entry);
                }
                break;
            case Mode::VisitsWeb:
                if (SiteEquals(mapped)) {
                    return DocumentTest() ? Row(entry) : nullptr;
                }
                break;
            case Mode::VisitsTree:
                if (SiteContains(mapped)) {
                    return DocumentTest() ? Row(entry) : nullptr;
                }
                break;
            case Mode::HitsList:
                if (SiteEquals(mapped)) {
                    return ListTest() ? Row(entry) : nullptr;
                }
                break;
            case Mode::HitsAll:
                return DocumentTest() ? Row(entry) : nullptr;
            case Mode::NoRows:
                break;
        }
    }
    return nullptr;
}

const RowValues* RowFilter::Row(const UsageLogEntryText& entry) {
    // W already ends with "/", so the item address I is W and D either way,
    // and the list address E is W and the folder.
    item_.assign(web_);
    const bool listNamed = mode_ == Mode::VisitsList || mode_ == Mode::HitsList;
    const std::string_view listName = listNamed ? std::string_view(listName_) : std::string_view();
    switch (mode_) {
        case Mode::VisitsList:
        case Mode::VisitsWeb:
        case Mode::VisitsTree:
            // The address must be complete before row_ takes a view of item_, because appending
            // can move the string's buffer.
            item_ += entry.DocumentPath;
            row_.Values = {listAddress_, listName, item_, entry.UserName, date_, entry.TimeOfDay};
            row_.Count = 6;
            break;
        case Mode::HitsList:
            row_.Values = {listAddress_, listName, listAddress_, date_, {}, {}};
            row_.Count = 4;
            break;
        case Mode::HitsAll:
            // Uses the entry's own web with the configured folder, unlike HitsList, which repeats
            // the configured list address.
            item_ += rootFolder_;
            row_.Values = {listAddress_, listName, item_, date_, {}, {}};
            row_.Count = 4;
            break;
        case Mode::NoRows:
            return nullptr;
    }
    return &row_;
}

}  // namespace DUVEzo
