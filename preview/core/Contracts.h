// The contracts of the layer below, as the engine and the windows name them:
// the error type, pictures, drawing surfaces and the grid control.
#pragma once

#include "platform/base/PlatformError.h"
#include "platform/draw/DrawingSurface.h"
#include "platform/draw/Picture.h"
#include "platform/grid/GridControl.h"

namespace KOLVEPreview::core {
using KOLVEPreview::DrawingSurface;
using KOLVEPreview::GridControl;
using KOLVEPreview::Picture;
using KOLVEPreview::PlatformError;
using KOLVEPreview::PrinterSurface;
}  // namespace KOLVEPreview::core
