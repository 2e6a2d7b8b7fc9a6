/*
 * Checks how a picture box turns properties and drawing calls into recorded operations, an image
 * and a Qt widget. The box keeps its picture apart from what is drawn over it: Image puts the
 * picture first and the kept drawings after it, and setting a new picture drops those drawings.
 * Drawing calls share a current position, which Print and Line move on. A widget exists once a
 * parent window is given, and the box goes on working without one.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "PlatformTestSupport.h"
#include "platform/base/PlatformError.h"
#include "platform/draw/PictureBox.h"
#include "platform/draw/PictureRecorder.h"

using namespace KOLVEPreview;

namespace {

Picture Filled(double w, double h, unsigned color) {
    PictureRecorder rec;
    rec.FillRect(0, 0, w, h, color);
    return rec.Finish(w, h);
}

}  // namespace

TEST(PictureBox, ImageIsThePictureWithEverythingDrawnOnIt) {
    PictureBox box;
    box.SetAutoRedraw(true);
    box.Move(0, 0, 3000, 2000);
    const Picture background = Filled(1000, 1000, 0xFF);
    // Has to come before the drawing calls, because setting a picture discards what was drawn so
    // far.
    box.SetPicture(background);
    box.Line(0, 0, 3000, 0);
    box.SetCurrentX(100);
    box.SetCurrentY(200);
    box.Print("Hello");

    const Picture image = box.Image();
    EXPECT_EQ(image.Width(), 3000);
    EXPECT_EQ(image.Height(), 2000);
    ASSERT_EQ(image.Operations().size(), 3u);
    const auto& place = std::get<ops::Place>(image.Operations()[0]);
    // The background goes in as one nested picture at its own size of 1000, neither flattened into
    // its steps nor stretched to the box's 3000.
    EXPECT_EQ(place.picture->Operations().size(), background.Operations().size());
    EXPECT_EQ(place.w, 1000);
    const auto& text = std::get<ops::Text>(image.Operations()[2]);
    EXPECT_EQ(text.x, 100);
    EXPECT_EQ(text.y, 200);

    // A new picture, or none, drops what was drawn.
    box.SetPicture(Picture());
    EXPECT_TRUE(box.GetPicture().IsEmpty());
    EXPECT_TRUE(box.Image().Operations().empty());
}

TEST(PictureBox, ClsDropsDrawingsButKeepsThePicture) {
    PictureBox box;
    box.SetAutoRedraw(true);
    box.SetPicture(Filled(500, 500, 0));
    box.Line(0, 0, 10, 10);
    box.Cls();
    // The line left the position at (10, 10), so zeros here show that Cls resets it as well.
    EXPECT_EQ(box.CurrentX(), 0);
    EXPECT_EQ(box.CurrentY(), 0);
    EXPECT_EQ(box.Image().Operations().size(), 1u);
}

TEST(PictureBox, OnlyPersistentDrawingsReachTheImage) {
    PictureBox box;
    box.Line(0, 0, 10, 10);  // AutoRedraw off: shown, not kept
    box.SetAutoRedraw(true);
    box.Line(0, 0, 20, 20);
    EXPECT_EQ(box.Image().Operations().size(), 1u);
    // Face has both lines. Turning AutoRedraw on later does not bring the first one into the
    // image.
    EXPECT_EQ(box.Face().Operations().size(), 2u);
}

TEST(PictureBox, DrawingAreaIsTheBoxLessItsBorder) {
    // The loss counts both sides. At 15 twips a pixel, 30 is one pixel on each side and 60 is two;
    // without a border the appearance makes no difference.
    const struct {
        int border, appearance;
        double less;
    } cases[] = {{0, 1, 0}, {1, 0, 30}, {1, 1, 60}};
    for (const auto& c : cases) {
        PictureBox box;
        box.SetBorderStyle(c.border);
        box.SetAppearance(c.appearance);
        box.Move(0, 0, 4935, 2535);
        EXPECT_EQ(box.ScaleWidth(), 4935 - c.less);
        EXPECT_EQ(box.ScaleHeight(), 2535 - c.less);
    }
}

TEST(PictureBox, AutoSizeFollowsThePictureAndFramingDoesNotGrowIt) {
    PictureBox box;
    box.SetBorderStyle(1);
    box.SetAppearance(0);
    box.SetAutoSize(true);
    box.SetAutoRedraw(true);
    box.SetPicture(Filled(4000, 2500, 0xFF00));
    // The picture sets the drawing area and the border is added outside it: 4000 + 30.
    EXPECT_EQ(box.Width(), 4030);
    EXPECT_EQ(box.ScaleWidth(), 4000);
    EXPECT_EQ(box.ScaleHeight(), 2500);

    // The preview frames its grid picture this way.
    box.LineBox(0, 0, box.ScaleWidth(), box.ScaleHeight(), 0);
    // The image has the size of the drawing area, not of the whole box, so AutoSize arrives at
    // 4000 again. Otherwise each framing would add another 30. The frame now belongs to the
    // picture, and the list of drawings is empty.
    box.SetPicture(box.Image());
    EXPECT_EQ(box.ScaleWidth(), 4000);
    const auto& ops = box.GetPicture().Operations();
    ASSERT_EQ(ops.size(), 2u);
    // Before :: the name still means the namespace, since that lookup passes over the local
    // variable.
    const auto& frame = std::get<ops::Rect>(ops[1]);
    EXPECT_EQ(frame.x2, 4000);
    EXPECT_EQ(frame.y2, 2500);
    EXPECT_TRUE(box.Drawings().empty());
}

TEST(PictureBox, DrawingCallsBecomeOperations) {
    PictureBox box;
    box.SetAutoRedraw(true);
    box.SetFontName("Times New Roman");
    box.SetFontSize(12);
    box.SetFontBold(true);
    box.SetCurrentX(300);
    box.SetCurrentY(700);
    const double height = box.TextHeight("Title");
    box.Print("Title");
    EXPECT_EQ(box.CurrentX(), 0);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 700 + height);

    box.Line(10, 20, 30, 40, 0xFF);
    EXPECT_EQ(box.CurrentX(), 30);
    EXPECT_EQ(box.CurrentY(), 40);
    box.LineBox(0, 0, 100, 50, 0, true);
    const Picture sub = Filled(200, 100, 0);
    // Without a size the picture keeps its own 200 by 100; the next call stretches it to 400 by
    // 300.
    box.PaintPicture(sub, 50, 60);
    box.PaintPicture(sub, 500, 100, 400, 300);

    const auto& ops = box.Drawings();
    ASSERT_EQ(ops.size(), 5u);
    const auto& text = std::get<ops::Text>(ops[0]);
    EXPECT_EQ(text.text, "Title");
    EXPECT_EQ(text.font, (FontSpec{"Times New Roman", 12, true}));
    EXPECT_EQ((std::pair{text.x, text.y}), (std::pair{300.0, 700.0}));
    EXPECT_EQ(std::get<ops::Line>(ops[1]).color, 0xFFu);
    EXPECT_TRUE(std::holds_alternative<ops::FillRect>(ops[2]));
    const auto& own = std::get<ops::Place>(ops[3]);
    EXPECT_EQ((std::array{own.x, own.y, own.w, own.h}), (std::array{50.0, 60.0, 200.0, 100.0}));
    const auto& stretched = std::get<ops::Place>(ops[4]);
    EXPECT_EQ((std::array{stretched.w, stretched.h}), (std::array{400.0, 300.0}));
}

TEST(PictureBox, PrintOfSeveralLinesStartsEachAtTheLeft) {
    PictureBox box;
    box.SetAutoRedraw(true);
    box.SetCurrentX(500);
    box.SetCurrentY(100);
    const double height = box.TextHeight("one\ntwo");
    box.Print("one\ntwo");
    ASSERT_EQ(box.Drawings().size(), 2u);
    const auto& second = std::get<ops::Text>(box.Drawings()[1]);
    // Only the first line uses the current x of 500; a line break goes back to 0.
    EXPECT_EQ(second.x, 0);
    EXPECT_GT(second.y, 100);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 100 + height);
}

TEST(PictureBox, ScaleOriginShiftsDrawing) {
    PictureBox box;
    box.SetAutoRedraw(true);
    box.SetScaleLeft(100);
    box.SetScaleTop(50);
    // Operations are stored relative to the scale origin: 100 - 100 and 50 - 50 give 0, 200 - 100
    // and 150 - 50 give 100.
    box.Line(100, 50, 200, 150);
    const auto& line = std::get<ops::Line>(box.Drawings()[0]);
    EXPECT_EQ((std::array{line.x1, line.y1, line.x2, line.y2}),
              (std::array{0.0, 0.0, 100.0, 100.0}));
}

TEST(PictureBox, BadValuesRaiseInvalidPropertyValue) {
    PictureBox box;
    EXPECT_EQ(platformtest::ErrorNumber([&] { box.SetWidth(-1); }), 380);
    EXPECT_EQ(platformtest::ErrorNumber([&] { box.SetFontSize(0); }), 380);
    EXPECT_EQ(platformtest::ErrorNumber([&] { box.SetFontName(""); }), 380);
    EXPECT_EQ(platformtest::ErrorNumber([&] { box.SetBorderStyle(3); }), 380);
    EXPECT_EQ(platformtest::ErrorNumber([&] { box.Line(0, 0, std::nan(""), 0); }), 380);
    // A refused value leaves the default width in place, and the line with a NaN end records
    // nothing.
    EXPECT_EQ(box.Width(), 1500);  // unchanged
    EXPECT_TRUE(box.Drawings().empty());
}

TEST(PictureBoxWidget, IsPlacedInTwipsAndShowsTheImage) {
    QWidget window;
    window.resize(400, 300);
    PictureBox box;
    box.SetAutoRedraw(true);
    box.Move(1500, 750, 3000, 1500);
    QWidget* face = box.Widget(&window);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(box.hWnd(), face);
    // At 15 twips a pixel, 1500 and 750 become 100 and 50, and 3000 by 1500 becomes 200 by 100.
    EXPECT_EQ(face->geometry(), QRect(100, 50, 200, 100));
    box.LineBox(0, 0, 1500, 1500, 0x0000FF, true);  // red left half

    const QImage shot = face->grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(150, 50), QColor(Qt::white));

    box.SetVisible(false);
    // The window is never shown, so isVisible would be false in either case; isVisibleTo tells
    // whether the box itself was hidden.
    EXPECT_FALSE(face->isVisibleTo(&window));
}

TEST(PictureBoxWidget, ReportsMouseButtonsInTwips) {
    QWidget window;
    PictureBox box;
    box.Move(0, 0, 3000, 3000);
    int button = 0;
    double x = 0, y = 0;
    box.onMouseDown = [&](int b, int, double px, double py) {
        button = b;
        x = px;
        y = py;
    };
    window.show();
    // Pixel (10, 20) times 15 gives the expected 150 and 300 twips.
    QTest::mouseClick(box.Widget(&window), Qt::RightButton, {}, QPoint(10, 20));
    EXPECT_EQ(button, 2);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 300);
}

TEST(PictureBoxWidget, SurvivesItsParentGoingFirst) {
    PictureBox box;
    {
        QWidget window;
        box.Widget(&window);
    }
    // Qt deletes child widgets with their parent, so the box, which outlives the window, must
    // notice the loss instead of keeping a dangling pointer. It can then make a new widget in
    // another window.
    EXPECT_EQ(box.hWnd(), nullptr);
    box.Line(0, 0, 1, 1);  // no widget to update
    QWidget again;
    EXPECT_NE(box.Widget(&again), nullptr);
}
