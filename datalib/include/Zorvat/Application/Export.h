// What libZorvatData shows its hosts; everything else stays inside it.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZORVAT_DATA_EXPORT __attribute__((visibility("default")))
#define ZORVAT_DATA_NO_EXPORT __attribute__((visibility("hidden")))
#else
#define ZORVAT_DATA_EXPORT
#define ZORVAT_DATA_NO_EXPORT
#endif
