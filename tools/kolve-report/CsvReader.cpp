#include "CsvReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "FileNames.h"
#include "TextPool.h"

namespace KolveReport {

int ReportTable::ColumnCount() const {
    qsizetype n = headings.size();
    for (const QStringList& row : rows) {
        n = std::max(n, row.size());
    }
    return static_cast<int>(n);
}

namespace {

[[noreturn]] void Fail(const QString& name, qsizetype line, const QString& what) {
    throw InputError(QStringLiteral("%1: line %2: %3").arg(name).arg(line).arg(what).toStdString());
}

// Length of the valid UTF-8 sequence at p (p < end), 0 when it is not one.
int Utf8Length(const unsigned char* p, const unsigned char* end) {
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
    if (end - p < n) {
        return 0;
    }
    char32_t cp = c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < low || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

// The first line holding bad UTF-8, 0 when there is none.
qsizetype FirstBadUtf8Line(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    qsizetype line = 1;
    while (p < end) {
        if (*p < 0x80) {
            line += *p == '\n';
            ++p;
            continue;
        }
        const int n = Utf8Length(p, end);
        if (n == 0) {
            return line;
        }
        p += n;
    }
    return 0;
}

// The delimiter that splits the heading line most often (outside quotes);
// a comma when none does.
char GuessDelimiter(QByteArrayView bytes) {
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : bytes) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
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

}  // namespace

ReportTable ParseCsv(const QByteArray& bytes, const QString& name, CsvDialect dialect) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        view = view.sliced(3);
    }
    if (const qsizetype bad = FirstBadUtf8Line(view); bad > 0) {
        Fail(name, bad, QStringLiteral("not valid UTF-8"));
    }
    ReportTable table;
    char delimiter = dialect.delimiter;
    if (delimiter == 0) {
        delimiter = GuessDelimiter(view);
        if (delimiter != ',') {
            table.notes.append(QStringLiteral("%1: columns split at %2, as the heading line has "
                                              "them (--delimiter says otherwise)")
                                   .arg(name, DelimiterName(delimiter)));
        }
    }

    TextPool pool;
    QStringList record;
    QByteArray unquoted;    // a quoted field's text without its doubled quotes
    bool anyField = false;  // the record has a field, even an empty quoted one
    bool haveHeadings = false;
    qsizetype line = 1, recordLine = 1;
    qsizetype mismatches = 0, firstMismatchLine = 0, firstMismatchCells = 0;
    const char* p = view.data();
    const char* const end = p + view.size();

    auto endRecord = [&] {
        // A blank line is no record; a line holding "" is one empty cell.
        if (anyField) {
            if (!haveHeadings) {
                table.headings = std::move(record);
                haveHeadings = true;
            } else {
                if (record.size() != table.headings.size() && mismatches++ == 0) {
                    firstMismatchLine = recordLine;
                    firstMismatchCells = record.size();
                }
                record.squeeze();
                table.rows.push_back(std::move(record));
            }
        }
        record = QStringList();
        record.reserve(table.headings.isEmpty() ? 8 : table.headings.size());
        anyField = false;
    };

    while (p < end) {
        if (record.isEmpty()) {
            recordLine = line;
        }
        if (*p == '"') {
            const qsizetype openLine = line;
            unquoted.clear();
            const char* q = p + 1;
            bool closed = false;
            while (q < end) {
                const char* stop = static_cast<const char*>(std::memchr(q, '"', end - q));
                const char* upTo = stop ? stop : end;
                line += std::count(q, upTo, '\n');
                unquoted.append(q, upTo - q);
                if (!stop) {
                    break;
                }
                if (stop + 1 < end && stop[1] == '"') {
                    unquoted.append('"');
                    q = stop + 2;
                    continue;
                }
                q = stop + 1;
                closed = true;
                break;
            }
            if (!closed) {
                Fail(name, openLine, QStringLiteral("quoted field is not closed"));
            }
            if (q < end && *q != delimiter && *q != '\n' && *q != '\r') {
                Fail(name, line, QStringLiteral("text after a closing quote"));
            }
            record.append(pool.FromUtf8(unquoted));
            anyField = true;
            p = q;
        } else {
            const char* q = p;
            while (q < end && *q != delimiter && *q != '\n' && *q != '\r') {
                ++q;
            }
            record.append(pool.FromUtf8(QByteArrayView(p, q - p)));
            anyField = anyField || q > p;
            p = q;
        }
        if (p < end && *p == delimiter) {
            anyField = true;
            if (++p < end) {
                continue;  // the next field, empty if a line end follows
            }
            record.append(QString());
        }
        if (p < end && *p == '\r') {
            ++p;
            if (p < end && *p == '\n') {
                ++p;
            }
        } else if (p < end) {
            ++p;  // the LF
        }
        endRecord();
        ++line;
    }

    if (!haveHeadings) {
        throw InputError(QStringLiteral("%1: no heading row").arg(name).toStdString());
    }
    if (mismatches > 0) {
        table.notes.append(
            QStringLiteral("%1: line %2 has %3 cells, the heading %4%5")
                .arg(name)
                .arg(firstMismatchLine)
                .arg(firstMismatchCells)
                .arg(table.headings.size())
                .arg(mismatches > 1
                         ? QStringLiteral(" (and %1 more rows differ)").arg(mismatches - 1)
                         : QString()));
    }
    return table;
}

namespace {

// Everything up to the end of the file; false (errno set) on a read error.
bool ReadToEnd(int fd, QByteArray& bytes) {
    for (;;) {
        if (bytes.capacity() - bytes.size() < 65536) {
            bytes.reserve(std::max<qsizetype>(bytes.capacity() * 2, 65536));
        }
        const qsizetype room = bytes.capacity() - bytes.size();
        const qsizetype old = bytes.size();
        bytes.resize(bytes.capacity());
        const ssize_t n = ::read(fd, bytes.data() + old, static_cast<size_t>(room));
        bytes.resize(old + std::max<qsizetype>(n, 0));
        if (n == 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino;
}

}  // namespace

ReportTable ReadCsvFile(const QByteArray& path, CsvDialect dialect) {
    const bool standardInput = path == "-";
    const QString shown = standardInput ? QStringLiteral("standard input") : Shown(path);
    auto cannotRead = [&](const QString& why) {
        throw InputError(QStringLiteral("%1: cannot read: %2").arg(shown, why).toStdString());
    };
    auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    QByteArray bytes;
    if (standardInput) {
        if (!ReadToEnd(STDIN_FILENO, bytes)) {
            cannotRead(systemReason());
        }
        return ParseCsv(bytes, shown, dialect);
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
    bytes.reserve(static_cast<qsizetype>(before.st_size) + 1);
    if (!ReadToEnd(fd, bytes)) {
        cannotRead(systemReason());
    }
    // A file cut, grown or rewritten while it was read would print rows
    // that were never in it together.
    struct stat after {};
    if (::fstat(fd, &after) != 0 || !SameState(before, after) || bytes.size() != after.st_size) {
        throw InputError(
            QStringLiteral("%1: the file changed while it was read").arg(shown).toStdString());
    }
    return ParseCsv(bytes, shown, dialect);
}

}  // namespace KolveReport
