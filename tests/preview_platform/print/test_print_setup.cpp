/*
 * Checks how print settings travel from the current printer into a request, through a handler or
 * the form, and back as an answer. Tests of the form work its widgets directly, while those of Run
 * either install a handler or close the modal dialog from a timer. Printers and the handler are
 * static state, so the fixture rebuilds the one and clears the other around each test. Choosing in
 * the dialog must never change the current printer by itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "platform/print/PrintSetupDialog.h"
#include "platform/print/Printers.h"

using namespace KOLVEPreview;

namespace {

// Registers "Office" first and makes "Lab Printer" current with Letter paper and landscape, so a
// form that merely took the first printer or default settings would be caught.
class PrintSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Printers::UnregisterAll();
        Printers::RegisterRecordingPrinter("Office");
        Printer& lab = Printers::RegisterRecordingPrinter("Lab Printer");
        lab.SetPaperSize(1);
        lab.SetOrientation(2);
        Printers::SetCurrent(lab);
    }
    void TearDown() override {
        PrintSetupDialog::SetHandler({});
        Printers::UnregisterAll();
    }
};

}  // namespace

TEST_F(PrintSetupTest, RequestStartsFromTheCurrentPrinter) {
    // Paper 1 and orientation 2 come from the fixture, flags from the argument; copies and duplex
    // were never set and show the printer's defaults.
    const PrintSetupRequest r = PrintSetupDialog::FromCurrentPrinter(nullptr, 64);
    EXPECT_EQ(r.deviceName, "Lab Printer");
    EXPECT_EQ(r.flags, 64);
    EXPECT_EQ(r.paperSize, 1);
    EXPECT_EQ(r.orientation, 2);
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.duplex, 1);
}

TEST_F(PrintSetupTest, AHandlerAnswersInsteadOfTheDialog) {
    PrintSetupRequest seen;
    PrintSetupDialog::SetHandler([&](const PrintSetupRequest& r) {
        seen = r;
        return PrintSetupAnswer{true, "Office", 1, 9, 3, 2};
    });
    const PrintSetupAnswer a = PrintSetupDialog::Run(PrintSetupDialog::FromCurrentPrinter());
    EXPECT_EQ(seen.deviceName, "Lab Printer");
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.deviceName, "Office");
    EXPECT_EQ(a.copies, 3);
    // The dialog only answers: applying the choice is the caller's business.
    EXPECT_EQ(Printers::Current().DeviceName(), "Lab Printer");
}

TEST_F(PrintSetupTest, FormShowsTheRequestAndReportsTheChoice) {
    PrintSetupForm form(PrintSetupDialog::FromCurrentPrinter());
    EXPECT_EQ(form.PrinterList()->count(), 2);
    EXPECT_EQ(form.PrinterList()->currentText(), "Lab Printer");
    EXPECT_EQ(form.PaperList()->currentData().toInt(), 1);
    EXPECT_TRUE(form.LandscapeButton()->isChecked());

    form.PrinterList()->setCurrentIndex(0);
    // Rows are looked up by the number stored with them, so the test does not depend on the order
    // or wording of the list.
    form.PaperList()->setCurrentIndex(form.PaperList()->findData(9));
    form.PortraitButton()->setChecked(true);
    form.CopiesBox()->setValue(2);
    form.DuplexList()->setCurrentIndex(form.DuplexList()->findData(3));
    form.accept();
    const PrintSetupAnswer a = form.Answer();
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.deviceName, "Office");
    EXPECT_EQ(a.paperSize, 9);
    EXPECT_EQ(a.orientation, 1);
    EXPECT_EQ(a.copies, 2);
    EXPECT_EQ(a.duplex, 3);
}

TEST_F(PrintSetupTest, ACutOrPaddedNameStillShowsTheCurrentPrinter) {
    // Registered after "Office", so the first item is another printer.
    const QString longName = "Accounting Floor 3 Colour Laser Printer West";
    Printers::RegisterRecordingPrinter(longName);
    Printers::RegisterRecordingPrinter("lab printer");
    // The cut name keeps 32 of 44 characters and ends in the blank after "Laser", so it is both
    // shortened and padded. "Lab Printer" has 11 characters and gets 21 blanks. An exact match
    // must win over one that differs only in case.
    const struct {
        QString current;
        QString requested;
    } cases[] = {
        {longName, longName.left(32)},                              // cut to the record's field
        {"Lab Printer", QString("Lab Printer").leftJustified(32)},  // padded with blanks
        {"Lab Printer", "Lab Printer"},  // not its namesake in other case
        {"lab printer", "lab printer"},
    };
    for (const auto& c : cases) {
        Printers::SetCurrent(Printers::IndexOf(c.current));
        PrintSetupRequest request = PrintSetupDialog::FromCurrentPrinter();
        request.deviceName = c.requested;
        PrintSetupForm form(request);
        form.accept();
        EXPECT_EQ(form.Answer().deviceName, c.current) << c.requested.toStdString();
    }
}

TEST_F(PrintSetupTest, DefaultHandlerShowsTheFormModally) {
    for (bool confirm : {true, false}) {
        // Queued before Run, which blocks; the timer fires inside the dialog's own event loop,
        // when the form is the active modal widget.
        QTimer::singleShot(0, [confirm] {
            auto* form = qobject_cast<PrintSetupForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            confirm ? form->accept() : form->reject();
        });
        const PrintSetupAnswer a = PrintSetupDialog::Run(PrintSetupDialog::FromCurrentPrinter());
        EXPECT_EQ(a.confirmed, confirm);
        EXPECT_EQ(a.deviceName, "Lab Printer");
    }
}

TEST_F(PrintSetupTest, NothingToConfirmWithoutPrinters) {
    Printers::UnregisterAll();
    PrintSetupForm form(PrintSetupDialog::FromCurrentPrinter());
    // Even an accepted form must answer unconfirmed here, as there is no printer to name.
    form.accept();
    EXPECT_FALSE(form.Answer().confirmed);
}
