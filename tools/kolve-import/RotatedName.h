// The names a rotation gives a log: its own name followed by one or more
// groups of '.', '-' or '_' and digits, as logrotate numbers or dates them
// (usage.log.1, usage.log-20270102, usage.log-2027-01-02_1700). A
// compressed one (usage.log.2.gz) is no log any more.
#pragma once

#include <functional>
#include <string_view>

namespace KolveImport {

// True when name is such a name of a log whose own name `followed` takes.
bool IsRotatedName(std::string_view name, const std::function<bool(std::string_view)>& followed);

}  // namespace KolveImport
