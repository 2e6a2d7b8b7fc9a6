// The screen: its size in twips and the application-wide mouse pointer.
#pragma once

namespace KOLVEPreview {

enum MousePointerCode : int {
    kPointerDefault = 0,
    kPointerArrow = 1,
    kPointerCross = 2,
    kPointerIBeam = 3,
    kPointerSizeAll = 5,
    kPointerSizeNESW = 6,
    kPointerSizeNS = 7,
    kPointerSizeNWSE = 8,
    kPointerSizeWE = 9,
    kPointerUpArrow = 10,
    kPointerHourglass = 11,
    kPointerNoDrop = 12,
    kPointerArrowHourglass = 13,
    kPointerArrowQuestion = 14,
    kPointerSizeAllArrows = 15,
};

class Screen {
  public:
    // The primary screen's size, twips (1920 × 1080 pixels when there is none).
    static double Width();
    static double Height();

    // 0 gives every window its own pointer back; any other code shows that
    // pointer over the whole application. Codes not listed raise 380.
    static int MousePointer();
    static void SetMousePointer(int pointer);

    // Whether a window shown would be seen: false on the platforms that show
    // nothing (offscreen, minimal), where a window can neither paint for
    // anyone nor be answered.
    static bool WindowsAreSeen();
};

}  // namespace KOLVEPreview
