// The one query form a record set accepts: SELECT * FROM <table>.
#pragma once

#include <string>
#include <string_view>

namespace Zorvat::Application::Data {

struct TableReference {
    std::string name;
    bool quoted = false;  // written as "name": matched exactly
};

// The table of a "SELECT * FROM <table>" query; any other text raises
// DataError. Keywords in any case, blanks between them, an optional ";".
TableReference ParseSelectAllQuery(std::string_view query);

}  // namespace Zorvat::Application::Data
