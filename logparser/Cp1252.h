// The usage log's texts are single-byte windows-1252; the rest of the import
// works in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace DUVEzo {

// Replaces out with the UTF-8 form of the windows-1252 bytes. Reuses out's
// storage, so a caller that keeps its strings allocates nothing per text.
void AssignCp1252AsUtf8(std::string_view bytes, std::string& out);

// The UTF-8 form of the bytes: the bytes themselves when they are ASCII (the
// common case, with no copy), else their decoding into scratch. Valid until
// scratch is used again.
std::string_view Cp1252AsUtf8(std::string_view bytes, std::string& scratch);

// The UTF-8 form of one windows-1252 byte.
std::string_view Cp1252CharAsUtf8(unsigned char byte);

}  // namespace DUVEzo
