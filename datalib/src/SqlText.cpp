#include "SqlText.h"

#include <cstring>

namespace Zorvat::Application::Data {

void AppendCopyValue(std::string& out, std::string_view value) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char* escaped = nullptr;
        switch (value[i]) {
            case '\\':
                escaped = "\\\\";
                break;
            case '\t':
                escaped = "\\t";
                break;
            case '\n':
                escaped = "\\n";
                break;
            case '\r':
                escaped = "\\r";
                break;
            default:
                continue;
        }
        out.append(value.data() + start, i - start);
        out.append(escaped, 2);
        start = i + 1;
    }
    out.append(value.data() + start, value.size() - start);
}

NumberedSql NumberPlaceholders(std::string_view sql) {
    NumberedSql result;
    result.text.reserve(sql.size() + 8);
    std::size_t i = 0;
    auto copyUntil = [&](std::string_view end) {
        // Copies through the next `end` (or to the end of the text).
        std::size_t found = sql.find(end, i);
        std::size_t stop = found == std::string_view::npos ? sql.size() : found + end.size();
        result.text.append(sql.substr(i, stop - i));
        i = stop;
    };
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside ends and restarts the span: same result.
            result.text += c;
            ++i;
            copyUntil(std::string_view(&c, 1));
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            copyUntil("\n");
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            result.text += "/*";
            i += 2;
            copyUntil("*/");
        } else if (c == '?') {
            result.text += '$';
            result.text += std::to_string(++result.parameters);
            ++i;
        } else {
            result.text += c;
            ++i;
        }
    }
    return result;
}

}  // namespace Zorvat::Application::Data
