// What libKOLVEParser shows its hosts; everything else stays inside it.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define KOLVE_PARSER_EXPORT __attribute__((visibility("default")))
#else
#define KOLVE_PARSER_EXPORT
#endif
