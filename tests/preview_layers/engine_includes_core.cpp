// Reaches the layers below through the engine's own include roots.
#include "core/PrintControlVariables.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/draw/PictureBox.h"
