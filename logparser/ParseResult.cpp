/*
 * Maps the integer codes of an import to ParseResult values, and those values to fixed English
 * sentences for the user.
 */
#include "DUVEzo/LogParser.h"

namespace DUVEzo {

// Only listed codes are cast, so a new enumerator must be added here too. Run passes its result
// through this before asking IsBadEntry, so an unlisted code would count as Failed there.
ParseResult ToParseResult(std::int32_t code) {
    switch (code) {
        case 1:
        case 0:
        case -1:
        case -2:
        case -3:
        case -4:
        case -10:
        case -11:
        case -12:
        case -13:
        case -14:
        case -20:
        case -21:
            return static_cast<ParseResult>(code);
        default:
            return ParseResult::Failed;
    }
}

// The texts are string literals, so the pointer stays valid and the caller frees nothing.
const char* Describe(ParseResult result) {
    switch (result) {
        case ParseResult::Done:
            return "the whole log was read";
        case ParseResult::Failed:
            return "the import failed; its messages say why";
        case ParseResult::LogNotOpened:
            return "the log could not be opened";
        case ParseResult::LogTooLarge:
            return "the log is too large (over 1,000,000,000 bytes) or its size cannot be read";
        case ParseResult::LogEmpty:
            return "the log is empty";
        case ParseResult::LogNotMapped:
            return "the log could not be read into memory";
        case ParseResult::EntryTooLong:
            return "an entry is longer than 2048 bytes";
        case ParseResult::NoCarriageReturn:
            return "an entry's header is not followed by a carriage return";
        case ParseResult::NoLineFeed:
            return "an entry's header is not followed by a line feed";
        case ParseResult::LengthMismatch:
            return "an entry's length does not match its texts, or the entry is cut short";
        case ParseResult::TableNotOpen:
            return "the report table is missing from the database, or the database cannot be "
                   "opened";
        // Run also gives this when it cannot hash the file up to the resume offset or start the
        // reader there.
        case ParseResult::LogChanged:
            return "the log's first bytes are not those of its recorded import";
        case ParseResult::Stopped:
            return "the import was stopped on request; the rows before the stop are stored";
    }
    // Reached only by a value cast from a number that no case names.
    return "unknown result";
}

}  // namespace DUVEzo
