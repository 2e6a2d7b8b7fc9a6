// The platform layer's error type is the public one.
#pragma once

#include <KOLVEPreview/PlatformError.h>
