// The scroll range of the actual-size view for overhangs a bar can and
// cannot hold.
#include <gtest/gtest.h>

#include "windows/ScrollRange.h"

namespace KOLVEPreview::testing {
namespace {

TEST(ScrollRangeTest, CoversTheWholeOverhang) {
    struct Case {
        double overhang;
        int max, largeChange;
        double unit;
    };
    const Case cases[] = {
        {0, 0, 1, 1},
        {12, 12, 1, 1},     // a 25th would be 0
        {-12.5, 12, 1, 1},  // the absolute length, halves to even
        {13, 13, 1, 1},
        {4320, 4320, 173, 1},
        {32767, 32767, 1311, 1},
        {32768, 16384, 655, 2},  // past 16 bits: two twips a step
        {100000, 25000, 1000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overhang);
        const ScrollRange r = ScrollRangeFor(c.overhang);
        EXPECT_EQ(r.max, c.max);
        EXPECT_EQ(r.largeChange, c.largeChange);
        EXPECT_EQ(r.unit, c.unit);
        EXPECT_GE(r.max * r.unit, std::abs(c.overhang) - 0.5);  // the far edge is reachable
    }
}

}  // namespace
}  // namespace KOLVEPreview::testing
