/*
 * Turns the glyphs recorded in used_ into the objects of an embedded composite font. Write first
 * asks Subset for the font program, then writes the font, its descendant, the descriptor, the
 * program and the Unicode map, taking the width array from Widths and the map from ToUnicode. All
 * three helpers walk used_ by glyph number, so Write has to run after the last glyph has been
 * recorded. Metrics are scaled to thousandths of the em, which makes them independent of the size
 * raw_ was loaded at.
 */
#include "platform/print/pdf/PdfFont.h"

#include <hb-subset.h>

#include <QtEndian>
#include <cmath>

#include "platform/print/pdf/PdfObjectWriter.h"

namespace KOLVEPreview {

namespace {

// The tables a subset for printing can need; layout tables are dropped.
constexpr const char* kTables[] = {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap",
                                   "OS/2", "post", "name", "CFF ", "cvt ", "fpgm", "prep"};

// These owners release HarfBuzz objects on every return path. The destroy functions accept null,
// so a failed creation can be held here too.
struct HbBlob {
    hb_blob_t* p;
    ~HbBlob() { hb_blob_destroy(p); }
};
struct HbFace {
    hb_face_t* p;
    ~HbFace() { hb_face_destroy(p); }
};
struct HbInput {
    hb_subset_input_t* p;
    ~HbInput() { hb_subset_input_destroy(p); }
};

// Three decimals with trailing zeros cut: "500.000" becomes "500." and then "500". The point stops
// the erasing, so zeros of the whole part stay. A tiny negative value such as -0.0001 ends as "-0"
// and is returned as "0".
std::string Number(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", v);
    std::string r(s);
    r.erase(r.find_last_not_of('0') + 1);
    if (r.back() == '.') {
        r.pop_back();
    }
    return r == "-0" ? "0" : r;
}

// A PDF name's characters: letters and digits of the family and style.
std::string NamePart(const QString& s) {
    std::string r;
    for (QChar c : s) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            r += static_cast<char>(c.unicode());
        }
    }
    return r;
}

}  // namespace

PdfFont::PdfFont(const QRawFont& raw, int index, int object)
    : raw_(raw), index_(index), object_(object), resource_("/F" + std::to_string(index + 1)) {
    used_.reserve(512);
    Use(0, 0);  // every font program needs its .notdef
}

// The advance comes back in pixels at raw_'s size, so at a pixel size of 200 an advance of 100
// gives 500. A glyph without an advance counts as 0.
double PdfFont::Width(quint32 glyph) const {
    const QList<QPointF> a =
        raw_.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    return a.isEmpty() ? 0 : a.front().x() * 1000 / raw_.pixelSize();
}

bool PdfFont::PostScriptOutlines() const {
    return raw_.fontTable("glyf").isEmpty() && !raw_.fontTable("CFF ").isEmpty();
}

std::optional<QByteArray> PdfFont::Subset(bool& cff) const {
    // The font is rebuilt from the tables Qt resolved: that is the face Qt
    // measured with, whichever file it came from.
    HbFace builder{hb_face_builder_create()};
    for (const char* tag : kTables) {
        const QByteArray table = raw_.fontTable(tag);
        if (table.isEmpty()) {
            continue;
        }
        // The blob must copy the bytes, because the table is destroyed at the end of this pass
        // while the builder still needs them.
        HbBlob blob{hb_blob_create(table.constData(), static_cast<unsigned>(table.size()),
                                   HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr)};
        hb_face_builder_add_table(builder.p, hb_tag_from_string(tag, 4), blob.p);
    }
    cff = PostScriptOutlines();
    HbBlob whole{hb_face_reference_blob(builder.p)};
    HbFace face{hb_face_create(whole.p, 0)};
    HbInput input{hb_subset_input_create_or_fail()};
    if (!input.p) {
        return std::nullopt;
    }
    // Glyph numbers go in as recorded and are retained by the flags below. Page content names
    // glyphs by these numbers, so renumbering them in the subset would make the pages show other
    // glyphs.
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.p);
    for (std::size_t g = 0; g < used_.size(); ++g) {
        if (used_[g] != kUnused) {
            hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
        }
    }
    // No codepoints: the glyphs are named by number.
    hb_subset_input_set_flags(input.p, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING |
                                           HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    HbFace subset{hb_subset_or_fail(face.p, input.p)};
    // A font the subsetter cannot cut goes in whole: larger, still right.
    HbBlob out{subset.p ? hb_face_reference_blob(subset.p) : hb_blob_reference(whole.p)};
    unsigned length = 0;
    const char* data = hb_blob_get_data(out.p, &length);
    if (!data || length == 0) {
        return std::nullopt;
    }
    // The bytes belong to the blob, which is released on return, so the result takes a copy.
    return QByteArray(data, static_cast<qsizetype>(length));
}

// Groups consecutive glyph numbers behind their first one, as the /W array wants. Glyphs 0, 36 and
// 37 with widths 500, 600 and 610 give [0[500]36[600 610]]. Only used glyphs are listed; the
// others fall to the default width of 0 that Write sets.
std::string PdfFont::Widths() const {
    QList<quint32> glyphs;
    for (std::size_t g = 0; g < used_.size(); ++g) {
        if (used_[g] != kUnused) {
            glyphs.append(static_cast<quint32>(g));
        }
    }
    const QList<QPointF> advances =
        raw_.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    std::string w = "[";
    quint32 next = 0xFFFFFFFF;  // the glyph that would continue the open group
    for (qsizetype i = 0; i < glyphs.size() && i < advances.size(); ++i) {
        if (glyphs[i] != next) {
            w += (i ? "]" : "") + std::to_string(glyphs[i]) + "[";
        } else {
            w += ' ';
        }
        w += Number(advances[i].x() * 1000 / raw_.pixelSize());
        next = glyphs[i] + 1;
    }
    w += glyphs.isEmpty() ? "]" : "]]";
    return w;
}

// Maps each glyph to the character recorded for it and skips glyphs that are unused or have no
// text of their own. A section states its entry count before its entries, so they collect in block
// until flush knows the number; an empty block writes nothing.
std::string PdfFont::ToUnicode() const {
    std::string body;
    std::string block;
    int inBlock = 0;
    auto flush = [&] {
        if (inBlock) {
            body += std::to_string(inBlock) + " beginbfchar\n" + block + "endbfchar\n";
        }
        block.clear();
        inBlock = 0;
    };
    char entry[48];
    for (std::size_t g = 0; g < used_.size(); ++g) {
        const char32_t c = used_[g];
        if (c == kUnused || c == kNoText) {
            continue;
        }
        if (c > 0xFFFF) {
            // Characters above U+FFFF are written as a surrogate pair: for U+1F600, v is F600,
            // which gives D83D and DE00.
            const char32_t v = c - 0x10000;
            std::snprintf(entry, sizeof entry, "<%04X><%04X%04X>\n", unsigned(g),
                          unsigned(0xD800 + (v >> 10)), unsigned(0xDC00 + (v & 0x3FF)));
        } else {
            std::snprintf(entry, sizeof entry, "<%04X><%04X>\n", unsigned(g), unsigned(c));
        }
        block += entry;
        if (++inBlock == 100) {  // the most one bfchar section may hold
            flush();
        }
    }
    flush();
    return "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
           "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n" +
           body + "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
}

std::optional<QString> PdfFont::Write(PdfObjectWriter& out) const {
    bool cff = false;
    // The program is made before any object is written, so a font that cannot be embedded leaves
    // nothing of itself in the file.
    const std::optional<QByteArray> program = Subset(cff);
    if (!program) {
        return QString("the font \"%1 %2\" cannot be embedded")
            .arg(raw_.familyName(), raw_.styleName());
    }
    // Subset fonts carry a tag of six capitals before their name.
    std::string tag(6, 'A');
    // Writes the index in base 26 from the right, so 0 gives AAAAAA and 27 gives AAAABB. The tag
    // tells apart fonts whose names come out the same.
    for (int i = 5, n = index_; i >= 0 && n > 0; --i, n /= 26) {
        tag[static_cast<std::size_t>(i)] = static_cast<char>('A' + n % 26);
    }
    std::string name = NamePart(raw_.familyName());
    const std::string style = NamePart(raw_.styleName());
    if (!style.empty() && style != "Regular") {
        name += "-" + style;
    }
    const std::string base = "/" + tag + "+" + (name.empty() ? "Font" : name);

    const double em = raw_.pixelSize();
    const double ascent = raw_.ascent() * 1000 / em;
    // Qt gives the descent as a positive distance below the baseline; the descriptor wants it
    // negative.
    const double descent = -raw_.descent() * 1000 / em;
    double box[4] = {0, descent, 1000, ascent};
    const QByteArray head = raw_.fontTable("head");
    // The head table holds xMin, yMin, xMax and yMax as big-endian 16-bit values from byte 36,
    // hence at least 44 bytes. At 2048 units to the em, an xMin of -205 becomes about -100.1.
    // Without a usable table the box made from ascent and descent stays.
    if (head.size() >= 44 && raw_.unitsPerEm() > 0) {
        const double unit = 1000 / raw_.unitsPerEm();
        for (int i = 0; i < 4; ++i) {
            box[i] = qFromBigEndian<qint16>(head.constData() + 36 + 2 * i) * unit;
        }
    }

    const int cid = out.Reserve();
    const int descriptor = out.Reserve();
    const int file = out.Reserve();
    const int toUnicode = out.Reserve();
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    out.Object(object_, "<</Type/Font/Subtype/Type0/BaseFont" + base +
                            "/Encoding/Identity-H/DescendantFonts[" + ref(cid) + "]/ToUnicode " +
                            ref(toUnicode) + ">>");
    out.Object(cid, std::string("<</Type/Font/Subtype/") + (cff ? "CIDFontType0" : "CIDFontType2") +
                        "/BaseFont" + base +
                        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                        "/FontDescriptor " +
                        ref(descriptor) + "/DW 0/W" + Widths() +
                        (cff ? "" : "/CIDToGIDMap/Identity") + ">>");
    out.Object(descriptor, "<</Type/FontDescriptor/FontName" + base + "/Flags 4/FontBBox[" +
                               Number(box[0]) + " " + Number(box[1]) + " " + Number(box[2]) + " " +
                               Number(box[3]) + "]/ItalicAngle 0/Ascent " + Number(ascent) +
                               "/Descent " + Number(descent) + "/CapHeight " + Number(ascent) +
                               "/StemV 80" + (cff ? "/FontFile3 " : "/FontFile2 ") + ref(file) +
                               ">>");
    const std::string_view data(program->constData(), static_cast<std::size_t>(program->size()));
    // The subset with PostScript outlines is a complete OpenType file and has to be labelled so. A
    // TrueType program instead states its length before deflating, which the stream's own /Length
    // does not tell.
    out.Stream(file, cff ? "/Subtype/OpenType" : "/Length1 " + std::to_string(data.size()), data);
    out.Stream(toUnicode, "", ToUnicode());
    return std::nullopt;
}

}  // namespace KOLVEPreview
