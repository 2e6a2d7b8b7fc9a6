#include "windows/ScrollRange.h"

#include <cmath>

#include "core/Numeric.h"

namespace KOLVEPreview {

ScrollRange ScrollRangeFor(double overhang) {
    ScrollRange r;
    const double whole = RoundHalfEven(std::abs(overhang));
    // Coarser steps keep the whole sheet reachable within 16-bit values.
    r.unit = whole > 32767 ? std::ceil(whole / 32767) : 1;
    r.max = ToInteger(whole / r.unit);
    const qint16 large = ToInteger(r.max / 25.0);
    r.largeChange = large > 0 ? large : 1;
    return r;
}

}  // namespace KOLVEPreview
