// Makes the four windows the print settings record holds. The library
// registers them for the thread that loads it; a host that prints from
// another thread calls RegisterPreviewWindows() on that thread first.
#pragma once

#include "core/WindowInterfaces.h"

namespace KOLVEPreview {

WindowFactory PreviewWindowFactory();

// Registers PreviewWindowFactory() for the calling thread.
void RegisterPreviewWindows();

}  // namespace KOLVEPreview
