// The game's fonts rendered from DejaVu Sans: every asked character has a
// glyph, glyphs sit on the baseline where the renderer places them, a
// character the face lacks is a plain box, the face's kerning pairs are
// kept, outlined styles have their rim, and the written databases load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "font/Database.h"
#include "runtime/object/System.h"
#include "tests/support/FontFixture.h"
#include "tools/TypefaceFont.h"

namespace {

using typeface::Style;

class Typeface : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pelorin::System::initializeSystem(0); }
    static void TearDownTestSuite() { pelorin::System::terminateSystem(); }

    static const fontwriter::GlyphSpec* glyph(const fontwriter::FontSpec& spec, uint16_t code) {
        for (const auto& g : spec.glyphs)
            if (g.code == code) return &g;
        return nullptr;
    }
    static uint32_t alphaAt(const fontwriter::FontSpec& spec, const fontwriter::GlyphSpec& g, int x, int y) {
        const fontwriter::PageImage& p = spec.pages.at(g.page);
        return p.texels.at(size_t(y) * p.width + size_t(x)) >> 24;
    }
    // Rows of the glyph's box from the line's top, as the renderer lays
    // them out: the box's first row is one below the quad's top.
    static int firstRow(const fontwriter::FontSpec& spec, const fontwriter::GlyphSpec& g) {
        return spec.max_ascent - g.origin_y - spec.glyph_margin + 1;
    }
    static int lastRow(const fontwriter::FontSpec& spec, const fontwriter::GlyphSpec& g) {
        return firstRow(spec, g) + (g.box_y2 - g.box_y1) - 1;
    }
};

TEST_F(Typeface, EveryCodeHasAGlyphAndLettersSitOnTheBaseline) {
    fontwriter::FontSpec spec;
    const std::vector<uint16_t> codes = typeface::gameCodes();
    ASSERT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    ASSERT_TRUE(typeface::render(typeface::kDejaVuSans, {"test", 24, false}, codes, &spec));
    ASSERT_EQ(spec.glyphs.size(), codes.size());
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(spec.glyphs[i].code, codes[i]);
    EXPECT_EQ(spec.point, 24);
    // Flat-bottomed letters end on the row above the baseline; a
    // descender goes below it; a full stop sits low.
    for (uint16_t c : {'T', 'H', 'x', 'E', '1'}) {
        const auto* g = glyph(spec, c);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(lastRow(spec, *g), spec.max_ascent - 1) << char(c);
    }
    EXPECT_GT(lastRow(spec, *glyph(spec, 'g')), spec.max_ascent);
    EXPECT_GT(firstRow(spec, *glyph(spec, '.')), firstRow(spec, *glyph(spec, 'T')) + 8);
    // Ink where the letter is: the middle column of 'I'.
    const auto* i = glyph(spec, 'I');
    EXPECT_EQ(alphaAt(spec, *i, (i->box_x1 + i->box_x2) / 2, (i->box_y1 + i->box_y2) / 2), 255u);
    // A space advances without a box.
    const auto* space = glyph(spec, ' ');
    EXPECT_GT(space->cell_inc_x, 3);
    EXPECT_EQ(space->page, dalvent::Glyph::kNO_PAGE);
    // Every box inside its page, one texel clear around it.
    for (const auto& g : spec.glyphs) {
        if (g.page == dalvent::Glyph::kNO_PAGE) continue;
        ASSERT_LT(g.page, spec.pages.size());
        EXPECT_GE(g.box_x1, 2);
        EXPECT_GE(g.box_y1, 2);
        EXPECT_LE(g.box_x2 + 1, spec.pages[g.page].width);
        EXPECT_LE(g.box_y2 + 1, spec.pages[g.page].height);
        EXPECT_EQ(alphaAt(spec, g, g.box_x1 - 1, g.box_y1 - 1), 0u) << g.code;
    }
}

TEST_F(Typeface, ACharacterTheFaceLacksIsAPlainBox) {
    fontwriter::FontSpec spec;
    // Hiragana "a": not in DejaVu Sans.
    ASSERT_TRUE(typeface::render(typeface::kDejaVuSans, {"test", 24, false}, {'A', 0x3042}, &spec));
    const auto& g = spec.glyphs[1];
    ASSERT_NE(g.page, dalvent::Glyph::kNO_PAGE);
    EXPECT_EQ(alphaAt(spec, g, g.box_x1, g.box_y1), 255u);
    EXPECT_EQ(alphaAt(spec, g, g.box_x2 - 1, g.box_y2 - 1), 255u);
    EXPECT_EQ(alphaAt(spec, g, (g.box_x1 + g.box_x2) / 2, (g.box_y1 + g.box_y2) / 2), 0u);
    EXPECT_GT(g.cell_inc_x, g.box_x2 - g.box_x1);
}

TEST_F(Typeface, KerningPairsComeFromTheFace) {
    fontwriter::FontSpec spec;
    ASSERT_TRUE(typeface::render(typeface::kDejaVuSans, {"test", 36, false}, {'A', 'T', 'V', 'o'}, &spec));
    ASSERT_NE(spec.flags & dalvent::Database::kFLAG_KERNING, 0u);
    auto amount = [&](uint16_t a, uint16_t b) {
        for (const auto& k : glyph(spec, a)->kerning)
            if (k.second == b) return k.amount;
        return 0;
    };
    EXPECT_LT(amount('A', 'V'), 0);
    EXPECT_LT(amount('T', 'o'), 0);
    EXPECT_EQ(amount('o', 'o'), 0);
}

TEST_F(Typeface, AnOutlinedStyleHasADarkRimAroundWhite) {
    fontwriter::FontSpec plain, rimmed;
    ASSERT_TRUE(typeface::render(typeface::kDejaVuSansBold, {"p", 24, false}, {'I'}, &plain));
    ASSERT_TRUE(typeface::render(typeface::kDejaVuSansBold, {"o", 24, true}, {'I'}, &rimmed));
    const auto& p = plain.glyphs[0];
    const auto& r = rimmed.glyphs[0];
    EXPECT_EQ(r.box_x2 - r.box_x1, p.box_x2 - p.box_x1 + 4);
    EXPECT_EQ(r.box_y2 - r.box_y1, p.box_y2 - p.box_y1 + 4);
    const fontwriter::PageImage& page = rimmed.pages[0];
    const int midY = (r.box_y1 + r.box_y2) / 2;
    const uint32_t centre = page.texels[size_t(midY) * page.width + size_t((r.box_x1 + r.box_x2) / 2)];
    const uint32_t edge = page.texels[size_t(midY) * page.width + size_t(r.box_x1)];
    EXPECT_EQ(centre, 0xFFFFFFFFu);
    EXPECT_GT(edge >> 24, 0u);
    EXPECT_EQ(edge & 0xFF, 0u);
    // The rim deepens the ascent by its width: the letter ends two rows
    // lower on the line, its rim two more.
    EXPECT_EQ(rimmed.max_ascent, plain.max_ascent + 2);
    EXPECT_EQ(lastRow(rimmed, r), lastRow(plain, p) + 4);
    EXPECT_EQ(r.cell_inc_x, p.cell_inc_x + 4);
}

TEST_F(Typeface, TheGameFontsLoadWithTheirGlyphs) {
    ASSERT_EQ(typeface::gameFonts().size(), 10u);
    const std::vector<uint16_t> codes = typeface::gameCodes();
    for (const auto& f : typeface::gameFonts()) {
        SCOPED_TRACE(f.style.name);
        fontwriter::FontSpec spec;
        ASSERT_TRUE(typeface::render(f.face, f.style, codes, &spec));
        const fontwriter::Bytes bytes = fontwriter::writeFont(spec, "dxz");
        ASSERT_FALSE(bytes.empty());
        dalvent::Database* db = dalvent::Database::createFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(db, nullptr);
        for (uint16_t c : {uint16_t('A'), uint16_t('0'), uint16_t(0xE9), uint16_t(0xFF21)})
            EXPECT_NE(db->getGlyphByUNICODE(c), nullptr) << c;
        EXPECT_EQ(db->getGlyphByUNICODE(0x4E00), nullptr);
        db->destroy();
    }
}

}  // namespace
