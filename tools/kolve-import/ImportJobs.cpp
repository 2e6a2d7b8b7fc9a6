#include "ImportJobs.h"

#include <sys/stat.h>

#include <DUVEzo/ContentHash.h>
#include <algorithm>
#include <map>
#include <thread>

namespace KolveImport {
namespace {

// Logs that begin alike are imported one after another by one job: the
// parser takes one lock for all the logs whose first entry's bytes match.
constexpr std::uint64_t kLogLockBytes = 91;

}  // namespace

std::size_t JobCount(unsigned asked, std::size_t logs) {
    std::size_t jobs = asked;
    if (jobs == 0) {
        jobs = std::max(1u, std::thread::hardware_concurrency());
    }
    return std::max<std::size_t>(1, std::min(jobs, logs));
}

std::vector<std::vector<std::size_t>> SameLogGroups(const std::vector<std::string>& files) {
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::uint64_t, std::size_t> groupOfHead;
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        DUVEzo::FilePrefixHash head;
        if (::stat(files[i].c_str(), &st) == 0 && S_ISREG(st.st_mode) && head.Open(files[i]) &&
            head.HashTo(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), kLogLockBytes))) {
            const auto [at, added] = groupOfHead.emplace(head.Digest(), groups.size());
            if (!added) {
                groups[at->second].push_back(i);
                continue;
            }
        }
        groups.push_back({i});
    }
    return groups;
}

}  // namespace KolveImport
