// What libZorvatData shows its hosts; everything else stays inside it.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZORVAT_DATA_EXPORT __attribute__((visibility("default")))
#else
#define ZORVAT_DATA_EXPORT
#endif
