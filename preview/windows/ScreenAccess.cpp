/*
 * Hands each call straight to the platform's Screen and keeps no state of its own.
 */
#include "windows/ScreenAccess.h"

#include "platform/forms/Screen.h"

namespace KOLVEPreview::screen {

double Width() {
    return Screen::Width();
}
double Height() {
    return Screen::Height();
}
void SetMousePointer(int pointer) {
    Screen::SetMousePointer(pointer);
}

}  // namespace KOLVEPreview::screen
