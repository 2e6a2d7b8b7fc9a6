#include "CsvReader.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace KolveReport {

int ReportTable::ColumnCount() const {
    qsizetype n = headings.size();
    for (const QStringList& row : rows) {
        n = std::max(n, row.size());
    }
    return static_cast<int>(n);
}

namespace {

[[noreturn]] void Fail(const QString& name, int line, const QString& what) {
    throw InputError(QStringLiteral("%1: line %2: %3").arg(name).arg(line).arg(what).toStdString());
}

QString DecodeUtf8(const QByteArray& bytes, const QString& name) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        view = view.sliced(3);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(view);
    if (decoder.hasError()) {
        // Find the line of the first bad sequence for the message.
        int line = 1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QChar::ReplacementCharacter) {
                break;
            }
            if (text[i] == u'\n') {
                ++line;
            }
        }
        Fail(name, line, QStringLiteral("not valid UTF-8"));
    }
    return text;
}

}  // namespace

ReportTable ParseCsv(const QByteArray& bytes, const QString& name) {
    const QString text = DecodeUtf8(bytes, name);
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool atRecordStart = true;

    auto endRecord = [&] {
        record.append(field);
        field.clear();
        // A blank line is no record.
        if (record.size() > 1 || !record.front().isEmpty()) {
            records.push_back(std::move(record));
        }
        record = QStringList();
        atRecordStart = true;
    };

    while (i < n) {
        const QChar c = text[i];
        atRecordStart = false;
        if (c == u'"' && field.isEmpty()) {
            // A quoted field runs to the quote that is not doubled.
            const int openLine = line;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar q = text[i];
                if (q == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (q == u'\n') {
                    ++line;
                }
                field.append(q);
                ++i;
            }
            if (!closed) {
                Fail(name, openLine, QStringLiteral("quoted field is not closed"));
            }
            if (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r') {
                Fail(name, line, QStringLiteral("text after a closing quote"));
            }
            continue;
        }
        if (c == u',') {
            record.append(field);
            field.clear();
            ++i;
            continue;
        }
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++i;
            continue;  // the LF ends the record
        }
        if (c == u'\n' || c == u'\r') {
            endRecord();
            ++line;
            ++i;
            continue;
        }
        field.append(c);
        ++i;
    }
    if (!atRecordStart) {
        endRecord();
    }

    if (records.empty()) {
        throw InputError(QStringLiteral("%1: no heading row").arg(name).toStdString());
    }
    ReportTable table;
    table.headings = std::move(records.front());
    table.rows.reserve(records.size() - 1);
    for (size_t r = 1; r < records.size(); ++r) {
        table.rows.push_back(std::move(records[r]));
    }
    return table;
}

ReportTable ReadCsvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw InputError(
            QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()).toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw InputError(
            QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()).toStdString());
    }
    return ParseCsv(bytes, path);
}

}  // namespace KolveReport
