// Writes small seed corpora for the fuzz targets into DIR/reader and
// DIR/site: valid logs of a few entries, and typical bindings and addresses.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put16(std::string& b, std::size_t at, std::size_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

std::string Entry(const std::vector<std::string>& texts) {
    std::string e(84, '\0');
    std::size_t total = 91;
    for (const std::string& t : texts) {
        total += t.size();
    }
    Put16(e, 6, total);
    const std::size_t lengthAt[7] = {8, 10, 12, 22, 24, 26, 28};
    for (std::size_t i = 0; i < 7; ++i) {
        Put16(e, lengthAt[i], texts[i].size());
    }
    e[36] = '\r';
    e[37] = '\n';
    e.replace(75, 8, "12:34:56");
    for (const std::string& t : texts) {
        e += t;
        e += '\0';
    }
    return e;
}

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

    const std::string a = Entry({"http://portal", "sites/a", "Lists/Tasks/AllItems.aspx",
                                 "DOMAIN\\user", "ID=1", "http://portal/", "Mozilla/4.0"});
    const std::string b =
        Entry({"http://10.0.0.5", "", "Caf\xE9.doc", "DOMAIN\\J\xF6rg", "", "", ""});
    const std::string empty = Entry({"", "", "", "", "", "", ""});
    Write(dir / "reader" / "one", a);
    Write(dir / "reader" / "three", a + b + empty);
    Write(dir / "reader" / "trailing", a + std::string(20, '\r'));
    Write(dir / "reader" / "cut", (a + b).substr(0, a.size() + 50));

    int n = 0;
    for (const char* seed : {
             ":80:\nhttp://Portal/sites/a/\nportal\nSRV01",
             "10.0.0.5:443:portal\nhttps://portal/\nportal\nSRV01",
             ":81:intranet\nhttp://portal:81/sites/portal/\nportal:81\nSRV01",
             "\x01:80:\nHTTP://TITLE/IT/\ntitle\nSRV",
             "bad\nhttp://x\n\nSRV01",
         }) {
        Write(dir / "site" / ("seed" + std::to_string(n++)), seed);
    }
    return 0;
}
