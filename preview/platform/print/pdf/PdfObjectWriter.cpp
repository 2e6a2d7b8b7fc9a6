/*
 * Puts numbered objects into a file and closes it with the table that locates them. Reserve hands
 * out a slot in offsets_, Begin fills it with the current offset_ as the object starts, and Finish
 * prints the slots as the cross-reference table. All output goes through Put, which keeps offset_
 * in step and remembers the first write error for Finish to report.
 */
#include "platform/print/pdf/PdfObjectWriter.h"

#include <libdeflate.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace KOLVEPreview {

namespace {
// Level 6 of libdeflate deflates a report's page a few times faster than
// zlib's default level, and smaller (see the notes of the drawing platform).
constexpr int kDeflateLevel = 6;
}  // namespace

// A failed allocation leaves deflater_ null, which Open reports; Stream relies on it being
// present.
PdfObjectWriter::PdfObjectWriter()
    : deflater_(libdeflate_alloc_compressor(kDeflateLevel), libdeflate_free_compressor) {}

PdfObjectWriter::~PdfObjectWriter() {
    Abort();
}

std::optional<QString> PdfObjectWriter::Open(const QString& path) {
    if (!deflater_) {
        return QStringLiteral("out of memory");
    }
    file_ = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file_) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
    // The binary comment tells transfer programs that the file is not text.
    Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    return std::nullopt;
}

int PdfObjectWriter::Reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

// Errors are kept rather than returned, so callers can write on without checking. Only the first
// errno is stored, since later failures could hide the cause.
void PdfObjectWriter::Put(std::string_view bytes) {
    if (!file_ || bytes.empty()) {
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    offset_ += bytes.size();
}

void PdfObjectWriter::Begin(int number) {
    offsets_[static_cast<std::size_t>(number)] = offset_;
    Put(std::to_string(number));
    Put(" 0 obj\n");
}

void PdfObjectWriter::Object(int number, std::string_view body) {
    Begin(number);
    Put(body);
    Put("\nendobj\n");
}

void PdfObjectWriter::Stream(int number, std::string_view dict, std::string_view data) {
    // Deflating comes before Begin because the dictionary must state the compressed length. The
    // buffer only grows and is reused, so size, not the buffer's length, marks the end of the
    // data.
    const std::size_t bound = libdeflate_zlib_compress_bound(deflater_.get(), data.size());
    if (deflated_.size() < bound) {
        deflated_.resize(bound);
    }
    const std::size_t size = libdeflate_zlib_compress(deflater_.get(), data.data(), data.size(),
                                                      deflated_.data(), deflated_.size());
    Begin(number);
    Put("<<");
    Put(dict);
    Put("/Filter/FlateDecode/Length ");
    Put(std::to_string(size));
    Put(">>stream\n");
    Put(std::string_view(deflated_.data(), size));
    Put("\nendstream\nendobj\n");
}

std::optional<QString> PdfObjectWriter::Finish(int root, int info) {
    const std::uint64_t xref = offset_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    char entry[24];
    // Each entry must be exactly 20 bytes, counting the space before the newline. The header takes
    // 15 bytes, so the first object written is listed as 0000000015.
    for (std::size_t n = 1; n < offsets_.size(); ++n) {
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets_[n]));
        table += entry;
    }
    table += "trailer\n<</Size " + std::to_string(offsets_.size()) + "/Root " +
             std::to_string(root) + " 0 R/Info " + std::to_string(info) + " 0 R>>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    Put(table);
    // Clearing file_ first keeps a later Abort, also the destructor's, from closing it twice.
    std::FILE* file = file_;
    file_ = nullptr;
    if (!file) {
        return QStringLiteral("the file is not open");
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (std::fclose(file) != 0 && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    if (failed_) {
        return QString::fromLocal8Bit(std::strerror(error_));
    }
    return std::nullopt;
}

void PdfObjectWriter::Abort() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace KOLVEPreview
