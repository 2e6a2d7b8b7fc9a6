#include <gtest/gtest.h>

#include <QFontInfo>
#include <cmath>

#include "platform/draw/TextMetrics.h"

using namespace KOLVEPreview;

TEST(TextMetrics, FamiliesResolveToTheMetricCompatibleFonts) {
    const struct {
        const char* asked;
        const char* resolved;
    } cases[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QFontInfo(MakeTwipsFont({c.asked, 10, false})).family(), c.resolved) << c.asked;
    }
}

// Set glyph after glyph, without kerning, whether the text is laid out by
// the fast path (Latin letters and the windows-1252 punctuation) or shaped
// by Qt (the Greek and the tab).
TEST(TextMetrics, MeasuresWithTheFontAtTwentyTimesItsPointSize) {
    const struct {
        FontSpec font;
        const char* text;
    } cases[] = {
        {{"Arial", 10, false}, "Page 1 of 12"},
        {{"Arial", 8.25, false}, "Total AVANT"},
        {{"Arial", 8.25, false}, "Shared Docu…"},
        {{"Times New Roman", 10, true}, "O’Brien – “Łódź”"},
        {{"Arial", 10, false}, "€5 ™"},
        {{"Arial", 10, false}, "Σύνολο"},
        {{"Arial", 10, false}, "a\tb"},
        {{"Times New Roman", 16, true}, "Site Usage Report"},
        {{"Courier New", 8, false}, "x"},
    };
    for (const auto& c : cases) {
        QFont font(c.font.name);
        font.setPixelSize(qRound(c.font.size * 20));
        font.setBold(c.font.bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        const QFontMetricsF fm(font);
        EXPECT_NEAR(TextWidth(c.font, c.text), fm.horizontalAdvance(c.text), 1e-6) << c.text;
        EXPECT_NEAR(TextHeight(c.font, c.text), fm.ascent() + fm.descent(), 1e-6) << c.text;
    }
}

TEST(TextMetrics, GivesDesignMetricsWithoutPixelRounding) {
    // Liberation Mono advances 1229/2048 em a character: 10 points is 200
    // twips an em.
    EXPECT_NEAR(TextWidth({"Courier New", 10, false}, "abcdefghij"), 10 * 200 * 1229.0 / 2048, 0.5);
    // Widths grow exactly with the size (at 96 dpi whole pixels would not).
    const double w10 = TextWidth({"Arial", 10, false}, "Hits summary");
    const double w13 = TextWidth({"Arial", 13, false}, "Hits summary");
    EXPECT_NEAR(w13 / w10, 1.3, 0.002);
}

TEST(TextMetrics, LinesAndEmptyText) {
    const FontSpec font{"Arial", 10, false};
    const ResolvedFont& f = ThreadFontCache().Get(font);
    EXPECT_EQ(TextWidth(font, ""), 0);
    EXPECT_NEAR(TextHeight(font, ""), f.lineHeight, 1e-9);
    EXPECT_NEAR(TextHeight(font, "one\r\ntwo"), f.lineHeight + f.lineSpacing, 1e-9);
    EXPECT_NEAR(TextWidth(font, "a\nwider line"), TextWidth(font, "wider line"), 1e-9);
}

// Glyph positions go to the nearest whole twip, halves away from zero (as
// std::round), from a pen that itself moves unrounded; a text that needs
// shaping leaves the run as it was.
TEST(TextMetrics, GlyphRunsOnWholeTwips) {
    const ResolvedFont& f = ThreadFontCache().Get({"Courier New", 10, false});
    const double advance = f.advance[ResolvedFont::SimpleSlot(u'x')];
    for (const double x : {0.0, 0.5, -0.5, 2.5, -2.5, 44.4999, 1e6 + 0.5, -1e6 - 0.5}) {
        QList<quint32> glyphs = {7};
        QList<QPointF> positions = {QPointF(1, 1)};
        ASSERT_TRUE(f.AppendGlyphs(u"xxx", QPointF(x, 10.5), glyphs, positions)) << x;
        ASSERT_EQ(glyphs.size(), 4);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(positions[i + 1], QPointF(std::round(x + i * advance), 11)) << x << " " << i;
        }
    }
    QList<quint32> glyphs = {7};
    QList<QPointF> positions = {QPointF(1, 1)};
    EXPECT_FALSE(f.AppendGlyphs(u"abc\u03A3", QPointF(0, 0), glyphs, positions));
    EXPECT_EQ(glyphs, QList<quint32>{7});
    EXPECT_EQ(positions, QList<QPointF>{QPointF(1, 1)});
}
