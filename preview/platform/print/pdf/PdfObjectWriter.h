// Writes a PDF file object by object as they are made: each object's offset
// is kept for the cross-reference table, and nothing else stays in memory,
// so a document of any length costs a few bytes an object. Streams are
// deflated with libdeflate.
#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct libdeflate_compressor;

namespace KOLVEPreview {

class PdfObjectWriter {
  public:
    PdfObjectWriter();
    ~PdfObjectWriter();
    PdfObjectWriter(const PdfObjectWriter&) = delete;
    PdfObjectWriter& operator=(const PdfObjectWriter&) = delete;

    // Creates (or truncates) the file and writes the header; the reason
    // when it cannot.
    std::optional<QString> Open(const QString& path);

    // A new object number, its object written later.
    int Reserve();
    // Writes a whole object: `n 0 obj body endobj`.
    void Object(int number, std::string_view body);
    // Writes a stream object, deflated; `dict` holds the dictionary's
    // entries other than /Length and /Filter.
    void Stream(int number, std::string_view dict, std::string_view data);

    // Writes the cross-reference table and trailer and closes the file; the
    // reason when any write failed.
    std::optional<QString> Finish(int root, int info);
    // Closes the file as it is (the caller removes it).
    void Abort();

  private:
    void Begin(int number);
    void Put(std::string_view bytes);

    std::FILE* file_ = nullptr;
    std::uint64_t offset_ = 0;
    bool failed_ = false;
    int error_ = 0;
    std::vector<std::uint64_t> offsets_{0};  // by object number; 0 is the free head
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> deflater_;
    std::string deflated_;
};

}  // namespace KOLVEPreview
