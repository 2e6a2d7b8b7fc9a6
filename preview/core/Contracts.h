// The contracts of the layer below, as the engine and the windows name them:
// the error type, pictures, drawing surfaces and the grid control.
#pragma once

#include "platform/DrawingSurface.h"
#include "platform/GridControl.h"
#include "platform/Picture.h"
#include "platform/PlatformError.h"

namespace KOLVEPreview::core {
using KOLVEPreview::DrawingSurface;
using KOLVEPreview::GridControl;
using KOLVEPreview::Picture;
using KOLVEPreview::PlatformError;
using KOLVEPreview::PrinterSurface;
}  // namespace KOLVEPreview::core
