// Which entries of the log become rows of a report, and with which values:
// the site, list and document tests for one report and selector. Needs no
// database, so the walk with the tests can run and be measured on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LowerCase.h"
#include "SiteResolver.h"
#include "UsageLogReader.h"

namespace DUVEzo {

// The report's columns in the order the import sets them.
struct ReportTable {
    std::string_view Query;
    std::array<std::string_view, 6> Columns;
    std::size_t ColumnCount;
};
extern const ReportTable kVisitsTable;       // "List Visits"
extern const ReportTable kHitsSummaryTable;  // any other report name
const ReportTable& TableOf(std::string_view reportName);

// The values of one row, column by column as in its ReportTable.
struct RowValues {
    std::array<std::string_view, 6> Values;
    std::size_t Count = 0;
};

class RowFilter {
  public:
    // reportName "List Visits" (exactly) selects the visits report.
    RowFilter(std::string_view reportName, std::int32_t type, std::string_view webURL,
              std::string_view listName, std::string_view rootFolderName, std::string_view date,
              BindingAddresses& bindings, const LowerCaser& lower);

    const ReportTable& Table() const { return *table_; }
    // The row of the entry under the first binding it passes, or nullptr
    // when it is dropped. The row refers to the entry and to this filter and
    // is valid until the next call. Raises what a binding raises.
    const RowValues* Test(const UsageLogEntryText& entry);
    const RowValues* Test(const UsageLogEntry& entry) { return Test(TextOf(entry)); }

    // S: webURL ending with "/"; N: S and the list's folder.
    const std::string& SiteAddressText() const { return site_; }
    const std::string& ListAddress() const { return listAddress_; }

  private:
    enum class Mode { VisitsList, VisitsWeb, VisitsTree, HitsList, HitsAll, NoRows };

    bool SiteEquals(const std::string& mapped) const;
    bool SiteContains(const std::string& mapped) const;
    std::string_view DocLower();
    bool ListTest();
    bool DocumentTest();
    const RowValues* Row(const UsageLogEntryText& entry);

    const ReportTable* table_;
    Mode mode_;
    BindingAddresses& bindings_;
    const LowerCaser& lower_;

    std::string listName_;
    std::string date_;
    std::string site_;  // S
    std::string siteLower_;
    std::string listAddress_;  // N
    std::string rootFolder_;   // as given, for E
    std::string rootLower_;
    std::string prefixLower_;  // R, lower case

    // Per entry, reused so the walk does not allocate. The lower-case
    // texts lie in buffers that only grow.
    std::string web_;  // W with its trailing "/"
    std::string webBuffer_;
    std::string docBuffer_;
    std::string_view webLower_;
    std::string_view doc_;
    std::string_view docLower_;  // D, formed when first needed
    bool docLowered_ = false;
    bool webIsSite_ = false;  // W equals S
    bool webInSite_ = false;  // W starts with S
    std::string item_;        // I, or E in the hits summary
    RowValues row_;
};

}  // namespace DUVEzo
