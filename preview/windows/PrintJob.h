// The direct print's job: lay the report out and print every page while the
// status window's label and bar follow the pages. It runs on whichever thread
// asked for the print; the window it reports to may live on another.
#pragma once

#include "core/WindowInterfaces.h"

namespace KOLVEPreview {

class PictureBox;

// Reports a failure once and returns either way; grid and box are the status
// window's work surfaces.
void RunPrintJob(PrintStatusWindow& status, GridControl& grid, PictureBox& box);

}  // namespace KOLVEPreview
