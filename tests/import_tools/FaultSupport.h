// What the fault cases need beyond running the tools: a file system that
// fills up, and a PostgreSQL server of the test's own that it may stop.
#pragma once

#include <cstdint>
#include <string>

#include "PrivateServer.h"

namespace import_tools_test {

// A tmpfs of a given size mounted on a folder; unmounted when it goes.
// Mounting needs the right to; Mounted() says whether it worked.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::string& folder, std::uint64_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    // The mount's error when it failed.
    const std::string& Error() const { return error_; }
    // Frees space: the same files, a larger size.
    bool Resize(std::uint64_t bytes);
    // Lets the database server's user write there.
    bool GiveToServerUser();

  private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

using kolve_test::PrivateServer;

}  // namespace import_tools_test
