// The C face of DUVEzo::LogParser. No C++ exception crosses it.
#include <DUVEzo/LogParser.h>
#include <DUVEzo/kolve_parser.h>
#include <Zorvat/Application/Data.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

// The handle C callers hold: one parser together with the callback and context that receive its
// messages. The callback installed below captures the handle's address, so a handle has to stay
// where Create allocated it until Release.
struct kolve_parser {
    DUVEzo::LogParser parser;
    kolve_parser_message_handler handler = nullptr;
    void* context = nullptr;

    // Serves both the parser's forwarded messages and the schema call's own errors. The handler
    // gets a pointer into message, so a host that wants the text after its callback returns must
    // copy it.
    void Tell(const std::string& message) const {
        if (handler != nullptr) {
            handler(context, message.c_str());
        } else {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    }
};

namespace {

// Constructing a std::string from a null pointer is undefined, so a null argument becomes an empty
// string here.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

extern "C" {

kolve_parser* KOLVEParser_Create(void) {
    try {
        return new kolve_parser();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A null handle is accepted, since delete ignores it.
void KOLVEParser_Release(kolve_parser* parser) {
    delete parser;
}

void KOLVEParser_SetMessageHandler(kolve_parser* parser, kolve_parser_message_handler handler,
                                   void* context) {
    if (parser == nullptr) {
        return;
    }
    // Stored before the callback is installed: Tell reads both fields when a message arrives, not
    // when the lambda is made.
    parser->handler = handler;
    parser->context = context;
    try {
        if (handler == nullptr) {
            // An empty function puts the parser back on its default, one line on standard error.
            parser->parser.SetMessageHandler({});
        } else {
            // The copy adds the terminating NUL that a string_view doesn't promise and the C
            // handler needs.
            parser->parser.SetMessageHandler(
                [parser](std::string_view message) { parser->Tell(std::string(message)); });
        }
    } catch (const std::exception&) {
        // Only memory can run out here; the parser keeps its handler.
    }
}

void KOLVEParser_SetFarmFile(kolve_parser* parser, const char* path) {
    if (parser == nullptr) {
        return;
    }
    try {
        parser->parser.SetFarmFile(Text(path));
    } catch (const std::exception&) {
    }
}

int32_t KOLVEParser_Parse(kolve_parser* parser, const char* reportName, const char* filePath,
                          const char* databasePath, const char* date, const char* webURL,
                          const char* listName, const char* rootFolderName, int32_t type) {
    if (parser == nullptr) {
        return 0;
    }
    try {
        return parser->parser.Parse(Text(reportName), Text(filePath), Text(databasePath),
                                    Text(date), Text(webURL), Text(listName), Text(rootFolderName),
                                    type);
    } catch (const std::exception&) {
        return 0;  // the arguments' copies could not be made
    }
}

int32_t KOLVEParser_Import(kolve_parser* parser, const char* reportName, const char* filePath,
                           const char* databasePath, const char* date, const char* webURL,
                           const char* listName, const char* rootFolderName, int32_t type) {
    if (parser == nullptr) {
        return 0;
    }
    try {
        // The braces fill ParseRequest by position. Seven neighbours are strings, so a swapped
        // pair would still compile. Settings stay at their defaults, so the call waits for another
        // importer of the same log.
        return parser->parser.Import({Text(reportName), Text(filePath), Text(databasePath),
                                      Text(date), Text(webURL), Text(listName),
                                      Text(rootFolderName), type});
    } catch (const std::exception&) {
        return 0;  // the arguments' copies could not be made
    }
}

const char* KOLVEParser_Describe(int32_t result) {
    const DUVEzo::ParseResult known = DUVEzo::ToParseResult(result);
    // Unknown codes also map to Failed, whose value is 0: 5 becomes Failed but isn't 0, so it gets
    // the text below, while a real 0 goes on to Describe.
    if (known == DUVEzo::ParseResult::Failed && result != 0) {
        return "not a result of the import";
    }
    return DUVEzo::Describe(known);
}

uint64_t KOLVEParser_RowsAdded(const kolve_parser* parser) {
    return parser != nullptr ? parser->parser.RowsAdded() : 0;
}

// The handle only carries messages here; with a null one the work is the same and a failure shows
// only as 0.
int32_t KOLVEParser_CreateReportSchema(kolve_parser* parser, const char* databasePath) {
    using namespace Zorvat::Application::Data;
    try {
        AdoConnection connection(Text(databasePath));
        if (!connection.OpenOrCreate()) {
            if (parser != nullptr) {
                parser->Tell("cannot open " + Text(databasePath) + ": " + connection.LastError());
            }
            return 0;
        }
        CreateReportSchema(connection);
        connection.Close();
        return 1;
    } catch (const std::exception& error) {
        if (parser != nullptr) {
            parser->Tell(error.what());
        }
        return 0;
    }
}

}  // extern "C"
