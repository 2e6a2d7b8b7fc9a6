#include "CsvReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FileNames.h"
#include "TextPool.h"

namespace KolveReport {

// Rows may be longer or shorter than the headings, so the widest of them all counts: 3 headings
// and a row of 5 cells give 5.
int ReportTable::ColumnCount() const {
    qsizetype n = headings.size();
    for (const QStringList& row : rows) {
        n = std::max(n, row.size());
    }
    return static_cast<int>(n);
}

void ReportTable::PutInto(RowSink& sink) const {
    sink.Headings(headings);
    for (const QStringList& row : rows) {
        sink.Row(row);
    }
}

namespace {

[[noreturn]] void Fail(const QString& name, qsizetype line, const QString& what) {
    throw InputError(QStringLiteral("%1: line %2: %3").arg(name).arg(line).arg(what).toStdString());
}

// Length of the valid UTF-8 sequence at p (p < end), 0 when it is not one.
int Utf8Length(const unsigned char* p, const unsigned char* end) {
    // The lead byte fixes the length and the lowest code point that needs it. C0, C1 and F5
    // upwards can never start a valid sequence and fall through to 0.
    const unsigned char c = p[0];
    int n;
    char32_t low;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, low = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, low = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, low = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (end - p < n) {
        return 0;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
    // gives 2, then 130, then 8364, which is U+20AC.
    char32_t cp = c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms, values past Unicode's end and surrogates. E0 80 80 decodes to 0,
    // below the 0x800 that three bytes must reach.
    if (cp < low || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

// The delimiter that splits the heading line most often (outside quotes);
// a comma when none does. Nothing while the line may go on past `bytes`.
std::optional<char> GuessDelimiter(QByteArrayView bytes, bool atEnd) {
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false, lineEnded = false;
    for (char c : bytes) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            lineEnded = true;
            break;
        } else if (!quoted) {
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
    }
    if (!lineEnded && !atEnd) {
        return std::nullopt;
    }
    if (semicolons > commas && semicolons >= tabs) {
        return ';';
    }
    return tabs > commas ? '\t' : ',';
}

QString DelimiterName(char delimiter) {
    switch (delimiter) {
        case ',':
            return QStringLiteral("commas");
        case ';':
            return QStringLiteral("semicolons");
        case '\t':
            return QStringLiteral("tabs");
        default:
            return QStringLiteral("\"%1\"").arg(QLatin1Char(delimiter));
    }
}

// Parses the text as it arrives, so only the record being read is held as
// bytes, and hands each record to the sink once it is whole: the caller writes into Room, says how
// much it wrote with Filled, and calls Finish at the end. After an error the rest is still taken
// (and checked as UTF-8), so a file that changes while it is read is told as such, and bad UTF-8
// anywhere wins over a malformed record, as when the whole text was checked first.
class CsvParser {
  public:
    CsvParser(QString name, CsvDialect dialect, RowSink& sink)
        : name_(std::move(name)), delimiter_(dialect.delimiter), sink_(sink) {}

    // Space for at least `bytes`, more when the unfinished record is longer,
    // so a long record is read in doubling steps, not again and again.
    std::span<char> Room(qsizetype bytes) {
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, static_cast<size_t>(filled_ - pos_));
            filled_ -= pos_;
            checked_ -= pos_;
            pos_ = 0;
        }
        const qsizetype want = std::max(bytes, filled_);
        if (static_cast<qsizetype>(buf_.size()) < filled_ + want) {
            buf_.resize(static_cast<size_t>(filled_ + want));
        }
        return {buf_.data() + filled_, static_cast<size_t>(want)};
    }

    void Filled(qsizetype bytes) {
        filled_ += bytes;
        Advance(false);
    }

    // The notes on the input.
    QStringList Finish() {
        Advance(true);
        if (badUtf8Line_ > 0) {
            Fail(name_, badUtf8Line_, QStringLiteral("not valid UTF-8"));
        }
        if (error_) {
            throw InputError(*error_);
        }
        if (!haveHeadings_) {
            throw InputError(QStringLiteral("%1: no heading row").arg(name_).toStdString());
        }
        if (mismatches_ > 0) {
            notes_.append(
                QStringLiteral("%1: line %2 has %3 cells, the heading %4%5")
                    .arg(name_)
                    .arg(firstMismatchLine_)
                    .arg(firstMismatchCells_)
                    .arg(headingCount_)
                    .arg(mismatches_ > 1
                             ? QStringLiteral(" (and %1 more rows differ)").arg(mismatches_ - 1)
                             : QString()));
        }
        return std::move(notes_);
    }

  private:
    void Advance(bool atEnd) {
        if (badUtf8Line_ > 0) {
            pos_ = checked_ = filled_;  // only read on, for the file's own check
            return;
        }
        if (!bomSkipped_) {
            if (filled_ - pos_ < 3 && !atEnd) {
                return;
            }
            if (QByteArrayView(buf_.data() + pos_, filled_ - pos_).startsWith("\xEF\xBB\xBF")) {
                pos_ += 3;
                checked_ = pos_;
            }
            bomSkipped_ = true;
        }
        CheckUtf8(atEnd);
        if (badUtf8Line_ > 0 || error_) {
            pos_ = checked_;
            return;
        }
        if (delimiter_ == 0) {
            const auto guess =
                GuessDelimiter(QByteArrayView(buf_.data() + pos_, checked_ - pos_), atEnd);
            if (!guess) {
                return;
            }
            delimiter_ = *guess;
            if (delimiter_ != ',') {
                notes_.append(QStringLiteral("%1: columns split at %2, as the heading line "
                                             "has them (--delimiter says otherwise)")
                                  .arg(name_, DelimiterName(delimiter_)));
            }
        }
        if (!atEnd && checked_ - pos_ < retryAt_) {
            return;  // the record that did not fit is tried again once it may
        }
        retryAt_ = 0;
        try {
            while (pos_ < checked_) {
                if (!Record(atEnd)) {
                    retryAt_ = 2 * (checked_ - pos_);
                    break;
                }
            }
        } catch (const InputError& e) {
            error_ = e.what();
            pos_ = checked_;
        }
    }

    // Checks [checked_, filled_); a sequence the buffer cuts waits for more.
    void CheckUtf8(bool atEnd) {
        const auto* const begin = reinterpret_cast<const unsigned char*>(buf_.data());
        const auto* p = begin + checked_;
        const auto* const end = begin + filled_;
        while (p < end) {
            if (*p < 0x80) {
                checkedLine_ += *p == '\n';
                ++p;
                continue;
            }
            const int n = Utf8Length(p, end);
            if (n == 0) {
                if (!atEnd && end - p < 4) {
                    break;
                }
                badUtf8Line_ = checkedLine_;
                break;
            }
            p += n;
        }
        checked_ = p - begin;
    }

    // One record from pos_; false when the checked text ends before the
    // record does and more may follow (nothing is taken then).
    bool Record(bool atEnd) {
        const char* p = buf_.data() + pos_;
        const char* const end = buf_.data() + checked_;
        qsizetype line = line_;
        const qsizetype recordLine = line;
        record_.clear();
        record_.reserve(headingCount_ == 0 ? 8 : headingCount_);
        bool anyField = false;  // the record has a field, even an empty quoted one
        for (;;) {
            if (*p == '"') {
                const qsizetype openLine = line;
                unquoted_.clear();
                const char* q = p + 1;
                bool closed = false;
                while (q < end) {
                    const char* stop = static_cast<const char*>(std::memchr(q, '"', end - q));
                    const char* upTo = stop ? stop : end;
                    line += std::count(q, upTo, '\n');
                    unquoted_.append(q, upTo - q);
                    if (!stop) {
                        break;
                    }
                    if (stop + 1 < end && stop[1] == '"') {
                        unquoted_.append('"');
                        q = stop + 2;
                        continue;
                    }
                    q = stop + 1;
                    closed = true;
                    break;
                }
                if (!closed) {
                    if (!atEnd) {
                        return false;
                    }
                    Fail(name_, openLine, QStringLiteral("quoted field is not closed"));
                }
                if (q == end && !atEnd) {
                    return false;
                }
                if (q < end && *q != delimiter_ && *q != '\n' && *q != '\r') {
                    Fail(name_, line, QStringLiteral("text after a closing quote"));
                }
                record_.append(pool_.FromUtf8(unquoted_));
                anyField = true;
                p = q;
            } else {
                const char* q = p;
                while (q < end && *q != delimiter_ && *q != '\n' && *q != '\r') {
                    ++q;
                }
                if (q == end && !atEnd) {
                    return false;
                }
                record_.append(pool_.FromUtf8(QByteArrayView(p, q - p)));
                anyField = anyField || q > p;
                p = q;
            }
            if (p < end && *p == delimiter_) {
                anyField = true;
                if (++p < end) {
                    continue;  // the next field, empty if a line end follows
                }
                if (!atEnd) {
                    return false;
                }
                record_.append(QString());
            }
            break;
        }
        if (p < end && *p == '\r') {
            ++p;
            if (p == end && !atEnd) {
                return false;  // its LF may follow
            }
            if (p < end && *p == '\n') {
                ++p;
            }
        } else if (p < end) {
            ++p;  // the LF
        }
        pos_ = p - buf_.data();
        line_ = line + 1;
        // A blank line is no record; a line holding "" is one empty cell.
        if (anyField) {
            if (!haveHeadings_) {
                headingCount_ = record_.size();
                haveHeadings_ = true;
                sink_.Headings(std::move(record_));
            } else {
                if (record_.size() != headingCount_ && mismatches_++ == 0) {
                    firstMismatchLine_ = recordLine;
                    firstMismatchCells_ = record_.size();
                }
                sink_.Row(std::move(record_));
            }
            record_ = QStringList();
        }
        return true;
    }

    const QString name_;
    char delimiter_;
    RowSink& sink_;
    QStringList notes_;
    qsizetype headingCount_ = 0;
    TextPool pool_;
    QStringList record_;
    QByteArray unquoted_;  // a quoted field's text without its doubled quotes
    bool haveHeadings_ = false;
    qsizetype mismatches_ = 0, firstMismatchLine_ = 0, firstMismatchCells_ = 0;

    // buf_ holds [0, filled_): parsed up to pos_, checked as UTF-8 up to
    // checked_ (pos_ <= checked_ <= filled_).
    std::vector<char> buf_;
    qsizetype filled_ = 0, pos_ = 0, checked_ = 0;
    bool bomSkipped_ = false;
    qsizetype line_ = 1;         // the line at pos_
    qsizetype checkedLine_ = 1;  // the line at checked_
    qsizetype badUtf8Line_ = 0;
    qsizetype retryAt_ = 0;  // bytes from pos_ before a record cut short is parsed again
    std::optional<std::string> error_;
};

}  // namespace

ReportTable ParseCsv(const QByteArray& bytes, const QString& name, CsvDialect dialect,
                     qsizetype pieceBytes) {
    ReportTable table;
    CsvParser parser(name, dialect, table);
    const qsizetype piece = pieceBytes > 0 ? pieceBytes : std::max<qsizetype>(bytes.size(), 1);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype n = std::min(piece, bytes.size() - at);
        std::memcpy(parser.Room(n).data(), bytes.constData() + at, static_cast<size_t>(n));
        parser.Filled(n);
    }
    table.notes = parser.Finish();
    return table;
}

namespace {

// Everything up to the end of the file into the parser; false (errno set)
// on a read error.
// Stops once more than `limit` bytes came (a negative limit: none), so a file
// that grows faster than it is read still ends the read.
bool ReadToEnd(int fd, CsvParser& parser, qsizetype readBytes, qsizetype& total,
               qsizetype limit = -1) {
    for (;;) {
        const std::span<char> room = parser.Room(readBytes);
        const ssize_t n = ::read(fd, room.data(), room.size());
        if (n > 0) {
            total += n;
            parser.Filled(n);
            if (limit >= 0 && total > limit) {
                return true;
            }
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino;
}

}  // namespace

QStringList ReadCsvFile(const QByteArray& path, RowSink& sink, CsvDialect dialect,
                        qsizetype readBytes) {
    const bool standardInput = path == "-";
    const QString shown = standardInput ? QStringLiteral("standard input") : Shown(path);
    auto cannotRead = [&](const QString& why) {
        throw InputError(QStringLiteral("%1: cannot read: %2").arg(shown, why).toStdString());
    };
    auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    readBytes = std::max<qsizetype>(readBytes, 1);
    CsvParser parser(shown, dialect, sink);
    qsizetype total = 0;
    if (standardInput) {
        if (!ReadToEnd(STDIN_FILENO, parser, readBytes, total)) {
            cannotRead(systemReason());
        }
        return parser.Finish();
    }
    // Not waiting for a writer: a FIFO is refused below, not read.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        cannotRead(systemReason());
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        cannotRead(systemReason());
    }
    if (S_ISDIR(before.st_mode)) {
        cannotRead(QStringLiteral("it is a folder"));
    }
    if (!S_ISREG(before.st_mode)) {
        // A FIFO or a device could keep the report waiting for ever.
        cannotRead(QStringLiteral("it is not a regular file"));
    }
    if (!ReadToEnd(fd, parser, readBytes, total, before.st_size)) {
        cannotRead(systemReason());
    }
    // A file cut, grown or rewritten while it was read would print rows
    // that were never in it together.
    struct stat after {};
    if (::fstat(fd, &after) != 0 || !SameState(before, after) || total != after.st_size) {
        throw InputError(
            QStringLiteral("%1: the file changed while it was read").arg(shown).toStdString());
    }
    return parser.Finish();
}

ReportTable ReadCsvFile(const QByteArray& path, CsvDialect dialect, qsizetype readBytes) {
    ReportTable table;
    table.notes = ReadCsvFile(path, table, dialect, readBytes);
    return table;
}

}  // namespace KolveReport
