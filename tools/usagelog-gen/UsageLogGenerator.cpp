/*
 * Writes a made-up usage log that follows from the options and the seed, and predicts what an
 * import of it should give. Generator::Write draws a host, web path, document and user for each
 * entry, lays them out with EntryBuilder, damages the entry if a defect is placed there and passes
 * it to BlockWriter. Entries ahead of the first damaged one are counted in a Tally, whose
 * ExpectedRows applies the import's filters to the counts. The document, user and defect tables
 * also feed the lookup functions, so callers see the data the generator draws from.
 */
#include "UsageLogGenerator.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "UsageLogFormat.h"

namespace UsageLogGen {
namespace {

using namespace DUVEzo::UsageLogFormat;
// SiteHosts has no element at this index, so a host must be compared with it before SiteHosts is
// indexed.
constexpr std::size_t kForeign = SiteHosts.size();  // host index of ForeignHost
constexpr std::size_t kHostCount = SiteHosts.size() + 1;

struct DefectName {
    Defect kind;
    std::string_view name;
    std::int32_t result;
};
// The order here is the order AllDefects gives. Results repeat: a swapped line end gives -11 like
// a bad carriage return, and a truncated entry -13 like a wrong length.
constexpr std::array<DefectName, 7> kDefects = {{
    {Defect::TooLong, "too-long", -10},
    {Defect::BadCarriageReturn, "bad-cr", -11},
    {Defect::BadLineFeed, "bad-lf", -12},
    {Defect::SwappedCrLf, "swapped-crlf", -11},
    {Defect::LengthMismatch, "length-mismatch", -13},
    {Defect::Truncated, "truncated", -13},
    {Defect::TrailingBytes, "trailing", 1},
}};

// A kind without a row in the table throws, so a new Defect needs one.
const DefectName& Find(Defect kind) {
    for (const DefectName& d : kDefects) {
        if (d.kind == kind) {
            return d;
        }
    }
    throw std::logic_error("unknown defect");
}

// SplitMix64: tiny, fast and the same on every platform.
class Random {
  public:
    // The log depends on the order and number of draws: one more draw anywhere changes what
    // follows it for the same seed.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // Unsigned addition wraps at 64 bits, which the sequence relies on.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be 0.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    // An index drawn by weight.
    template <std::size_t N>
    std::size_t Pick(const std::array<unsigned, N>& weights) {
        unsigned total = 0;
        for (unsigned w : weights) {
            total += w;
        }
        unsigned r = static_cast<unsigned>(Next() % total);
        // Takes each weight off r until r falls inside one. With 30, 30, 20, 20 and r = 75, r
        // drops to 45, then 15, and 15 < 20 picks index 2.
        for (std::size_t i = 0; i < N; ++i) {
            if (r < weights[i]) {
                return i;
            }
            r -= weights[i];
        }
        // Not reached while total is the sum of the weights, as r starts below it.
        return N - 1;
    }

  private:
    std::uint64_t state_;
};

// Weights of SiteHosts then ForeignHost.
constexpr std::array<unsigned, kHostCount> kHostWeights = {40, 5, 15, 10, 10, 10, 10};
constexpr std::array<unsigned, WebPaths.size()> kWebWeights = {30, 30, 20, 20};

struct Document {
    // Literals are split after a hex escape when the next letter is itself a hex digit, which the
    // escape would otherwise swallow.
    const char* path;  // windows-1252
    // The weights add up to 84, so default.aspx with 12 comes up about once in seven entries.
    unsigned weight;
    // Exactly "ID=%" is a pattern that Write fills in; other queries go out unchanged, percent
    // signs included.
    const char* query;
};
// \xDC is U+00DC, \xE9 U+00E9 in windows-1252.
constexpr std::array<Document, 15> kDocuments = {{
    {"Lists/Tasks/AllItems.aspx", 14, ""},
    {"Lists/Tasks/DispForm.aspx", 10, "ID=%"},
    {"Lists/Tasks", 3, ""},
    {"Lists/TasksOld/x.doc", 2, ""},
    {"Lists/Announcements/AllItems.aspx", 6, ""},
    {"Lists/Announcements/DispForm.aspx", 4, "ID=%"},
    {"Shared Documents/a.doc", 8, ""},
    {"Shared Documents/\xDC"
     "bersicht Q3.xls",
     4, ""},
    {"Shared Documents/Forms/AllItems.aspx", 5, "RootFolder=%2fShared%20Documents"},
    {"_layouts/settings.aspx", 4, ""},
    {"_layouts/viewlsts.aspx", 4, "BaseType=1"},
    {"default.aspx", 12, ""},
    {"Caf\xE9.aspx", 2, ""},
    {"logo.gif", 4, ""},
    {"", 2, ""},
}};

constexpr std::array<unsigned, kDocuments.size()> kDocumentWeights = [] {
    std::array<unsigned, kDocuments.size()> w{};
    for (std::size_t d = 0; d < kDocuments.size(); ++d) {
        w[d] = kDocuments[d].weight;
    }
    return w;
}();

constexpr std::array<const char*, 8> kUsers = {"CONTOSO\\administrator",
                                               "CONTOSO\\j\xFCrgen",
                                               "CONTOSO\\fran\xE7ois",
                                               "CONTOSO\\s\xF8ren",
                                               "CONTOSO\\\x8C"
                                               "dile",
                                               "CONTOSO\\jos\xE9",
                                               "CONTOSO\\mary.smith",
                                               "NT AUTHORITY\\LOCAL SERVICE"};

constexpr std::array<const char*, 4> kAgents = {
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)",
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.2)",
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; de-DE; rv:1.8.1) Gecko/20061010 Firefox/2.0",
    "Microsoft Office Existence Discovery"};

// Changes A to Z and nothing else, so windows-1252 letters such as \xDC keep their case.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool ListTest(std::string_view document, std::string_view folder) {
    const std::string d = Lower(document);
    const std::string f = Lower(folder);
    // The slash keeps siblings out: with the folder Lists/Tasks, Lists/Tasks/AllItems.aspx passes
    // and Lists/TasksOld/x.doc does not.
    return d == f || d.starts_with(f + "/");
}

bool DocumentTest(std::string_view document) {
    const std::string d = Lower(document);
    // At the top level pages are dropped and the rest kept: default.aspx fails, logo.gif and the
    // empty path pass. Deeper paths fail when they start with an underscore, like
    // _layouts/settings.aspx.
    if (d.find('/') == std::string::npos) {
        return !d.ends_with(".aspx");
    }
    return !d.starts_with("_");
}

void PutU16(unsigned char* p, std::size_t value) {
    // Low byte first: 300 becomes 2C 01. Bits above the lowest 16 are lost.
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// A stream that failed: with the system's reason when there is one, so a
// host can tell a full disk or a closed pipe.
[[noreturn]] void ThrowWriteFailure() {
    // Callers set errno to 0 before they write, so that an older error is not reported as this
    // one.
    if (errno != 0) {
        throw std::system_error(errno, std::generic_category(), "writing the log failed");
    }
    throw std::runtime_error("writing the log failed");
}

// Collects bytes and hands them to the stream in large blocks.
class BlockWriter {
  public:
    explicit BlockWriter(std::ostream& out) : out_(out) { buffer_.reserve(kBlock); }
    void Put(const unsigned char* data, std::size_t size) {
        // Makes room first when the block would overflow. The caller must call Flush at the end,
        // as no destructor does it.
        if (buffer_.size() + size > kBlock) {
            Flush();
        }
        buffer_.insert(buffer_.end(), data, data + size);
        written_ += size;
    }
    void Flush() {
        errno = 0;
        out_.write(reinterpret_cast<const char*>(buffer_.data()),
                   static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        if (!out_) {
            ThrowWriteFailure();
        }
    }
    std::uint64_t Written() const { return written_; }

  private:
    static constexpr std::size_t kBlock = 1 << 20;
    std::ostream& out_;
    std::vector<unsigned char> buffer_;
    std::uint64_t written_ = 0;
};

// One entry laid out in a fixed buffer.
class EntryBuilder {
  public:
    // Clears the bytes before the first string. Text of the previous entry may remain further on,
    // but String overwrites it up to the new length_.
    void Start() {
        std::fill(bytes_.begin(), bytes_.begin() + kSiteUrlAt, 0);
        length_ = kSiteUrlAt;
        strings_ = 0;
    }
    void Header(Random& random, std::uint64_t index, std::uint64_t total) {
        unsigned char* h = bytes_.data();
        // Bytes the reader skips, filled as a server would: a record tag, the
        // bytes sent, the status code, the site's instance number.
        h[0] = 0x02;
        h[1] = 0x00;
        PutU16(h + 2, 1);
        PutU16(h + 4, 0);
        // The range is 200 to 60199, which fits 16 bits, so the upper half stored at offset 16 is
        // 0.
        const std::uint64_t sent = 200 + random.Below(60000);
        PutU16(h + 14, sent & 0xFFFF);
        PutU16(h + 16, (sent >> 16) & 0xFFFF);
        // 200 is listed twice, so about half of the entries get it.
        static constexpr std::array<unsigned, 4> kStatus = {200, 200, 304, 404};
        PutU16(h + 18, kStatus[random.Below(kStatus.size())]);
        PutU16(h + 20, 0);
        PutU16(h + 30, 1);
        PutU16(h + 32, 0);
        PutU16(h + 34, 0);
        h[kCarriageReturnAt] = 13;
        h[kLineFeedAt] = 10;
        // A request identifier in the skipped block.
        for (std::size_t i = kLineFeedAt + 1; i < kLineFeedAt + 1 + 16; ++i) {
            h[i] = static_cast<unsigned char>(random.Next() & 0xFF);
        }
        // Spreads the entries evenly over one day in rising order: index 500 of 1000 gives second
        // 43200, written 12:00:00. As index is below total, the result stays under 86400.
        const std::uint64_t second = total == 0 ? 0 : index * 86400 / total;
        char time[kTimeOfDaySize];
        const unsigned hh = static_cast<unsigned>(second / 3600 % 24);
        const unsigned mm = static_cast<unsigned>(second / 60 % 60);
        const unsigned ss = static_cast<unsigned>(second % 60);
        time[0] = static_cast<char>('0' + hh / 10);
        time[1] = static_cast<char>('0' + hh % 10);
        time[2] = ':';
        time[3] = static_cast<char>('0' + mm / 10);
        time[4] = static_cast<char>('0' + mm % 10);
        time[5] = ':';
        time[6] = static_cast<char>('0' + ss / 10);
        time[7] = static_cast<char>('0' + ss % 10);
        time[8] = 0;
        std::copy(time, time + kTimeOfDaySize, h + kTimeOfDayAt);
    }
    // Strings 1 to 7 in order; fails when the entry would not fit the buffer.
    void String(std::string_view text) {
        if (length_ + text.size() + 1 > bytes_.size()) {
            throw std::logic_error("entry too long for its buffer");
        }
        // The string's own length leaves out the closing zero, while the total length counts it: a
        // text of 5 bytes stores 5 and adds 6.
        PutU16(bytes_.data() + kStringLengthAt[strings_], text.size());
        std::copy(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(length_));
        length_ += text.size();
        bytes_[length_++] = 0;
        ++strings_;
        // Rewritten after each string, so the header matches the bytes laid out so far.
        PutU16(bytes_.data() + kTotalLengthAt, length_);
    }
    unsigned char* Data() { return bytes_.data(); }
    std::size_t Length() const { return length_; }

  private:
    std::array<unsigned char, 4096> bytes_{};
    std::size_t length_ = 0;
    std::size_t strings_ = 0;
};

// The result points into buffer and lasts no longer than it. 24 characters are enough for the 20
// digits of the largest 64-bit value.
std::string_view Decimal(std::uint64_t value, char (&buffer)[24]) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

}  // namespace

std::string_view DefectName(Defect kind) {
    return Find(kind).name;
}

std::optional<Defect> DefectFromName(std::string_view name) {
    for (const auto& d : kDefects) {
        if (d.name == name) {
            return d.kind;
        }
    }
    return std::nullopt;
}

std::int32_t ExpectedResult(Defect kind) {
    return Find(kind).result;
}

const std::vector<Defect>& AllDefects() {
    static const std::vector<Defect> all = [] {
        std::vector<Defect> v;
        for (const auto& d : kDefects) {
            v.push_back(d.kind);
        }
        return v;
    }();
    return all;
}

std::optional<DefectAt> ParseDefectAt(std::string_view text) {
    const std::size_t at = text.find('@');
    // Without an @, at is npos and substr takes the whole text as the name.
    const auto kind = DefectFromName(text.substr(0, at));
    if (!kind) {
        return std::nullopt;
    }
    if (at == std::string_view::npos) {
        // With no position given, Write chooses one from the number of entries.
        return DefectAt{*kind, std::nullopt};
    }
    const std::string_view digits = text.substr(at + 1);
    std::uint64_t index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The number must fill the rest of the text: too-long@5 is accepted, while too-long@,
    // too-long@5x and a number beyond 64 bits are refused.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return DefectAt{*kind, index};
}

const std::vector<std::string>& DocumentPaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> v;
        for (const Document& d : kDocuments) {
            v.emplace_back(d.path);
        }
        return v;
    }();
    return paths;
}

const std::vector<std::string>& UserNames() {
    static const std::vector<std::string> users(kUsers.begin(), kUsers.end());
    return users;
}

Tally::Tally() : counts_(kHostCount * WebPaths.size() * kDocuments.size(), 0) {}

std::size_t Tally::Index(std::size_t host, std::size_t web, std::size_t document) const {
    // One flat array in which the document moves fastest: host 0, web 1 and document 2 give (0 +
    // 1) * 15 + 2 = 17.
    return (host * WebPaths.size() + web) * kDocuments.size() + document;
}

void Tally::Count(std::size_t host, std::size_t web, std::size_t document) {
    ++counts_[Index(host, web, document)];
    ++entries_;
}

std::uint64_t Tally::ExpectedRows(const ImportQuery& q) const {
    // Type 1 goes by web and folder, with or without visits. With visits, type 2 goes by the web
    // and type 3 by the web and those below it. Without visits, types 2 and 3 take entries of each
    // host and web. Other types give 0 rows.
    const bool webTestOnly = q.type == 1 || q.type == 2 || (q.visits && q.type == 3);
    const bool everyEntry = !q.visits && (q.type == 2 || q.type == 3);
    if (!webTestOnly && !everyEntry) {
        return 0;
    }
    // The added slash ends the prefix at a whole path part, so for the web "a" the web "a/b"
    // matches and "ab" does not.
    const std::string ownWeb = std::string(q.webPath) + "/";
    std::uint64_t rows = 0;
    for (std::size_t h = 0; h < kHostCount; ++h) {
        // Without the farm only the address's own host (in any case) answers.
        const bool siteHost = h != kForeign && (q.withFarm || h < 2);
        for (std::size_t w = 0; w < WebPaths.size(); ++w) {
            const std::string web = std::string(WebPaths[w]) + "/";
            // When every entry counts, the host is not looked at, so foreign hosts are included.
            bool site = everyEntry;
            if (!everyEntry && siteHost) {
                // For type 3 an empty web path takes in each web. Both comparisons heed case,
                // unlike the document tests.
                site = q.type == 3 ? q.webPath.empty() || web.starts_with(ownWeb)
                                   : WebPaths[w] == q.webPath;
            }
            if (!site) {
                continue;
            }
            for (std::size_t d = 0; d < kDocuments.size(); ++d) {
                // The document filter applies even where host and web are not tested.
                const bool keep = q.type == 1 ? ListTest(kDocuments[d].path, q.folder)
                                              : DocumentTest(kDocuments[d].path);
                if (keep) {
                    rows += counts_[Index(h, w, d)];
                }
            }
        }
    }
    return rows;
}

Generator::Generator(Options options) : options_(std::move(options)) {}

Summary Generator::Write(std::ostream& out) const {
    const std::uint64_t total = options_.entries;
    // Resolve where each defect goes; the first one decides the result.
    struct Placed {
        std::uint64_t index;
        Defect kind;
    };
    std::vector<Placed> placed;
    for (const DefectAt& d : options_.defects) {
        // With 100 entries, a defect without a position goes to index 99, and trailing bytes go to
        // index 100, just after the last entry.
        std::uint64_t index = d.index.value_or(total == 0 ? 0 : total - 1);
        if (!d.index && d.kind == Defect::TrailingBytes) {
            index = total;
        }
        placed.push_back({index, d.kind});
    }
    // Stable, so that defects on the same entry keep their listed order, which decides the winner
    // below.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.index < b.index; });

    Random random(options_.seed);
    BlockWriter writer(out);
    EntryBuilder entry;
    Summary summary;
    bool walkEnded = false;  // a fatal defect was written: the import stops there
    auto next = placed.begin();
    // Runs one step past the last entry, so that trailing bytes can be placed at index total.
    for (std::uint64_t i = 0; i <= total; ++i) {
        std::optional<Defect> defect;
        if (next != placed.end() && next->index == i) {
            defect = next->kind;
            // Two defects on one entry: the first listed wins.
            while (next != placed.end() && next->index == i) {
                ++next;
            }
        }
        if (defect == Defect::TrailingBytes) {
            unsigned char stray[kHeaderSize];
            // From 1 to kHeaderSize bytes, after which the log ends, even if entries were still to
            // come.
            const std::size_t n = 1 + random.Below(sizeof stray);
            for (std::size_t k = 0; k < n; ++k) {
                stray[k] = static_cast<unsigned char>(random.Next() & 0xFF);
            }
            writer.Put(stray, n);
            break;
        }
        // A defect of another kind placed at this index has no entry to damage.
        if (i == total) {
            break;
        }

        // A damaged entry takes the same draws as a sound one, so the entries after it do not
        // change with the defect.
        const std::size_t host = random.Pick(kHostWeights);
        const std::size_t web = random.Pick(kWebWeights);
        const std::size_t document = random.Pick(kDocumentWeights);
        const Document& doc = kDocuments[document];

        entry.Start();
        entry.Header(random, i, total);
        entry.String(host == kForeign ? ForeignHost : SiteHosts[host]);
        entry.String(WebPaths[web]);
        entry.String(doc.path);
        entry.String(kUsers[random.Below(kUsers.size())]);
        // Query string, with "%" standing for an item number.
        std::string_view query = doc.query;
        char number[24];
        // Declared outside the if, because query points into it until String has copied the text.
        std::string queryText;
        if (query == "ID=%") {
            queryText = "ID=";
            queryText += Decimal(1 + random.Below(500), number);
            query = queryText;
        }
        entry.String(query);
        std::string referrer;
        // About one entry in three gets an empty referrer.
        if (random.Below(3) != 0) {
            referrer = std::string(SiteHosts[0]) + "/" + std::string(WebPaths[web]);
        }
        entry.String(referrer);
        std::string agent = kAgents[random.Below(kAgents.size())];
        // The last 1 in the sum is the zero that String adds. After 300 bytes, a 40-byte agent
        // gets kMaxEntryLength - 340 more, and 300 + 40 + that + 1 makes kMaxEntryLength + 1.
        if (defect == Defect::TooLong) {
            // Pad the agent so that L is one past the limit.
            agent.append(kMaxEntryLength + 1 - entry.Length() - agent.size() - 1, 'x');
        }
        entry.String(agent);

        // The damage comes last, as Header and String would write over it.
        unsigned char* e = entry.Data();
        std::size_t length = entry.Length();
        if (defect == Defect::BadCarriageReturn) {
            e[kCarriageReturnAt] = ' ';
        } else if (defect == Defect::BadLineFeed) {
            e[kLineFeedAt] = ' ';
        } else if (defect == Defect::SwappedCrLf) {
            e[kCarriageReturnAt] = 10;
            e[kLineFeedAt] = 13;
        } else if (defect == Defect::LengthMismatch) {
            PutU16(e + kTotalLengthAt, length + 1);
        } else if (defect == Defect::Truncated) {
            // Keep the header and the line end, so the entry reads as one
            // that runs past the end of the file.
            length = std::max<std::size_t>(kHeaderSize + 4, length / 2);
        }
        writer.Put(e, length);
        ++summary.entriesWritten;
        // Set before the count below, so the damaged entry itself is left out. Later entries are
        // still written and raise entriesWritten, but not the tally.
        if (defect && !walkEnded) {
            walkEnded = true;
            summary.expectedResult = ExpectedResult(*defect);
        }
        if (!walkEnded) {
            summary.handedOut.Count(host, web, document);
        }
        // More bytes would fill up the cut entry, as its header still holds the full length.
        if (defect == Defect::Truncated) {
            break;
        }
    }
    // Hands over the last, partly filled block.
    writer.Flush();
    errno = 0;
    out.flush();
    if (!out) {
        ThrowWriteFailure();
    }
    summary.bytesWritten = writer.Written();
    // The reader refuses an empty file and one over its size limit before
    // it looks at any entry.
    if (summary.bytesWritten == 0) {
        summary.expectedResult = -3;
        summary.handedOut = Tally();
    } else if (summary.bytesWritten > kMaxFileSize) {
        // The size outranks a placed defect, so both the result and the counts are replaced.
        summary.expectedResult = -2;
        summary.handedOut = Tally();
    }
    return summary;
}

Summary Generator::WriteFile(const std::filesystem::path& path) const {
    // Binary mode keeps line feed bytes from being translated on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot create " + path.string());
    }
    Summary summary = Write(out);
    // Closing can fail too, so the stream is checked once more before the summary is returned.
    out.close();
    if (!out) {
        throw std::runtime_error("writing " + path.string() + " failed");
    }
    return summary;
}

// The two instance numbers are also the keys under metabase, so they must change together.
std::string FarmTopologyJson() {
    // One binding per host name of SiteHosts: ":80:" is the computer's name,
    // the IP address binding has no host header, the others are headers.
    return R"({
  "computerName": "SRV01",
  "virtualServers": [
    { "urls": ["http://portal", "http://portal.example.com"], "hostName": "portal",
      "port": 80, "iisInstanceId": 1 },
    { "urls": ["http://extranet"], "hostName": "extranet", "port": 80, "iisInstanceId": 2 }
  ],
  "metabase": {
    "1": { "ServerBindings": [":80:portal", ":80:portal.example.com", "10.0.0.5:80:", ":80:",
                              ":8080:portal"] },
    "2": { "ServerBindings": [":80:extranet"] }
  }
}
)";
}

void WriteFarmFile(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // After a failed open this writes nothing and the stream stays in error, so the one check
    // after close covers each step.
    out << FarmTopologyJson();
    out.close();
    if (!out) {
        throw std::runtime_error("writing " + path.string() + " failed");
    }
}

}  // namespace UsageLogGen
