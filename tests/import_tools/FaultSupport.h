// What the fault cases need beyond running the tools: a file system that
// fills up, and a PostgreSQL server of the test's own that it may stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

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

// Stands between the tools and a PostgreSQL server on its Unix socket and
// passes everything on, except that the first message of a client holding
// `cut` goes to the server and then both sides of that client are closed
// before the server's answer comes back: a COMMIT whose answer is lost. With
// all, every client is cut then and no other is let through: the server is
// gone for good.
class CuttingProxy {
  public:
    // serverUri: a postgresql:// address with host= a socket folder.
    CuttingProxy(const std::string& serverUri, const std::string& folder, std::string cut,
                 bool all = false);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    bool Listening() const { return listen_ >= 0; }
    // The server's address through the proxy.
    const std::string& Uri() const { return uri_; }
    bool HasCut() const { return cutDone_; }

  private:
    void Run();
    std::string serverSocket_;
    std::string uri_;
    std::string cut_;
    bool all_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> cutDone_{false};
    std::thread thread_;
};

}  // namespace import_tools_test
