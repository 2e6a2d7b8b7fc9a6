// A C++ host of libKOLVEParser: creates the report tables with the data
// library and imports one usage log into the hits summary of an SQLite
// database, exactly once. C++17 is all the headers ask for.
//
//   parser-cpp LOG DB [FARM]
#include <DUVEzo/LogParser.h>
#include <Zorvat/Application/Data.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: parser-cpp LOG DB [FARM]\n");
        return 2;
    }
    const std::string log = argv[1], db = argv[2];
    try {
        Zorvat::Application::Data::AdoConnection connection(db);
        if (!connection.OpenOrCreate()) {
            std::fprintf(stderr, "cannot open %s: %s\n", db.c_str(),
                         connection.LastError().c_str());
            return 1;
        }
        Zorvat::Application::Data::CreateReportSchema(connection);
        connection.Close();
    } catch (const Zorvat::Application::Data::DataError& error) {
        std::fprintf(stderr, "%s: %s\n", db.c_str(), error.what());
        return 1;
    }

    DUVEzo::LogParser parser;
    parser.SetMessageHandler([](std::string_view message) {
        std::fprintf(stderr, "import: %.*s\n", static_cast<int>(message.size()), message.data());
    });
    if (argc > 3) {
        parser.SetFarmFile(argv[3]);
    }
    // Type 2: the web http://portal alone.
    DUVEzo::ParseRequest request;
    request.ReportName = "Hits Summary";
    request.filePath = log;
    request.databasePath = db;
    request.date = "2026-12-22";
    request.webURL = "http://portal";
    request.Type = 2;
    const std::int32_t result = parser.Import(request);
    std::printf("result %d, %llu rows added\n", static_cast<int>(result),
                static_cast<unsigned long long>(parser.RowsAdded()));
    if (parser.LastImport().alreadyImported) {
        std::printf("already imported: nothing new since\n");
    } else if (result != 1) {
        std::fprintf(stderr, "import: %s\n", DUVEzo::Describe(DUVEzo::ToParseResult(result)));
    }
    return result == 1 ? 0 : 1;
}
