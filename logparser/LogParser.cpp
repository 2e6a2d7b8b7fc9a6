#include "DUVEzo/LogParser.h"

#include "ParserState.h"

#include <Zorvat/Application/Data.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "DUVEzo/ContentHash.h"
#include "LowerCase.h"
#include "RowFilter.h"
#include "RowPipeline.h"
#include "SiteResolver.h"
#include "UsageLogReader.h"
#include "platform/MessageBox.h"

namespace DUVEzo {
namespace {

namespace Data = Zorvat::Application::Data;

constexpr std::int32_t kDone = ToCode(ParseResult::Done);
constexpr std::int32_t kFailed = ToCode(ParseResult::Failed);
constexpr std::int32_t kTableNotOpen = ToCode(ParseResult::TableNotOpen);

std::string FarmFilePath(const std::string& set) {
    if (!set.empty()) {
        return set;
    }
    const char* env = std::getenv("KOLVE_FARM_FILE");
    return env != nullptr ? env : "";
}

// The record set before its connection; both commit what was added.
void CloseDatabase(std::optional<Data::AdoRecordset>& records,
                   std::optional<Data::AdoConnection>& connection) {
    if (records) {
        records->Close();
        records.reset();
    }
    if (connection) {
        connection->Close();
        connection.reset();
    }
}

}  // namespace

LogParser::LogParser() : impl_(std::make_unique<Impl>()) {
    Data::Initializer::Initialize();
}

LogParser::~LogParser() {
    try {
        Dispose();
    } catch (...) {
        // A destructor reports nothing; the library's count is its own.
    }
}

void LogParser::Dispose() {
    if (!impl_->disposed) {
        impl_->disposed = true;
        impl_->RowSessionReady();
        impl_->rowTable.reset();
        impl_->rowSession.reset();
        impl_->ledger.reset();
        Data::Initializer::Terminate();
    }
}

void LogParser::RequestStop() {
    impl_->stopRequested = true;
}

void LogParser::SetMessageHandler(MessageHandler handler) {
    impl_->message = std::move(handler);
}
void LogParser::SetProgressHandler(ProgressHandler handler) {
    impl_->progress = std::move(handler);
}
void LogParser::SetWriteTurn(std::shared_ptr<Data::WriteTurn> turn) {
    impl_->turn = std::move(turn);
}
void LogParser::SetFarmFile(std::string path) {
    impl_->farmFile = std::move(path);
}
void LogParser::SetBusyTimeout(std::chrono::milliseconds timeout) {
    impl_->busyTimeout = timeout;
}
std::uint64_t LogParser::RowsAdded() const {
    return impl_->lastWasImport ? impl_->lastImport.rowsStored : impl_->rowsAdded;
}
std::uint64_t LogParser::RowsStored() const {
    return impl_->lastWasImport ? impl_->lastImport.rowsStored : impl_->stored.rowsStored;
}
const ImportOutcome& LogParser::LastImport() const {
    return impl_->lastImport;
}

std::int32_t LogParser::Parse(const std::string& ReportName, const std::string& filePath,
                              const std::string& databasePath, const std::string& date,
                              const std::string& webURL, const std::string& ListName,
                              const std::string& RootFolderName, std::int32_t Type) {
    return Parse(
        {ReportName, filePath, databasePath, date, webURL, ListName, RootFolderName, Type});
}

std::int32_t LogParser::Parse(const ParseRequest& request) {
    impl_->lastWasImport = false;
    return impl_->Run({}, nullptr, request);
}

std::int32_t LogParser::Import(const ParseRequest& request, const ImportSettings& settings) {
    return impl_->Imported(request, settings, false);
}

std::int32_t LogParser::ImportUnfinished(const ParseRequest& request,
                                         const ImportSettings& settings) {
    return impl_->Imported(request, settings, true);
}

std::int32_t LogParser::Impl::Imported(const ParseRequest& request, const ImportSettings& settings,
                                       bool onlyUnfinished) {
    lastWasImport = true;
    lastImport = {};
    const std::int32_t result = Import(request, settings, onlyUnfinished);
    lastImport.result = result;
    lastImport.badEntryAt = IsBadEntry(ToParseResult(result)) ? badEntryAt : 0;
    return result;
}

void LogParser::Impl::OpenRowTable(const std::string& query) {
    // Any failure here is met again, and told, by the Run that opens the
    // table itself.
    try {
        if (rowSession->Open()) {
            rowTable.emplace(*rowSession);
            if (rowTable->Open(query)) {
                return;
            }
        }
    } catch (...) {
    }
    rowTable.reset();
}

void LogParser::Impl::Show(std::string_view text) const {
    try {
        if (message) {
            message(text);
        } else {
            platform::WriteMessageLine(text);
        }
    } catch (...) {
    }
}

std::int32_t LogParser::Impl::Run(const ResumePoint& from, const ProgressRecorder* record,
                                  const ParseRequest& request) {
    const std::string& ReportName = request.ReportName;
    const std::string& filePath = request.filePath;
    const std::string& webURL = request.webURL;
    rowsAdded = 0;
    badEntryAt = 0;
    walkBegan = false;
    stopRequested = false;
    stored = {from.offset, 0, from.prefixHash};
    inFlight.reset();
    RowSessionReady();
    auto show = [this](std::string_view text) { Show(text); };

    UsageLogReader reader;
    const std::int32_t opened = reader.OpenLog(filePath);
    if (opened != UsageLogReader::kOpened) {
        return opened;
    }

    // The bytes before the resume point must be those the record covers:
    // hashed from the file while the reader holds its lock on it.
    FilePrefixHash prefix;
    if (record != nullptr || from.offset > 0) {
        if (!prefix.Open(filePath) || !prefix.HashTo(from.offset) ||
            prefix.Digest() != from.prefixHash || reader.StartAt(from.offset) != 0) {
            reader.CloseLog();
            return ToCode(ParseResult::LogChanged);
        }
    }
    // The walk hashes on from there, the bytes as it reads them.
    if (record != nullptr) {
        reader.HashWalkedBytes(prefix.State());
    }

    // Offsets of the entry after each row not yet known stored, oldest
    // first: a commit of n rows stores the first n of them.
    std::deque<std::uint64_t> unstored;
    // Counted only once its commit is stored: a commit that fails leaves
    // the count where the last stored one put it.
    StoredProgress staged = stored;
    // The hashes the walker took at the offsets commits record, in order.
    std::deque<OffsetDigest> digests;
    // For an offset the walker took no hash at (a commit cut short).
    FilePrefixHash ownPrefix;
    // An import keeps its session to a server for its next log: a new one
    // costs the server a process and its catalogue caches.
    std::optional<Data::AdoConnection> own;
    std::optional<Data::AdoConnection>& connection = record != nullptr ? rowSession : own;
    std::optional<Data::AdoRecordset> ownRecords;
    std::optional<Data::AdoRecordset>& records = record != nullptr ? rowTable : ownRecords;
    if (connection && connection->DatabasePath() != request.databasePath) {
        records.reset();
        connection.reset();
    }
    // Set once the walk has ended at the log's end or a bad entry: the
    // commit that stores the last rows records that place to go on from.
    std::optional<std::uint64_t> walkedTo;
    auto progressAt = [&](std::uint64_t offset, std::uint64_t rows) {
        while (!digests.empty() && digests.front().offset < offset) {
            digests.pop_front();
        }
        if (!digests.empty() && digests.front().offset == offset) {
            return StoredProgress{offset, rows, digests.front().digest};
        }
        if ((ownPrefix.Offset() == 0 && !ownPrefix.Open(filePath)) || ownPrefix.Offset() > offset ||
            !ownPrefix.HashTo(offset)) {
            throw Data::DataError("the log changed while it was read");
        }
        return StoredProgress{offset, rows, ownPrefix.Digest()};
    };
    std::int32_t result = kDone;
    // The hooks refer to this call's state; a kept session outlives it.
    struct Unhook {
        std::optional<Data::AdoConnection>& connection;
        ~Unhook() {
            if (connection) {
                connection->SetCommitHook(nullptr);
                connection->SetCommittedHook(nullptr);
            }
        }
    } unhook{connection};
    try {
        if (!connection) {
            connection.emplace(request.databasePath);
            connection->SetBusyTimeout(busyTimeout);
            if (turn) {
                connection->ShareWriteTurn(turn);
            }
        }
        connection->SetCommitHook(
            [&](std::uint64_t rows) -> std::optional<Data::AdoConnection::Statement> {
                std::uint64_t offset = stored.nextOffset;
                for (std::uint64_t i = 0; i < rows && !unstored.empty(); ++i) {
                    offset = unstored.front();
                    unstored.pop_front();
                }
                if (unstored.empty() && walkedTo && *walkedTo > offset) {
                    offset = *walkedTo;  // the entries after the last row add none
                }
                std::optional<Data::AdoConnection::Statement> statement;
                staged = {offset, stored.rowsStored + rows, stored.prefixHash};
                if (record != nullptr) {
                    staged = progressAt(offset, staged.rowsStored);
                    statement = (*record)(staged);
                    inFlight = staged;
                }
                return statement;
            });
        connection->SetCommittedHook([&] {
            stored = staged;
            inFlight.reset();
        });
        connection->Open();
        const std::string_view query = TableOf(ReportName).Query;
        // The table opened while the ledger worked, unless the session it was
        // opened on went away since.
        if (!records || !records->IsRecordsetStateOpened()) {
            records.reset();
            records.emplace(*connection);
            records->Open(query);
        }

        const LowerCaser lower;
        const platform::FarmTopology farm = OpenFarm(FarmFilePath(farmFile), webURL);
        const VirtualServerInfo site = ResolveSite(webURL, farm);
        std::string siteAddress = webURL;
        if (siteAddress.empty() || siteAddress.back() != '/') {
            siteAddress += '/';
        }
        BindingAddresses bindings(site, siteAddress, farm.ComputerName(), lower);
        RowFilter filter(ReportName, request.Type, webURL, request.ListName, request.RootFolderName,
                         request.date, bindings, lower);
        const ReportTable& table = filter.Table();

        // The log is walked on a thread of its own while this one stores
        // the rows. Writers that share a turn start a batch only once the
        // walker has its rows ready, so the turn is never held waiting.
        const std::size_t batch = connection->BatchSize();
        // A server takes every job's rows at once: no turn to wait for.
        // Into SQLite the walker goes on while a batch commits (its page
        // writes take several chunks' time); a server commits meanwhile.
        const bool inTurn = turn && !connection->IsPostgres();
        RowQueue queue(inTurn                     ? batch / 2048 + 2
                       : connection->IsPostgres() ? 4
                                                  : 16,
                       std::move(spareChunks));
        const WalkPlan plan{reader, filter, table.ColumnCount, record != nullptr, batch};
        // Read before the walk: a bad entry closes the log on the walker's thread.
        const std::uint64_t logSize = reader.Size();
        walkBegan = records->IsRecordsetStateOpened();
        WalkerThread walker(plan, queue);
        std::vector<int> positions;
        std::array<std::string_view, std::tuple_size_v<decltype(table.Columns)>> values;
        std::uint64_t entries = 0;
        std::uint64_t walkEnd = 0;
        bool more = true;
        while (more) {
            if (inTurn && rowsAdded % batch == 0) {
                queue.WaitForRows(batch);
            }
            RowChunk chunk = queue.Pop();
            if (chunk.entries > entries && !records->IsRecordsetStateOpened()) {
                show("in else 14");
                result = kTableNotOpen;
                break;
            }
            // Before its rows: their commits record the hashes.
            digests.insert(digests.end(), chunk.digests.begin(), chunk.digests.end());
            for (std::size_t r = 0; r < chunk.Rows(); ++r) {
                if (inTurn && rowsAdded % batch == 0 && r > 0) {
                    queue.WaitForRows(batch - std::min(batch, chunk.Rows() - r));
                }
                // The columns are looked up by name once, for the first row.
                if (positions.empty()) {
                    positions =
                        records->ColumnPositions(std::span(table.Columns.data(), chunk.columns));
                }
                for (std::size_t i = 0; i < chunk.columns; ++i) {
                    values[i] = chunk.Value(r, i);
                }
                unstored.push_back(chunk.nextOffsets[r]);
                records->AddRow(positions, std::span(values.data(), chunk.columns));
                ++rowsAdded;
            }
            entries = chunk.entries;
            if (chunk.last) {
                if (chunk.failure) {
                    std::rethrow_exception(chunk.failure);
                }
                result = chunk.code == UsageLogReader::kEndOfLog ? kDone : chunk.code;
                walkEnd = chunk.walkEnd;
                if (IsBadEntry(ToParseResult(result))) {
                    badEntryAt = walkEnd;
                }
                if (result == kDone || IsBadEntry(ToParseResult(result))) {
                    walkedTo = walkEnd;
                }
                more = false;
            } else if (progress) {
                progress(chunk.position, logSize, entries, rowsAdded);
            }
            queue.Recycle(std::move(chunk));
            if (more && stopRequested) {
                result = ToCode(ParseResult::Stopped);
                more = false;
            }
        }
        walker.Stop();
        spareChunks = queue.TakeChunks();
        if (result == kDone && progress) {
            progress(logSize, logSize, entries, rowsAdded);
        }
        // Every way out closes the table and the connection, so the rows
        // added before a bad entry are stored too. Once all are stored, the
        // walk's end (or the bad entry) is recorded as the place to go on.
        const bool walked = result == kDone || IsBadEntry(ToParseResult(result));
        try {
            if (records) {
                records->Close();
                records.reset();
            }
            if (record != nullptr && walked && unstored.empty() && connection->IsOpen() &&
                walkEnd > stored.nextOffset) {
                const StoredProgress end = progressAt(walkEnd, stored.rowsStored);
                if (std::optional<Data::AdoConnection::Statement> s = (*record)(end)) {
                    connection->Execute(*s);
                }
                stored = end;
            }
            if (record == nullptr || !connection->IsPostgres() || !connection->IsOpen()) {
                CloseDatabase(records, connection);
            }
        } catch (const std::exception& e) {
            if (result == kDone) {
                throw;
            }
            // The bad entry stays the result; the lost commit is told.
            show(e.what());
            records.reset();
            connection.reset();
        }
        reader.CloseLog();
        return result;
    } catch (const std::exception& e) {
        show("In exception handler");
        show(e.what());
    } catch (...) {
        show("In exception handler");
        show("Unknown failure.");
    }
    // Storing what was added may fail too; the user must hear of that.
    try {
        CloseDatabase(records, connection);
    } catch (const std::exception& e) {
        show(e.what());
    } catch (...) {
    }
    records.reset();
    connection.reset();
    reader.CloseLog();
    return kFailed;
}

}  // namespace DUVEzo
