// The platform layer's message boxes are the public ones.
#pragma once

#include <KOLVEPreview/MessageBox.h>
