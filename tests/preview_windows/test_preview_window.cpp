// The preview window: opening, navigation, the two views, scrolling, keys,
// the pop-up menu and Close.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "WindowsFixture.h"
#include "platform/forms/WindowUpdateLock.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {
namespace {

using PreviewWindowTest = WindowsTest;

std::vector<bool> MoveStates(frmPreview& p) {
    return {p.cmdMove(MoveButton::First).isEnabled(), p.cmdMove(MoveButton::Previous).isEnabled(),
            p.cmdMove(MoveButton::Next).isEnabled(), p.cmdMove(MoveButton::Last).isEnabled()};
}

// The first data cell of the page on screen, as the composed sheet holds it.
QString FirstCellOfPage(int page) {
    const DataInfoRec& r = Settings().DataInfo(page);
    return QStringLiteral("r%1c%2").arg(r.sSRow).arg(r.sSCol);
}

TEST_F(PreviewWindowTest, OpensOnPageOneInTheFittedView) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        const int pages = Settings().iTotalPages;
        ASSERT_GE(pages, 3);
        EXPECT_EQ(p.lbPageNo().text(), QStringLiteral("Page 1 of %1").arg(pages));
        EXPECT_EQ(MoveStates(p), (std::vector<bool>{false, false, true, true}));
        EXPECT_EQ(p.Caption(), "Print Preview  [ Recorder ]");
        EXPECT_EQ(LockedWindow(), nullptr);
        EXPECT_EQ(p.MousePointer(), kPointerDefault);

        // Fitted: the largest whole percentage of the drawing area that
        // leaves 120 of room, centred; no scroll bars.
        EXPECT_TRUE(p.FitToWindow());
        EXPECT_EQ(p.cmdOperations(2).text(), "&Zoom In");
        EXPECT_FALSE(p.HS().isEnabled());
        EXPECT_FALSE(p.VS().isEnabled());
        PictureBox& base = p.pbBase();
        PictureBox& page = p.pbData();
        EXPECT_LE(page.Height(), base.ScaleHeight() - 120);
        EXPECT_LE(page.Width(), base.ScaleWidth() - 120);
        EXPECT_GT(page.Height(), (base.ScaleHeight() - 120) * 0.95);
        EXPECT_NEAR(page.Width() / page.Height(), printer->ScaleWidth() / printer->ScaleHeight(),
                    0.01);
        EXPECT_DOUBLE_EQ(page.Left(), (base.ScaleWidth() - page.Width() - 60) / 2);
        EXPECT_DOUBLE_EQ(page.Top(), (base.ScaleHeight() - page.Height() - 60) / 2);

        // The composed sheet holds page 1's cells and its page number.
        const QStringList texts = TextsOf(p.pbTempData().GetPicture());
        EXPECT_TRUE(texts.contains("r1c1"));
        EXPECT_TRUE(texts.contains(QStringLiteral("Page 1 of %1").arg(pages)));
        EXPECT_DOUBLE_EQ(p.pbTempData().Width(), printer->Width());
        SavePng(p.Widget(), QStringLiteral("preview"));
    });
}

TEST_F(PreviewWindowTest, ControlsReadLeftToRightAboveTheViewport) {
    MakeReport(10, 2);
    WithPreview([&](frmPreview& p) {
        // The commands, then the page steps, then the page label: one row,
        // all of it above the viewport and in the window. Neighbours overlap
        // by less than a pixel at most (the design has two commands share
        // their edge).
        std::vector<const QWidget*> row;
        const char* operations[] = {"&Print", "&Setup", "&Zoom In", "&Option", "&Close"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(p.cmdOperations(i).text(), operations[i]);
            row.push_back(&p.cmdOperations(i));
        }
        const std::pair<MoveButton, const char*> moves[] = {{MoveButton::First, "|<"},
                                                            {MoveButton::Previous, "<<"},
                                                            {MoveButton::Next, ">>"},
                                                            {MoveButton::Last, ">|"}};
        for (const auto& [button, caption] : moves) {
            EXPECT_EQ(p.cmdMove(button).text(), caption);
            row.push_back(&p.cmdMove(button));
        }
        row.push_back(&p.lbPageNo());
        double rightOfPrevious = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(i);
            const TwipsRect r = twips::Geometry(*row[i]);
            EXPECT_GT(r.width, 0);
            EXPECT_GT(r.left, rightOfPrevious - 15);
            EXPECT_LE(r.top + r.height, p.pbBase().Top());
            EXPECT_LE(r.left + r.width, p.ScaleWidth());
            rightOfPrevious = r.left + r.width;
        }
        // The layout rule: the viewport under the buttons, the bars beside it.
        EXPECT_EQ(p.pbBase().Top(), 425);
        EXPECT_EQ(p.pbBase().Left(), 0);
        EXPECT_EQ(p.pbBase().Width(), p.ScaleWidth() - twips::Width(p.VS()));
        EXPECT_EQ(p.pbBase().Height(), p.ScaleHeight() - (425 + twips::Height(p.HS())));
        EXPECT_EQ(twips::Left(p.VS()), p.pbBase().Width());
        EXPECT_EQ(twips::Top(p.HS()), 425 + p.pbBase().Height());
        EXPECT_EQ(p.PrintPopup().title(), "PrintPopMenu");
    });
}

TEST_F(PreviewWindowTest, OnePageReportHasNoNavigation) {
    // The one-page mode, and a row cut that yields a single page (one row
    // taller than the page).
    for (const double tallRow : {0.0, 14000.0}) {
        SCOPED_TRACE(tallRow);
        MakeReport(tallRow > 0 ? 1 : 5, 3);
        if (tallRow > 0) {
            grid->SetRowHeight(1, tallRow);
        }
        WithPreview([&](frmPreview& p) {
            EXPECT_EQ(Settings().iLayoutMode == 2, tallRow == 0);
            EXPECT_EQ(p.lbPageNo().text(), "Page 1 of 1");
            EXPECT_EQ(MoveStates(p), (std::vector<bool>{false, false, false, false}));
        });
    }
}

TEST_F(PreviewWindowTest, NavigatesToTheLastPageAndBack) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        const int n = Settings().iTotalPages;
        struct Step {
            MoveButton button;
            int page;
            std::vector<bool> buttons;
        };
        const Step steps[] = {
            {MoveButton::Last, n, {true, true, false, false}},
            {MoveButton::Previous, n - 1, {true, true, true, true}},  // from the last
            {MoveButton::Next, n, {true, true, false, false}},        // onto the last
            {MoveButton::First, 1, {false, false, true, true}},
            {MoveButton::Next, 2, {true, true, true, true}},
            {MoveButton::Previous, 1, {false, false, true, true}},  // onto the first
        };
        for (const Step& step : steps) {
            Click(p.cmdMove(step.button));
            ASSERT_TRUE(p.IsLoaded());
            EXPECT_EQ(Settings().iCurrPage, step.page);
            EXPECT_EQ(p.lbPageNo().text(), QStringLiteral("Page %1 of %2").arg(step.page).arg(n));
            EXPECT_EQ(MoveStates(p), step.buttons)
                << "after button " << static_cast<int>(step.button);
            // The sheet holds this page's cells and number, nothing of another.
            const QStringList texts = TextsOf(p.pbTempData().GetPicture());
            EXPECT_TRUE(texts.contains(FirstCellOfPage(step.page))) << step.page;
            EXPECT_EQ(texts.contains("r1c1"), step.page == 1);
            EXPECT_EQ(texts.filter("Page ").size(), 1);
            EXPECT_EQ(p.GData().TextMatrix(1, 1), FirstCellOfPage(step.page));
            // Each rebuild ends unlocked, so the new page gets painted.
            EXPECT_EQ(LockedWindow(), nullptr);
        }
        EXPECT_EQ(p.MousePointer(), kPointerDefault);
    });
}

TEST_F(PreviewWindowTest, ASinglePageLeftByAMultiPageLayoutDisablesNavigation) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        // What a cutting mode gives when it finds one page: ">>" left on.
        PrintControlVariables& s = Settings();
        s.DataInfo.Resize(1);
        s.iTotalPages = 1;
        Click(p.cmdMove(MoveButton::Next));
        ASSERT_TRUE(p.IsLoaded());
        EXPECT_EQ(s.iCurrPage, 1);
        EXPECT_EQ(MoveStates(p), (std::vector<bool>{false, false, false, false}));
        EXPECT_TRUE(messages.empty());
    });
}

TEST_F(PreviewWindowTest, ZoomSwitchesViewsAndScrollsTheActualSizePage) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        Click(p.cmdMove(MoveButton::Next));
        Click(p.cmdOperations(2));
        EXPECT_FALSE(p.FitToWindow());
        EXPECT_EQ(p.cmdOperations(2).text(), "&Zoom Out");
        PictureBox& base = p.pbBase();
        PictureBox& page = p.pbData();
        EXPECT_EQ(page.Width(), printer->Width());
        EXPECT_EQ(page.Height(), printer->Height());
        EXPECT_EQ(TextsOf(page.GetPicture()), TextsOf(p.pbTempData().GetPicture()));

        struct Bar {
            ScrollBar& bar;
            double viewport;
            double pageSize;
            std::function<double()> position;
        };
        const Bar bars[] = {
            {p.HS(), base.ScaleWidth(), page.ScaleWidth(), [&] { return page.Left(); }},
            {p.VS(), base.ScaleHeight(), page.ScaleHeight(), [&] { return page.Top(); }},
        };
        for (const Bar& b : bars) {
            ASSERT_TRUE(b.bar.isEnabled());
            const int max =
                static_cast<int>(std::nearbyint(std::abs(b.viewport - b.pageSize - 180)));
            EXPECT_EQ(b.bar.Min(), 0);
            EXPECT_EQ(b.bar.Max(), max);
            EXPECT_EQ(b.bar.SmallChange(), 10);
            EXPECT_EQ(b.bar.LargeChange(), static_cast<int>(std::nearbyint(max / 25.0)));
            EXPECT_EQ(b.position(), 60);
            b.bar.SetValue(max / 2);
            EXPECT_EQ(b.position(), 60 - max / 2);
        }

        Click(p.cmdOperations(2));
        EXPECT_TRUE(p.FitToWindow());
        EXPECT_EQ(p.cmdOperations(2).text(), "&Zoom In");
        EXPECT_FALSE(p.HS().isEnabled());
        EXPECT_FALSE(p.VS().isEnabled());
        EXPECT_EQ(Settings().iCurrPage, 2);
    });
}

// In the fitted view the page image is painted again into the refitted box,
// as the zoom command paints it; at actual size nothing changes.
TEST_F(PreviewWindowTest, ViewportResizeRefitsOnlyTheFittedView) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        PictureBox& page = p.pbData();
        const double fittedWidth = page.Width();
        p.SetWindowState(2);
        QCoreApplication::processEvents();
        ASSERT_GT(p.ScaleWidth(), 11490);
        EXPECT_GT(page.Width(), fittedWidth);
        EXPECT_LE(page.Height(), p.pbBase().ScaleHeight() - 120);
        const auto painted = std::get_if<ops::Place>(&page.Drawings().back());
        ASSERT_NE(painted, nullptr);
        EXPECT_EQ(page.Drawings().size(), 1u);
        EXPECT_EQ(painted->w, page.ScaleWidth() - 1000);
        EXPECT_EQ(painted->h, page.ScaleHeight() - 200);
        EXPECT_EQ(painted->picture->Operations().size(),
                  p.pbTempData().GetPicture().Operations().size());

        Click(p.cmdOperations(2));
        const int max = p.VS().Max();
        p.SetWindowState(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(p.VS().Max(), max);
        EXPECT_EQ(page.Width(), printer->Width());
    });
}

// A box's origin is inside its border: the page sits in the viewport's
// drawing area and is clipped to it, so a scrolled page never paints over
// the viewport's border.
TEST_F(PreviewWindowTest, ThePageIsPlacedInsideTheViewportsBorder) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        QWidget* viewport = p.pbBase().Widget();
        QWidget* page = p.pbData().Widget();
        const int border = TwipsToPixels(p.pbBase().Width() - p.pbBase().ScaleWidth()) / 2;
        ASSERT_GT(border, 0);
        EXPECT_EQ(page->mapTo(viewport, QPoint(0, 0)),
                  QPoint(TwipsToPixels(p.pbData().Left()) + border,
                         TwipsToPixels(p.pbData().Top()) + border));
        Click(p.cmdOperations(2));  // actual size, scrolled
        p.HS().setValue(p.HS().Max());
        ASSERT_LT(p.pbData().Left(), 0);
        const QRect clip = page->parentWidget()->geometry();
        EXPECT_EQ(clip, viewport->rect().adjusted(border, border, -border, -border));
    });
}

// The border is fixed: a resize from outside (a drag) is undone while the
// window is in its normal state; maximising still works.
TEST_F(PreviewWindowTest, TheFixedBorderRefusesResizingButNotMaximising) {
    MakeReport(30, 4);
    WithPreview([&](frmPreview& p) {
        QWidget& window = p.Widget();
        const QSize designed = window.size();
        window.resize(designed + QSize(120, 80));
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), designed);

        p.SetWindowState(2);
        QCoreApplication::processEvents();
        EXPECT_GT(window.width(), designed.width());
        p.SetWindowState(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), designed);
    });
}

TEST_F(PreviewWindowTest, APageThatFitsTheViewportIsCentredWithoutScrolling) {
    MakeReport(20, 2);
    WithPreview([&](frmPreview& p) {
        p.SetClientSize(16500, 11400);  // wider than the sheet
        QCoreApplication::processEvents();
        Click(p.cmdOperations(2));
        EXPECT_FALSE(p.HS().isEnabled());
        EXPECT_DOUBLE_EQ(p.pbData().Left(),
                         (p.pbBase().ScaleWidth() - printer->ScaleWidth() - 180) / 2);
        EXPECT_TRUE(p.VS().isEnabled());
    });
}

TEST_F(PreviewWindowTest, AViewportTooSmallForAnyPercentageKeepsTheFullPage) {
    MakeReport(20, 2);
    WithPreview([&](frmPreview& p) {
        // A viewport about 100 high: not even a 1 % page leaves 120 of room.
        p.SetClientSize(3000, 425 + twips::Height(p.HS()) + 100);
        QCoreApplication::processEvents();
        ASSERT_TRUE(p.IsLoaded());
        PictureBox& base = p.pbBase();
        PictureBox& page = p.pbData();
        EXPECT_EQ(page.Width(), printer->ScaleWidth());
        EXPECT_EQ(page.Height(), printer->ScaleHeight());
        EXPECT_DOUBLE_EQ(page.Left(), (base.ScaleWidth() - page.Width() - 60) / 2);
        EXPECT_LT(page.Top(), 0);
        EXPECT_TRUE(messages.empty());
    });
}

TEST_F(PreviewWindowTest, ATinyOverhangStillGetsALargeChange) {
    // No margins: the fit test and the scroll range then use one width.
    Printers::UnregisterAll();
    printer = &Printers::RegisterRecordingPrinter(QStringLiteral("Edge"), 0);
    Printers::SetCurrent(*printer);
    printer->SetPaperSize(1);
    MakeReport(20, 2);
    WithPreview([&](frmPreview& p) {
        PictureBox& base = p.pbBase();
        const double frame = base.Width() - base.ScaleWidth();
        // A viewport whose drawing area is the page's plus 180, to the pixel.
        const double client = printer->Width() - 30 + 180 + frame + twips::Width(p.VS());
        p.SetClientSize(client, 8160);
        QCoreApplication::processEvents();
        Click(p.cmdOperations(2));
        ASSERT_TRUE(p.HS().isEnabled());
        EXPECT_LT(p.HS().Max(), 13);
        EXPECT_EQ(p.HS().LargeChange(), 1);
        EXPECT_TRUE(messages.empty());
    });
}

TEST_F(PreviewWindowTest, EscapeClosesFromAnyControl) {
    MakeReport(130, 4);
    const std::function<QWidget&(frmPreview&)> targets[] = {
        [](frmPreview& p) -> QWidget& { return p.cmdOperations(0); },
        [](frmPreview& p) -> QWidget& { return p.cmdMove(MoveButton::Last); },
        [](frmPreview& p) -> QWidget& { return *p.pbData().Widget(); },
        [](frmPreview& p) -> QWidget& { return p.HS(); },
        [](frmPreview& p) -> QWidget& { return p.Widget(); },
    };
    for (const auto& target : targets) {
        WithPreview([&](frmPreview& p) {
            QWidget& w = target(p);
            w.setFocus();
            PressEscape(w);
            EXPECT_FALSE(p.IsLoaded());
        });
    }
}

TEST_F(PreviewWindowTest, RightClickOpensThePopupMenu) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        QTest::mouseClick(p.pbBase().Widget(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(p.PrintPopup().isVisible());
        for (QWidget* surface : {p.pbBase().Widget(), p.pbData().Widget()}) {
            QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(5, 5));
            EXPECT_TRUE(p.PrintPopup().isVisible());
            p.PrintPopup().hide();
        }
        QStringList items;
        for (QAction* a : p.PrintPopup().actions()) {
            items << a->text();
        }
        EXPECT_EQ(items, (QStringList{"&Print", "&Setup", "Option", "&Close"}));
        p.MenuClose().trigger();
        EXPECT_FALSE(p.IsLoaded());
    });
}

TEST_F(PreviewWindowTest, AfterADirectPrintThePreviewShowsWithoutLoadingAgain) {
    MakeReport(130, 4);
    WhenShown([&] { PrintStatus().Timer1_Timer(); });
    component->PrintReport(false);
    ASSERT_TRUE(Preview().IsLoaded());
    // A load would put the page number back to "Bottom Right".
    Settings().strPageNoPos = "Top Left";
    Preview().SetCaption("stale");
    WithPreview([&](frmPreview& p) {
        EXPECT_EQ(Settings().strPageNoPos, "Top Left");
        EXPECT_EQ(p.Caption(), "Print Preview  [ Recorder ]");  // activation ran
        EXPECT_EQ(Settings().iCurrPage, 1);
        EXPECT_TRUE(p.FitToWindow());
        EXPECT_TRUE(TextsOf(p.pbTempData().GetPicture()).contains("r1c1"));
    });
}

TEST_F(PreviewWindowTest, CloseUnloadsAndTheNextShowingLoadsAfresh) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        Click(p.cmdOperations(2));  // actual size, page 1
        Click(p.cmdMove(MoveButton::Last));
        Click(p.cmdOperations(4));
        EXPECT_FALSE(p.IsLoaded());
    });
    WithPreview([&](frmPreview& p) {
        EXPECT_TRUE(p.FitToWindow());
        EXPECT_EQ(Settings().iCurrPage, 1);
        EXPECT_EQ(p.cmdOperations(2).text(), "&Zoom In");
    });
}

}  // namespace
}  // namespace KOLVEPreview::testing
