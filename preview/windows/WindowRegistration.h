// Makes the four windows the print settings record holds. Each thread that
// uses the component gets them on first use (IPrinter's constructor asks for
// them), whichever thread loaded the library.
#pragma once

#include "core/WindowInterfaces.h"

namespace KOLVEPreview {

WindowFactory PreviewWindowFactory();

// Registers the windows for the calling thread: PreviewWindowFactory() on the
// user-interface thread, CarriedWindowFactory() on any other.
void RegisterPreviewWindows();

// The same, unless the calling thread registered a factory already (a
// test's stand-in windows stay).
void EnsurePreviewWindows();

}  // namespace KOLVEPreview
