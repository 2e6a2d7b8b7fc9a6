#include "platform/draw/TextMetrics.h"

#include <QGuiApplication>
#include <QStringView>
#include <algorithm>
#include <cmath>

#include "platform/base/PlatformError.h"
#include "platform/base/PlatformState.h"

namespace KOLVEPreview {

namespace {

// Below it every character is a letter or sign that stands alone: no
// combining marks, no joining, one character a glyph.
constexpr char16_t kLatinEnd = 0x250;
// The rest of windows-1252, in order.
constexpr std::array<char16_t, ResolvedFont::kSimpleSlots - kLatinEnd> kPunctuation{
    0x02C6, 0x02DC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E,
    0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122};
static_assert(std::is_sorted(kPunctuation.begin(), kPunctuation.end()));

}  // namespace

int ResolvedFont::SimpleSlot(char16_t c) {
    if (c < kLatinEnd) {
        return c;
    }
    const auto at = std::lower_bound(kPunctuation.begin(), kPunctuation.end(), c);
    return at != kPunctuation.end() && *at == c ? int(kLatinEnd + (at - kPunctuation.begin())) : -1;
}

QFont MakeTwipsFont(const FontSpec& spec) {
    QFont font(spec.name);
    // Twips space: a point is 20 units. Whole pixel sizes only, which at
    // 20 units a point loses nothing for sizes given to a twentieth point.
    font.setPixelSize(std::max(1, int(std::lround(spec.size * 20))));
    font.setBold(spec.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Text is set without kerning or ligatures, glyph after glyph, as the
    // platform's own text output does.
    font.setKerning(false);
    // Design metrics, not ones fitted to a screen's pixel grid.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    return font;
}

namespace {
// The texts of a picture share their font's name, so the name's data
// usually decides at once.
bool SameSpec(const FontSpec& a, const FontSpec& b) {
    if (a.size != b.size || a.bold != b.bold || a.name.size() != b.name.size()) {
        return false;
    }
    return a.name.constData() == b.name.constData() || a.name == b.name;
}
}  // namespace

const ResolvedFont& FontCache::Get(const FontSpec& spec) {
    if (last_ < fonts_.size() && SameSpec(fonts_[last_].spec, spec)) {
        return fonts_[last_];
    }
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (SameSpec(fonts_[i].spec, spec)) {
            last_ = i;
            return fonts_[i];
        }
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        throw PlatformError(kErrObjectNotSet,
                            "Object variable not set: text needs a QGuiApplication");
    }
    PlatformState::ForThisThread().EnsureReleaseHook();
    QFont font = MakeTwipsFont(spec);
    QFontMetricsF metrics(font);
    ResolvedFont& f = fonts_.emplace_back(
        ResolvedFont{spec, font, metrics, metrics.ascent(), metrics.ascent() + metrics.descent(),
                     metrics.lineSpacing(), QRawFont::fromFont(font)});
    if (f.raw.isValid()) {
        QString chars(ResolvedFont::kSimpleSlots, QChar(0));
        for (int c = 0; c < kLatinEnd; ++c) {
            chars[c] = QChar(c);
        }
        for (std::size_t i = 0; i < kPunctuation.size(); ++i) {
            chars[kLatinEnd + int(i)] = QChar(kPunctuation[i]);
        }
        const QList<quint32> glyphs = f.raw.glyphIndexesForString(chars);
        if (glyphs.size() == ResolvedFont::kSimpleSlots) {
            const QList<QPointF> advances =
                f.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            // Control characters and soft hyphens are never drawn as glyphs.
            for (int slot = 0x20; slot < ResolvedFont::kSimpleSlots; ++slot) {
                const bool control = (slot >= 0x7F && slot < 0xA0) || slot == 0xAD;
                if (!control && glyphs[slot] != 0) {
                    f.glyph[slot] = glyphs[slot];
                    f.advance[slot] = advances[slot].x();
                }
            }
        }
    }
    last_ = fonts_.size() - 1;
    return f;
}

void FontCache::Clear() {
    fonts_.clear();
    last_ = 0;
}

bool ResolvedFont::SimpleWidth(QStringView line, double& width) const {
    double w = 0;
    for (QChar ch : line) {
        const int slot = SimpleSlot(ch.unicode());
        if (slot < 0 || glyph[slot] == 0) {
            return false;
        }
        w += advance[slot];
    }
    width = w;
    return true;
}

namespace {

// std::round (halves away from zero) without the library call: printing
// rounds every glyph of a report.
double RoundTwip(double v) {
    if (!(std::fabs(v) < 0x1p52)) {
        return v;  // already whole (or not a number)
    }
    const double whole = static_cast<double>(static_cast<long long>(v));
    const double rest = v - whole;  // exact
    return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

}  // namespace

bool ResolvedFont::AppendGlyphs(QStringView line, QPointF origin, QList<quint32>& glyphs,
                                QList<QPointF>& positions) const {
    // Each glyph sits on the nearest whole twip: no one sees a twentieth of a
    // point, and whole numbers make a PDF's text a quarter shorter to write
    // and to compress. The pen itself moves unrounded, so errors never add up.
    // One pass: the glyphs go in as they are looked up and come out again if
    // a character needs shaping.
    const qsizetype start = glyphs.size();
    glyphs.resize(start + line.size());
    positions.resize(start + line.size());
    quint32* g = glyphs.data() + start;
    QPointF* at = positions.data() + start;
    double x = origin.x();
    const double y = RoundTwip(origin.y());
    for (QChar ch : line) {
        const int slot = SimpleSlot(ch.unicode());
        if (slot < 0 || glyph[slot] == 0) {
            glyphs.resize(start);
            positions.resize(start);
            return false;
        }
        *g++ = glyph[slot];
        *at++ = QPointF(RoundTwip(x), y);
        x += advance[slot];
    }
    return true;
}

double ResolvedFont::LineWidth(QStringView line) const {
    double w;
    return SimpleWidth(line, w) ? w : metrics.horizontalAdvance(line.toString());
}

FontCache& ThreadFontCache() {
    // Fonts are Qt objects of the thread that runs: a call carried to the
    // user-interface thread must not share its caller's cache while the
    // caller goes on drawing pages with it.
    return PlatformState::OfRunningThread().LastingSlot<FontCache>();
}

namespace {

// Calls f on each line of the text (split at LF, a CR before it dropped);
// returns the number of lines.
template <class F>
int ForEachLine(const QString& text, F&& f) {
    int lines = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        QStringView line = QStringView(text).mid(start, end < 0 ? -1 : end - start);
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        f(line);
        ++lines;
        if (end < 0) {
            return lines;
        }
        start = end + 1;
    }
}

}  // namespace

double TextWidth(const FontSpec& font, const QString& text) {
    const ResolvedFont& f = ThreadFontCache().Get(font);
    if (!text.contains(QLatin1Char('\n'))) {
        return f.LineWidth(text);
    }
    double widest = 0;
    ForEachLine(text, [&](QStringView line) { widest = std::max(widest, f.LineWidth(line)); });
    return widest;
}

double TextHeight(const FontSpec& font, const QString& text) {
    const ResolvedFont& f = ThreadFontCache().Get(font);
    const int lines = text.contains(QLatin1Char('\n')) ? ForEachLine(text, [](QStringView) {}) : 1;
    return f.lineHeight + (lines - 1) * f.lineSpacing;
}

}  // namespace KOLVEPreview
