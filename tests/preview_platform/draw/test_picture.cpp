/*
 * Checks that drawing steps recorded in twips come back as the right operations and the right
 * pixels. A recorder collects the steps, Finish turns them into a picture of a stated size, and
 * RasterisePicture draws that picture into an image at a scale given in pixels per twip. The tests
 * then probe single pixels at positions worked out from that scale, usually 15 twips a pixel. Text
 * is judged by where its ink lies and which colour it carries.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/draw/PictureRaster.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/draw/TextMetrics.h"

using namespace KOLVEPreview;

namespace {

constexpr unsigned kRed = 0x0000FF;  // 0x00BBGGRR
constexpr unsigned kBlue = 0xFF0000;

// Each channel may be up to 39 off, which forgives slight smoothing. A pixel half covered by red
// on white, about (255, 128, 128), matches neither colour, so the probes keep away from edges that
// may be blended.
bool IsColor(const QImage& image, int x, int y, QColor want) {
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
           std::abs(c.blue() - want.blue()) < 40;
}

// Bounding box of the pixels that are not white.
QRect InkBox(const QImage& image) {
    // Starts as a null rectangle, which a union ignores, so the first dark pixel sets the box. An
    // image without ink returns it empty, and callers must check for that.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

}  // namespace

TEST(Picture, EmptyAndBuiltPictures) {
    Picture empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_TRUE(empty.Operations().empty());
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    empty.Replay(painter);  // nothing to do, and no crash

    PictureRecorder rec;
    rec.Line(0, 0, 100, 0);
    rec.Place(empty, 5, 5);  // an empty picture adds nothing
    rec.Text(10, 20, "x", FontSpec{"Arial", 9, true});
    // The size is the caller's and is not worked out from the drawings: the line is only 100 long.
    // Finish also empties the recorder.
    const Picture pic = rec.Finish(300, 200);
    EXPECT_TRUE(rec.IsEmpty());
    EXPECT_FALSE(pic.IsEmpty());
    EXPECT_EQ(pic.Width(), 300);
    EXPECT_EQ(pic.Height(), 200);
    ASSERT_EQ(pic.Operations().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ops::Line>(pic.Operations()[0]));
    const auto& text = std::get<ops::Text>(pic.Operations()[1]);
    EXPECT_EQ(text.text, "x");
    EXPECT_EQ(text.font, (FontSpec{"Arial", 9, true}));

    const Picture copy = pic;  // shares the list
    EXPECT_EQ(&copy.Operations(), &pic.Operations());
}

TEST(Picture, ReplayMapsTwipsThroughThePaintersTransform) {
    PictureRecorder inner;
    inner.FillRect(0, 0, 150, 150, kBlue);  // top-left quarter of a 300 × 300 picture
    const Picture sub = inner.Finish(300, 300);

    PictureRecorder rec;
    // The arguments are two corners, not a corner and a size. In pixels the red area spans 10 to
    // 30 across and 20 to 40 down, so columns 9 and 31 fall just outside.
    rec.FillRect(150, 300, 450, 600, kRed);
    rec.Place(sub, 600, 600, 600, 600);  // stretched twice
    const Picture pic = rec.Finish(1500, 1500);

    // One pixel is 15 twips.
    const QImage image = RasterisePicture(pic, 1.0 / 15);
    ASSERT_EQ(image.size(), QSize(100, 100));
    EXPECT_TRUE(IsColor(image, 15, 30, Qt::red));
    EXPECT_TRUE(IsColor(image, 9, 30, Qt::white));
    EXPECT_TRUE(IsColor(image, 31, 30, Qt::white));
    // The placed quarter covers (600..900) twips = pixels 40..60.
    EXPECT_TRUE(IsColor(image, 41, 41, Qt::blue));
    EXPECT_TRUE(IsColor(image, 58, 58, Qt::blue));
    EXPECT_TRUE(IsColor(image, 62, 50, Qt::white));
    EXPECT_TRUE(IsColor(image, 50, 38, Qt::white));
}

TEST(Picture, RasterisedForDenseScreensAtTheirPixelRatio) {
    PictureRecorder rec;
    rec.FillRect(0, 0, 1500, 750, kRed);
    const Picture pic = rec.Finish(1500, 1500);
    // 1500 twips make 100 pixels, and the ratio of 2 doubles that to 200. The fill ends at 750
    // twips, now row 100, so rows 99 and 101 lie on either side of its edge.
    const QImage image = RasterisePicture(pic, 1.0 / 15, 2);
    EXPECT_EQ(image.size(), QSize(200, 200));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_TRUE(IsColor(image, 100, 99, Qt::red));
    EXPECT_TRUE(IsColor(image, 100, 101, Qt::white));
    EXPECT_TRUE(RasterisePicture(Picture(), 1.0 / 15).isNull());
}

TEST(Picture, BatchedLinesAndTextsKeepTheirOwnColours) {
    PictureRecorder rec;
    // Each line is 30 twips or 2 pixels thick, centred on 10, 20 and 30. Red comes back after
    // blue, so drawing lines in batches must not merge their colours.
    rec.Line(0, 150, 1500, 150, kRed, 30);
    rec.Line(0, 300, 1500, 300, kBlue, 30);
    rec.Line(0, 450, 1500, 450, kRed, 30);
    // Full blocks, so the ink is solid where the glyph is.
    const FontSpec font{"Courier New", 30, false};
    rec.Text(0, 600, QString(QChar(0x2588)), font, kBlue);  // shaped by Qt
    // Both marks share font and top and start at pixels 0 and 50. A glyph is about 24 pixels wide,
    // so each counting window below holds one mark, and a single count of the other colour there
    // is a mix-up.
    rec.Text(0, 1500, "#", font, kRed);
    rec.Text(750, 1500, "#", font, kBlue);
    const QImage image = RasterisePicture(rec.Finish(1500, 2400), 1.0 / 15);
    EXPECT_TRUE(IsColor(image, 50, 10, Qt::red));
    EXPECT_TRUE(IsColor(image, 50, 20, Qt::blue));
    EXPECT_TRUE(IsColor(image, 50, 30, Qt::red));
    EXPECT_TRUE(IsColor(image, 50, 25, Qt::white));

    // The texts' ink: which colour the pixels of each glyph carry.
    auto inkColour = [&](int x0, int x1, int y0, int y1) {
        int red = 0, blue = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                red += IsColor(image, x, y, Qt::red);
                blue += IsColor(image, x, y, Qt::blue);
            }
        }
        return std::pair{red, blue};
    };
    const auto block = inkColour(0, 30, 40, 90);
    EXPECT_GT(block.second, 50);
    EXPECT_EQ(block.first, 0);
    const auto left = inkColour(0, 40, 100, 160);
    EXPECT_GT(left.first, 20);
    EXPECT_EQ(left.second, 0);
    const auto right = inkColour(50, 100, 100, 160);
    EXPECT_GT(right.second, 20);
    EXPECT_EQ(right.first, 0);
}

TEST(Picture, OutlineFromOriginToSizeStaysInside) {
    PictureRecorder rec;
    // The far corner maps to pixel (100, 50), one past the last column and row. The outline must
    // still appear in column 99 and row 49 instead of being cut off.
    rec.Rect(0, 0, 1500, 750);
    const QImage image = RasterisePicture(rec.Finish(1500, 750), 1.0 / 15);
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_TRUE(IsColor(image, 50, 0, Qt::black));
    EXPECT_TRUE(IsColor(image, 50, 49, Qt::black));
    EXPECT_TRUE(IsColor(image, 0, 25, Qt::black));
    EXPECT_TRUE(IsColor(image, 99, 25, Qt::black));
    EXPECT_TRUE(IsColor(image, 50, 25, Qt::white));
}

TEST(Picture, TextSitsInItsLineBoxBelowTheGivenTop) {
    const FontSpec font{"Arial", 20, false};
    PictureRecorder rec;
    rec.Text(1500, 1500, "MMMM", font);
    const Picture pic = rec.Finish(6000, 3000);
    // Four pixels a screen pixel, so the ink box is measured closely.
    const double scale = 4.0 / 15;
    const QRect ink = InkBox(RasterisePicture(pic, scale));
    ASSERT_FALSE(ink.isEmpty());
    const double left = ink.left() / scale, top = ink.top() / scale;
    // QRect's right and bottom name the last inked pixel, so one is added to reach its outer edge
    // before going back to twips.
    const double right = (ink.right() + 1) / scale, bottom = (ink.bottom() + 1) / scale;
    const double width = TextWidth(font, "MMMM");
    const double height = TextHeight(font, "MMMM");
    EXPECT_NEAR(left, 1500, 60);  // the side bearing of M
    EXPECT_NEAR(right, 1500 + width, 80);
    EXPECT_GT(top, 1500);  // capitals start below the ascent line
    EXPECT_LT(bottom, 1500 + height);
    // M has no descender, so its lowest ink marks the baseline, one ascent below the given top.
    // The tolerance of 20 twips is a little over five pixels at this scale.
    EXPECT_NEAR(bottom, 1500 + ThreadFontCache().Get(font).ascent, 20);  // on the baseline
}
