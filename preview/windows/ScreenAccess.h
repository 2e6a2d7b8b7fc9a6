// The screen's size and application-wide pointer, for the windows. Kept in a
// unit of its own: platform/Screen.h and platform/Form.h both name the
// pointer codes, so one translation unit cannot include both.
#pragma once

namespace KOLVEPreview::screen {

double Width();
double Height();
void SetMousePointer(int pointer);

}  // namespace KOLVEPreview::screen
