// What the fault cases need beyond running the tools: a file system that
// fills up, and a PostgreSQL server of the test's own that it may stop.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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

// A server started by tools/pg-test-server in a folder of its own, so that
// stopping it disturbs no other test; stopped when it goes.
class PrivateServer {
  public:
    explicit PrivateServer(const std::string& folder);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool Running() const { return env_.count("KOLVE_PG_URI") > 0; }
    const std::string& Uri() const { return env_.at("KOLVE_PG_URI"); }
    // A fresh database on it; its address.
    std::string NewDatabase(const std::string& name) const;
    // pg_ctl -w: returns once the server is gone, or is up again.
    void Stop() const;
    bool Start() const;

  private:
    std::string folder_;
    std::string script_;
    std::map<std::string, std::string> env_;
};

}  // namespace import_tools_test
