// The import's plain message box when the host has set none: one line on
// standard error.
#pragma once

#include <string_view>

namespace DUVEzo::platform {

void WriteMessageLine(std::string_view message);

}  // namespace DUVEzo::platform
