/*
 * Covers the collection of printers: its order, how names are looked up, which printer is current,
 * and the error numbers for wrong use. The collection is static, so each test starts and ends with
 * it empty. What is registered first becomes current, and the choice follows the printer, not its
 * position, when others are removed.
 */
#include <gtest/gtest.h>

#include <QPrinterInfo>

#include "PlatformTestSupport.h"
#include "platform/print/Printers.h"

using namespace KOLVEPreview;

namespace {

class PrintersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cases count and order the collection, so the system's queues
        // must not be in it.
        if (!QPrinterInfo::availablePrinters().isEmpty()) {
            // Skipping in SetUp keeps the test body from running at all.
            GTEST_SKIP() << "this machine has print queues";
        }
        Printers::UnregisterAll();
    }
    void TearDown() override { Printers::UnregisterAll(); }
};

}  // namespace

// Without print queues only what is registered is listed.
TEST_F(PrintersTest, EmptyWithoutRegisteredPrinters) {
    EXPECT_EQ(Printers::Count(), 0);
    EXPECT_FALSE(Printers::HasCurrent());
    EXPECT_EQ(Printers::CurrentIndex(), -1);
    // Two different errors: having no current printer is 482, while an index outside the
    // collection is 9.
    EXPECT_EQ(platformtest::ErrorNumber([] { Printers::Current(); }), 482);
    EXPECT_EQ(platformtest::ErrorNumber([] { Printers::Item(0); }), 9);
}

TEST_F(PrintersTest, FirstRegisteredIsCurrentUntilAnotherIsChosen) {
    Printers::RegisterPdfPrinter("Office PDF", "/tmp/a.pdf");
    Printer& second = Printers::RegisterRecordingPrinter("Recorder");
    ASSERT_EQ(Printers::Count(), 2);
    EXPECT_EQ(Printers::Item(0).DeviceName(), "Office PDF");
    EXPECT_EQ(Printers::Item(1).DeviceName(), "Recorder");
    EXPECT_EQ(Printers::Current().DeviceName(), "Office PDF");

    Printers::SetCurrent(second);
    EXPECT_EQ(Printers::CurrentIndex(), 1);
    Printers::SetCurrent(0);
    EXPECT_EQ(&Printers::Current(), &Printers::Item(0));
    EXPECT_EQ(platformtest::ErrorNumber([] { Printers::SetCurrent(2); }), 9);
    EXPECT_EQ(Printers::IndexOf("Recorder"), 1);
    // Names are compared with case, and a miss gives -1 instead of an error.
    EXPECT_EQ(Printers::IndexOf("RECORDER"), -1);
}

TEST_F(PrintersTest, RegisteringANameAgainKeepsThePrinterAndItsSettings) {
    Printer& first = Printers::RegisterPdfPrinter("PDF", "/tmp/a.pdf");
    first.SetOrientation(2);
    Printer& again = Printers::RegisterPdfPrinter("PDF", "/tmp/b.pdf", 0);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(Printers::Count(), 1);
    EXPECT_EQ(again.Target(), "/tmp/b.pdf");
    // The second registration passes a margin of 0, so the drawing area becomes the full width,
    // while the landscape setting from before is kept.
    EXPECT_EQ(again.ScaleWidth(), again.Width());
    EXPECT_EQ(again.Orientation(), 2);
    EXPECT_EQ(platformtest::ErrorNumber([] { Printers::RegisterPdfPrinter(" ", "/tmp/c.pdf"); }),
              380);
}

TEST_F(PrintersTest, RemovingTheCurrentPrinterFallsBackToTheDefault) {
    Printers::RegisterRecordingPrinter("A");
    Printers::RegisterRecordingPrinter("B");
    Printers::RegisterRecordingPrinter("C");
    Printers::SetCurrent(2);
    Printers::Unregister("A");
    // Removing "A" moves "C" from index 2 to 1; a stored index left unadjusted would now point
    // past the end.
    EXPECT_EQ(Printers::Current().DeviceName(), "C");  // still current, one place up
    Printers::Unregister("C");
    EXPECT_EQ(Printers::Current().DeviceName(), "B");
    Printers::UnregisterAll();
    EXPECT_FALSE(Printers::HasCurrent());
}
