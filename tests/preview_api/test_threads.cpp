// The library opened on one thread and used on another: the windows, the
// printers and the message handler are those of the thread that prints.
#include <KOLVEPreview/kolve_preview.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace {

// The entry points, looked up in the opened library.
struct Api {
    // decltype reads the type from the header without using the function itself, so these fields
    // follow any change of signature and create no link-time reference to the library.
    decltype(&KOLVEPreview_CreateGrid) CreateGrid;
    decltype(&KOLVEPreview_ReleaseGrid) ReleaseGrid;
    decltype(&KOLVEPreview_GridSetText) GridSetText;
    decltype(&KOLVEPreview_GridAutoSize) GridAutoSize;
    decltype(&KOLVEPreview_RegisterPdfPrinter) RegisterPdfPrinter;
    decltype(&KOLVEPreview_SetCurrentPrinter) SetCurrentPrinter;
    decltype(&KOLVEPreview_SetMessageHandler) SetMessageHandler;
    decltype(&KOLVEPreview_CreateObject) CreateObject;
    decltype(&KOLVEPreview_Release) Release;
    decltype(&KOLVEPreview_GetIDsOfNames) GetIDsOfNames;
    decltype(&KOLVEPreview_Invoke) Invoke;
};

// F is deduced from the field passed in, so the cast always matches its declared type. ASSERT_NE
// returns only from Resolve: after a failed lookup the field is null and the caller goes on with
// the next name.
template <class F>
void Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    ASSERT_NE(function, nullptr) << name << ": " << dlerror();
}

int32_t Record(void* context, const char*, const char* text) {
    // The text is copied into the vector that was registered as context, so the test does not
    // depend on how long the caller keeps its string.
    static_cast<std::vector<std::string>*>(context)->emplace_back(text);
    return 1;
}

// A failed name lookup returns its own error number and nothing is invoked. The argument is taken
// by value, so its address stays valid for the length of the call.
int32_t Call(const Api& api, kolve_object* p, const char* name, int32_t kind, kolve_variant arg) {
    int32_t id = 0;
    const int32_t found = api.GetIDsOfNames(p, name, &id);
    return found != 0 ? found : api.Invoke(p, id, kind, &arg, 1, nullptr);
}

TEST(Threads, OpenedOnOneThreadPrintsFromAnother) {
    void* library = nullptr;
    Api api{};
    std::thread opener([&] {
        // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
        // and not in the middle of a print. RTLD_LOCAL keeps its names out of the global scope,
        // which is why the calls go through Api.
        library = dlopen(KOLVE_PREVIEW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        Resolve(library, "KOLVEPreview_CreateGrid", api.CreateGrid);
        Resolve(library, "KOLVEPreview_ReleaseGrid", api.ReleaseGrid);
        Resolve(library, "KOLVEPreview_GridSetText", api.GridSetText);
        Resolve(library, "KOLVEPreview_GridAutoSize", api.GridAutoSize);
        Resolve(library, "KOLVEPreview_RegisterPdfPrinter", api.RegisterPdfPrinter);
        Resolve(library, "KOLVEPreview_SetCurrentPrinter", api.SetCurrentPrinter);
        Resolve(library, "KOLVEPreview_SetMessageHandler", api.SetMessageHandler);
        Resolve(library, "KOLVEPreview_CreateObject", api.CreateObject);
        Resolve(library, "KOLVEPreview_Release", api.Release);
        Resolve(library, "KOLVEPreview_GetIDsOfNames", api.GetIDsOfNames);
        Resolve(library, "KOLVEPreview_Invoke", api.Invoke);
    });
    opener.join();
    // An ASSERT inside the thread leaves only its lambda, so the result is checked again here. The
    // join before it makes the thread's writes to library and api visible without a lock.
    ASSERT_NE(library, nullptr);
    ASSERT_NE(api.Invoke, nullptr);

    const kolve_test::TempFolder folder("kolve-threads");
    const std::string pdf = folder / "report.pdf";
    std::vector<std::string> messages;
    std::thread printer([&] {
        // The handler is set on the thread that prints, not on the one that opened the library.
        // The vector is read only after this thread has been joined.
        api.SetMessageHandler(&Record, &messages);
        kolve_grid* grid = api.CreateGrid(3, 2);
        api.GridSetText(grid, 0, 1, "Visits");
        api.GridSetText(grid, 1, 1, "printed on another thread");
        ASSERT_EQ(api.GridAutoSize(grid), 0);
        ASSERT_EQ(api.RegisterPdfPrinter("PDF", pdf.c_str()), 0);
        ASSERT_EQ(api.SetCurrentPrinter("PDF"), 0);
        kolve_object* p = api.CreateObject("KOLVEPreview.IPrinter");
        ASSERT_NE(p, nullptr);
        kolve_variant object{};
        object.type = KOLVE_VT_OBJECT;
        object.value.object = grid;
        EXPECT_EQ(Call(api, p, "SourceGrid", KOLVE_INVOKE_PROPERTYPUTREF, object), 0);
        kolve_variant noDialog{};
        noDialog.type = KOLVE_VT_BOOL;
        EXPECT_EQ(Call(api, p, "PrintReport", KOLVE_INVOKE_METHOD, noDialog), 0);
        // The printer object was handed the grid as its source, so it is released first.
        api.Release(p);
        api.ReleaseGrid(grid);
    });
    printer.join();

    // messages.front() is evaluated only when the check has failed, and then the vector holds at
    // least one text.
    EXPECT_TRUE(messages.empty()) << messages.front();
    std::ifstream in(pdf, std::ios::binary);
    // If the file is missing or too short, the unread bytes stay zero and the comparison fails.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    const std::string text = pdf + ".txt";
    // Text in a PDF need not be readable in its raw bytes, so pdftotext extracts it first. The
    // tool has to be installed, or this assertion fails.
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()), 0);
    std::ifstream words(text);
    const std::string all((std::istreambuf_iterator<char>(words)),
                          std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("printed on another thread"), std::string::npos) << all;
}

}  // namespace
