// The printer's PDF as other programs read it: a valid file, every font
// embedded with its way back to Unicode, each kind of text where it was
// measured, and a failed write told.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#include "PlatformTestSupport.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/print/Printers.h"

using namespace KOLVEPreview;
using platformtest::ReadPdfWords;

namespace {

class PdfWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Printers::UnregisterAll();
        pdf = folder.File("out.pdf");
    }
    void TearDown() override { Printers::UnregisterAll(); }

    platformtest::TempFolder folder;
    QString pdf;
};

// Exit status and output of a program.
std::pair<int, QString> Check(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        return {-1, {}};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

struct Placed {
    QString text;
    FontSpec font;
    double x, y;  // twips within the drawing area
};

}  // namespace

// Every kind of operation on two sheets of different sizes: fast-path and
// shaped texts (other scripts, a combining mark, a character the font
// lacks), coloured lines, outlines, fills and a stretched picture.
TEST_F(PdfWriterTest, APageOfEveryKindIsValidWithFontsEmbeddedAndTextInPlace) {
    const FontSpec arial{"Arial", 10, false};
    const FontSpec times{"Times New Roman", 14, true};
    const std::vector<Placed> texts = {
        {"Plain", arial, 100, 100},
        // In Liberation Sans the glyphs of E, F, y and * are numbered like
        // a string's delimiters, its escape and a carriage return.
        {"EFy*(\\)", arial, 100, 2600},
        {QString::fromUtf8("Fran\xC3\xA7ois\xE2\x80\xA6"), arial, 3000, 100},
        {QString::fromUtf8("\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"), times, 100, 1000},
        {QString::fromUtf8("Cafe\xCC\x81"), arial, 3000, 1000},
        {QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"), arial, 100, 2000},
    };
    Printer& printer = Printers::RegisterPdfPrinter("PDF", pdf);
    for (const Placed& t : texts) {
        printer.SetFontName(t.font.name);
        printer.SetFontSize(t.font.size);
        printer.SetFontBold(t.font.bold);
        printer.SetCurrentX(t.x);
        printer.SetCurrentY(t.y);
        printer.Print(t.text);
    }
    printer.Line(0, 3000, 5000, 3000, 0x0000FF);
    printer.LineBox(0, 3200, 2000, 4000, 0x00FF00, false);
    printer.LineBox(2500, 3200, 4000, 4000, 0xE0E0E0, true);
    PictureRecorder inner;
    inner.Text(0, 0, "Stretched", arial);
    inner.Line(0, 250, 1000, 250);
    printer.PaintPicture(inner.Finish(1000, 300), 100, 5000, 2000, 600);
    printer.NewPage();
    printer.SetOrientation(2);
    printer.SetCurrentX(0);
    printer.SetCurrentY(0);
    printer.Print("Second");
    printer.EndDoc();

    const auto [status, check] = Check("qpdf", {"--check", pdf});
    EXPECT_EQ(status, 0) << check.toStdString();

    // Every font embedded and mapped to Unicode: the last two columns but
    // one of pdffonts ("emb sub uni").
    const QStringList fonts = platformtest::Run("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(fonts.size(), 4) << "a heading and at least two fonts";
    for (qsizetype i = 2; i < fonts.size(); ++i) {
        const QStringList f = fonts[i].split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 6);
        EXPECT_EQ(f.mid(f.size() - 5, 3), (QStringList{"yes", "yes", "yes"}))
            << fonts[i].toStdString();
    }

    const auto words = ReadPdfWords(pdf);
    for (const Placed& t : texts) {
        const auto found = std::find_if(words.begin(), words.end(), [&](const auto& w) {
            return w.text.normalized(QString::NormalizationForm_C) ==
                   t.text.normalized(QString::NormalizationForm_C);
        });
        ASSERT_NE(found, words.end()) << t.text.toStdString();
        EXPECT_EQ(found->page, 1);
        EXPECT_NEAR(found->xMin, (360 + t.x) / 20, 1.0) << t.text.toStdString();
        EXPECT_NEAR(found->xMax - found->xMin, TextWidth(t.font, t.text) / 20, 1.0)
            << t.text.toStdString();
    }
    const auto stretched = std::find_if(words.begin(), words.end(),
                                        [](const auto& w) { return w.text == "Stretched"; });
    ASSERT_NE(stretched, words.end());
    EXPECT_NEAR(stretched->xMax - stretched->xMin, 2 * TextWidth(arial, "Stretched") / 20, 1.0);
    EXPECT_NEAR(stretched->yMin, (360 + 5000) / 20.0, 1.5);
    const auto second =
        std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Second"; });
    ASSERT_NE(second, words.end());
    EXPECT_EQ(second->page, 2);
}

// A device that takes the file but not its bytes: the job fails, said so.
TEST_F(PdfWriterTest, AWriteThatFailsFailsTheJob) {
    if (!QFileInfo::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    Printer& printer = Printers::RegisterPdfPrinter("PDF", "/dev/full");
    printer.Print("x");
    EXPECT_EQ(platformtest::ErrorNumber([&] { printer.EndDoc(); }), kErrPrinter);
    EXPECT_TRUE(QFileInfo::exists("/dev/full")) << "a device is never removed";
}
