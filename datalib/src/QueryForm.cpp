/*
 * Reads a query text from left to right and gives back the table it names, or raises DataError
 * quoting the whole query. ParseSelectAllQuery drives a Scanner whose position only moves forward,
 * so its steps must run in the order of the query. The first step that fails skips the rest.
 */
#include "QueryForm.h"

#include <cctype>

#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsIdentifierStart(char c) {
    // The cast matters: a negative char passed to the cctype functions is undefined behaviour.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentifierPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Skips blanks; true when at least one was there.
    bool SkipBlanks() {
        std::size_t start = pos_;
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
        return pos_ > start;
    }
    // Takes word in capitals, since only the text is upper-cased; on a mismatch the position stays
    // put.
    bool Keyword(std::string_view word) {
        // pos_ never passes the end, so this subtraction cannot wrap.
        if (text_.size() - pos_ < word.size()) {
            return false;
        }
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(text_[pos_ + i])) != word[i]) {
                return false;
            }
        }
        std::size_t end = pos_ + word.size();
        // The word must end here: "FROMAGE" is not FROM, while "SELECT*" still gives SELECT.
        if (end < text_.size() && IsIdentifierPart(text_[end])) {
            return false;
        }
        pos_ = end;
        return true;
    }
    bool Char(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Identifier(TableReference& out) {
        if (Char('"')) {
            out.quoted = true;
            while (pos_ < text_.size()) {
                char c = text_[pos_++];
                if (c == '"') {
                    // A doubled quote stands for one: "a""b" reads as a"b. A single one closes the
                    // name, which must not be empty.
                    if (!Char('"')) {
                        return !out.name.empty();
                    }
                }
                out.name += c;
            }
            return false;
        }
        if (pos_ >= text_.size() || !IsIdentifierStart(text_[pos_])) {
            return false;
        }
        std::size_t start = pos_;
        while (pos_ < text_.size() && IsIdentifierPart(text_[pos_])) {
            ++pos_;
        }
        out.name = std::string(text_.substr(start, pos_ - start));
        return true;
    }
    bool AtEnd() const { return pos_ == text_.size(); }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

TableReference ParseSelectAllQuery(std::string_view query) {
    Scanner s(query);
    TableReference table;
    s.SkipBlanks();
    bool ok = s.Keyword("SELECT");
    if (ok) {
        s.SkipBlanks();
        ok = s.Char('*');
    }
    if (ok) {
        s.SkipBlanks();
        // The blank after FROM is required, even before a quoted name; those around * are
        // optional.
        ok = s.Keyword("FROM") && s.SkipBlanks() && s.Identifier(table);
    }
    if (ok) {
        s.SkipBlanks();
        if (s.Char(';')) {
            s.SkipBlanks();
        }
        // Anything left over is refused, such as the ".t" of "main.t" or a second ";".
        ok = s.AtEnd();
    }
    if (!ok) {
        throw DataError("unsupported query \"" + std::string(query) +
                        "\": a record set opens only SELECT * FROM <table>");
    }
    return table;
}

}  // namespace Zorvat::Application::Data
