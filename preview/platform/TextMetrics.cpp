#include "platform/TextMetrics.h"

#include <QGuiApplication>
#include <QStringView>
#include <cmath>

#include "platform/PlatformError.h"
#include "platform/PlatformState.h"

namespace KOLVEPreview {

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

const ResolvedFont& FontCache::Get(const FontSpec& spec) {
    if (last_ < fonts_.size() && fonts_[last_].spec == spec) {
        return fonts_[last_];
    }
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i].spec == spec) {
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
        QString latin1(256, QChar(0));
        for (int c = 0; c < 256; ++c) {
            latin1[c] = QChar(c);
        }
        const QList<quint32> glyphs = f.raw.glyphIndexesForString(latin1);
        if (glyphs.size() == 256) {
            const QList<QPointF> advances =
                f.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            // Control characters and soft hyphens are never drawn as glyphs.
            for (int c = 0x20; c < 256; ++c) {
                if (c != 0x7F && c != 0xAD && glyphs[c] != 0) {
                    f.glyph[c] = glyphs[c];
                    f.advance[c] = advances[c].x();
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
        const char16_t c = ch.unicode();
        if (c > 0xFF || glyph[c] == 0) {
            return false;
        }
        w += advance[c];
    }
    width = w;
    return true;
}

bool ResolvedFont::AppendGlyphs(QStringView line, QPointF origin, QList<quint32>& glyphs,
                                QList<QPointF>& positions) const {
    double dummy;
    if (!SimpleWidth(line, dummy)) {
        return false;
    }
    // Each glyph sits on the nearest whole twip: no one sees a twentieth of a
    // point, and whole numbers make a PDF's text a quarter shorter to write
    // and to compress. The pen itself moves unrounded, so errors never add up.
    double x = origin.x();
    const double y = std::round(origin.y());
    for (QChar ch : line) {
        const char16_t c = ch.unicode();
        glyphs.append(glyph[c]);
        positions.append(QPointF(std::round(x), y));
        x += advance[c];
    }
    return true;
}

double ResolvedFont::LineWidth(QStringView line) const {
    double w;
    return SimpleWidth(line, w) ? w : metrics.horizontalAdvance(line.toString());
}

FontCache& ThreadFontCache() {
    return *PlatformState::ForThisThread().fonts;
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
