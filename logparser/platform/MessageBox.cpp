#include "platform/MessageBox.h"

#include <cstdio>
#include <string>

namespace DUVEzo::platform {

void WriteMessageLine(std::string_view message) {
    // One line per message: a line break inside would read as two messages.
    std::string line(message);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace DUVEzo::platform
