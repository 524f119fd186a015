/*
 * Rasterises a typeface with FreeType and packs the glyphs into page images, producing a FontSpec
 * for the font writer. render takes the codes in order: each becomes a Bitmap, from the face or
 * from boxFor, gains a rim through addRim in outlined styles, and is copied by texel to the next
 * free place on the current page. A second pass over all pairs of codes collects the kerning,
 * relying on glyphs, codes and glyph indices sharing one order. gameCodes and gameFonts supply the
 * character set and styles to call it with.
 */
#include "tools/TypefaceFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace typeface {

namespace {

constexpr uint16_t kPage = 512;
// Clear texels around every glyph box: the renderer draws one texel beyond
// each side.
constexpr int kGap = 2;
// Stored as the font's glyph margin and also part of the origin sums in render, so the two stay in
// step only through this constant.
constexpr uint16_t kMargin = 2;
// The radius by which addRim spreads coverage, and so also the growth of the box on each side.
constexpr int kRim = 2;

// Releases FreeType's objects on every return from render. The face goes first, because closing
// the library also destroys the faces opened from it.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

// One glyph's coverage, rows from the top.
struct Bitmap {
    int width = 0, rows = 0;
    int left = 0, top = 0;  // from the pen, up from the baseline
    std::vector<uint8_t> alpha;
    std::vector<uint8_t> rim;  // outline styles: the dark rim's coverage
};

// A hollow frame one texel thick standing on the baseline, in proportion to the size: 24 pixels
// give a box 12 wide and 16 high, 2 from the pen. The minimums keep a hole in the middle at tiny
// sizes.
Bitmap boxFor(uint16_t pixels) {
    Bitmap b;
    b.width = std::max(3, pixels * 5 / 10);
    b.rows = std::max(4, pixels * 7 / 10);
    b.left = std::max(1, pixels / 12);
    b.top = b.rows;
    b.alpha.assign(size_t(b.width) * b.rows, 0);
    for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x)
            if (x == 0 || y == 0 || x == b.width - 1 || y == b.rows - 1) b.alpha[size_t(y) * b.width + x] = 255;
    return b;
}

// Widens the glyph by the rim on every side and spreads its coverage into
// the rim's.
void addRim(Bitmap& b) {
    const int w = b.width + 2 * kRim, h = b.rows + 2 * kRim;
    // Built aside and moved in at the end, because the loops still read the old bitmap with its
    // old width.
    std::vector<uint8_t> alpha(size_t(w) * h, 0), rim(size_t(w) * h, 0);
    for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x) alpha[size_t(y + kRim) * w + x + kRim] = b.alpha[size_t(y) * b.width + x];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each rim texel takes the strongest coverage found in a rough disc around it, which
            // keeps the anti-aliasing of the glyph's edge.
            uint8_t m = 0;
            for (int dy = -kRim; dy <= kRim; ++dy)
                for (int dx = -kRim; dx <= kRim; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    // The limit is 5, so an offset of (2, 1) counts and (2, 2), at 8, does not;
                    // that rounds the corners. Neighbours outside the box are skipped.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h || dx * dx + dy * dy > kRim * kRim + 1) continue;
                    m = std::max(m, alpha[size_t(sy) * w + sx]);
                }
            rim[size_t(y) * w + x] = m;
        }
    b.width = w;
    b.rows = h;
    // The box grew on every side, so its corner moves out by the same amount and the glyph itself
    // stays where it was relative to the pen and baseline.
    b.left -= kRim;
    b.top += kRim;
    b.alpha = std::move(alpha);
    b.rim = std::move(rim);
}

uint32_t texel(const Bitmap& b, size_t i) {
    const uint32_t a = b.alpha[i];
    if (b.rim.empty()) return (a << 24) | 0x00FFFFFFu;
    // White over the dark rim.
    const uint32_t r = std::max<uint32_t>(a, b.rim[i]);
    // Divides by the alpha so that blending multiplies it back: the white contributes a and the
    // rest is black. Coverage 64 over a full rim gives 0xFF404040. r is at least a, so grey stays
    // within 255, and the zero test avoids a division by zero.
    const uint32_t grey = r == 0 ? 0 : a * 255 / r;
    return (r << 24) | (grey << 16) | (grey << 8) | grey;
}

}  // namespace

// The ranges are listed in ascending order without overlap, as render expects of its codes; a new
// character has to go in at its place.
std::vector<uint16_t> gameCodes() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
    for (uint16_t c = 0xA0; c <= 0xFF; ++c) codes.push_back(c);
    for (uint16_t c : {0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2606})
        codes.push_back(c);
    for (uint16_t c = 0x3000; c <= 0x3003; ++c) codes.push_back(c);
    for (uint16_t c : {0x300C, 0x300D, 0x301C}) codes.push_back(c);
    for (uint16_t c = 0x3041; c <= 0x3096; ++c) codes.push_back(c);
    for (uint16_t c = 0x309B; c <= 0x309C; ++c) codes.push_back(c);
    for (uint16_t c = 0x30A1; c <= 0x30FC; ++c) codes.push_back(c);
    for (uint16_t c = 0xFF01; c <= 0xFF5E; ++c) codes.push_back(c);
    return codes;
}

const std::vector<GameFont>& gameFonts() {
    static const std::vector<GameFont> fonts = {
        {{"CattleyaM", 24, false}, kDejaVuSans},        {{"CattleyaL", 36, false}, kDejaVuSans},
        {{"CattleyaS", 16, false}, kDejaVuSans},        {{"CattleyaOutLineS", 16, true}, kDejaVuSansBold},
        {{"OriginalM", 24, false}, kDejaVuSansBold},    {{"OriginalS", 16, false}, kDejaVuSansBold},
        {{"ModernM", 24, false}, kDejaVuSans},          {{"CattleyaCoin", 20, true}, kDejaVuSansBold},
        {{"OriginalL", 36, false}, kDejaVuSansBold},    {{"MatisseNumberL", 40, true}, kDejaVuSansBold},
    };
    return fonts;
}

bool render(const std::string& path, const Style& style, const std::vector<uint16_t>& codes,
            fontwriter::FontSpec* out) {
    // out is written only at the very end, so every false return leaves the caller's spec
    // untouched.
    if (out == nullptr || style.pixels == 0) return false;
    Face f;
    if (FT_Init_FreeType(&f.library) != 0 || FT_New_Face(f.library, path.c_str(), 0, &f.face) != 0) return false;
    // A width of 0 makes FreeType use the height for both.
    if (FT_Set_Pixel_Sizes(f.face, 0, style.pixels) != 0) return false;
    const FT_Size_Metrics& metrics = f.face->size->metrics;
    // FreeType's metrics are in 64ths of a pixel, so 1450 rounds to 23. The descender is negative
    // below the baseline, hence the sign change in the next line.
    const int ascent = static_cast<int>(std::lround(metrics.ascender / 64.0));
    const int descent = static_cast<int>(std::lround(-metrics.descender / 64.0));
    const int line = static_cast<int>(std::lround(metrics.height / 64.0));
    const int rim = style.outline ? kRim : 0;

    fontwriter::FontSpec spec;
    spec.name = style.name;
    spec.comment = std::string(f.face->family_name != nullptr ? f.face->family_name : "") + " " +
                   std::to_string(style.pixels) + " px" + (style.outline ? ", outlined" : "");
    spec.point = style.pixels;
    spec.max_ascent = static_cast<uint16_t>(ascent + rim);
    spec.max_descent = static_cast<uint16_t>(descent + rim);
    spec.glyph_margin = kMargin;

    fontwriter::PageImage page;
    // Glyphs are packed in rows from left to right. penX and penY mark the next box's corner, and
    // rowHeight is the tallest box in the row so far.
    int penX = kGap, penY = kGap, rowHeight = 0;
    auto newPage = [&] {
        // Also makes page usable again after its contents were moved into the spec.
        page = {};
        page.width = kPage;
        page.height = kPage;
        page.texels.assign(size_t{kPage} * kPage, 0x00FFFFFFu);
        penX = penY = kGap;
        rowHeight = 0;
    };
    newPage();
    uint16_t maxW = 0, maxH = 0;
    // One entry per code, 0 where the face has no glyph, kept for the kerning pass.
    std::vector<FT_UInt> indices;
    for (uint16_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(f.face, code);
        indices.push_back(index);
        Bitmap b;
        int advance = 0;
        // A glyph that exists but fails to load gets the box as well, so one bad glyph does not
        // fail the font.
        if (index != 0 && FT_Load_Glyph(f.face, index, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = f.face->glyph;
            b.width = static_cast<int>(slot->bitmap.width);
            b.rows = static_cast<int>(slot->bitmap.rows);
            b.left = slot->bitmap_left;
            b.top = slot->bitmap_top;
            b.alpha.resize(size_t(b.width) * b.rows);
            // FreeType's rows lie pitch bytes apart, which can be more than the width; the copy is
            // packed. It also has to be made now, as the next load reuses the slot.
            for (int y = 0; y < b.rows; ++y)
                for (int x = 0; x < b.width; ++x)
                    b.alpha[size_t(y) * b.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
            advance = static_cast<int>(std::lround(slot->advance.x / 64.0));
        } else {
            b = boxFor(style.pixels);
            // The same space on both sides of the box: 12 + 2 * 2 = 16 at 24 pixels.
            advance = b.width + 2 * b.left;
        }
        // Blank glyphs such as the space get no rim, and so no widened advance below either.
        if (style.outline && b.width > 0) addRim(b);

        fontwriter::GlyphSpec g;
        g.code = code;
        // Outlined glyphs advance by the rim on both sides, so that neighbouring rims do not run
        // into each other. A negative advance is raised to 0, as it would wrap in the unsigned
        // field.
        g.cell_inc_x = static_cast<uint16_t>(std::max(0, advance + (b.width > 0 ? 2 * rim : 0)));
        g.cell_inc_y = static_cast<uint16_t>(line);
        // A blank glyph skips this block and keeps kNO_PAGE and an empty box, but is still stored
        // with its advance.
        if (b.width > 0 && b.rows > 0) {
            // Such a box would not fit even on a fresh page; the largest side is 512 - 4 = 508.
            if (b.width + 2 * kGap > kPage || b.rows + 2 * kGap > kPage) return false;
            // The gap must fit too: at penX 490 a width of 20 ends exactly at 512 and stays, while
            // 21 starts a new row.
            if (penX + b.width + kGap > kPage) {
                penX = kGap;
                penY += rowHeight + kGap;
                rowHeight = 0;
            }
            if (penY + b.rows + kGap > kPage) {
                spec.pages.push_back(std::move(page));
                newPage();
            }
            for (int y = 0; y < b.rows; ++y)
                for (int x = 0; x < b.width; ++x)
                    page.texels[size_t(penY + y) * kPage + size_t(penX + x)] = texel(b, size_t(y) * b.width + x);
            // The current page is pushed only when full or at the end, so the number of finished
            // pages is its index.
            g.page = static_cast<uint16_t>(spec.pages.size());
            g.box_x1 = static_cast<uint16_t>(penX);
            g.box_y1 = static_cast<uint16_t>(penY);
            g.box_x2 = static_cast<uint16_t>(penX + b.width);
            g.box_y2 = static_cast<uint16_t>(penY + b.rows);
            // The renderer places the box's first texel less one at the pen
            // less the margin plus origin_x, and as far below the line's
            // top as the ascent less origin_y less the margin.
            g.origin_x = static_cast<int16_t>(b.left + rim - 1 + kMargin);
            // With max_ascent 22 and b.top 17 this is 16, which puts the point one above the box
            // at 22 - 16 - 2 = 4 and the box's first row at 5, that is 22 - 17. The rim raises
            // max_ascent and b.top alike, so the baseline is the same for every glyph.
            g.origin_y = static_cast<int16_t>(b.top + 1 - kMargin);
            penX += b.width + kGap;
            rowHeight = std::max(rowHeight, b.rows);
            maxW = std::max<uint16_t>(maxW, static_cast<uint16_t>(b.width));
            maxH = std::max<uint16_t>(maxH, static_cast<uint16_t>(b.rows));
        }
        spec.glyphs.push_back(g);
    }
    // The last page is still open here. It is pushed even if no glyph had a box, so the font has
    // at least one page.
    spec.pages.push_back(std::move(page));
    spec.max_glyph_w = maxW;
    spec.max_glyph_h = maxH;

    if (FT_HAS_KERNING(f.face)) {
        // Set when the face has kerning data, even if every pair below rounds to 0.
        spec.flags |= dalvent::Database::kFLAG_KERNING;
        for (size_t i = 0; i < codes.size(); ++i) {
            // Characters drawn as boxes have no index in the face and take no part in kerning.
            if (indices[i] == 0) continue;
            for (size_t j = 0; j < codes.size(); ++j) {
                if (indices[j] == 0) continue;
                FT_Vector k;
                if (FT_Get_Kerning(f.face, indices[i], indices[j], FT_KERNING_DEFAULT, &k) != 0) continue;
                const int32_t amount = static_cast<int32_t>(std::lround(k.x / 64.0));
                // Index i is valid for glyphs because the loop above pushed exactly one per code,
                // blanks included. With ascending codes each glyph's pairs come out ascending by
                // second, and pairs that round to 0 are left out.
                if (amount != 0) spec.glyphs[i].kerning.push_back({codes[j], amount});
            }
        }
    }
    *out = std::move(spec);
    return true;
}

}  // namespace typeface
