// Message boxes of the C entry point: every box goes to the host's handler,
// and without one on a platform that shows nothing, to standard error at
// once. Either way a reported failure still gets its log line.
#include <KOLVEPreview/kolve_preview.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

struct Seen {
    std::vector<std::string> titles, texts;
};

int32_t Record(void* context, const char* title, const char* text) {
    auto* seen = static_cast<Seen*>(context);
    seen->titles.emplace_back(title);
    seen->texts.emplace_back(text);
    return 1;
}

struct Printer {
    kolve_object* object = KOLVEPreview_CreateObject("KOLVEPreview.IPrinter");
    ~Printer() { KOLVEPreview_Release(object); }

    int32_t Call(const char* name, int32_t kind, const kolve_variant* args = nullptr,
                 int32_t count = 0) {
        int32_t id = 0;
        const int32_t found = KOLVEPreview_GetIDsOfNames(object, name, &id);
        return found != 0 ? found : KOLVEPreview_Invoke(object, id, kind, args, count, nullptr);
    }
    int32_t PrintReport() {
        kolve_variant noDialog{};
        noDialog.type = KOLVE_VT_BOOL;
        return Call("PrintReport", KOLVE_INVOKE_METHOD, &noDialog, 1);
    }
    int32_t Put(const char* name, kolve_variant value, int32_t kind = KOLVE_INVOKE_PROPERTYPUT) {
        return Call(name, kind, &value, 1);
    }
};

kolve_variant Text(const char* text) {
    kolve_variant v{};
    v.type = KOLVE_VT_STRING;
    v.value.str = text;
    return v;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class CMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.emplace("kolve-c-messages");
        dir = folder->Path();
        log = dir + "/errors.log";
    }
    void TearDown() override {
        KOLVEPreview_SetMessageHandler(nullptr, nullptr);
        folder.reset();
    }
    // A report whose printer cannot write its file: the print fails and is
    // reported.
    void FailAPrint() {
        grid = KOLVEPreview_CreateGrid(2, 2);
        ASSERT_EQ(KOLVEPreview_GridSetText(grid, 1, 1, "cell"), 0);
        ASSERT_EQ(KOLVEPreview_RegisterPdfPrinter("Unwritable", (dir + "/none/r.pdf").c_str()), 0);
        ASSERT_EQ(KOLVEPreview_SetCurrentPrinter("Unwritable"), 0);
        Printer p;
        ASSERT_EQ(p.Put("ErrorLogFile", Text(log.c_str())), 0);
        kolve_variant object{};
        object.type = KOLVE_VT_OBJECT;
        object.value.object = grid;
        ASSERT_EQ(p.Put("SourceGrid", object, KOLVE_INVOKE_PROPERTYPUTREF), 0);
        EXPECT_EQ(p.PrintReport(), 0);  // failures never reach the host
        KOLVEPreview_ReleaseGrid(grid);
    }
    std::optional<kolve_test::TempFolder> folder;
    std::string dir, log;
    kolve_grid* grid = nullptr;
};

TEST_F(CMessages, EveryBoxGoesToTheHandler) {
    Seen seen;
    KOLVEPreview_SetMessageHandler(&Record, &seen);
    {
        Printer p;
        EXPECT_EQ(p.PrintReport(), 0);
    }
    FailAPrint();
    // The failed print is reported by the procedures that caught it.
    ASSERT_GE(seen.texts.size(), 2u);
    EXPECT_EQ(seen.titles[0], "KOLVE Preview");
    EXPECT_EQ(seen.texts[0], "Please Assign the Source Grid to print or preview");
    for (size_t i = 1; i < seen.texts.size(); ++i) {
        EXPECT_EQ(seen.titles[i], "KOLVE Preview");
        EXPECT_EQ(seen.texts[i].rfind("Unable to print\r\nError: 482 - ", 0), 0u) << seen.texts[i];
    }
    EXPECT_NE(ReadFile(log).find("\tPrinterComponent."), std::string::npos);

    // NULL gives the library's own box back: the handler hears no more.
    const size_t heard = seen.texts.size();
    KOLVEPreview_SetMessageHandler(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    {
        Printer p;
        p.PrintReport();
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.texts.size(), heard);
}

TEST_F(CMessages, WithoutHandlerOrDisplayTheTextGoesToStandardError) {
    ::testing::internal::CaptureStderr();
    FailAPrint();
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("KOLVE Preview: Unable to print - Error: "), std::string::npos)
        << written;
    // The log line is written all the same.
    const std::string line = ReadFile(log);
    EXPECT_NE(line.find("\tPrinterComponent."), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

}  // namespace
