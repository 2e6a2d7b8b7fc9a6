/*
 * Runs a PostgreSQL server for one test through shell commands. The constructor has the script
 * start it and keeps the exported variables in env_, which Running, Uri and Start then read. With
 * nothing parsed the map stays empty and Running is false. Stop and Start act on the same folder,
 * so the data outlives a restart.
 */
#include "PrivateServer.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "ScratchDatabase.h"

namespace kolve_test {
namespace {

const std::string kScript = KOLVE_PG_TEST_SERVER;

std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> chunk;
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        out.append(chunk.data(), n);
    }
    ::pclose(pipe);
    return out;
}

}  // namespace

PrivateServer::PrivateServer(const std::string& folder) : folder_(folder + "/pg") {
    // Lines of the form: export NAME='value'
    const std::string out = Output(kScript + " start '" + folder_ + "' 2>/dev/null");
    std::size_t pos = 0;
    while ((pos = out.find("export ", pos)) != std::string::npos) {
        const std::size_t eq = out.find('=', pos);
        const std::size_t open = out.find('\'', eq);
        const std::size_t close = out.find('\'', open + 1);
        // Without an opening quote, open + 1 wraps to 0 and close could match an earlier quote, so
        // each position is tested.
        if (eq == std::string::npos || open == std::string::npos || close == std::string::npos) {
            break;
        }
        // For export KOLVE_PG_URI='x' at pos 0, eq is 19, so the name is the 12 characters from 7.
        env_[out.substr(pos + 7, eq - pos - 7)] = out.substr(open + 1, close - open - 1);
        pos = close;
    }
}

PrivateServer::~PrivateServer() {
    if (Running()) {
        std::system((kScript + " stop '" + folder_ + "' >/dev/null 2>&1").c_str());
    }
}

std::string PrivateServer::NewDatabase(const std::string& name) const {
    kolve_test::QueryServer(Uri(), "CREATE DATABASE " + name);
    return kolve_test::ScratchDatabase::WithDatabase(Uri(), name);
}

void PrivateServer::Stop() const {
    std::system((kScript + " stop '" + folder_ + "' >/dev/null 2>&1").c_str());
}

bool PrivateServer::Start() const {
    // PostgreSQL refuses to run as root, so root hands the command to the postgres account.
    const std::string owner = ::geteuid() == 0 ? "runuser -u postgres -- " : "";
    const std::string command = owner + env_.at("KOLVE_PG_BIN") + "/pg_ctl -D '" + folder_ +
                                "/data' -l '" + folder_ +
                                "/server.log' -w -o \"-c listen_addresses='' "
                                "-c unix_socket_directories='" +
                                folder_ + "' -c fsync=off\" start >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace kolve_test
