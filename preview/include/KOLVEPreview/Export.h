/* What libKOLVEPreview shows its hosts; everything else stays inside it.
 * Plain C, so that kolve_preview.h can use it. */
#ifndef KOLVE_PREVIEW_EXPORT_H
#define KOLVE_PREVIEW_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define KOLVE_PREVIEW_EXPORT __attribute__((visibility("default")))
#else
#define KOLVE_PREVIEW_EXPORT
#endif

#endif
