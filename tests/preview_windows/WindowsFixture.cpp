/*
 * Gives each window test a fresh printer, cleared settings and handlers that record message boxes
 * and print-setup requests instead of showing them. A modal window blocks its caller, so a test
 * queues its steps first and then opens the window, whose own event loop runs them. WithPreview
 * does this for the preview. The picture helpers walk recorded drawing operations, following
 * placed pictures, so that tests can look for texts and their positions.
 */
#include "WindowsFixture.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include "platform/print/PaperSizes.h"
#include "platform/print/Printers.h"
#include "windows/WindowRegistration.h"

namespace KOLVEPreview::testing {

void WhenShown(std::function<void()> body) {
    // A zero timer fires only when an event loop runs again, so this has to be called before the
    // call that opens the modal window.
    QTimer::singleShot(0, qApp, std::move(body));
}

namespace {

void CollectTexts(const Picture& picture, QStringList& out) {
    if (picture.IsEmpty()) {
        return;
    }
    for (const DrawOp& op : picture.Operations()) {
        if (const auto* text = std::get_if<ops::Text>(&op)) {
            out.append(text->text);
        } else if (const auto* place = std::get_if<ops::Place>(&op)) {
            CollectTexts(*place->picture, out);
        }
    }
}

// Carries the offset of the enclosing pictures down in dx and dy: a text at (10, 20) in a picture
// placed at (300, 1500) is reported at (310, 1520). When nothing matches, x and y keep the
// caller's values.
const ops::Text* Find(const Picture& picture, const QString& wanted, double dx, double dy,
                      double* x, double* y) {
    if (picture.IsEmpty()) {
        return nullptr;
    }
    for (const DrawOp& op : picture.Operations()) {
        if (const auto* text = std::get_if<ops::Text>(&op)) {
            if (text->text == wanted) {
                if (x)
                    *x = dx + text->x;
                if (y)
                    *y = dy + text->y;
                return text;
            }
        } else if (const auto* place = std::get_if<ops::Place>(&op)) {
            if (const ops::Text* found =
                    Find(*place->picture, wanted, dx + place->x, dy + place->y, x, y)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace

QStringList TextsOf(const Picture& picture) {
    QStringList out;
    CollectTexts(picture, out);
    return out;
}

const ops::Text* FindText(const Picture& picture, const QString& text, double* x, double* y) {
    return Find(picture, text, 0, 0, x, y);
}

void WindowsTest::SetUp() {
    Settings().Reset();
    RegisterPreviewWindows();
    Printers::UnregisterAll();
    printer = &Printers::RegisterRecordingPrinter(QStringLiteral("Recorder"));
    Printers::SetCurrent(*printer);
    printer->SetPaperSize(kPaperLetter);
    messageHandler_ = std::make_unique<ScopedMessageBoxHandler>([this](const MessageBoxRequest& r) {
        messages.push_back(r);
        return msgbox::kOk;
    });
    answerSetup = [](const PrintSetupRequest&) { return PrintSetupAnswer{}; };
    PrintSetupDialog::SetHandler([this](const PrintSetupRequest& r) {
        setupRequests.push_back(r);
        // Looks up answerSetup at each request, so a test may replace the answer after SetUp.
        return answerSetup(r);
    });
    component = std::make_unique<IPrinter>();
}

// The windows and the component go before the handlers and printers they work with, and the grid
// last, because the component was given a plain pointer to it.
void WindowsTest::TearDown() {
    Settings().ReleaseWindows();
    component.reset();
    Settings().Reset();
    PrintSetupDialog::SetHandler({});
    messageHandler_.reset();
    Printers::UnregisterAll();
    grid.reset();
}

void WindowsTest::MakeReport(int dataRows, int dataCols) {
    // One row and one column more than asked for hold the headings: 130 by 4 makes a grid of 131
    // by 5, with data from row 1 and column 1.
    grid = std::make_unique<VSFlexGrid>(dataRows + 1, dataCols + 1);
    grid->SetFixedRows(1);
    grid->SetFixedCols(1);
    for (int c = 1; c <= dataCols; ++c) {
        grid->SetTextMatrix(0, c, QStringLiteral("Col%1").arg(c));
    }
    for (int r = 1; r <= dataRows; ++r) {
        grid->SetTextMatrix(r, 0, QString::number(r));
        for (int c = 1; c <= dataCols; ++c) {
            grid->SetTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
    }
    component->SetSourceGrid(grid.get());
}

void WindowsTest::WithPreview(const std::function<void(frmPreview&)>& body) {
    bool ran = false;
    WhenShown([&] {
        ran = true;
        frmPreview& preview = Preview();
        body(preview);
        // The body may have closed the preview itself. An ASSERT that fails in the body returns
        // from the body alone, so the preview is still closed here and ShowPreview can return.
        if (preview.IsLoaded()) {
            preview.ClosePreview();
        }
    });
    component->ShowPreview();
    EXPECT_TRUE(ran) << "the preview was never shown";
    EXPECT_FALSE(Settings().frmPreview().IsLoaded()) << "ShowPreview returned with it loaded";
}

void WindowsTest::Click(QWidget& button) {
    ASSERT_TRUE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
}

void WindowsTest::PressEscape(QWidget& target) {
    QTest::keyClick(&target, Qt::Key_Escape);
}

void WindowsTest::SavePng(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(KOLVE_TEST_OUTPUT_DIR));
    widget.grab().save(QStringLiteral(KOLVE_TEST_OUTPUT_DIR) + "/" + name + ".png");
}

}  // namespace KOLVEPreview::testing
