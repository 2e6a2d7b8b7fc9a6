// A PostgreSQL server of a test's own, started by tools/pg-test-server in a
// folder of its own, so that stopping it disturbs no other test; stopped
// when it goes.
#pragma once

#include <map>
#include <string>

namespace kolve_test {

class PrivateServer {
  public:
    explicit PrivateServer(const std::string& folder);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // False without a PostgreSQL installation.
    bool Running() const { return env_.count("KOLVE_PG_URI") > 0; }
    const std::string& Uri() const { return env_.at("KOLVE_PG_URI"); }
    // A fresh database on it; its address.
    std::string NewDatabase(const std::string& name) const;
    // pg_ctl -w: returns once the server is gone, or is up again on its data.
    void Stop() const;
    bool Start() const;

  private:
    std::string folder_;
    std::map<std::string, std::string> env_;
};

}  // namespace kolve_test
