// What site resolution knows of a web address when there is no farm file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <DUVEzo/Export.h>

namespace DUVEzo {

// The one binding known without a farm file, ":{port}:{host}" of webURL as
// the import reads it; nothing when webURL is not an absolute address.
KOLVE_PARSER_EXPORT std::optional<std::string> DefaultBinding(std::string_view webURL);

}  // namespace DUVEzo
