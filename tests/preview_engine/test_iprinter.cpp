// IPrinter's members over the shared record, and the same members reached
// late-bound: by dispatch identifier, by name, and through the C entry point.
#include <gtest/gtest.h>

#include <KOLVEPreview/Dispatch.h>
#include <KOLVEPreview/IPrinter.h>
#include <KOLVEPreview/kolve_preview.h>

#include <thread>

#include "EngineFixture.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {
namespace {

// A second IPrinter works on the same record the first one wrote to, and its creation overwrites
// only part of it. Title sizes, title 1's font and alignment, the margins and the title separator
// go back to their starting values, while title 1's text, the date text, the start row and the log
// file survive.
TEST_F(EngineTest, CreationWritesItsValuesAndKeepsTheRest) {
    // The reference stays valid across both hosts because the record belongs to the thread and not
    // to an IPrinter, as RecordIsPerThread shows.
    PrintControlVariables& s = Settings();
    {
        IPrinter host;
        host.Title1(QStringLiteral("Visits"), ALIGNRIGHT, QStringLiteral("Arial"), 20);
        host.CurrDate(QStringLiteral("Dec 2026"));
        host.SetStartRow(5);
        host.SetTitleSeprator(true);
        host.SetErrorLogFile(QStringLiteral("/tmp/x.log"));
        // Written straight into the record, so that the 100 expected below can only come from the
        // second creation.
        s.lLeftMargin = 7;
    }
    IPrinter second;
    EXPECT_EQ(s.strTitle1, QStringLiteral("Visits"));
    EXPECT_EQ(s.iTitle1Size, 16);
    EXPECT_EQ(s.iTitle1Align, ALIGNCENTER);
    EXPECT_EQ(s.strTitle1Font, QStringLiteral("Times New Roman"));
    EXPECT_EQ((std::vector<qint16>{s.iTitle2Size, s.iTitle3Size, s.iTitle4Size}),
              (std::vector<qint16>{12, 10, 10}));
    EXPECT_EQ(s.lLeftMargin, 100);
    EXPECT_EQ(s.lRightMargin, 100);
    EXPECT_FALSE(second.TitleSeprator());
    EXPECT_EQ(second.FixedRows(), 0);
    EXPECT_EQ(s.strCurrDate, QStringLiteral("Dec 2026"));
    EXPECT_EQ(s.strCurrDateFont, QStringLiteral("Times New Roman"));
    EXPECT_EQ(s.iCurrDateSize, 10);
    // Row 5 was given counting from 1 and is kept counting from 0, hence 4.
    EXPECT_EQ(second.StartRow(), 4);
    EXPECT_EQ(second.ErrorLogFile(), QStringLiteral("/tmp/x.log"));
}

// A null text, an alignment of 0 and a size of 0 each mean "not given" and leave the stored value
// alone, so a caller can change one value of a title without repeating the others.
TEST_F(EngineTest, TitlesStoreOnlyGivenValues) {
    IPrinter host;
    host.Title2(QStringLiteral("First"), ALIGNLEFT, QStringLiteral("Arial"), 9);
    // Nothing is given here, so the four values from the call before must come through unchanged.
    host.Title2(QString(), static_cast<TitleAlignment>(0), QString(), 0);
    EXPECT_EQ(Settings().strTitle2, QStringLiteral("First"));
    EXPECT_EQ(Settings().iTitle2Align, ALIGNLEFT);
    EXPECT_EQ(Settings().strTitle2Font, QStringLiteral("Arial"));
    EXPECT_EQ(Settings().iTitle2Size, 9);
    host.Title2(QStringLiteral("Second"), static_cast<TitleAlignment>(0), QString(), 0);
    EXPECT_EQ(Settings().strTitle2, QStringLiteral("Second"));
    EXPECT_EQ(Settings().iTitle2Size, 9);

    // Beyond 16 bits: an overflow to the host, and nothing is half-stored.
    try {
        // 70000 is past 32767, the largest signed 16-bit value. The text passed with it is valid,
        // which lets the checks below tell a refused call from one that stored its text before
        // failing on the alignment.
        host.Title3(QStringLiteral("T3"), static_cast<TitleAlignment>(70000));
        FAIL() << "no overflow";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
    EXPECT_EQ(Settings().iTitle3Align, ALIGNCENTER);
    EXPECT_TRUE(Settings().strTitle3.isEmpty());
    host.Title4(QStringLiteral("Foot"));
    EXPECT_EQ(Settings().iTitle1Size, 16);  // title 4 leaves title 1 alone
}

// SetStartRow takes a row counted from 1 and StartRow answers it counted from 0. Values below 1
// and an empty Variant are ignored without an error, numeric text is converted, and text that is
// no number throws and leaves the stored row as it was.
TEST_F(EngineTest, StartRowRules) {
    IPrinter host;
    host.SetStartRow(5);
    EXPECT_EQ(host.StartRow(), 4);
    // None of these three may touch the 4 stored above; taking the 0 as a row would have stored
    // -1.
    host.SetStartRow(0);
    host.SetStartRow(-3);
    host.SetStartRow(Variant());
    EXPECT_EQ(host.StartRow(), 4);
    host.SetStartRow(QStringLiteral("3"));
    EXPECT_EQ(host.StartRow(), 2);
    EXPECT_THROW(host.SetStartRow(QStringLiteral("row three")), PlatformError);
    EXPECT_EQ(host.StartRow(), 2);
}

// A missing grid is reported by one message box per call, not by an exception. It makes no window
// and writes no log line.
TEST_F(EngineTest, PreviewAndPrintNeedASourceGrid) {
    IPrinter host;
    host.ShowPreview();
    host.PrintReport(false);
    ASSERT_EQ(messages.size(), 2u);
    for (const MessageBoxRequest& m : messages) {
        EXPECT_EQ(m.text, QStringLiteral("Please Assign the Source Grid to print or preview"));
        EXPECT_EQ(m.title, QStringLiteral("KOLVE Preview"));
        EXPECT_EQ(m.icon, msgbox::kInformation);
    }
    EXPECT_EQ(previewsMade + statusWindowsMade, 0);
    EXPECT_TRUE(LogLines().empty());
    // The action is recorded even though the call was refused; "print" is there because
    // PrintReport came second.
    EXPECT_EQ(Settings().strAction, QStringLiteral("print"));
}

TEST_F(EngineTest, ShowPreviewAndPrintReportTakeFixedRowsAndShowTheirWindow) {
    FakeGrid grid = FakeGrid::Filled(5, 3);
    grid.fixedRows = 2;
    IPrinter host;
    Settings().objSourceGrid = &grid;  // a stand-in grid: set as SetSourceGrid does
    // Assigning the grid does not read its fixed rows. They are taken when a preview or print
    // starts, so the record still holds 0 here.
    EXPECT_EQ(host.FixedRows(), 0);
    host.ShowPreview();
    EXPECT_EQ(host.FixedRows(), 2);
    EXPECT_TRUE(Settings().bPreviewMode);
    EXPECT_EQ(Preview().modalShows, 1);
    EXPECT_EQ(Settings().strAction, QStringLiteral("show preview"));

    // Changing the count between the two calls shows that PrintReport reads the grid again and
    // does not reuse the 2 that ShowPreview stored.
    grid.fixedRows = 1;
    host.PrintReport(false);
    EXPECT_EQ(host.FixedRows(), 1);
    EXPECT_FALSE(Settings().bPreviewMode);
    EXPECT_EQ(Status().modalShows, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(EngineTest, PrintersCollectionAnswers) {
    IPrinter host;
    EXPECT_FALSE(host.HasPrinter());
    // With no printer registered the answer is an optional that holds false, not an empty one.
    EXPECT_EQ(host.IsDefaultPrinter(), std::optional<bool>(false));
    Printers::RegisterRecordingPrinter(QStringLiteral("Recorder"));
    EXPECT_TRUE(host.HasPrinter());
    EXPECT_EQ(host.IsDefaultPrinter(), std::optional<bool>(true));
}

TEST_F(EngineTest, RecordIsPerThread) {
    IPrinter host;
    host.Title1(QStringLiteral("Main thread"));
    // A non-empty start value proves that the thread really wrote the empty title it found.
    QString seen = QStringLiteral("unset");
    // Settings() has to be called inside the lambda, since it answers with the calling thread's
    // record; a reference taken outside would still lead to the main thread's. The join makes it
    // safe to read `seen` afterwards.
    std::thread([&] { seen = Settings().strTitle1; }).join();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(Settings().strTitle1, QStringLiteral("Main thread"));
}

TEST_F(EngineTest, DispatchByIdentifierAndName) {
    std::unique_ptr<Dispatch> object = CreateObject(QStringLiteral("kolvepreview.iprinter"));
    ASSERT_TRUE(object);
    struct Name {
        const char* name;
        DISPID id;
    };
    // The identifiers are spelled out as numbers, not taken from DispId, so changing one of those
    // constants fails here. They don't follow the titles' order: Title4 comes between Title1 and
    // Title2. The mixed spellings check that lookup ignores case.
    for (const Name& n :
         {Name{"HASPRINTER", 0x60030007}, Name{"currdate", 0x60030008}, Name{"Title1", 0x60030009},
          Name{"Title4", 0x6003000A}, Name{"Title2", 0x6003000B}, Name{"Title3", 0x6003000C},
          Name{"IsDefaultPrinter", 0x6003000D}, Name{"SourceGrid", 0x68030006},
          Name{"FixedRows", 0x68030005}, Name{"StartRow", 0x68030004},
          Name{"ShowPreview", 0x6003000F}, Name{"PrintReport", 0x60030010},
          Name{"TitleSeprator", 0x68030003}, Name{"ErrorLogFile", 0x68030000}}) {
        EXPECT_EQ(object->GetIDsOfNames(QLatin1String(n.name)), n.id) << n.name;
    }

    const auto m = InvokeKind::Method;
    // Arguments go in the order of the member's own parameters, text first, so the 3 lands in the
    // alignment.
    object->Invoke(object->GetIDsOfNames("Title2"), m, {Variant("Web"), Variant(qint32(3))});
    EXPECT_EQ(Settings().strTitle2, QStringLiteral("Web"));
    EXPECT_EQ(Settings().iTitle2Align, 3);
    EXPECT_EQ(Settings().iTitle2Size, 12);  // the omitted size is its default
    // The same rule as for a direct call: row 7 counted from 1 reads back as 6.
    object->Invoke(DispId::StartRow, InvokeKind::PropertyPut, {Variant(7.0)});
    EXPECT_EQ(object->Invoke(DispId::StartRow, InvokeKind::PropertyGet, {}), Variant(6.0f));
    object->Invoke(DispId::TitleSeprator, InvokeKind::PropertyPut, {Variant(true)});
    EXPECT_EQ(object->Invoke(DispId::TitleSeprator, InvokeKind::PropertyGet, {}), Variant(true));
    EXPECT_EQ(object->Invoke(DispId::FixedRows, InvokeKind::PropertyGet, {}), Variant(qint16(0)));
    EXPECT_EQ(object->Invoke(DispId::IsDefaultPrinter, m, {}), Variant(false));
    // The missing grid is no dispatch failure: the call returns an empty Variant and the user sees
    // the message box.
    EXPECT_EQ(object->Invoke(DispId::ShowPreview, m, {}), Variant());
    EXPECT_EQ(messages.size(), 1u);  // the missing grid

    struct Bad {
        DISPID id;
        InvokeKind kind;
        std::vector<Variant> args;
        int number;
    };
    // In order: a required argument left out (450), a put on a property that can only be read
    // (438), an unknown identifier (438), an alignment past 16 bits (6), and text where a grid is
    // expected (13).
    for (const Bad& b : {Bad{DispId::PrintReport, m, {}, 450},
                         Bad{DispId::FixedRows, InvokeKind::PropertyPut, {Variant(1)}, 438},
                         Bad{0x12345, m, {}, 438},
                         Bad{DispId::Title1, m, {Variant("x"), Variant(qint32(70000))}, 6},
                         Bad{DispId::SourceGrid, InvokeKind::PropertyPut, {Variant("grid")}, 13}}) {
        try {
            object->Invoke(b.id, b.kind, b.args);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no failure for " << b.id;
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.Number(), b.number) << b.id;
        }
    }
    // "Print" is only the beginning of PrintReport; a name has to match as a whole.
    EXPECT_THROW(object->GetIDsOfNames("Print"), PlatformError);
    EXPECT_THROW(CreateObject("KOLVEPreview.Nothing"), PlatformError);
}

// Through the C functions, failures come back as a null object or an error number, the same
// numbers PlatformError carries above, and no exception reaches the caller.
TEST_F(EngineTest, CEntryPoint) {
    EXPECT_EQ(KOLVEPreview_CreateObject("KOLVEPreview.Other"), nullptr);
    kolve_object* object = KOLVEPreview_CreateObject("KOLVEPreview.IPrinter");
    ASSERT_NE(object, nullptr);

    int32_t id = 0;
    ASSERT_EQ(KOLVEPreview_GetIDsOfNames(object, "errorlogfile", &id), 0);
    EXPECT_EQ(id, 0x68030000);
    kolve_variant arg{};
    arg.type = KOLVE_VT_STRING;
    // The é takes more than one byte in UTF-8, so a path converted through a narrower encoding on
    // the way in or out would not compare equal.
    arg.value.str = "/tmp/kolve-é.log";
    ASSERT_EQ(KOLVEPreview_Invoke(object, id, KOLVE_INVOKE_PROPERTYPUT, &arg, 1, nullptr), 0);
    kolve_variant result{};
    ASSERT_EQ(KOLVEPreview_Invoke(object, id, KOLVE_INVOKE_PROPERTYGET, nullptr, 0, &result), 0);
    ASSERT_EQ(result.type, KOLVE_VT_STRING);
    EXPECT_STREQ(result.value.str, "/tmp/kolve-é.log");
    // Clearing comes after the last use of result.value.str, and it leaves the variant empty and
    // ready for use in the last Invoke.
    KOLVEPreview_VariantClear(&result);
    EXPECT_EQ(result.type, KOLVE_VT_EMPTY);

    kolve_grid* grid = KOLVEPreview_CreateGrid(3, 3);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(KOLVEPreview_GridSetText(grid, 1, 2, "cell"), 0);
    kolve_variant gridArg{};
    gridArg.type = KOLVE_VT_OBJECT;
    gridArg.value.object = grid;
    EXPECT_EQ(
        KOLVEPreview_Invoke(object, 0x68030006, KOLVE_INVOKE_PROPERTYPUT, &gridArg, 1, nullptr), 0);
    ASSERT_NE(Settings().objSourceGrid, nullptr);
    EXPECT_EQ(Settings().objSourceGrid->TextMatrix(1, 2), "cell");
    // Emptied so that the next check can pass only if PROPERTYPUTREF sets the grid by itself. The
    // grid property accepts both kinds of put; the log file, a string, accepts only the plain one.
    Settings().objSourceGrid = nullptr;
    EXPECT_EQ(
        KOLVEPreview_Invoke(object, 0x68030006, KOLVE_INVOKE_PROPERTYPUTREF, &gridArg, 1, nullptr),
        0);
    ASSERT_NE(Settings().objSourceGrid, nullptr);
    EXPECT_EQ(Settings().objSourceGrid->TextMatrix(1, 2), "cell");
    EXPECT_EQ(
        KOLVEPreview_Invoke(object, 0x68030000, KOLVE_INVOKE_PROPERTYPUTREF, &arg, 1, nullptr),
        438);

    EXPECT_EQ(KOLVEPreview_GetIDsOfNames(object, "NoSuchMember", &id), 438);
    EXPECT_NE(std::string(KOLVEPreview_LastErrorDescription(object)).find("NoSuchMember"),
              std::string::npos);
    EXPECT_EQ(KOLVEPreview_Invoke(object, 0x60030010, KOLVE_INVOKE_METHOD, nullptr, 0, &result),
              450);
    KOLVEPreview_Release(object);
    // The record outlives the released object and still points at the grid, so the pointer is
    // cleared before the grid goes.
    Settings().objSourceGrid = nullptr;
    KOLVEPreview_ReleaseGrid(grid);
}

}  // namespace
}  // namespace KOLVEPreview::testing
