// Writes small seed corpora for the fuzz targets into DIR/reader and
// DIR/site: generated logs of a few entries, with and without each kind of
// malformed entry, and typical bindings and site addresses.
#include <UsageLogGenerator.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir / "reader");
    std::filesystem::create_directories(dir / "site");

    // Small logs keep the fuzzer's inputs short and its runs fast.
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        UsageLogGen::Options options;
        options.entries = seed * 2;
        options.seed = seed;
        UsageLogGen::Generator(options).WriteFile(dir / "reader" /
                                                  ("clean" + std::to_string(seed)));
    }
    for (UsageLogGen::Defect defect : UsageLogGen::AllDefects()) {
        UsageLogGen::Options options;
        options.entries = 3;
        options.defects.push_back({defect, 1});
        UsageLogGen::Generator(options).WriteFile(dir / "reader" /
                                                  std::string(UsageLogGen::DefectName(defect)));
    }

    int n = 0;
    for (const char* seed : {
             ":80:\nhttp://Portal/sites/a/\nportal\nSRV01",
             "10.0.0.5:443:portal\nhttps://portal/\nportal\nSRV01",
             ":81:intranet\nhttp://portal:81/sites/portal/\nportal:81\nSRV01",
             "\x01:80:\nHTTP://TITLE/IT/\ntitle\nSRV",
             "bad\nhttp://x\n\nSRV01",
             "10.0.0.5:80:\nhttp://PORTAL.example.com/Caf\xC3\xA9/\nportal.example.com\nSRV01",
         }) {
        Write(dir / "site" / ("seed" + std::to_string(n++)), seed);
    }
    return 0;
}
